// The entry field: typing up to the limit, editing keys, selection,
// insert and overwrite mode (one for every edit control), read-only,
// setting the text, the mouse, and the notifications the owner gets.
#include "ctl_fixture.h"

namespace {

class CtlEntry : public CtlTest {
 protected:
  PM_HWND field(uint32_t style = ES_MARGIN, const char *text = "") {
    PM_HWND e = make(WC_ENTRYFIELD, text, style, 10, 10, 200, 24, 5);
    if (e) pm_setFocus(e);
    forget();
    return e;
  }
  uint32_t sel(PM_HWND e) { return static_cast<uint32_t>(pm_sendMsg(e, EM_QUERYSEL, 0, 0)); }
};

TEST_F(CtlEntry, TypingStopsAtTheLimit) {
  PM_HWND e = field();
  ASSERT_NE(e, 0u);
  pm_sendMsg(e, EM_SETTEXTLIMIT, 5, 0);
  int32_t alarms = pm_headlessAlarms();
  type("abcdefg");
  EXPECT_EQ(text_of(e), "abcde");
  EXPECT_EQ(heard(5, EN_CHANGE), 5u);
  EXPECT_EQ(heard(5, EN_OVERFLOW), 2u);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 2);
  EXPECT_EQ(pm_sendMsg(e, EM_QUERYCHANGED, 0, 0), 1u);
  EXPECT_EQ(pm_sendMsg(e, EM_QUERYCHANGED, 0, 0), 0u);  // cleared by the query
  // The default limit is 32.
  PM_HWND f = make(WC_ENTRYFIELD, "", 0, 10, 40, 200, 24, 6);
  pm_setFocus(f);
  type(std::string(40, 'x').c_str());
  EXPECT_EQ(text_of(f).size(), 32u);
}

TEST_F(CtlEntry, EditingKeys) {
  PM_HWND e = field();
  type("hello");
  EXPECT_EQ(sel(e), 5u | 5u << 16);
  vkey(VK_LEFT);
  vkey(VK_LEFT);
  vkey(VK_BACKSPACE);  // removes the first 'l'
  EXPECT_EQ(text_of(e), "helo");
  vkey(VK_DELETE);  // removes the second 'l'
  EXPECT_EQ(text_of(e), "heo");
  vkey(VK_HOME);
  type("X");
  vkey(VK_END);
  type("Y");
  EXPECT_EQ(text_of(e), "XheoY");
  // Shift extends the selection; typing replaces it.
  vkey(VK_HOME);
  vkey(VK_RIGHT, KC_SHIFT);
  vkey(VK_RIGHT, KC_SHIFT);
  EXPECT_EQ(sel(e), 0u | 2u << 16);
  type("Z");
  EXPECT_EQ(text_of(e), "ZeoY");
  // Backspace at the start and Delete at the end change nothing.
  forget();
  vkey(VK_HOME);
  vkey(VK_BACKSPACE);
  vkey(VK_END);
  vkey(VK_DELETE);
  EXPECT_EQ(text_of(e), "ZeoY");
  EXPECT_EQ(heard(5, EN_CHANGE), 0u);
}

TEST_F(CtlEntry, OverwriteModeReplacesCharacters) {
  PM_HWND e = field(0, "abcd");
  vkey(VK_HOME);
  vkey(VK_INSERT);
  EXPECT_EQ(heard(5, EN_INSERTMODETOGGLE), 1u);
  type("XY");
  EXPECT_EQ(text_of(e), "XYcd");
  vkey(VK_END);
  type("Z");  // past the end it appends
  EXPECT_EQ(text_of(e), "XYcdZ");
  EXPECT_EQ(pm_sendMsg(e, EM_SETINSERTMODE, 1, 0), 0u);  // was overwrite
  vkey(VK_HOME);
  type("_");
  EXPECT_EQ(text_of(e), "_XYcdZ");
}

TEST_F(CtlEntry, OneInsertModeForEveryEditControl) {
  PM_HWND e = field(0, "abcd");
  PM_HWND m = make(WC_MLE, "wxyz", MLS_BORDER, 10, 60, 200, 40, 6);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(pm_querySysValue(SV_INSERTMODE), 1);
  vkey(VK_INSERT, KC_SHIFT);  // Shift+Insert pastes; the mode stays
  EXPECT_EQ(pm_querySysValue(SV_INSERTMODE), 1);
  vkey(VK_INSERT);  // typed in the entry field, it switches the mode for both
  EXPECT_EQ(pm_querySysValue(SV_INSERTMODE), 0);
  pm_setFocus(m);
  vkey(VK_HOME);
  type("12");
  EXPECT_EQ(text_of(m), "12yz");
  pm_setFocus(e);
  vkey(VK_HOME);
  type("3");
  EXPECT_EQ(text_of(e), "3bcd");
  // Set from outside, through any of them.
  EXPECT_EQ(pm_sendMsg(e, EM_SETINSERTMODE, 1, 0), 0u);
  EXPECT_EQ(pm_querySysValue(SV_INSERTMODE), 1);
  EXPECT_EQ(pm_setSysValue(SV_INSERTMODE, 0), 1);
  pm_setFocus(m);
  vkey(VK_END);
  type("!");  // overwriting at the end of the text appends
  EXPECT_EQ(text_of(m), "12yz!");
  EXPECT_EQ(pm_setSysValue(SV_CXSCREEN, 5), 0);
}

TEST_F(CtlEntry, ReadOnlyRefusesChanges) {
  PM_HWND e = field(ES_READONLY, "keep");
  int32_t alarms = pm_headlessAlarms();
  type("x");
  vkey(VK_BACKSPACE);
  EXPECT_EQ(text_of(e), "keep");
  EXPECT_EQ(pm_headlessAlarms() - alarms, 2);
  EXPECT_EQ(pm_sendMsg(e, EM_QUERYREADONLY, 0, 0), 1u);
  EXPECT_EQ(pm_sendMsg(e, EM_SETREADONLY, 0, 0), 1u);
  vkey(VK_END);
  type("s");
  EXPECT_EQ(text_of(e), "keeps");
}

TEST_F(CtlEntry, SelectionMessagesAndSettingTheText) {
  PM_HWND e = field(0, "abcdef");
  pm_sendMsg(e, EM_SETSEL, 2 | 4 << 16, 0);
  EXPECT_EQ(sel(e), 2u | 4u << 16);
  pm_sendMsg(e, EM_SETSEL, 0xFFFF | 0xFFFFu << 16, 0);  // both at the end
  EXPECT_EQ(sel(e), 6u | 6u << 16);
  pm_sendMsg(e, EM_SETSEL, 4 | 1 << 16, 0);  // reversed: the low word is the smaller
  EXPECT_EQ(sel(e), 1u | 4u << 16);
  EXPECT_EQ(pm_sendMsg(e, EM_CLEAR, 0, 0), 1u);
  EXPECT_EQ(text_of(e), "aef");
  // Setting the window text resets the selection and tells the owner; a
  // text over the limit gets EN_OVERFLOW and is cut.
  pm_sendMsg(e, EM_SETTEXTLIMIT, 4, 0);
  forget();
  pm_setWindowText(e, "123456");
  EXPECT_EQ(text_of(e), "1234");
  EXPECT_EQ(heard(5, EN_OVERFLOW), 1u);
  EXPECT_EQ(heard(5, EN_CHANGE), 1u);
  EXPECT_EQ(sel(e), 0u);
  // A lower limit keeps the longer text it already has.
  pm_sendMsg(e, EM_SETTEXTLIMIT, 2, 0);
  EXPECT_EQ(text_of(e), "1234");
}

TEST_F(CtlEntry, ClipboardCutCopyPaste) {
  PM_HWND e = field(0, "hello world");
  pm_sendMsg(e, EM_SETSEL, 0 | 5 << 16, 0);
  EXPECT_EQ(pm_sendMsg(e, EM_COPY, 0, 0), 1u);
  vkey(VK_END);
  vkey(VK_INSERT, KC_SHIFT);  // paste
  EXPECT_EQ(text_of(e), "hello worldhello");
  pm_sendMsg(e, EM_SETSEL, 5 | 11 << 16, 0);
  vkey(VK_DELETE, KC_SHIFT);  // cut
  EXPECT_EQ(text_of(e), "hellohello");
  vkey(VK_HOME);
  EXPECT_EQ(pm_sendMsg(e, EM_PASTE, 0, 0), 1u);
  EXPECT_EQ(text_of(e), " worldhellohello");
  // A paste that does not fit the limit is refused whole.
  pm_sendMsg(e, EM_SETTEXTLIMIT, 18, 0);
  EXPECT_EQ(pm_sendMsg(e, EM_PASTE, 0, 0), 0u);
  EXPECT_EQ(text_of(e), " worldhellohello");
  // An unreadable field does not give its text away.
  PM_HWND pw = make(WC_ENTRYFIELD, "secret", ES_UNREADABLE, 10, 40, 100, 24, 9);
  pm_sendMsg(pw, EM_SETSEL, 0 | 0xFFFF << 16, 0);
  EXPECT_EQ(pm_sendMsg(pw, EM_COPY, 0, 0), 0u);
}

TEST_F(CtlEntry, CreationDataAndUnreadable) {
  PM_ENTRYFDATA cd{sizeof(PM_ENTRYFDATA), 3, 1, 2};
  PM_HWND e = make(WC_ENTRYFIELD, "ab", ES_UNREADABLE, 10, 10, 100, 24, 8, &cd);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(sel(e), 1u | 2u << 16);
  pm_setFocus(e);
  vkey(VK_END);
  type("cd");
  EXPECT_EQ(text_of(e), "abc");  // the window text holds the real characters
  EXPECT_EQ(pm_sendMsg(e, WM_QUERYDLGCODE, 0, 0), DLGC_ENTRYFIELD);
}

TEST_F(CtlEntry, FocusNotificationsAndMouse) {
  PM_HWND e = make(WC_ENTRYFIELD, "abcdef", 0, 10, 10, 200, 24, 5);
  PM_HWND b = make(WC_BUTTON, "B", 0, 10, 50, 50, 20, 6);
  pm_setFocus(b);
  forget();
  // Clicking takes the focus and puts the cursor between the characters.
  PM_SIZE box{};
  pm_ctlQueryCharBox(&box);
  click(e, 1 + 3 * box.cx + 1, 12);
  EXPECT_EQ(pm_queryFocus(), e);
  EXPECT_EQ(heard(5, EN_SETFOCUS), 1u);
  EXPECT_EQ(sel(e), 3u | 3u << 16);
  pm_setFocus(b);
  EXPECT_EQ(heard(5, EN_KILLFOCUS), 1u);
  // Keys that the field does not use go up to the owner.
  pm_setFocus(e);
  forget();
  vkey(VK_TAB);
  EXPECT_EQ(pm_seen_of(WM_CHAR).size(), 1u);
}

TEST_F(CtlEntry, DrawsTextSelectionAndScrolls) {
  PM_HWND e = field(0, "");
  type("MMMM");
  pm_sendMsg(e, EM_SETSEL, 0 | 2 << 16, 0);
  const uint32_t sel_blue = rgb_of(CLR_DARKBLUE);
  PM_SIZE box{};
  pm_ctlQueryCharBox(&box);
  // Selected part has the selection background (top rows of the glyph cell).
  EXPECT_EQ(pixel(e, 2, 12 + box.cy / 2 - 1), sel_blue);
  EXPECT_NE(pixel(e, 1 + 3 * box.cx, 12 + box.cy / 2 - 1), sel_blue);
  // A long text scrolls so that the cursor stays in view.
  pm_sendMsg(e, EM_SETTEXTLIMIT, 100, 0);
  vkey(VK_END);
  type(std::string(60, 'w').c_str());
  EXPECT_GT(pm_sendMsg(e, EM_QUERYFIRSTCHAR, 0, 0), 0u);
  EXPECT_GE(heard(5, EN_SCROLL), 1u);
  vkey(VK_HOME);
  EXPECT_EQ(pm_sendMsg(e, EM_QUERYFIRSTCHAR, 0, 0), 0u);
}

}  // namespace
