// The multi-line entry field: lines and offsets, the window text with CR LF,
// cursor movement between lines, scrolling, the text limit, undo.
#include "ctl_fixture.h"

namespace {

class CtlMle : public CtlTest {
 protected:
  PM_HWND mle(const char *text = "", uint32_t style = MLS_BORDER) {
    PM_HWND m = make(WC_MLE, text, style, 10, 10, 200, 4 + 3 * 16, 80);  // three lines
    if (m) pm_setFocus(m);
    forget();
    return m;
  }
  size_t cursor(PM_HWND m) { return pm_sendMsg(m, MLM_QUERYSEL, MLFQS_CURSORSEL, 0); }
};

TEST_F(CtlMle, LinesOffsetsAndWindowText) {
  PM_HWND m = mle("one\r\ntwo two\r\n\r\nfour");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYLINECOUNT, 0, 0), 4u);
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYTEXTLENGTH, 0, 0), 17u);  // line ends count one each
  EXPECT_EQ(pm_sendMsg(m, MLM_CHARFROMLINE, 1, 0), 4u);
  EXPECT_EQ(pm_sendMsg(m, MLM_CHARFROMLINE, 3, 0), 13u);
  EXPECT_EQ(pm_sendMsg(m, MLM_LINEFROMCHAR, 12, 0), 2u);
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYLINELENGTH, 4, 0), 7u);
  EXPECT_EQ(text_of(m), "one\r\ntwo two\r\n\r\nfour");
  pm_sendMsg(m, MLM_SETSEL, 4, 11);
  char buf[32];
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYSELTEXT, reinterpret_cast<PM_MP>(buf), 0), 7u);
  EXPECT_STREQ(buf, "two two");
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYSEL, MLFQS_MINSEL, 0), 4u);
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYSEL, MLFQS_MAXSEL, 0), 11u);
  EXPECT_EQ(pm_sendMsg(m, WM_QUERYDLGCODE, 0, 0), DLGC_MLE);
}

TEST_F(CtlMle, TypingEnterAndCursorKeys) {
  PM_HWND m = mle();
  type("abc");
  vkey(VK_ENTER);
  type("de");
  EXPECT_EQ(text_of(m), "abc\r\nde");
  EXPECT_GE(heard(80, MLN_CHANGE), 6u);
  vkey(VK_UP);  // same column on the line above
  EXPECT_EQ(cursor(m), 2u);
  vkey(VK_END);
  EXPECT_EQ(cursor(m), 3u);
  vkey(VK_DOWN);  // the shorter line: its end
  EXPECT_EQ(cursor(m), 6u);
  vkey(VK_HOME, KC_CTRL);
  EXPECT_EQ(cursor(m), 0u);
  vkey(VK_DELETE);
  vkey(VK_END, KC_CTRL);
  vkey(VK_BACKSPACE);
  EXPECT_EQ(text_of(m), "bc\r\nd");
  // Tab is text here; Shift+Tab goes on to the dialog.
  vkey(VK_TAB);
  EXPECT_EQ(text_of(m), "bc\r\nd\t");
  forget();
  vkey(VK_TAB, KC_SHIFT);
  EXPECT_EQ(pm_seen_of(WM_CHAR).size(), 1u);
}

TEST_F(CtlMle, ScrollsToTheCursorLine) {
  PM_HWND m = mle();
  for (int i = 0; i < 6; ++i) {
    type("line");
    vkey(VK_ENTER);
  }
  // Seven lines, three visible: the cursor's line (6) is the last one shown.
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYFIRSTCHAR, 0, 0), pm_sendMsg(m, MLM_CHARFROMLINE, 4, 0));
  EXPECT_GE(heard(80, MLN_VSCROLL), 1u);
  vkey(VK_HOME, KC_CTRL);
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYFIRSTCHAR, 0, 0), 0u);
  vkey(VK_PAGEDOWN);
  EXPECT_EQ(pm_sendMsg(m, MLM_LINEFROMCHAR, static_cast<PM_MP>(-1), 0), 3u);
}

TEST_F(CtlMle, LimitReadOnlyAndUndo) {
  PM_HWND m = mle("ab");
  pm_sendMsg(m, MLM_SETTEXTLIMIT, 4, 0);
  pm_sendMsg(m, MLM_SETSEL, 2, 2);
  int32_t alarms = pm_headlessAlarms();
  type("cde");
  EXPECT_EQ(text_of(m), "abcd");
  EXPECT_EQ(heard(80, MLN_OVERFLOW), 1u);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
  // The typing was one edit.
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYUNDO, 0, 0), 1u);
  EXPECT_EQ(pm_sendMsg(m, MLM_UNDO, 0, 0), 1u);
  EXPECT_EQ(text_of(m), "ab");
  EXPECT_EQ(pm_sendMsg(m, MLM_UNDO, 0, 0), 1u);  // redo
  EXPECT_EQ(text_of(m), "abcd");
  pm_sendMsg(m, MLM_RESETUNDO, 0, 0);
  EXPECT_EQ(pm_sendMsg(m, MLM_UNDO, 0, 0), 0u);
  // Insert replaces the selection; delete counts what it removed.
  pm_sendMsg(m, MLM_SETTEXTLIMIT, static_cast<PM_MP>(-1), 0);
  pm_sendMsg(m, MLM_SETSEL, 1, 3);
  EXPECT_EQ(pm_sendMsg(m, MLM_INSERT, reinterpret_cast<PM_MP>("X\r\nY"), 0), 3u);
  EXPECT_EQ(text_of(m), "aX\r\nYd");
  EXPECT_EQ(pm_sendMsg(m, MLM_DELETE, 4, 10), 1u);
  EXPECT_EQ(text_of(m), "aX\r\nY");
  pm_sendMsg(m, MLM_SETREADONLY, 1, 0);
  type("z");
  EXPECT_EQ(text_of(m), "aX\r\nY");
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYCHANGED, 0, 0), 1u);
}

TEST_F(CtlMle, ClipboardKeepsLineEnds) {
  PM_HWND m = mle("ab\r\ncd");
  pm_sendMsg(m, MLM_SETSEL, 1, 4);
  EXPECT_EQ(pm_sendMsg(m, MLM_COPY, 0, 0), 1u);
  PM_HWND e = make(WC_ENTRYFIELD, "", 0, 10, 100, 100, 24, 81);
  pm_sendMsg(e, EM_PASTE, 0, 0);
  EXPECT_EQ(text_of(e), "b");  // an entry field takes the first line
  pm_setFocus(m);
  vkey(VK_END, KC_CTRL);
  vkey(VK_INSERT, KC_SHIFT);
  EXPECT_EQ(text_of(m), "ab\r\ncdb\r\nc");
  EXPECT_EQ(pm_sendMsg(m, MLM_QUERYTEXTLENGTH, 0, 0), 8u);
  pm_sendMsg(m, MLM_SETSEL, 0, 3);
  EXPECT_EQ(pm_sendMsg(m, MLM_CUT, 0, 0), 1u);
  EXPECT_EQ(text_of(m), "cdb\r\nc");
}

}  // namespace
