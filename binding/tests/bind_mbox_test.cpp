// Message boxes as text: with the switch on, a box writes its title and
// text to standard error and takes its default button at once.
#include <gtest/gtest.h>

#include <string>

#include "veq/bind_mbox.h"
#include "veq/pm_ctl.h"

namespace {

TEST(BindMsgbox, BoxesAsTextTakeTheirDefaultButton) {
  EXPECT_EQ(com_boxtext(1), 0);
  struct Case {
    uint32_t style, answer;
  } cases[] = {
      {MB_OK, MBID_OK},
      {MB_YESNO | MB_DEFBUTTON2, MBID_NO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MBID_IGNORE},
      {MB_OKCANCEL | MB_DEFBUTTON3, MBID_OK},  // no third button: the first
      {0x000F, MBID_ERROR},                    // no buttons at all
  };
  for (const Case &c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(com_msgbox("Something failed", "TBG Error", c.style), c.answer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TBG Error: Something failed\n");
  }
  EXPECT_EQ(com_boxtext(0), 1);
}

}  // namespace
