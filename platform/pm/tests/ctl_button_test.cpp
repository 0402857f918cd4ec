// Buttons: how push, check, radio, three-state and user buttons are clicked
// (mouse, Space, Enter, BM_CLICK) and what the owner hears; check states;
// radio groups; drawing of the default border and the check mark.
#include "ctl_fixture.h"

namespace {

class CtlButton : public CtlTest {};

TEST_F(CtlButton, PushButtonPostsCommandForEveryKindOfClick) {
  PM_HWND b = make(WC_BUTTON, "~OK", BS_PUSHBUTTON, 10, 10, 80, 30, DID_OK);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(pm_sendMsg(b, BM_CLICK, 0, 0), 1u);
  EXPECT_TRUE(commands().empty());  // posted, not sent
  drain();
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].mp1, PM_MP(DID_OK));
  EXPECT_EQ(commands()[0].mp2, PM_MP(CMDSRC_PUSHBUTTON));

  forget();
  click(b, 40, 15);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].mp2, PM_MP(CMDSRC_PUSHBUTTON | 1 << 16));  // from the mouse
  EXPECT_EQ(pm_queryFocus(), b);

  forget();
  vkey(VK_SPACE);
  vkey(VK_SPACE, KC_KEYUP);  // the release does not click again
  vkey(VK_ENTER);
  EXPECT_EQ(commands().size(), 2u);

  // Released outside: no click. Disabled: no click.
  forget();
  PM_POINT in{40, 15}, out{200, 200};
  pm_mapWindowPoints(b, PM_HWND_DESKTOP, &in, 1);
  pm_mapWindowPoints(b, PM_HWND_DESKTOP, &out, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, in.x, in.y, 0);
  drain();
  EXPECT_EQ(pm_sendMsg(b, BM_QUERYHILITE, 0, 0), 1u);
  pm_headlessMouse(WM_BUTTON1UP, out.x, out.y, 0);
  drain();
  EXPECT_EQ(pm_sendMsg(b, BM_QUERYHILITE, 0, 0), 0u);
  pm_enableWindow(b, 0);
  pm_sendMsg(b, BM_CLICK, 0, 0);
  drain();
  EXPECT_TRUE(commands().empty());
}

TEST_F(CtlButton, SyscommandAndHelpButtons) {
  PM_HWND s = make(WC_BUTTON, "Close", BS_PUSHBUTTON | BS_SYSCOMMAND, 10, 10, 80, 30, SC_CLOSE);
  PM_HWND h = make(WC_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP, 100, 10, 80, 30, 77);
  pm_sendMsg(s, BM_CLICK, 0, 0);
  pm_sendMsg(h, BM_CLICK, 0, 0);
  drain();
  EXPECT_TRUE(commands().empty());
  ASSERT_EQ(pm_seen_of(WM_SYSCOMMAND).size(), 1u);
  EXPECT_EQ(pm_seen_of(WM_SYSCOMMAND)[0].mp1, PM_MP(SC_CLOSE));
  ASSERT_EQ(pm_seen_of(WM_HELP).size(), 1u);
  EXPECT_EQ(pm_seen_of(WM_HELP)[0].mp1, PM_MP(77));
}

TEST_F(CtlButton, CheckBoxStatesAndNotifications) {
  struct Case {
    uint32_t style;
    std::vector<uint32_t> states;  // after each of three clicks
  };
  const Case cases[] = {
      {BS_AUTOCHECKBOX, {1, 0, 1}},
      {BS_AUTO3STATE, {1, 2, 0}},
      {BS_CHECKBOX, {0, 0, 0}},  // the owner decides
  };
  uint32_t id = 20;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    PM_HWND b = make(WC_BUTTON, "Check", c.style, 10, 50, 120, 20, ++id);
    forget();
    std::vector<uint32_t> got;
    for (int i = 0; i < 3; ++i) {
      if (i == 1) {
        pm_setFocus(b);
        vkey(VK_SPACE);
      } else {
        click(b, 5, 10);
      }
      got.push_back(static_cast<uint32_t>(pm_sendMsg(b, BM_QUERYCHECK, 0, 0)));
    }
    EXPECT_EQ(got, c.states);
    EXPECT_EQ(heard(id, BN_CLICKED), 3u);  // sent at once, no WM_COMMAND
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(pm_sendMsg(b, BM_SETCHECK, 2, 0), c.states.back());
    EXPECT_EQ(pm_sendMsg(b, BM_QUERYCHECK, 0, 0), 2u);
    pm_destroyWindow(b);
  }
}

TEST_F(CtlButton, AutoRadioButtonsUncheckTheirGroupOnly) {
  PM_HWND a = make(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 200, 80, 20, 31);
  PM_HWND b = make(WC_BUTTON, "B", BS_AUTORADIOBUTTON, 10, 180, 80, 20, 32);
  PM_HWND c = make(WC_BUTTON, "C", BS_AUTORADIOBUTTON, 10, 160, 80, 20, 33);
  PM_HWND d = make(WC_BUTTON, "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 140, 80, 20, 34);
  pm_sendMsg(a, BM_CLICK, 0, 0);
  pm_sendMsg(d, BM_CLICK, 0, 0);
  EXPECT_EQ(pm_sendMsg(a, BM_QUERYCHECK, 0, 0), 1u);
  click(c, 5, 10);
  EXPECT_EQ(pm_sendMsg(a, BM_QUERYCHECK, 0, 0), 0u);
  EXPECT_EQ(pm_sendMsg(b, BM_QUERYCHECK, 0, 0), 0u);
  EXPECT_EQ(pm_sendMsg(c, BM_QUERYCHECK, 0, 0), 1u);
  EXPECT_EQ(pm_sendMsg(d, BM_QUERYCHECK, 0, 0), 1u);  // another group
  EXPECT_EQ(pm_sendMsg(b, BM_QUERYCHECKINDEX, 0, 0), 2u);
  EXPECT_EQ(heard(33, BN_CLICKED), 1u);
  pm_sendMsg(c, BM_SETCHECK, 0, 0);
  EXPECT_EQ(static_cast<intptr_t>(pm_sendMsg(a, BM_QUERYCHECKINDEX, 0, 0)), -1);
}

TEST_F(CtlButton, DialogCodesAndDefaultFlag) {
  PM_HWND p = make(WC_BUTTON, "P", BS_PUSHBUTTON, 0, 0, 50, 20, 1);
  PM_HWND r = make(WC_BUTTON, "R", BS_RADIOBUTTON, 0, 30, 50, 20, 2);
  PM_HWND c = make(WC_BUTTON, "C", BS_CHECKBOX, 0, 60, 50, 20, 3);
  EXPECT_EQ(pm_sendMsg(p, WM_QUERYDLGCODE, 0, 0), DLGC_BUTTON | DLGC_PUSHBUTTON);
  EXPECT_EQ(pm_sendMsg(r, WM_QUERYDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
  EXPECT_EQ(pm_sendMsg(c, WM_QUERYDLGCODE, 0, 0), DLGC_BUTTON | DLGC_CHECKBOX);
  pm_sendMsg(p, BM_SETDEFAULT, 1, 0);
  EXPECT_TRUE(pm_queryWindowStyle(p) & BS_DEFAULT);
  EXPECT_EQ(pm_sendMsg(p, WM_QUERYDLGCODE, 0, 0), DLGC_BUTTON | DLGC_PUSHBUTTON | DLGC_DEFAULT);
  EXPECT_EQ(pm_sendMsg(p, WM_MATCHMNEMONIC, 'x', 0), 0u);
  PM_HWND m = make(WC_BUTTON, "E~xit", BS_PUSHBUTTON, 60, 0, 50, 20, 4);
  EXPECT_EQ(pm_sendMsg(m, WM_MATCHMNEMONIC, 'X', 0), 1u);
}

TEST_F(CtlButton, DrawsDefaultBorderAndCheckMark) {
  PM_HWND p = make(WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT, 10, 10, 80, 30, 1);
  PM_HWND q = make(WC_BUTTON, "No", BS_PUSHBUTTON, 100, 10, 80, 30, 2);
  PM_HWND c = make(WC_BUTTON, "Check", BS_AUTOCHECKBOX, 10, 60, 100, 20, 3);
  const uint32_t black = rgb_of(CLR_BLACK), face = rgb_of(CLR_PALEGRAY);
  EXPECT_EQ(pixel(p, 1, 15), black);  // second ring of the default border
  EXPECT_NE(pixel(q, 1, 15), black);
  EXPECT_EQ(pixel(c, 7, 10), rgb_of(CLR_WHITE));
  pm_sendMsg(c, BM_SETCHECK, 1, 0);
  EXPECT_EQ(pixel(c, 7, 10), black);
  EXPECT_EQ(pixel(c, 99, 1), face);
}

TEST_F(CtlButton, UserButtonIsPaintedByItsOwner) {
  PM_HWND u = make(WC_BUTTON, "U", BS_USERBUTTON, 10, 10, 40, 40, 9);
  pm_updateWindow(owner);
  ASSERT_GE(heard(9, BN_PAINT), 1u);
  pm_sendMsg(u, BM_CLICK, 0, 0);
  drain();
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].mp1, PM_MP(9));
}

}  // namespace
