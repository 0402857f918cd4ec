// The version query, the process's pointer with the system pointers, the
// system values of frames, and the icon a frame keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

class PmSysval : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab_ = pm_initialize();
    ASSERT_NE(hab_, 0u);
    pm_createMsgQueue(hab_, 0);
  }
  void TearDown() override { pm_terminate(hab_); }
  PM_HAB hab_ = 0;
};

TEST_F(PmSysval, TextCursorBelongsToOneWindow) {
  const PM_HWND a = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 50, 50, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  const PM_HWND b = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 50, 50, 0, PM_HWND_TOP, 2, nullptr, nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  PM_CURSORINFO ci{};
  EXPECT_EQ(pm_queryCursorInfo(&ci), 0);
  EXPECT_EQ(pm_createCursor(0, 1, 2, 3, 4, CURSOR_FLASH), 0);
  ASSERT_EQ(pm_createCursor(a, 1, 2, 3, 4, CURSOR_FLASH), 1);
  ASSERT_EQ(pm_queryCursorInfo(&ci), 1);
  EXPECT_EQ(ci.hwnd, a);
  EXPECT_EQ(ci.shown, 0);  // made hidden
  EXPECT_EQ(ci.cx, 3);
  EXPECT_EQ(pm_showCursor(b, 1), 0);  // not its owner
  EXPECT_EQ(pm_showCursor(a, 1), 1);
  EXPECT_EQ(pm_createCursor(a, 10, 20, 0, 0, CURSOR_SETPOS), 1);  // moves only
  pm_queryCursorInfo(&ci);
  EXPECT_EQ(ci.x, 10);
  EXPECT_EQ(ci.y, 20);
  EXPECT_EQ(ci.cy, 4);
  EXPECT_EQ(ci.shown, 1);
  EXPECT_EQ(ci.fs, CURSOR_FLASH);
  EXPECT_EQ(pm_destroyCursor(b), 0);
  EXPECT_EQ(pm_destroyCursor(a), 1);
  EXPECT_EQ(pm_queryCursorInfo(&ci), 0);
  // A cursor goes with its window.
  pm_createCursor(b, 0, 0, 2, 2, 0);
  pm_destroyWindow(b);
  EXPECT_EQ(pm_queryCursorInfo(&ci), 0);
  pm_destroyWindow(a);
}

TEST_F(PmSysval, TaskListEntriesOnePerFrame) {
  const PM_HWND a = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 50, 50, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  PM_SWCNTRL e{};
  e.hwnd = a;
  e.visibility = SWL_VISIBLE;
  e.jumpable = SWL_JUMPABLE;
  std::memset(e.title, 't', sizeof e.title);  // no terminator: cut to 61
  const PM_HSWITCH h = pm_addSwitchEntry(&e);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(pm_addSwitchEntry(&e), 0u);  // one per frame
  PM_SWCNTRL got{};
  ASSERT_EQ(pm_querySwitchEntry(h, &got), 1);
  EXPECT_EQ(std::strlen(got.title), 61u);
  EXPECT_EQ(got.hwnd, a);
  std::strcpy(e.title, "Teller");
  e.pid = 42;
  ASSERT_EQ(pm_changeSwitchEntry(h, &e), 1);
  pm_querySwitchEntry(h, &got);
  EXPECT_STREQ(got.title, "Teller");
  EXPECT_EQ(got.pid, 42u);
  EXPECT_EQ(pm_removeSwitchEntry(h), 1);
  EXPECT_EQ(pm_querySwitchEntry(h, &got), 0);
  EXPECT_EQ(pm_removeSwitchEntry(h), 0);
  e.hwnd = 0x7FFFFF;  // no such window
  EXPECT_EQ(pm_addSwitchEntry(&e), 0u);
  pm_destroyWindow(a);
}

TEST_F(PmSysval, VersionTwoPointFortyFive) {
  const uint32_t v = pm_queryVersion();
  EXPECT_EQ((v & 0xFF) / 10, 2u);
  EXPECT_EQ(v >> 8 & 0xFF, 45u);
  EXPECT_EQ(v >> 16, 0u);
}

TEST_F(PmSysval, PointerSetAndQueried) {
  const PM_HPTR arrow = pm_querySysPointer(SPTR_ARROW);
  EXPECT_EQ(pm_queryPointer(), arrow);
  for (int32_t id : {SPTR_WAIT, SPTR_ICONINFORMATION, SPTR_ICONQUESTION, SPTR_ICONERROR, SPTR_ICONWARNING}) {
    const PM_HPTR p = pm_querySysPointer(id);
    ASSERT_NE(p, 0u) << id;
    EXPECT_EQ(pm_setPointer(p), 1);
    EXPECT_EQ(pm_queryPointer(), p);
  }
  EXPECT_EQ(pm_querySysPointer(99), 0u);
  // The icons have images of their own; the arrow and wait pointer none.
  PM_POINTERINFO info{};
  ASSERT_EQ(pm_gpiQueryPointerInfo(pm_querySysPointer(SPTR_ICONERROR), &info), 1);
  EXPECT_EQ(info.cx, 32);
  EXPECT_EQ(info.cy, 32);
  EXPECT_EQ(pm_gpiQueryPointerInfo(pm_querySysPointer(SPTR_WAIT), &info), 0);
  EXPECT_EQ(pm_gpiDestroyPointer(pm_querySysPointer(SPTR_ICONERROR)), 0);  // never destroyed
  EXPECT_EQ(pm_setPointer(0), 0);
  pm_setPointer(arrow);
}

TEST_F(PmSysval, FrameSystemValues) {
  EXPECT_EQ(pm_querySysValue(SV_CYTITLEBAR), PM_CTL_TITLE_CY);
  EXPECT_EQ(pm_querySysValue(SV_CXSIZEBORDER), PM_CTL_BORDER_CX);
  EXPECT_EQ(pm_querySysValue(SV_CYSIZEBORDER), PM_CTL_BORDER_CX);
  EXPECT_EQ(pm_querySysValue(SV_CXDLGFRAME), PM_CTL_DLGBORDER_CX);
  EXPECT_EQ(pm_querySysValue(SV_CXICON), 32);
}

TEST_F(PmSysval, FrameKeepsItsIcon) {
  uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU;
  PM_HWND client = 0;
  PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, nullptr, "Icon", 0, 1, &client);
  ASSERT_NE(frame, 0u);
  EXPECT_EQ(pm_sendMsg(frame, WM_QUERYICON, 0, 0), 0u);
  EXPECT_EQ(pm_sendMsg(frame, WM_SETICON, 1234, 0), 1u);
  EXPECT_EQ(pm_sendMsg(frame, WM_QUERYICON, 0, 0), 1234u);
  pm_destroyWindow(frame);
}

}  // namespace
