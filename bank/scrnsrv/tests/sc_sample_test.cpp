// The sample of SCRNSRV through the real ambassador: the sample capability
// file starts SCRNSRV, hostsim3270 serves the sample screens (on a free
// port in place of 23270), SRVTEST runs demo.srv; its "#->" lines are
// those of demo.out.
#include "sc_proc.h"

namespace sc_sample_test {

TEST(ScrnsrvSample, DemoSessionAgainstTheSampleHost) {
  const std::string tmp = upftest::scratch("scsample");
  const std::string root = upftest::treeRoot();
  hltest::HostSim host(tmp, upftest::readFile(root + "/bank/scrnsrv/sample/screens.txt"));
  ASSERT_FALSE(host.addr().empty());
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_HLLAPI_A", host.addr()}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = upftest::srvtestResults("SCRNSRV", root + "/bank/scrnsrv/sample/demo.srv");
  EXPECT_EQ(got, upftest::readFile(root + "/bank/scrnsrv/sample/demo.out"));
  // The wait for the menu polls with two trace lines a round: the start
  // may have gone to LU2.BAK.
  const std::string log = upftest::readFile(tmp + "/LU2.BAK") + upftest::readFile(tmp + "/LU2.LOG");
  EXPECT_TRUE(sctest::has(log, "Comando Espera Aparece\n"));
  EXPECT_TRUE(sctest::has(log, "Comando Busca String\n"));
}

}  // namespace sc_sample_test
