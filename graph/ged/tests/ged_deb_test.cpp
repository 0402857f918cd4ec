// The debugger view: a graph program shown from its packed graph data, the
// cursor moved node by node as the interpreter asks, breakpoints and the
// step-over point, the keys and buttons that end a wait with the
// developer's command, the window's width and its closing.
#include <functional>
#include <memory>

#include "ged_ctl_fixture.h"

namespace {

using namespace gedctl;

class DebTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    if (HasFatalFailure()) return;
    data = std::make_unique<gedSgml>(sampleText());
    ASSERT_NE(data->Packet(), nullptr);
    block = runtimeBlock();
  }
  void TearDown() override {
    if (view) ged_deb_delete(view);
    ControlTest::TearDown();
  }
  gedDebug *open(int cx = 700, int cy = 400) {
    EXPECT_NE(ged_deb_anchor(dialog), 0u);
    view = ged_deb_new(gedDefaultDescription().c_str(), graphData(), GTC_HOST(3), &block, dialog, "debug", 10,
                       10, cx, cy);
    return view;
  }
  const SDP_ITEM *graphData() { return reinterpret_cast<const SDP_ITEM *>(sdp_buffer(data->Packet())); }
  // The graph data's nodes in pre-order, as the interpreter runs them:
  // the items the steps were read from.
  std::vector<const SDP_ITEM *> nodes() {
    std::vector<const SDP_ITEM *> out;
    for (gedGraphStep *s : view->window->Graph()->Steps())
      out.push_back(reinterpret_cast<const SDP_ITEM *>(s->packetItem));
    return out;
  }
  debugWindow &win() { return *view->window; }
  // The codes the input queues, answered by one wait each.
  intptr_t waitAfter(const std::function<void()> &input) {
    input();
    return ged_deb_execute(view, nullptr);
  }

  std::unique_ptr<gedSgml> data;
  GTC_CB block{};
  gedDebug *view = nullptr;
};

TEST_F(DebTest, TheViewShowsTheProgramAndStopsAtBreakpoints) {
  ASSERT_NE(open(), nullptr);
  EXPECT_NE(ged_deb_window(view), 0u);
  EXPECT_EQ(pm_windowFromId(ged_deb_window(view), FID_MENU), 0u) << "\"debmenu\" names no menu";
  EXPECT_EQ(win().Graph()->Count(), 6);
  const auto n = nodes();
  ASSERT_EQ(n.size(), 6u);
  for (const SDP_ITEM *node : n) EXPECT_NE(node, nullptr);
  // Without breakpoints every node runs on.
  for (const SDP_ITEM *node : n) EXPECT_EQ(ged_deb_onStep(view, node), 100);
  // A breakpoint on the third node.
  ASSERT_EQ(ged_deb_onStep(view, n[2]), 100);
  pm_sendMsg(win().Client(), WM_COMMAND, 1002, 0);
  EXPECT_TRUE(win().Graph()->At(2)->breakpoint);
  EXPECT_EQ(ged_deb_onStep(view, n[2]), 101);
  EXPECT_TRUE(win().Graph()->At(2)->cursor);
  EXPECT_FALSE(win().Graph()->At(1)->cursor) << "one cursor";
  // "Breakpoint" again clears it.
  pm_sendMsg(win().Client(), WM_COMMAND, 1002, 0);
  EXPECT_EQ(ged_deb_onStep(view, n[2]), 100);
  // A node no step came from: the cursor goes, the run goes on.
  EXPECT_EQ(ged_deb_onStep(view, reinterpret_cast<const SDP_ITEM *>(&block)), 100);
  for (gedGraphStep *s : win().Graph()->Steps()) EXPECT_FALSE(s->cursor);
}

TEST_F(DebTest, AStepOverStaysPendingPastABreakpoint) {
  ASSERT_NE(open(), nullptr);
  const auto n = nodes();
  // Step over at "check" (level 1); a breakpoint on the nested "inner".
  ASSERT_EQ(ged_deb_onStep(view, n[4]), 100);
  pm_sendMsg(win().Client(), WM_COMMAND, 1002, 0);
  ASSERT_EQ(ged_deb_onStep(view, n[3]), 100);
  pm_sendMsg(win().Client(), WM_COMMAND, 1007, 0);
  EXPECT_EQ(ged_deb_execute(view, nullptr), 105);
  EXPECT_EQ(ged_deb_onStep(view, n[4]), 101) << "the breakpoint first";
  EXPECT_EQ(ged_deb_onStep(view, n[5]), 106) << "still pending, reached at the next step of its level";
  EXPECT_EQ(ged_deb_onStep(view, n[1]), 100) << "reported once";
}

TEST_F(DebTest, KeysAndButtonsEndTheWait) {
  ASSERT_NE(open(), nullptr);
  const auto n = nodes();
  ged_deb_onStep(view, n[1]);
  PM_HWND c = win().Client();
  struct Case {
    const char *what;
    std::function<void()> input;
    intptr_t code;
    int stepOver;
  };
  const Case cases[] = {
      {"Enter", [&] { key(c, VK_ENTER); }, 107, 0},
      {"Enter as character", [&] { key(c, VK_ENTER, 0x1C, 0, true); }, 107, 0},
      {"Tab", [&] { key(c, VK_TAB); }, 102, 0},
      {"Tab as character", [&] { key(c, VK_TAB, 0x0F, 0, true); }, 102, 0},
      {"Shift+Enter", [&] {
         hold(VK_SHIFT, true);
         key(c, VK_ENTER, 0x1C, KC_SHIFT);
         hold(VK_SHIFT, false);
       }, 105, 1},
      {"Shift+Enter as character", [&] {
         hold(VK_SHIFT, true);
         key(c, VK_ENTER, 0x1C, KC_SHIFT, true);
         hold(VK_SHIFT, false);
       }, 105, 1},
      {"Go", [&] { pm_sendMsg(c, WM_COMMAND, 1006, 0); }, 105, 0},
      {"step", [&] { pm_sendMsg(c, WM_COMMAND, 1008, 0); }, 107, 0},
      {"step into", [&] { pm_sendMsg(c, WM_COMMAND, 1003, 0); }, 102, 0},
      {"debugger off", [&] { pm_sendMsg(c, WM_COMMAND, 1005, 0); }, 104, 0},
  };
  for (const Case &k : cases) {
    win().ResetStepOverLevel();
    EXPECT_EQ(waitAfter(k.input), k.code) << k.what;
    EXPECT_EQ(win().Graph()->stepOverLevel, k.stepOver) << k.what;
    EXPECT_FALSE(win().Executing()) << k.what;
  }
  // Esc leaves the window open; its Close destroys it.
  key(c, VK_ESC);
  drain();
  EXPECT_TRUE(pm_isWindow(0, c));
  pm_sendMsg(c, WM_CLOSE, 0, 0);
  EXPECT_FALSE(pm_isWindow(0, c));
  EXPECT_EQ(ged_deb_execute(view, nullptr), 104) << "no window to wait in";
}

TEST_F(DebTest, ClicksAboveTheStripMissTheGraph) {
  ASSERT_NE(open(), nullptr);
  const auto n = nodes();
  ged_deb_onStep(view, n[1]);
  win().ExecutingOn();
  gedGraphStep *target = win().Graph()->At(3);
  // On the strip's row at the step's x: nothing changes.
  click(win().Client(), target->x + 2, 20);
  EXPECT_EQ(win().Graph()->currentStep, win().Graph()->At(1));
  click(win().Client(), target->x + 2, target->y + 2);
  EXPECT_EQ(win().Graph()->currentStep, target);
  win().ExecutingOff();
}

TEST_F(DebTest, TheWidthFollowsTheButtonStrip) {
  ASSERT_NE(open(300, 300), nullptr);
  EXPECT_EQ(win().WindowWidth(), 300);
  EXPECT_EQ(win().MinimumWidth(), 486);
  win().AdjustWidth(1000);
  EXPECT_EQ(win().WindowWidth(), 486);
  win().AdjustWidth(300);
  EXPECT_EQ(win().WindowWidth(), 300);
  // Before the buttons exist the widest is 450.
  debWindowClass cls;
  cls.Register();
  debugWindow bare(&cls, gedDefaultDescription().c_str(), 0, nullptr);
  EXPECT_EQ(bare.MinimumWidth(), 450);
  for (int i = 0; i < debugWindow::kButtons; ++i) EXPECT_EQ(bare.Button(i).Client(), 0u);
}

}  // namespace
