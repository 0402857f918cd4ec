// The tooltip: shown only while the pointer is over its window, moved back
// onto the screen in steps of 8 pixels, at most 127 characters of its own
// copy of the text.
#include <gtest/gtest.h>

#include <string>

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/vth_ttip.h"
#include "vth_fixture.h"

namespace {

class VthTtip : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(vth_ttip_new(), 1);
    win_ = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 100, 100, 200, 100, 0, PM_HWND_TOP, 0,
                           nullptr, nullptr);
    ASSERT_NE(win_, 0u);
  }
  void TearDown() override {
    pm_destroyWindow(win_);
    vth_ttip_delete();
    VthTest::TearDown();
  }
  static PM_SWP tip() {
    PM_SWP swp{};
    pm_queryWindowPos(vth_ttip_window(), &swp);
    return swp;
  }
  PM_HWND win_ = 0;
};

TEST_F(VthTtip, ShownOnlyWhileThePointerIsOverTheWindow) {
  pm_setPointerPos(20, 20);
  EXPECT_EQ(vth_ttip_show(win_, "Account number"), 1);
  EXPECT_EQ(pm_isWindowVisible(vth_ttip_window()), 0) << "the pointer is outside";
  pm_setPointerPos(150, 150);
  EXPECT_EQ(vth_ttip_show(win_, "Account number"), 1);
  EXPECT_NE(pm_isWindowVisible(vth_ttip_window()), 0);
  EXPECT_GT(tip().cx, 7);
  EXPECT_GT(tip().cy, 4);
  EXPECT_EQ(vth_ttip_hide(), 1);
  EXPECT_EQ(pm_isWindowVisible(vth_ttip_window()), 0);

  // No text, a disabled window or no tooltip window: nothing.
  EXPECT_EQ(vth_ttip_show(win_, ""), 0);
  EXPECT_EQ(vth_ttip_show(win_, nullptr), 0);
  pm_enableWindow(win_, 0);
  EXPECT_EQ(vth_ttip_show(win_, "x"), 0);
  pm_enableWindow(win_, 1);
  EXPECT_EQ(vth_ttip_delete(), 1);
  EXPECT_EQ(vth_ttip_show(win_, "x"), 0);
  EXPECT_EQ(vth_ttip_hide(), 0);
  EXPECT_EQ(vth_ttip_delete(), 0);
}

TEST_F(VthTtip, NearTheScreensEdgesItMovesBackInStepsOf8) {
  const int32_t sx = pm_querySysValue(SV_CXSCREEN), sy = pm_querySysValue(SV_CYSCREEN);
  pm_setWindowPos(win_, PM_HWND_TOP, sx - 100, sy - 60, 100, 60, SWP_MOVE | SWP_SIZE);
  const int32_t px = sx - 3, py = sy - 2;
  pm_setPointerPos(px, py);
  ASSERT_EQ(vth_ttip_show(win_, "A rather long tip near the corner"), 1);
  const PM_SWP t = tip();
  EXPECT_LE(t.x + t.cx, sx);
  EXPECT_GT(t.x + t.cx, sx - 8);
  EXPECT_EQ((px - t.x) % 8, 0);
  EXPECT_LE(t.y + t.cy, sy);
  EXPECT_GE(t.y, 0);
}

TEST_F(VthTtip, KeepsItsOwnCopyOfAt127Characters) {
  pm_setPointerPos(150, 150);
  std::string text(200, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(vth_ttip_show(win_, text.c_str()), 1);
  const std::string want = text.substr(0, 127);
  text.assign(200, '#');  // the caller's text is gone
  EXPECT_EQ(std::string(vth_ttip_text()), want);
  EXPECT_EQ(static_cast<const char *>(pm_queryWindowPtr(vth_ttip_window(), 0)), vth_ttip_text());
}

}  // namespace
