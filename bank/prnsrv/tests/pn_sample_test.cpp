// The sample of PRNSRV through the real ambassador with real processes:
// the sample capability file starts PRNSRV on the sample configuration
// (V: the top of the tree), a pr2sim stands for COM1, SRVTEST runs
// demo.srv; its "#->" lines are those of demo.out and what the printer
// received is demo.rec, byte for byte.
#include "pn_proc.h"

namespace pn_sample_test {

TEST(PrnsrvSample, DemoSessionAgainstPr2sim) {
  const std::string tmp = upftest::scratch("prnsample");
  const std::string root = upftest::treeRoot();
  pntest::Sim sim(tmp);
  ASSERT_FALSE(sim.path().empty());
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_COM1", sim.path()}, {"VEQ_DRIVE_V", root}, {"VEQ_PR2_TIMESCALE", "50"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = upftest::srvtestResults("PRNSRV", root + "/bank/prnsrv/sample/demo.srv");
  EXPECT_EQ(got, upftest::readFile(root + "/bank/prnsrv/sample/demo.out"));
  EXPECT_EQ(sim.recording(), upftest::readFile(root + "/bank/prnsrv/sample/demo.rec"));
  const std::string log = upftest::readFile(tmp + "/PRNSRVTELLER1.log");
  EXPECT_NE(log.find("INFO  ups_func: call ups( PRNSRV, WriteMSF)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INFO  USR_Read: 4 MSF-characters read\n"), std::string::npos) << log;
}

}  // namespace pn_sample_test
