// Keys, focus and the mouse in a running box: Tab and the cursor keys,
// Enter and the default push button, Esc, protected keys, mnemonics, help,
// mouse enter and leave, the right button, the message loop's handling of
// focus changes while the box was inactive, and the messages of the other
// boxes of a client.
#include "dbox_samples.h"

namespace {

using namespace dbxtest;

// Control ids of the test box: kind << 8 | position in the template.
[[maybe_unused]] constexpr int kTitle = DBR_STATIC << 8 | 0, kAlpha = DBR_PUSH << 8 | 1, kMid = DBR_STATIC << 8 | 2,
              kBeta = DBR_PUSH << 8 | 3, kGamma = DBR_PUSH << 8 | 4;

class DbrFocus : public DbxTest {
 protected:
  // Alpha, a static text and Beta (the template's default) form one group;
  // Gamma a group of its own.
  static fx_box buttons() {
    fx_box b(fx_frame("Buttons", 220, 100));
    b.attrs = {fx_proc(DBR_I_RC, "a = 9"), fx_text(DBR_I_RCACTION, "tbox menu")};
    b.controls.push_back(fx_static("title", "Buttons", 8, 80));
    b.controls.push_back(fx_push("alpha", "~Alpha", WS_GROUP, 8, 8,
                                 {fx_proc(DBR_I_ME, "a = 1"), fx_text(DBR_I_MEACTION, "tentered"),
                                  fx_proc(DBR_I_ML, "a = 2"), fx_proc(DBR_I_SEL, "a = 3"), fx_proc(DBR_I_RC, "a = 4")}));
    b.controls.push_back(fx_static("mid", "-", 62, 8, {}, 4));
    b.controls.push_back(fx_push("beta", "~Beta", BS_DEFAULT, 68, 8,
                                 {fx_text(DBR_I_SELECT, "k3/24"), fx_proc(DBR_I_ME, "a = 5")}));
    b.controls.push_back(fx_push("gamma", "Gamma", WS_GROUP, 128, 8, {fx_text(DBR_I_PREACTION, "reject")}));
    return b;
  }
  DbrBox *started() {
    DbrBox *box = make(buttons());
    EXPECT_NE(box, nullptr);
    if (box) {
      EXPECT_EQ(run(box), (std::vector<std::string>{"kind 8"}));
    }
    return box;
  }
  int focus_id() { return static_cast<int>(pm_queryWindowId(pm_queryFocus())); }
  bool is_default(DbrBox *box, int id) { return pm_queryWindowStyle(control(box, id)) & BS_DEFAULT; }
  // Moves the pointer to the middle of a control.
  void mouse_over(DbrBox *box, int id) {
    PM_SWP swp{};
    PM_HWND w = control(box, id);
    pm_queryWindowPos(w, &swp);
    PM_POINT p{swp.cx / 2, swp.cy / 2};
    pm_mapWindowPoints(w, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  }
};

TEST_F(DbrFocus, TabMovesTheFocusAndTheDefaultFollows) {
  DbrBox *box = started();
  EXPECT_EQ(focus_id(), kAlpha);  // the first tab stop
  // Alpha (type 0) took the default emphasis from Beta: one default at a time.
  EXPECT_TRUE(is_default(box, kAlpha));
  EXPECT_FALSE(is_default(box, kBeta));
  vkey(VK_TAB, KC_CHAR);
  EXPECT_EQ(run(box), std::vector<std::string>{});
  EXPECT_EQ(focus_id(), kBeta);
  vkey(VK_TAB, KC_CHAR);
  run(box);
  EXPECT_EQ(focus_id(), kGamma);
  EXPECT_TRUE(is_default(box, kGamma));
  EXPECT_FALSE(is_default(box, kAlpha) || is_default(box, kBeta));
  vkey(VK_BACKTAB, KC_SHIFT);
  run(box);
  EXPECT_EQ(focus_id(), kBeta);
  EXPECT_TRUE(is_default(box, kBeta));  // the template's default: already default
  EXPECT_FALSE(is_default(box, kGamma));
  // A control that is no push button gives the emphasis back to the
  // template's default.
  dbr_dbox_changeDefaultPush(box, nullptr, kTitle);
  EXPECT_TRUE(is_default(box, kBeta));
  EXPECT_FALSE(is_default(box, kAlpha) || is_default(box, kGamma));
  // Ctrl+Tab is not the box's.
  forget_queue();
  vkey(VK_TAB, KC_CTRL);
  drain();
  for (auto &m : queued()) EXPECT_TRUE(m.first != DBR_M_NEXTCTL && m.first != DBR_M_PREVCTL) << m.first;
}

TEST_F(DbrFocus, CursorKeysStayInTheGroupAndSkipStaticTexts) {
  DbrBox *box = started();
  struct move_case {
    uint16_t vk;
    int from, to;
  };
  const move_case cases[] = {{VK_DOWN, kAlpha, kBeta}, {VK_RIGHT, kBeta, kAlpha}, {VK_UP, kAlpha, kBeta},
                             {VK_LEFT, kBeta, kAlpha}, {VK_DOWN, kGamma, kGamma}};
  for (const move_case &c : cases) {
    SCOPED_TRACE(c.vk);
    osd_win_setFocus(control(box, c.from));
    run(box);
    vkey(c.vk);
    run(box);
    EXPECT_EQ(focus_id(), c.to);
  }
}

TEST_F(DbrFocus, EnterEscapeSpaceAndHelp) {
  DbrBox *box = started();
  PM_HWND w = dbr_ext_dboxGetHandle(box);
  // Enter on the box window with a default push button: double click and
  // the lost-focus procedure for the focused window, then select for the
  // default.
  osd_win_setFocus(w);
  run(box);
  forget_queue();
  vkey(VK_NEWLINE, KC_CHAR);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_DBLCLK, -1}, {DBR_M_LFPROC, -1}, {DBR_M_SELECT, kAlpha}}));
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 104 ev 4"}));
  // Esc on the box window: Cancel of the box itself.
  vkey(VK_ESC, KC_CHAR);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_CANCEL, -1}}));
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 5"}));
  // Space on a push button selects it: Beta's select action.
  osd_win_setFocus(control(box, kBeta));
  run(box);
  vkey(VK_SPACE, KC_CHAR);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 1 action k3/24"}));
  // F1, as a key or as the platform's help request on a control.
  vkey(VK_F1);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 6"}));
  pm_postMsg(control(box, kBeta), WM_HELP, 0, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 6"}));
  pm_postMsg(control(box, kTitle), WM_HELP, 0, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 6"}));
}

TEST_F(DbrFocus, MnemonicsSelectTheirButton) {
  DbrBox *box = started();
  // Alt+B: the focused control's lost-focus procedure, then Beta selected.
  key(KC_SCANCODE | KC_ALT, 'b', 0);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_MNEMONIC, kBeta}}));
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 1 action k3/24"}));
  // A letter alone on a push button is a mnemonic too; one that no control
  // has goes on.
  osd_win_setFocus(control(box, kGamma));
  run(box);
  key(KC_SCANCODE | KC_CHAR, 'a', 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 104 ev 4"}));
  forget_queue();
  key(KC_SCANCODE | KC_CHAR, 'z', 0);
  drain();
  EXPECT_TRUE(queued().empty());
}

TEST_F(DbrFocus, ProtectedKeysAreSwallowed) {
  DbrBox *box = started();
  calls().refuse = true;
  calls().table = {{3, 1}};  // the key becomes runtime key (3, 1)
  forget_queue();
  vkey(VK_F5);
  drain();
  EXPECT_EQ(calls().protkeys, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(text(curr, "!keytype"), "<none>");
  // A later key that is no runtime key is not judged by the earlier one.
  vkey(VK_TAB, KC_CHAR);
  drain();
  EXPECT_EQ(calls().protkeys.size(), 1u);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_NEXTCTL, kAlpha}}));
  // An allowed runtime key is published in "curr".
  calls().refuse = false;
  calls().table = {{8, 5}};
  vkey(VK_F5);
  drain();
  EXPECT_EQ(text(curr, "!keytype"), "+8");
  EXPECT_EQ(text(curr, "!keyval"), "+5");
  (void)box;
}

TEST_F(DbrFocus, MouseEnterAndLeave) {
  DbrBox *box = started();
  mouse_over(box, kAlpha);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 146 ev 6", "kind 1 action tentered"}));
  // From Alpha to Beta: leave for Alpha (its enter was handled), enter and
  // enter action for Beta.
  forget_queue();
  mouse_over(box, kBeta);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{
                          {DBR_M_MOUSELEAVE, kAlpha}, {DBR_M_MOUSEENTER, kBeta}, {DBR_M_MEACTION, kBeta}}));
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 148 ev 7", "kind 2 proc 146 ev 6"}));
  // Moved on before the enter was handled: its enter messages go.
  mouse_over(box, kGamma);
  mouse_over(box, kAlpha);
  drain();
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 146 ev 6", "kind 1 action tentered"}));
  // The right button: on a control its procedure, on the box the box's.
  PM_POINT p{2, 2};
  pm_mapWindowPoints(control(box, kAlpha), PM_HWND_DESKTOP, &p, 1);
  pm_headlessMouse(WM_BUTTON2DOWN, p.x, p.y, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 149 ev 8"}));
  pm_postMsg(dbr_ext_dboxGetHandle(box), WM_BUTTON2DOWN, 0, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 149 ev 8", "kind 1 action tbox menu"}));
}

TEST_F(DbrFocus, ARejectingButtonPressResetsThePendingControl) {
  DbrBox *box = started();
  // Button 1 on the rejecting Gamma tells the box; the next got focus that
  // finds a pending lost-focus control of another kind reports a reset.
  PM_POINT p{2, 2};
  pm_mapWindowPoints(control(box, kGamma), PM_HWND_DESKTOP, &p, 1);
  pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
  pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
  EXPECT_EQ(run(box), std::vector<std::string>{});  // Gamma has no procedure
  EXPECT_EQ(box->reject, 1);
  // A pending lost-focus control that is no push button is reset.
  dbr_mqpost(box, static_cast<int16_t>(kTitle), DBR_M_LOSTFOCUS, 0, 0);
  dbr_mqpost(box, static_cast<int16_t>(kGamma), DBR_M_GOTFOCUS, 0, 0);
  dbr_curmsg cur;
  int prog = 0;
  ASSERT_EQ(dbr_message_loop(dbr_ext_dboxGetHandle(box), &cur, &prog), 0);
  EXPECT_EQ(cur.kind, DBR_M_LOSTFOCUS);
  ASSERT_EQ(dbr_message_loop(dbr_ext_dboxGetHandle(box), &cur, &prog), 0);
  EXPECT_EQ(cur.kind, DBR_M_RESET);
  EXPECT_EQ(cur.ctlId, kGamma);
  EXPECT_EQ(cur.ctlId2, kTitle);
  EXPECT_EQ(cur.other, box);
  EXPECT_EQ(box->reject, 0);
}

TEST_F(DbrFocus, FocusLostWhileInactiveIsForgotten) {
  DbrBox *box = started();
  PM_HWND w = dbr_ext_dboxGetHandle(box);
  dbr_curmsg cur;
  int prog = 0;
  // Active: the lost focus is reported first.
  dbr_mqpost(box, static_cast<int16_t>(kAlpha), DBR_M_LOSTFOCUS, 0, 0);
  dbr_mqpost(box, static_cast<int16_t>(kBeta), DBR_M_GOTFOCUS, 0, 0);
  ASSERT_EQ(dbr_message_loop(w, &cur, &prog), 0);
  EXPECT_EQ(cur.kind, DBR_M_LOSTFOCUS);
  EXPECT_EQ(cur.ctlId2, kAlpha);
  ASSERT_EQ(dbr_message_loop(w, &cur, &prog), 0);
  EXPECT_EQ(cur.kind, DBR_M_GOTFOCUS);
  EXPECT_EQ(cur.ctlId2, kAlpha);  // the pending lost-focus control
  // Posted while another window was active: the loss and the next got
  // focus are dropped.
  PM_HWND other = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, nullptr, nullptr, "other", 0, 9, nullptr);
  pm_setActiveWindow(other);
  dbr_mqpost(box, static_cast<int16_t>(kBeta), DBR_M_LOSTFOCUS, 0, 0);
  pm_setActiveWindow(runtime);
  dbr_mqpost(box, static_cast<int16_t>(kAlpha), DBR_M_GOTFOCUS, 0, 0);
  dbr_mqpost(box, -1, DBR_M_EVENT, 77, 0);
  ASSERT_EQ(dbr_message_loop(w, &cur, &prog), 0);
  EXPECT_EQ(cur.kind, DBR_M_EVENT);
  EXPECT_EQ(cur.v1, 77);
  EXPECT_TRUE(queued().empty());
}

TEST_F(DbrFocus, MessagesOfAnotherBoxOfTheClient) {
  DbrBox *one = make(buttons());
  DbrBox *two = make(fx_pack(buttons()), nullptr, nullptr, [](DbrInitBlock &b) {
    static int context;
    b.dmiContext = &context;
    b.mainDialNo = 2;
  });
  ASSERT_TRUE(one && two);
  run(one);
  calls().toplevel = false;  // the other box is not of the top dialogue
  forget_queue();
  dbr_mqpost(two, static_cast<int16_t>(kAlpha), DBR_M_DBLCLK, 0, 0);     // dropped
  dbr_mqpost(two, static_cast<int16_t>(kAlpha), DBR_M_GOTFOCUS, 0, 0);   // waits for its box
  dbr_mqpost(one, static_cast<int16_t>(kBeta), DBR_M_SELECT, 0, 0);      // this box's
  EXPECT_EQ(run(one), (std::vector<std::string>{"kind 1 action k3/24"}));
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_GOTFOCUS, kAlpha}}));
  // A select of the other box ends the run with a switch to it.
  forget_queue();
  dbr_mqpost(two, static_cast<int16_t>(kAlpha), DBR_M_SELECT, 0, 0);
  DbrExecRequest r{};
  r.box = one;
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_SWITCH);
  EXPECT_EQ(r.dmiContext, dbr_ext_dboxGetDmiDBoxData(two));
  EXPECT_EQ(r.switchFlag, 1);  // another main dialogue
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_SELECT, kAlpha}}));  // stays for its box
  // Of the top dialogue, any message of the other box switches.
  calls().toplevel = true;
  forget_queue();
  dbr_mqpost(two, static_cast<int16_t>(kAlpha), DBR_M_GOTFOCUS, 0, 0);
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_SWITCH);
  // Mouse messages between two step boxes are dropped.
  forget_queue();
  dbr_mqpost(two, static_cast<int16_t>(kAlpha), DBR_M_MOUSEENTER, 0, 0);
  EXPECT_EQ(run(one), std::vector<std::string>{});
  EXPECT_TRUE(queued().empty());
  // Button 1 on a box while the interpreter runs another: switch to it.
  calls().current = two;
  pm_postMsg(dbr_ext_dboxGetHandle(one), WM_BUTTON1DOWN, 0, 0);
  r.box = one;
  ASSERT_EQ(dbr_execute(&r), 0);
  EXPECT_EQ(r.kind, DBR_SWITCH);
  EXPECT_EQ(r.dmiContext, nullptr);  // box one's own context
}

TEST_F(DbrFocus, GraphRequestsAreReportedWithTheirKind) {
  DbrBox *box = started();
  PM_HWND w = dbr_ext_dboxGetHandle(box);
  const int graph = DBR_GRAPH << 8 | 7;
  dbr_mqpostText(box, static_cast<int16_t>(graph), DBR_M_GRAPHLINE, "3");
  dbr_mqpostText(box, static_cast<int16_t>(graph), DBR_M_GRAPHITEM, "3,1");
  dbr_mqpost(box, static_cast<int16_t>(graph), DBR_M_GRAPHLEVEL, 0, 0);
  dbr_mqpost(box, static_cast<int16_t>(graph), DBR_M_GRAPHEXPAND, 0, 0);
  dbr_mqpost(box, static_cast<int16_t>(graph), DBR_M_GRAPHCOLLAPSE, 0, 0);
  dbr_curmsg cur;
  int prog = 0;
  for (int kind = DBR_M_GRAPHLINE; kind <= DBR_M_GRAPHCOLLAPSE; ++kind) {
    ASSERT_EQ(dbr_message_loop(w, &cur, &prog), 0);
    EXPECT_EQ(cur.kind, kind);
    EXPECT_EQ(cur.ctlId, graph);
  }
}

}  // namespace
