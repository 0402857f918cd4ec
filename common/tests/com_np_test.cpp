// Moving a window's frame under a new parent: the frame fills the new
// parent, restored and shown, and the window's children are moved inside
// the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "veq/com_np.h"
#include "veq/pm.h"
#include "pm_fixture.h"

namespace {

class ComNp : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(pm_registerClass(hab, "NpWin", pm_defWindowProc, 0, 0), 1);
  }
  PM_HWND make(PM_HWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy,
               uint32_t style = WS_VISIBLE) {
    return pm_createWindow(parent, "NpWin", "", style, x, y, cx, cy, 0, PM_HWND_TOP, 1, nullptr,
                           nullptr);
  }
  static PM_SWP pos(PM_HWND h) {
    PM_SWP swp{};
    pm_queryWindowPos(h, &swp);
    return swp;
  }
};

TEST_F(ComNp, FrameFillsTheNewParentAndChildrenMoveInside) {
  PM_HWND frame = make(PM_HWND_DESKTOP, 50, 60, 300, 200, WS_MINIMIZED);
  PM_HWND win = make(frame, 0, 0, 200, 100);
  PM_HWND target = make(PM_HWND_DESKTOP, 400, 300, 320, 240);
  struct Child {
    int32_t x, y, cx, cy;  // before
    int32_t wantX, wantY;  // after
  } kids[] = {
      {-10, -5, 30, 20, 0, 0},     // left of and below the window
      {190, 95, 30, 20, 170, 80},  // past the right and top edges
      {50, 50, 10, 10, 50, 50},    // inside: stays
      {-5, 10, 250, 10, -50, 10},  // wider than the window: right edges meet
      {0, 0, 200, 100, 0, 0},      // exactly the window
  };
  PM_HWND h[std::size(kids)];
  for (size_t i = 0; i < std::size(kids); ++i)
    h[i] = make(win, kids[i].x, kids[i].y, kids[i].cx, kids[i].cy);

  ASSERT_EQ(com_np_ChangeParent(win, target), 1);
  EXPECT_EQ(pm_queryWindow(frame, QW_PARENT), target);
  PM_SWP f = pos(frame);
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.cx, 320);
  EXPECT_EQ(f.cy, 240);
  EXPECT_EQ(f.fl & WS_MINIMIZED, 0u);  // restored
  EXPECT_NE(pm_isWindowVisible(frame), 0);
  for (size_t i = 0; i < std::size(kids); ++i) {
    SCOPED_TRACE(i);
    PM_SWP s = pos(h[i]);
    EXPECT_EQ(s.x, kids[i].wantX);
    EXPECT_EQ(s.y, kids[i].wantY);
    EXPECT_EQ(s.cx, kids[i].cx);  // moved only, never sized
    EXPECT_EQ(s.cy, kids[i].cy);
  }
}

TEST_F(ComNp, FailuresGiveZero) {
  PM_HWND frame = make(PM_HWND_DESKTOP, 0, 0, 100, 100);
  PM_HWND win = make(frame, 0, 0, 50, 50);
  EXPECT_EQ(com_np_ChangeParent(win, 0x7ff0beef), 0);  // no such parent
  EXPECT_EQ(pm_queryWindow(frame, QW_PARENT), PM_HWND_DESKTOP);
  EXPECT_EQ(com_np_ChangeParent(0x7ff0beef, frame), 0);
  PM_HWND inner = make(win, 0, 0, 10, 10);
  EXPECT_EQ(com_np_ChangeParent(inner, inner), 0);  // win under its own child
  EXPECT_EQ(pm_queryWindow(win, QW_PARENT), frame);
  PM_HWND other = make(PM_HWND_DESKTOP, 0, 0, 100, 100);
  EXPECT_EQ(com_np_ChangeParent(frame, other), 0);  // the desktop is no frame
}

}  // namespace
