// The sample of the bank framework: the ambassador on the sample capability
// file starts upfsrv, SRVTEST runs demo.srv, and its "#->" lines are those
// of demo.out; the server's numbered log lies in TMP.
#include "tam_fixture.h"
#include "upf_proc.h"

namespace {

TEST(UpfSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = upftest::scratch("sample");
  std::string root = veq_tree_path("");
  root.pop_back();  // the trailing '/'
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_DRIVE_V", root}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  unsetenv("UPXSERVER");
  unsetenv("UPXBUFFER");
  FILE *p = popen((std::string(VEQ_STAGE_DIR) + "/bin/SRVTEST upfsrv resultado < '" + root +
                   "/bank/upf/sample/demo.srv'").c_str(),
                  "r");
  ASSERT_NE(p, nullptr);
  std::string got;
  char line[4096];
  while (std::fgets(line, sizeof line, p))
    if (std::strncmp(line, "#->", 3) == 0) got += line;
  pclose(p);
  EXPECT_EQ(got, upftest::readFile(root + "/bank/upf/sample/demo.out"));
  const std::string log = upftest::readFile(tmp + "/UPFSRV1.log");
  EXPECT_TRUE(upftest::contains(log, "VERSION UPS: UPFSRV 1.0")) << log;
  EXPECT_TRUE(upftest::contains(log, "): << desformatea_siguiente(999)")) << log;
}

}  // namespace
