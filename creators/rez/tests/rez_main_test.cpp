// Start-up, arguments, main loop results, close-down and messages of the
// Data Section Creator against the runtime double.
#include "rez_fixture.h"

namespace {

TEST_F(RezTest, DateOptionPrintsTheIdentLineAndOpensNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"-date"}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("REZ"), std::string::npos) << out;
  EXPECT_TRUE(d_.requests.empty()) << "nothing opened";
}

TEST_F(RezTest, QuitFromTheEditorEndsWithZeroAndClosesTheRuntimeDialogue) {
  quit();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(d_.count(0x8000), 1) << "the runtime dialogue initialised";
  EXPECT_EQ(d_.count(0x8001), 1) << "and killed";
  EXPECT_EQ(d_.windowRequests(11).size(), 1u) << "the editing list";
  EXPECT_EQ(d_.windowRequests(12).size(), 1u) << "closed again";
  EXPECT_EQ(d_.buffers["dial"]["koz_objtype"], "DS");
}

}  // namespace
namespace {
TEST_F(RezTest, DebugDump) {
  quit();
  int rc = run();
  printf("rc=%d\n", rc);
  for (auto &r : d_.requests) printf("%04x %08x rcIn=%d rc=%d sec=%s cf=%s text=%s\n", r.mainFun, r.subFun, r.rcIn, r.rc, r.sec.c_str(), r.cfId.c_str(), r.text.c_str());
}
}
