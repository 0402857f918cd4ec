// The sample of the bank framework: the ambassador on the sample capability
// file starts upfsrv, SRVTEST runs demo.srv, and its "#->" lines are those
// of demo.out; the server's numbered log lies in TMP.
#include "tam_fixture.h"
#include "upf_proc.h"

namespace {

TEST(UpfSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = upftest::scratch("sample");
  const std::string root = upftest::treeRoot();
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_DRIVE_V", root}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = upftest::srvtestResults("upfsrv resultado", root + "/bank/upf/sample/demo.srv");
  EXPECT_EQ(got, upftest::readFile(root + "/bank/upf/sample/demo.out"));
  const std::string log = upftest::readFile(tmp + "/UPFSRV1.log");
  EXPECT_TRUE(upftest::contains(log, "VERSION UPS: UPFSRV 1.0")) << log;
  EXPECT_TRUE(upftest::contains(log, "): << desformatea_siguiente(999)")) << log;
}

}  // namespace
