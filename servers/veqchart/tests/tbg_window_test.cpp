// Chart windows in the test's own process, on the headless back end: where a
// chart's window goes (a control of the test's own, defaults, a replaced
// free window's place, owners that are no windows of this process), when a
// request answers, and that every window's thread ends before its chart
// goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tbg_fixture.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/tbg.h"

using namespace tbgtest;

namespace {

class ChartWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    hab_ = pm_initialize();
    ASSERT_NE(hab_, 0u);
    pm_createMsgQueue(hab_, 0);
    tbg_init(0, nullptr);
  }
  void TearDown() override {
    tbg_closeAll();
    pm_destroyMsgQueue(hab_);
  }
  static PM_SWP where(PM_HWND frame) {
    PM_SWP swp{};
    pm_queryWindowPos(frame, &swp);
    return swp;
  }
  PM_HAB hab_ = 0;
};

TEST_F(ChartWindow, CreateReturnAnswersAfterTheFirstPaint) {
  const Image img(with(bars(), {{"wx", "100"}, {"wy", "50"}, {"wwidth", "400"}, {"wheight", "300"}}));
  EXPECT_EQ(tbg_request("create:return", "sales", img.data()), 1);
  auto c = tbg_find("SALES");
  ASSERT_NE(c, nullptr);
  const PM_SWP swp = where(c->frame);
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 1024 - 50 - 300);  // "wy" counts from the top of the screen
  EXPECT_EQ(swp.cx, 400);
  EXPECT_EQ(swp.cy, 300);
  EXPECT_GE(c->thread.stack_size(), 256u * 1024);
  EXPECT_EQ(tbg_request("CLOSE_", "Sales", nullptr), 0);
  EXPECT_EQ(tbg_find("SALES"), nullptr);
  EXPECT_FALSE(pm_isWindow(0, swp.hwnd));
}

TEST_F(ChartWindow, CreateAloneAnswersWhenTheWindowCloses) {
  const Image img(bars());
  std::atomic<bool> closed{false};
  std::thread closer([&closed] {
    // The window is closed once it shows the chart; a loaded machine may
    // take a while to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      auto c = tbg_find("ALONE");
      if (c && c->frame && c->paints > 0) {
        closed = pm_postMsg(c->frame, WM_CLOSE, 0, 0) != 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_EQ(tbg_request("CREATE", "alone", img.data()), 1);
  closer.join();
  EXPECT_TRUE(closed) << "the request answered before its window was closed";
  EXPECT_EQ(tbg_find("ALONE"), nullptr);
}

TEST_F(ChartWindow, UpdateKeepsAFreeWindowsPlace) {
  const Image first(with(bars(), {{"wx", "10"}, {"wy", "20"}, {"wwidth", "300"}, {"wheight", "200"}}));
  ASSERT_EQ(tbg_request("CREATE:RETURN", "kept", first.data()), 1);
  const PM_HWND before = tbg_find("kept")->frame;
  const Image second(with(bars("line"), {{"wx", "500"}, {"wy", "400"}, {"wwidth", "600"}, {"wheight", "500"}}));
  ASSERT_EQ(tbg_request("UPDATE:RETURN", "KEPT", second.data()), 1);
  auto c = tbg_find("kept");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->frame, before);
  EXPECT_FALSE(pm_isWindow(0, before)) << "the replaced window is gone";
  const PM_SWP swp = where(c->frame);
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 1024 - 20 - 200);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 200);
}

TEST_F(ChartWindow, PositionsOutsideTheParentTakeTheDefaults) {
  const Fields cases[] = {
      {{"wx", "1200"}, {"wy", "10"}, {"wwidth", "200"}, {"wheight", "100"}},  // past the right edge
      {{"wx", "10"}, {"wy", "10"}, {"wwidth", "2000"}, {"wheight", "100"}},   // wider than the screen
      {{"wx", "-3"}},
      {{"wy", "-2147483648"}, {"wx", "10"}, {"wwidth", "200"}, {"wheight", "100"}},  // far below the bottom
      {{"wy", "2147483647"}, {"wx", "10"}, {"wwidth", "200"}, {"wheight", "-2147483648"}},
  };
  for (const Fields &pos : cases) {
    SCOPED_TRACE(pos.front().first + "=" + pos.front().second);
    const Image img(with(bars(), pos));
    ASSERT_EQ(tbg_request("CREATE:RETURN", "outside", img.data()), 1);
    const PM_SWP swp = where(tbg_find("outside")->frame);
    EXPECT_EQ(swp.x, 5);
    EXPECT_EQ(swp.y, 5);
    EXPECT_EQ(swp.cx, 1280 - 10);
    EXPECT_EQ(swp.cy, 1024 - 10);
  }
}

// A control of the test's own: the chart fills it with a 5-pixel margin,
// whatever position the request gives, and the request answers after the
// first paint without ":RETURN".
TEST_F(ChartWindow, AControlIsFilledWithAFivePixelMargin) {
  ASSERT_TRUE(pm_registerClass(hab_, "TestControl", pm_defWindowProc, 0, 0));
  const PM_HWND control =
      pm_createWindow(PM_HWND_DESKTOP, "TestControl", "", WS_VISIBLE, 30, 40, 320, 240, 0, PM_HWND_TOP, 7, 0, 0);
  ASSERT_NE(control, 0u);
  const Image img(with(bars("pie"), {{"control_handle", std::to_string(control)},
                                     {"wx", "1"}, {"wy", "1"}, {"wwidth", "50"}, {"wheight", "50"}}));
  EXPECT_EQ(tbg_request("CREATE", "inside", img.data()), 1);
  auto c = tbg_find("inside");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pm_queryWindow(c->frame, QW_PARENT), control);
  const PM_SWP swp = where(c->frame);
  EXPECT_EQ(swp.x, 5);
  EXPECT_EQ(swp.y, 5);
  EXPECT_EQ(swp.cx, 310);
  EXPECT_EQ(swp.cy, 230);
  tbg_closeAll();
  pm_destroyWindow(control);
}

// Handles that are no windows of this process (another process's, or none
// at all) count as none: the chart is a free window on the desktop.
TEST_F(ChartWindow, OwnersOfOtherProcessesCountAsNone) {
  for (const char *item : {"owner", "control_handle"}) {
    SCOPED_TRACE(item);
    const Image img(with(bars(), {{item, "4000000000"}, {"wx", "10"}, {"wy", "10"}, {"wwidth", "200"}, {"wheight", "150"}}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tbg_request("CREATE:RETURN", "foreign", img.data()), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no window of this process"), std::string::npos);
    auto c = tbg_find("foreign");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pm_queryWindow(c->frame, QW_PARENT), PM_HWND_DESKTOP);
    EXPECT_EQ(where(c->frame).cx, 200) << "its own place, not a control's";
  }
}

TEST_F(ChartWindow, ClosingEveryChartEndsEveryWindowThread) {
  std::vector<PM_HWND> frames;
  for (const char *name : {"one", "two", "three"}) {
    const Image img(bars());
    ASSERT_EQ(tbg_request("CREATE:RETURN", name, img.data()), 1);
    frames.push_back(tbg_find(name)->frame);
  }
  std::weak_ptr<TBG_CHART> kept = tbg_find("two");
  tbg_close(nullptr);
  for (PM_HWND f : frames) EXPECT_FALSE(pm_isWindow(0, f));
  EXPECT_TRUE(kept.expired()) << "the charts are gone once their threads ended";
}

}  // namespace
