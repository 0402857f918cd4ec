// System colours set and reset by the process, presentation parameters of
// windows with which the standard controls paint, and the switch to the
// program of a process among the process's own task-list entries.
#include <unistd.h>

#include "ctl_fixture.h"

class PmPres : public CtlTest {
 protected:
  void TearDown() override {
    pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr);
    CtlTest::TearDown();
  }
};

TEST_F(PmPres, SystemColoursAreSetCheckedAndResetWithANoticeToTheWindows) {
  const int32_t pairs[] = {SYSCLR_WINDOW, 0x102030, SYSCLR_WINDOWTEXT, 0x0000FF};
  forget();
  ASSERT_EQ(pm_setSysColors(PM_HWND_DESKTOP, LCOL_PURECOLOR, LCOLF_INDRGB, 0, 4, pairs), 1);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0x102030);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0), 0x0000FF);
  drain();
  EXPECT_FALSE(pm_seen_of(WM_SYSCOLORCHANGE).empty());
  // Refused tables change nothing: a number that is no system colour, an
  // RGB out of range, an odd count of pairs, an unknown format.
  const int32_t bad1[] = {-999, 0x000000};
  const int32_t bad2[] = {SYSCLR_WINDOW, 0x1000000};
  EXPECT_EQ(pm_setSysColors(PM_HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, bad1), 0);
  EXPECT_EQ(pm_setSysColors(PM_HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, bad2), 0);
  EXPECT_EQ(pm_setSysColors(PM_HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 3, pairs), 0);
  EXPECT_EQ(pm_setSysColors(PM_HWND_DESKTOP, 0, 77, 0, 2, pairs), 0);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0x102030);
  // Consecutive numbers from a start.
  const int32_t consec[] = {0x111111, 0x222222};
  ASSERT_EQ(pm_setSysColors(PM_HWND_DESKTOP, 0, LCOLF_CONSECRGB, SYSCLR_HILITEFOREGROUND, 2, consec), 1);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_HILITEFOREGROUND, 0), 0x111111);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0), 0x222222);
  // Reset with an empty table: every default back.
  ASSERT_EQ(pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr), 1);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOW, 0), 0xFFFFFF);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0), 0x000000);
  EXPECT_EQ(pm_querySysColor(PM_HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0), static_cast<int32_t>(rgb_of(CLR_DARKBLUE)));
}

TEST_F(PmPres, ControlsPaintWithTheirColourParametersAndTheWindowColour) {
  PM_HWND ef = make(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 120, 24, 1);
  PM_HWND st = make(WC_STATIC, "", SS_TEXT, 10, 50, 120, 24, 2);
  PM_HWND lb = make(WC_LISTBOX, "", 0, 10, 90, 120, 60, 3);
  EXPECT_EQ(pixel(ef, 60, 12), 0xFFFFFFu);
  EXPECT_EQ(pixel(st, 60, 12), rgb_of(CLR_PALEGRAY));
  // The system window colour paints the fields and lists.
  const int32_t pair[] = {SYSCLR_WINDOW, 0x336699};
  ASSERT_EQ(pm_setSysColors(PM_HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 2, pair), 1);
  drain();
  EXPECT_EQ(pixel(ef, 60, 12), 0x336699u);
  EXPECT_EQ(pixel(lb, 60, 30), 0x336699u);
  // A background parameter wins over it; removed, the default comes back.
  forget();
  const uint8_t orange[3] = {0x00, 0x80, 0xFF};  // blue, green, red
  ASSERT_EQ(pm_setPresParam(ef, PP_BACKGROUNDCOLOR, 3, orange), 1);
  ASSERT_EQ(pm_setPresParam(st, PP_BACKGROUNDCOLOR, 3, orange), 1);
  EXPECT_EQ(pixel(ef, 60, 12), 0xFF8000u);
  EXPECT_EQ(pixel(st, 60, 12), 0xFF8000u);
  EXPECT_EQ(pm_queryPresColor(st, PP_BACKGROUNDCOLOR), 0xFF8000);
  uint8_t back[8] = {};
  EXPECT_EQ(pm_queryPresParam(st, PP_BACKGROUNDCOLOR, back, sizeof back), 3u);
  EXPECT_EQ(back[2], 0xFF);
  EXPECT_EQ(pm_queryPresParam(st, PP_FOREGROUNDCOLOR, back, sizeof back), 0u);
  EXPECT_EQ(pm_queryPresColor(st, PP_FOREGROUNDCOLOR), -1);
  ASSERT_EQ(pm_removePresParam(st, PP_BACKGROUNDCOLOR), 1);
  EXPECT_EQ(pm_removePresParam(st, PP_BACKGROUNDCOLOR), 0);
  EXPECT_EQ(pixel(st, 60, 12), rgb_of(CLR_PALEGRAY));
  // Bad lengths and unknown windows are refused.
  EXPECT_EQ(pm_setPresParam(st, PP_FOREGROUNDCOLOR, 0, orange), 0);
  EXPECT_EQ(pm_setPresParam(st, PP_FOREGROUNDCOLOR, 300, orange), 0);
  EXPECT_EQ(pm_setPresParam(0x7FFFFFF0, PP_FOREGROUNDCOLOR, 3, orange), 0);
}

TEST_F(PmPres, SwitchToProcessActivatesTheProcesssOwnTaskListEntry) {
  PM_HWND other = top(300, 300, 100, 100);
  pm_setActiveWindow(other);
  drain();
  ASSERT_EQ(pm_queryActiveWindow(), other);
  PM_SWCNTRL e{};
  e.hwnd = owner;
  e.pid = static_cast<uint32_t>(getpid());
  e.visibility = SWL_VISIBLE;
  e.jumpable = SWL_JUMPABLE;
  std::snprintf(e.title, sizeof e.title, "owner");
  PM_HSWITCH sw = pm_addSwitchEntry(&e);
  ASSERT_NE(sw, 0u);
  EXPECT_EQ(pm_switchToProcess(static_cast<uint32_t>(getpid())), 1);
  drain();
  EXPECT_EQ(pm_queryActiveWindow(), owner);
  // No entry of that process and no screen to ask: nothing to switch to.
  EXPECT_EQ(pm_switchToProcess(0x7FFFFFF0u), 0);
  EXPECT_EQ(pm_switchToProcess(0), 0);
  pm_removeSwitchEntry(sw);
  pm_destroyWindow(other);
}

TEST_F(PmPres, AProcessWindowIsFoundByItsTaskListEntry) {
  const auto self = static_cast<uint32_t>(getpid());
  EXPECT_EQ(pm_queryProcessWindow(self), 0u) << "no entry yet";
  PM_SWCNTRL e{};
  e.hwnd = owner;
  e.pid = self;
  e.visibility = SWL_VISIBLE;
  e.jumpable = SWL_NOTJUMPABLE;  // found also when it cannot be switched to
  PM_HSWITCH sw = pm_addSwitchEntry(&e);
  ASSERT_NE(sw, 0u);
  EXPECT_EQ(pm_queryProcessWindow(self), static_cast<uint64_t>(owner));
  EXPECT_EQ(pm_queryProcessWindow(0x7FFFFFF0u), 0u) << "another process: headless, never known";
  EXPECT_EQ(pm_queryProcessWindow(0), 0u);
  pm_removeSwitchEntry(sw);
  EXPECT_EQ(pm_queryProcessWindow(self), 0u);
}
