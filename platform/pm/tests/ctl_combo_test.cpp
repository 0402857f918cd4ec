// The combo box: its entry field and list, the messages it passes on, the
// keys and clicks of the simple and drop-down kinds, the notifications its
// owner hears, and its place in a dialog's keyboard interface.
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "dlg_tmpl.h"

namespace {

constexpr uint32_t kId = 40;
const char *const kItems[] = {"Apples", "Bananas", "Cherries", "Dates", "Figs", "Grapes"};

class ComboTest : public CtlTest {
 protected:
  PM_HWND combo(uint32_t kind, int32_t cy = 150, const char *text = "") {
    PM_HWND c = make(WC_COMBOBOX, text, kind | WS_TABSTOP, 20, 100, 200, cy, kId);
    EXPECT_NE(c, 0u);
    for (const char *t : kItems)
      pm_sendMsg(c, LM_INSERTITEM, static_cast<uint16_t>(LIT_END), reinterpret_cast<PM_MP>(t));
    entry = pm_windowFromId(c, CBID_EDIT);
    list = pm_windowFromId(c, CBID_LIST);
    pm_setFocus(c);
    drain();
    forget();
    return c;
  }
  int32_t selected(PM_HWND c) {
    return static_cast<int16_t>(pm_sendMsg(c, LM_QUERYSELECTION, static_cast<uint16_t>(LIT_FIRST), 0));
  }
  int32_t height(PM_HWND w) { return rect_of_w(w).yTop; }
  PM_RECT rect_of_w(PM_HWND w) {
    PM_RECT r{};
    pm_queryWindowRect(w, &r);
    return r;
  }
  bool showing(PM_HWND c) { return pm_sendMsg(c, CBM_ISLISTSHOWING, 0, 0) != 0; }
  // Clicks item i of the shown list (its middle), in combo box coordinates.
  void click_item(PM_HWND c, int32_t i) {
    PM_SIZE box{};
    pm_ctlQueryCharBox(&box);
    int32_t ih = box.cy + 2;
    PM_POINT p{30, rect_of_w(list).yTop - 2 - ih * i - ih / 2};
    pm_mapWindowPoints(list, c, &p, 1);
    click(c, p.x, p.y);
  }
  PM_HWND entry = 0, list = 0;
};

TEST_F(ComboTest, ChildrenAndForwardedMessages) {
  PM_HWND c = combo(CBS_SIMPLE);
  ASSERT_NE(entry, 0u);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(pm_ctlClassNumber(c), WCN_COMBOBOX);
  EXPECT_EQ(pm_ctlClassNumber(entry), WCN_ENTRYFIELD);
  EXPECT_EQ(pm_ctlClassNumber(list), WCN_LISTBOX);
  // The focus given to the combo box lands in its entry field.
  EXPECT_EQ(pm_queryFocus(), entry);
  // LM_* reach the list.
  EXPECT_EQ(pm_sendMsg(c, LM_QUERYITEMCOUNT, 0, 0), 6u);
  EXPECT_EQ(pm_sendMsg(list, LM_QUERYITEMCOUNT, 0, 0), 6u);
  // The window texts mirror each other both ways; EM_* reach the entry field.
  pm_setWindowText(c, "Kiwi");
  EXPECT_EQ(text_of(entry), "Kiwi");
  EXPECT_EQ(heard(kId, CBN_EFCHANGE), 1u);
  pm_sendMsg(c, EM_SETSEL, 0xFFFF | 0xFFFFu << 16, 0);
  EXPECT_EQ(pm_sendMsg(entry, EM_QUERYSEL, 0, 0), PM_MP(4 | 4 << 16));
  type("s!");
  EXPECT_EQ(text_of(c), "Kiwis!");
  EXPECT_EQ(heard(kId, CBN_EFCHANGE), 3u);
  // The entry's limit (32 by default) set through the combo box.
  pm_sendMsg(c, EM_SETTEXTLIMIT, 7, 0);
  type("xyz");
  EXPECT_EQ(text_of(c), "Kiwis!x");
}

TEST_F(ComboTest, SimpleListFollowsCursorKeysAndClicks) {
  PM_HWND c = combo(CBS_SIMPLE);
  EXPECT_TRUE(pm_isWindowVisible(list));
  EXPECT_TRUE(showing(c));
  EXPECT_EQ(height(c), 150);
  vkey(VK_DOWN);  // no selection yet: the first item
  EXPECT_EQ(selected(c), 0);
  EXPECT_EQ(text_of(entry), "Apples");
  EXPECT_EQ(text_of(c), "Apples");
  vkey(VK_DOWN);
  vkey(VK_DOWN);
  vkey(VK_UP);
  EXPECT_EQ(selected(c), 1);
  EXPECT_EQ(text_of(c), "Bananas");
  EXPECT_EQ(heard(kId, CBN_LBSELECT), 4u);
  // A click on an item chooses it and leaves the focus in the entry field.
  click_item(c, 3);
  EXPECT_EQ(selected(c), 3);
  EXPECT_EQ(text_of(c), "Dates");
  EXPECT_EQ(pm_queryFocus(), entry);
  // The chosen text is hilited: typing replaces it and leaves the list's
  // selection alone.
  type("!");
  EXPECT_EQ(text_of(c), "!");
  EXPECT_EQ(selected(c), 3);
  // Enter tells the owner and travels on to it.
  vkey(VK_ENTER);
  EXPECT_EQ(heard(kId, CBN_ENTER), 1u);
  size_t chars = 0;
  for (auto &s : pm_seen_of(WM_CHAR))
    if (s.hwnd == owner && (s.mp2 >> 16) == VK_ENTER) ++chars;
  EXPECT_EQ(chars, 1u);
}

TEST_F(ComboTest, DropDownOpensAndClosesWithKeys) {
  PM_HWND c = combo(CBS_DROPDOWN);
  int32_t closed = height(c);
  PM_SWP before{};
  pm_queryWindowPos(c, &before);
  EXPECT_LT(closed, 150);
  EXPECT_FALSE(showing(c));
  EXPECT_FALSE(pm_isWindowVisible(list));
  struct {
    uint16_t vk, flags;
  } const openers[] = {{VK_DOWN, KC_ALT}, {VK_F4, 0}};
  for (auto o : openers) {
    SCOPED_TRACE(o.vk);
    forget();
    vkey(o.vk, o.flags);
    EXPECT_TRUE(showing(c));
    EXPECT_TRUE(pm_isWindowVisible(list));
    EXPECT_EQ(heard(kId, CBN_SHOWLIST), 1u);
    // The box grows downwards: its top edge stays.
    PM_SWP open{};
    pm_queryWindowPos(c, &open);
    EXPECT_EQ(open.cy, 150);
    EXPECT_EQ(open.y + open.cy, before.y + before.cy);
    EXPECT_EQ(pm_queryFocus(), entry);
    vkey(o.vk, o.flags);  // the same key closes it again
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(height(c), closed);
  }
  // Cursor keys choose items with the list down; Enter closes the list
  // without telling CBN_ENTER and without reaching the owner.
  vkey(VK_F4);
  vkey(VK_DOWN);
  vkey(VK_DOWN);
  EXPECT_EQ(selected(c), 1);
  EXPECT_EQ(text_of(c), "Bananas");
  forget();
  vkey(VK_ENTER);
  EXPECT_FALSE(showing(c));
  EXPECT_EQ(heard(kId, CBN_ENTER), 0u);
  EXPECT_TRUE(pm_seen_of(WM_CHAR).empty());
  // Escape closes too; with the list closed it goes on to the owner.
  vkey(VK_DOWN, KC_ALT);
  vkey(VK_ESC);
  EXPECT_FALSE(showing(c));
  EXPECT_TRUE(pm_seen_of(WM_CHAR).empty());
  vkey(VK_ESC);
  EXPECT_EQ(pm_seen_of(WM_CHAR).size(), 1u);
  // Cursor keys work with the list closed as well.
  vkey(VK_DOWN);
  EXPECT_EQ(text_of(c), "Cherries");
  EXPECT_FALSE(showing(c));
}

TEST_F(ComboTest, DropDownMouse) {
  PM_HWND c = combo(CBS_DROPDOWN);
  PM_RECT r = rect_of_w(c);
  // The button at the right of the entry field drops the list.
  click(c, r.xRight - 5, r.yTop / 2);
  ASSERT_TRUE(showing(c));
  EXPECT_EQ(pm_queryCapture(), c);
  // A click on an item chooses it and closes the list.
  click_item(c, 2);
  EXPECT_EQ(selected(c), 2);
  EXPECT_EQ(text_of(c), "Cherries");
  EXPECT_FALSE(showing(c));
  EXPECT_EQ(pm_queryCapture(), 0u);
  EXPECT_EQ(pm_queryFocus(), entry);
  // A click outside the combo box closes the list and chooses nothing.
  click(c, r.xRight - 5, r.yTop / 2);
  ASSERT_TRUE(showing(c));
  forget();
  click(owner, 390, 5);
  EXPECT_FALSE(showing(c));
  EXPECT_EQ(selected(c), 2);
  EXPECT_EQ(heard(kId, CBN_LBSELECT), 0u);
  // The list draws over the owner while shown; what it covered is the
  // owner's to repaint afterwards.
  PM_SWP swp{};
  pm_queryWindowPos(c, &swp);
  pm_sendMsg(c, CBM_SHOWLIST, 1, 0);
  EXPECT_EQ(pixel(owner, swp.x, swp.y - 20), rgb_of(CLR_DARKGRAY));  // the list's sunken edge
  pm_sendMsg(c, CBM_SHOWLIST, 0, 0);
  PM_RECT upd{};
  ASSERT_TRUE(pm_queryUpdateRect(owner, &upd));
  EXPECT_LE(upd.yBottom, swp.y - 20);
  EXPECT_LE(upd.xLeft, swp.x);
  // Losing the focus closes the list.
  PM_HWND other = make(WC_ENTRYFIELD, "", WS_TABSTOP, 250, 10, 100, 24, 41);
  pm_sendMsg(c, CBM_SHOWLIST, 1, 0);
  pm_setFocus(other);
  drain();
  EXPECT_FALSE(showing(c));
  EXPECT_EQ(pm_queryCapture(), 0u);
}

TEST_F(ComboTest, DropDownListTakesNoTyping) {
  PM_HWND c = combo(CBS_DROPDOWNLIST);
  EXPECT_EQ(pm_sendMsg(entry, EM_QUERYREADONLY, 0, 0), 1u);
  // A character chooses the next item starting with it.
  type("c");
  EXPECT_EQ(selected(c), 2);
  EXPECT_EQ(text_of(c), "Cherries");
  type("g");
  EXPECT_EQ(text_of(c), "Grapes");
  type("q");  // no such item: nothing changes, nothing is typed
  EXPECT_EQ(text_of(c), "Grapes");
  // A click on the entry field drops the list; a click on it again closes it.
  click(entry, 10, 5);
  EXPECT_TRUE(showing(c));
  click(entry, 10, 5);
  EXPECT_FALSE(showing(c));
  // Selecting the item already selected shows its text again after the
  // window text was emptied.
  pm_setWindowText(c, "");
  EXPECT_EQ(text_of(entry), "");
  pm_sendMsg(c, LM_SELECTITEM, 5, 1);
  EXPECT_EQ(text_of(c), "Grapes");
}

TEST_F(ComboTest, LongItemTextIsShownWhole) {
  PM_HWND c = combo(CBS_DROPDOWN);
  std::string longer(45, 'L');
  pm_sendMsg(c, LM_INSERTITEM, 0, reinterpret_cast<PM_MP>(longer.c_str()));
  pm_sendMsg(c, LM_SELECTITEM, 0, 1);
  EXPECT_EQ(text_of(c), longer);
  EXPECT_EQ(text_of(entry), longer);
  // The limit still holds for typing.
  pm_sendMsg(c, EM_SETSEL, 0xFFFF | 0xFFFFu << 16, 0);
  type("x");
  EXPECT_EQ(text_of(c), longer);
}

TEST_F(ComboTest, DisabledComboTakesNoInput) {
  PM_HWND c = combo(CBS_DROPDOWN);
  pm_enableWindow(c, 0);
  drain();
  EXPECT_FALSE(pm_isWindowEnabled(entry));
  PM_RECT r = rect_of_w(c);
  click(c, r.xRight - 5, r.yTop / 2);
  EXPECT_FALSE(showing(c));
}

// In a dialog: Tab reaches the combo box's entry field, the cursor keys stay
// inside the combo box, Enter with the list down only closes it.
std::vector<uint32_t> g_cmds;
PM_MR dlg_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_COMMAND) g_cmds.push_back(static_cast<uint32_t>(mp1 & 0xFFFF));
  return pm_defDlgProc(h, msg, mp1, mp2);
}

TEST_F(ComboTest, InADialog) {
  g_cmds.clear();
  auto t = dlg_tmpl_build({
      {WCN_FRAME, "Combo", WS_VISIBLE, 10, 10, 200, 120, 100, 3, dlg_tmpl_u32(FCF_TITLEBAR | FCF_DLGBORDER)},
      {WCN_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 10, 90, 100, 12, 10},
      {WCN_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 10, 20, 100, 60, 11},
      {WCN_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 120, 5, 40, 14, DID_OK},
  });
  PM_HWND dlg = pm_createDlg(PM_HWND_DESKTOP, owner, dlg_proc, t.data(), t.size(), nullptr);
  ASSERT_NE(dlg, 0u);
  PM_HWND c = pm_windowFromId(dlg, 11);
  for (const char *s : kItems)
    pm_sendMsg(c, LM_INSERTITEM, static_cast<uint16_t>(LIT_END), reinterpret_cast<PM_MP>(s));
  pm_setFocus(pm_windowFromId(dlg, 10));
  drain();
  vkey(VK_TAB);
  EXPECT_EQ(pm_queryFocus(), pm_windowFromId(c, CBID_EDIT));
  vkey(VK_DOWN);
  vkey(VK_DOWN);
  EXPECT_EQ(pm_queryFocus(), pm_windowFromId(c, CBID_EDIT));
  EXPECT_EQ(text_of(c), "Bananas");
  vkey(VK_DOWN, KC_ALT);
  vkey(VK_ENTER);
  EXPECT_FALSE(pm_sendMsg(c, CBM_ISLISTSHOWING, 0, 0));
  EXPECT_TRUE(g_cmds.empty());
  vkey(VK_ENTER);  // the default button
  EXPECT_EQ(g_cmds, std::vector<uint32_t>{DID_OK});
  pm_destroyWindow(dlg);
}

}  // namespace
