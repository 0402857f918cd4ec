// Window timers: WM_TIMER at the period, restart, stop, no pile-up.
#include <chrono>

#include "pm_fixture.h"

namespace {

using clk = std::chrono::steady_clock;

TEST_F(PmTest, TimerFiresAtItsPeriodUntilStopped) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  ASSERT_EQ(pm_startTimer(hab, w, 7, 20), 7u);
  auto start = clk::now();
  PM_QMSG m;
  int n = 0;
  while (n < 5 && pm_getMsg(hab, &m, 0, 0, 0)) {
    if (m.msg != WM_TIMER) continue;
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.mp1, PM_MP(7));
    ++n;
  }
  // Five periods cannot pass in less than five periods' time.
  EXPECT_GE(clk::now() - start, std::chrono::milliseconds(5 * 20 - 2));
  EXPECT_EQ(pm_stopTimer(hab, w, 7), 1);
  EXPECT_EQ(pm_stopTimer(hab, w, 7), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE), 0);
}

TEST_F(PmTest, MissedPeriodsDoNotPileUp) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  ASSERT_EQ(pm_startTimer(hab, w, 1, 100), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  PM_QMSG m;
  ASSERT_EQ(pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_TIMER));
  EXPECT_EQ(pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE), 0);
}

TEST_F(PmTest, TimersOfDestroyedWindowsAndQueueTimers) {
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  ASSERT_EQ(pm_startTimer(hab, w, 3, 1), 3u);
  ASSERT_EQ(pm_destroyWindow(w), 1);
  EXPECT_EQ(pm_startTimer(hab, w, 3, 1), 0u);
  // A queue timer: id chosen, messages without a window.
  uint32_t id = pm_startTimer(hab, 0, 0, 5);
  ASSERT_NE(id, 0u);
  PM_QMSG m;
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_TIMER));
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.mp1, PM_MP(id));
  EXPECT_EQ(pm_stopTimer(hab, 0, id), 1);
}

TEST_F(PmTest, PostedMessagesComeBeforeTimersAndPaint) {
  PM_HWND w = top(10, 10, 50, 50);
  ASSERT_EQ(pm_startTimer(hab, w, 1, 1), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pm_postMsg(w, WM_USER, 0, 0);
  PM_QMSG m;
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_USER));
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_TIMER));
  pm_stopTimer(hab, w, 1);
  ASSERT_EQ(pm_getMsg(hab, &m, 0, 0, 0), 1);
  EXPECT_EQ(m.msg, uint32_t(WM_PAINT));
}

}  // namespace
