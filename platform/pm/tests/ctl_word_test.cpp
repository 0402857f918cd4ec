// Window word 0 of every standard control belongs to the application: a
// pointer kept there survives creation, painting, input, the control's own
// messages and destruction, and the control keeps working beside it.
#include "ctl_fixture.h"

namespace {

struct word_case {
  const char *cls;
  uint32_t style;
  const char *text;
};

class CtlWord : public CtlTest {};

TEST_F(CtlWord, WordZeroIsTheApplications) {
  const word_case cases[] = {
      {WC_FRAME, FS_DLGBORDER, "frame"},
      {WC_STATIC, SS_TEXT, "static"},
      {WC_BUTTON, BS_PUSHBUTTON, "push"},
      {WC_BUTTON, BS_AUTOCHECKBOX, "check"},
      {WC_ENTRYFIELD, ES_MARGIN, "entry"},
      {WC_MLE, MLS_BORDER, "multi"},
      {WC_LISTBOX, 0, ""},
      {WC_COMBOBOX, CBS_DROPDOWN, "combo"},
      {WC_SCROLLBAR, SBS_HORZ, ""},
      {WC_SLIDER, SLS_HORIZONTAL, ""},
      {WC_SPINBUTTON, SPBS_MASTER | SPBS_NUMERICONLY, ""},
      {WC_VALUESET, VS_TEXT, ""},
      {WC_MENU, MS_ACTIONBAR, ""},
      {WC_TITLEBAR, 0, "title"},
  };
  int marker = 0;
  uint32_t id = 10;
  for (const word_case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.text);
    PM_HWND w = make(c.cls, c.text, c.style | WS_TABSTOP, 10, 10, 120, 40, id++);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(pm_setWindowPtr(w, 0, &marker), 1);
    pm_setFocus(w);
    pm_setWindowText(w, "changed");
    pm_headlessChars("ab");
    pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_RIGHT);
    drain();
    pixel(w, 2, 2);  // paints
    EXPECT_EQ(pm_queryWindowPtr(w, 0), &marker);
    // The control still answers from its own state.
    EXPECT_NE(pm_sendMsg(w, WM_QUERYDLGCODE, 0, 0) | pm_queryWindowTextLength(w), 0u);
    EXPECT_EQ(pm_destroyWindow(w), 1);
  }
  EXPECT_EQ(marker, 0);
}

}  // namespace
