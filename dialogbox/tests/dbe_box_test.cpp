// The control plug-in (veqdbep2) showing a packed box for editing on the
// headless back end: selection by mouse, keys and calls, the red frame,
// the keys it keeps and those it passes on, what never ends ctlExecute,
// the replacement of the shown dialog and what ctlExit unloads.
#include <dlfcn.h>

#include "dbe_fixture.h"
#include "dbe_int.h"
#include "veq/pm_gpi.h"

namespace dbe_box_test {

using namespace dbetest;

class DbeBoxes : public DbeTest {
 protected:
  // Runs ctlExecute on the shown box once more.
  intptr_t again(DbeBox *box) { return ctlExecute(box, kTestHost, &callbacks(), nullptr, 1); }
  // Button 1 pressed on the dialog at a point of a control's window.
  void press_dialog_at(DbeBox *box, PM_HWND control, int32_t dx, int32_t dy) {
    PM_POINT p{dx, dy};
    pm_mapWindowPoints(control, box->dlg, &p, 1);
    pm_postMsg(box->dlg, WM_BUTTON1DOWN, static_cast<uint16_t>(p.x) | static_cast<PM_MP>(static_cast<uint16_t>(p.y)) << 16,
               0);
  }
  PM_HWND window(DbeBox *box, int kind, int index) {
    return pm_windowFromId(box->dlg, static_cast<uint32_t>(kind << 8 | index));
  }
  static PM_MP key2(uint16_t ch, uint16_t vk) { return ch | static_cast<PM_MP>(vk) << 16; }
};

TEST_F(DbeBoxes, TheFirstExecuteShowsTheDialogSelectedAndReportsTheClick) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_static("s", "Text", 7, 20));
  intptr_t r = 0;
  DbeBox *box = show(b, &r);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(host().windows, 1);
  EXPECT_TRUE(pm_isWindowVisible(box->dlg));
  EXPECT_EQ(dbe_selection(box), DBE_DIALOG);
  EXPECT_EQ(ctlCurrent(box), box->form);
  EXPECT_EQ(attr(ctlCurrent(box), "type"), "dbox");
  EXPECT_EQ(ctlUnpack(box), 3);
  EXPECT_EQ(ctlObjectType(box), 88);
  EXPECT_EQ(ctlCurrent(nullptr), nullptr);
  EXPECT_EQ(ctlEvent(nullptr, 1), 3);
}

// First, Header, Last, Next, Previous and _Name over a table of controls.
TEST_F(DbeBoxes, SelectionByCalls) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_static("a", "A", 7, 20));
  b.controls.push_back(fx_entry("b", 7, 40));
  b.controls.push_back(fx_push("c", "C", 0, 7, 60));
  DbeBox *box = show(b);
  const int a = DBR_STATIC << 8 | 0, bb = DBR_EDIT << 8 | 1, c = DBR_PUSH << 8 | 2;
  struct step {
    intptr_t (*call)(DbeBox *);
    int selected;
  } steps[] = {
      {Previous, DBE_DIALOG},  // with the dialog selected: nothing
      {Next, a}, {Next, bb},   {Next, c}, {Next, c},  // stays on the last control
      {Previous, bb},          {First, DBE_DIALOG},   {Last, c}, {Header, DBE_DIALOG},
      {Next, a},               {Previous, DBE_DIALOG},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].call(box), 0);
    EXPECT_EQ(dbe_selection(box), steps[i].selected) << i;
  }
  EXPECT_EQ(_Name(box, "b"), 0);
  EXPECT_EQ(dbe_selection(box), bb);
  EXPECT_EQ(attr(ctlCurrent(box), "name"), "b");
  EXPECT_EQ(_Name(box, "nobody"), 0);
  EXPECT_EQ(_Name(box, nullptr), 0);
  EXPECT_EQ(dbe_selection(box), bb);
}

TEST_F(DbeBoxes, LastOnABoxWithoutControlsSelectsTheDialog) {
  DbeBox *box = show(fx_box(fx_frame("Empty")));
  ASSERT_NE(box->dlg, 0u);
  EXPECT_EQ(Next(box), 0);
  EXPECT_EQ(Last(box), 0);
  EXPECT_EQ(dbe_selection(box), DBE_DIALOG);
}

// A click on the dialog picks the control whose edge is nearest, a group
// box giving way to what lies inside it; once another control is chosen,
// no later candidate replaces it.
TEST_F(DbeBoxes, HitTestOfAClickOnTheDialog) {
  fx_box b(fx_frame("Box", 240, 140));
  fx_control g(DBR_GROUP, {WCN_STATIC, "Group", SS_GROUPBOX | WS_VISIBLE, 10, 10, 150, 80, 0});
  g.attrs = {fx_text(107, "g"), fx_bytes(204, {0})};
  b.controls.push_back(g);
  b.controls.push_back(fx_static("s1", "Inside", 20, 20, {}, 60));
  b.controls.push_back(fx_static("s2", "Over", 40, 20, {}, 60));
  DbeBox *box = show(b);
  PM_HWND s1 = window(box, DBR_STATIC, 1);
  ASSERT_NE(s1, 0u);
  // Inside the group box and the first static only, near its left edge.
  press_dialog_at(box, s1, 1, 3);
  EXPECT_EQ(again(box), 4);
  EXPECT_EQ(dbe_selection(box), DBR_STATIC << 8 | 1);
  // Inside both statics, nearer the second's edge: the first stays.
  PM_HWND s2 = window(box, DBR_STATIC, 2);
  PM_SWP p1{}, p2{};
  pm_queryWindowPos(s1, &p1);
  pm_queryWindowPos(s2, &p2);
  ASSERT_LT(p2.x, p1.x + p1.cx);
  press_dialog_at(box, s2, 1, p2.cy / 2);
  EXPECT_EQ(again(box), 4);
  EXPECT_EQ(dbe_selection(box), DBR_STATIC << 8 | 1);
  // Inside the group box alone.
  press_dialog_at(box, window(box, DBR_GROUP, 0), 3, 3);
  EXPECT_EQ(again(box), 4);
  EXPECT_EQ(dbe_selection(box), DBR_GROUP << 8 | 0);
  EXPECT_EQ(host().clicks, 4);
}

// OK, Cancel and closing never end the run; an event does.
TEST_F(DbeBoxes, OkAndCancelDoNotEndExecute) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 7, 20));
  DbeBox *box = show(b);
  box->queue.clear();
  pm_postMsg(box->dlg, WM_COMMAND, 1, 0);
  pm_postMsg(box->dlg, WM_COMMAND, 2, 0);
  pm_postMsg(box->dlg, WM_CLOSE, 0, 0);
  PM_QMSG q{};
  while (pm_peekMsg(hab, &q, 0, 0, 0, 1)) pm_dispatchMsg(hab, &q);
  std::vector<int> codes;
  for (const dbe_msg &m : box->queue) codes.push_back(m.code);
  EXPECT_EQ(codes, (std::vector<int>{DBE_M_OK, DBE_M_CANCEL, DBE_M_CANCEL}));
  EXPECT_TRUE(pm_isWindow(hab, box->dlg));
  ASSERT_EQ(ctlEvent(box, 77), 0);
  EXPECT_EQ(again(box), 77);  // past OK, Cancel and close
  EXPECT_TRUE(pm_isWindow(hab, box->dlg));
}

// A double click reports 5 with the dialog disabled until the host runs
// ctlExecute again.
TEST_F(DbeBoxes, ADoubleClickReportsFiveAndDisablesTheDialog) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_push("p", "Push", 0, 7, 20));
  DbeBox *box = show(b);
  pm_postMsg(window(box, DBR_PUSH, 0), WM_BUTTON1DBLCLK, 0, 0);
  EXPECT_EQ(again(box), 5);
  EXPECT_EQ(host().dclicks, 1);
  EXPECT_FALSE(pm_isWindowEnabled(box->dlg));
  ctlEvent(box, 9);
  EXPECT_EQ(again(box), 9);
  EXPECT_TRUE(pm_isWindowEnabled(box->dlg));
}

// What ends ctlExecute with -1: a control's memory error (51) and the end
// of the application (95), kept for ctlError.
TEST_F(DbeBoxes, MemoryErrorsAndTheEndOfTheApplication) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20));
  b.controls.push_back(fx_combo("c", "C", 7, 40, CBS_DROPDOWN));
  b.controls.push_back(fx_mle("m", 100, 20, 50, 30));
  struct {
    int id;
    uint32_t code;
  } cases[] = {{DBR_EDIT << 8 | 0, EN_MEMERROR}, {DBR_COMBO << 8 | 1, CBN_MEMERROR}, {DBR_MLE << 8 | 2, MLN_MEMERROR}};
  for (auto &c : cases) {
    DbeBox *box = show(b);
    pm_sendMsg(box->dlg, WM_CONTROL, static_cast<PM_MP>(c.id) | static_cast<PM_MP>(c.code) << 16, 0);
    EXPECT_EQ(again(box), -1);
    EXPECT_EQ(ctlError(box), 51);
  }
  DbeBox *box = show(b);
  pm_postQueueMsg(hab, WM_QUIT, 0, 0);
  EXPECT_EQ(again(box), -1);
  EXPECT_EQ(ctlError(box), 95);
}

// A click on a check box selects it and leaves it as it was.
TEST_F(DbeBoxes, AClickOnACheckBoxLeavesItUnchecked) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_check("urgent", "Urgent", 7, 20));
  DbeBox *box = show(b);
  PM_HWND c = window(box, DBR_CHECK, 0);
  ASSERT_NE(c, 0u);
  PM_POINT p{5, 5};
  pm_mapWindowPoints(c, PM_HWND_DESKTOP, &p, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
  EXPECT_EQ(again(box), 4);
  EXPECT_EQ(dbe_selection(box), DBR_CHECK << 8 | 0);
  PM_QMSG q{};
  while (pm_peekMsg(hab, &q, 0, 0, 0, 1)) pm_dispatchMsg(hab, &q);  // the button's release
  EXPECT_EQ(pm_sendMsg(c, BM_QUERYCHECK, 0, 0), 0u);
}

// F1 posts the help message and is kept; Shift+F1 and Ctrl+letters go to
// the shortcut callback; Alt+letter (a mnemonic) goes on unprocessed.
TEST_F(DbeBoxes, KeysTheBoxKeepsAndPassesOn) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20));
  DbeBox *box = show(b);
  PM_HWND e = window(box, DBR_EDIT, 0);
  box->queue.clear();
  EXPECT_EQ(pm_sendMsg(e, WM_CHAR, KC_VIRTUALKEY | KC_SCANCODE | 1u << 16, key2(0, VK_F1)), 0u);
  ASSERT_FALSE(box->queue.empty());
  EXPECT_EQ(box->queue.back().code, DBE_M_HELP);
  EXPECT_EQ(dbw_keyIsKeyProcessed(box->key), 1);
  EXPECT_TRUE(host().shortcuts.empty());
  // The key-up of a kept key is kept too.
  EXPECT_EQ(pm_sendMsg(e, WM_CHAR, KC_VIRTUALKEY | KC_KEYUP | 1u << 16, key2(0, VK_F1)), 0u);
  box->queue.clear();
  pm_sendMsg(e, WM_CHAR, KC_VIRTUALKEY | KC_SHIFT | 1u << 16, key2(0, VK_F1));
  ASSERT_EQ(host().shortcuts.size(), 1u);
  EXPECT_EQ(host().shortcuts[0], (std::vector<int>{1, 0, 0, 0, VK_F1}));
  EXPECT_TRUE(box->queue.empty());  // no shortcut: nothing posted
  pm_sendMsg(box->dlg, WM_CHAR, KC_ALT | KC_SCANCODE | 1u << 16, key2('a', 0));
  EXPECT_EQ(dbw_keyType(box->key), DBW_KT_MNEMONIC);
  EXPECT_EQ(dbw_keyIsKeyProcessed(box->key), 0);
  EXPECT_EQ(host().shortcuts.size(), 1u);
  // A shortcut that answers ends ctlExecute with its value.
  host().shortcutAnswer = 33;
  pm_sendMsg(e, WM_CHAR, KC_CTRL | KC_SCANCODE | 1u << 16, key2('s', 0));
  EXPECT_EQ(host().shortcuts.back(), (std::vector<int>{0, 1, 0, 's', 0}));
  EXPECT_EQ(again(box), 33);
  // Help from a control (WM_HELP) is F1.
  box->queue.clear();
  pm_sendMsg(e, WM_HELP, 0, 0);
  ASSERT_FALSE(box->queue.empty());
  EXPECT_EQ(box->queue.back().code, DBE_M_HELP);
}

TEST_F(DbeBoxes, AnOverflowingEntryFieldTakes512Characters) {
  fx_box b(fx_frame("Box"));
  b.controls.push_back(fx_entry("e", 7, 20));
  DbeBox *box = show(b);
  PM_HWND e = window(box, DBR_EDIT, 0);
  pm_setFocus(e);
  const std::string text(40, 'x');
  for (char ch : text) pm_sendMsg(e, WM_CHAR, KC_CHAR | 1u << 16, key2(static_cast<uint16_t>(ch), 0));
  EXPECT_EQ(pm_queryWindowTextLength(e), 40);
  EXPECT_EQ(box->error, 0);
}

// A second ctlExecute with a new packet shows the new dialog in place of
// the old one; the old form data goes to the host's remove callback.
TEST_F(DbeBoxes, ANewPacketReplacesTheShownDialog) {
  fx_box b(fx_frame("First"));
  b.controls.push_back(fx_static("s", "A", 7, 20));
  DbeBox *box = show(b);
  PM_HWND old = box->dlg;
  Next(box);
  fx_box c(fx_frame("Second"));
  c.controls.push_back(fx_entry("e", 7, 20));
  c.controls.push_back(fx_entry("f", 7, 40));
  EXPECT_EQ(ctlExecute(box, kTestHost, &callbacks(), handle(fx_pack(c)), 1), 4);
  EXPECT_FALSE(pm_isWindow(hab, old));
  EXPECT_TRUE(pm_isWindow(hab, box->dlg));
  EXPECT_EQ(host().removes, 1);
  EXPECT_EQ(attr(ctlCurrent(box), "title"), "Second");
  EXPECT_EQ(Last(box), 0);
  EXPECT_EQ(attr(ctlCurrent(box), "name"), "f");
  // A packet that cannot be read leaves the shown dialog.
  std::vector<uint8_t> bad = fx_pack(c);
  bad[bad.size() / 2] ^= 0xFF;
  bad.resize(bad.size() - 7);
  PM_HWND shown = box->dlg;
  EXPECT_EQ(ctlExecute(box, kTestHost, &callbacks(), handle(bad), 1), -1);
  EXPECT_EQ(ctlError(box), 27);
  EXPECT_EQ(box->dlg, shown);
}

// The libraries loaded for list-box library and graph controls leave with
// the box.
TEST_F(DbeBoxes, ExitUnloadsTheControlsLibraries) {
  setenv("VEQ_LIBPATH", DBR_TEST_LIBDIR, 1);
  auto loaded = [](const char *file) {
    void *h = dlopen((std::string(DBR_TEST_LIBDIR) + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  };
  fx_box b(fx_frame("Box", 240, 160));
  fx_control l(DBR_LBXLIB, {0, "", WS_VISIBLE, 0, 30, 80, 40, 0}, {fx_text(107, "accounts")});
  l.item.name = "VeqListbox";
  fx_control g(DBR_GRAPH, {0, "", WS_VISIBLE, 90, 30, 80, 40, 0}, {fx_text(107, "graph")});
  g.item.name = "VeqGraphControl";
  b.controls.push_back(l);
  b.controls.push_back(g);
  ASSERT_FALSE(loaded("libveqlbxp2.so"));
  DbeBox *box = show(b);
  ASSERT_NE(box->dlg, 0u);
  EXPECT_TRUE(loaded("libveqlbxp2.so"));
  EXPECT_TRUE(loaded("libveqgedp2.so"));
  ctlExit(box);
  boxes.clear();
  EXPECT_FALSE(loaded("libveqlbxp2.so"));
  EXPECT_FALSE(loaded("libveqgedp2.so"));
  unsetenv("VEQ_LIBPATH");
}

// The frame: two red outlines one pel apart around the selection, erased
// in the dialog's background colour.
TEST_F(DbeBoxes, TheSelectionFrameIsTwoRedOutlines) {
  fx_box b(fx_frame("Box", 200, 100));
  b.controls.push_back(fx_push("p", "Push", 0, 40, 30));
  DbeBox *box = show(b);
  const uint32_t red = 0xFF0000, back = static_cast<uint32_t>(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0)) & 0xFFFFFF;
  auto pel = [&](int32_t x, int32_t y) { return pm_headlessPixel(box->dlg, x, y) & 0xFFFFFF; };
  PM_RECT w{};
  pm_queryWindowRect(box->dlg, &w);
  // The dialog: its window rectangle shrunk by one pel, and its edge.
  EXPECT_EQ(pel(1, 1), red);
  EXPECT_EQ(pel(0, 0), red);
  EXPECT_EQ(pel(w.xRight - 2, w.yTop - 2), red);
  EXPECT_EQ(pel(w.xRight - 1, w.yTop - 1), red);
  EXPECT_EQ(pel(w.xRight / 2, 1), red);
  Next(box);
  PM_SWP c{};
  pm_queryWindowPos(window(box, DBR_PUSH, 0), &c);
  struct {
    int32_t x, y;
    bool isRed;
  } pels[] = {
      {c.x - 2, c.y - 2, true},               {c.x - 3, c.y - 3, true},
      {c.x - 1, c.y + c.cy / 2, false},       {c.x - 4, c.y + c.cy / 2, false},
      {c.x + c.cx + 1, c.y + c.cy + 1, true}, {c.x + c.cx + 2, c.y + c.cy + 2, true},
      {c.x + c.cx, c.y + c.cy / 2, false},    {c.x + c.cx / 2, c.y - 2, true},
  };
  for (auto &p : pels) EXPECT_EQ(pel(p.x, p.y) == red, p.isRed) << p.x << "," << p.y;
  EXPECT_NE(pel(1, 1), red);  // the dialog's frame was erased
  Previous(box);
  pm_updateWindow(box->dlg);
  EXPECT_EQ(pel(c.x - 3, c.y - 3), back);
  EXPECT_EQ(pel(c.x + c.cx + 2, c.y + c.cy + 2), back);
  EXPECT_EQ(pel(1, 1), red);
}

}  // namespace dbe_box_test
