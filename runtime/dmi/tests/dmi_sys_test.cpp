// VEQ-Basic's sys(3) inside a running model: the section manager reports
// the interpreter's state letter, which the operator maps to a number.
#include "dmi_fixture.h"

namespace {

using dmitest::Model;

class DmiSys : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
};

TEST_F(DmiSys, Sys3IsOneWhileTheModelExecutes) {
  write("main", Model{{{"main", 0, 0}, {"x", 1, 13, {}, "", "", "dial.st = sys(3)"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("st"), "+1");
}

}  // namespace
