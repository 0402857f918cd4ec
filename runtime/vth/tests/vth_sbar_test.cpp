// Scroll bars of list windows: when each bar is needed, what it takes from
// the grid, its range, thumb and position, scrolling through it, its
// removal, dimming; records for windows of another code and the procedure
// put in front of them.
#include <algorithm>
#include <string>
#include <vector>

#include "veq/pm_ctl.h"
#include "vth_fixture.h"

namespace {

int sbarNoRedisplay(VTH_LS *, int32_t, int32_t, int32_t, int32_t, intptr_t, intptr_t, intptr_t) { return 1; }

// The last range and thumb set on each bar (recorded by a subclass).
struct SbarSetting {
  int32_t range = -1, visible = -1, total = -1;
};
SbarSetting g_sbarSet[2];  // 0 vertical, 1 horizontal
PM_WNDPROC g_sbarPrev[2] = {nullptr, nullptr};

PM_MR sbarRecord(int which, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == SBM_SETSCROLLBAR) g_sbarSet[which].range = static_cast<int32_t>(static_cast<uint32_t>(mp2) >> 16);
  if (msg == SBM_SETTHUMBSIZE) {
    g_sbarSet[which].visible = static_cast<int32_t>(static_cast<uint32_t>(mp1) & 0xFFFF);
    g_sbarSet[which].total = static_cast<int32_t>(static_cast<uint32_t>(mp1) >> 16);
  }
  return g_sbarPrev[which](hwnd, msg, mp1, mp2);
}
PM_MR sbarRecordV(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return sbarRecord(0, h, m, a, b); }
PM_MR sbarRecordH(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return sbarRecord(1, h, m, a, b); }

class VthSbar : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 40, 120, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 40, 120), nullptr);
  }
  // A window of kind 1 allowed its bars, virtual lines x cols, placed with
  // the visible size asked for.
  VTH_LS *open(int32_t lines, int32_t cols, int32_t visLines, int32_t visCols, int32_t kind = VTH_KIND_TEXT) {
    VTH_LS *ls = vth_opls("List", lines, cols, 0, 0, kind, sbarNoRedisplay, 0, 0, 0);
    EXPECT_NE(ls, nullptr);
    if (ls == nullptr) return nullptr;
    vth_sbarAllow(ls, 1);
    EXPECT_NE(vth_opwi(ls, 0, 0, 0, 2, 2, visLines, visCols), nullptr);
    return ls;
  }
  // Records what the next layout sets on the bars.
  void watch(VTH_LS *ls) {
    g_sbarSet[0] = g_sbarSet[1] = SbarSetting{};
    if (ls->vScroll != 0) g_sbarPrev[0] = pm_subclassWindow(ls->vScroll, sbarRecordV);
    if (ls->hScroll != 0) g_sbarPrev[1] = pm_subclassWindow(ls->hScroll, sbarRecordH);
    vth_sbar(ls);
  }
  static int32_t queryPos(PM_HWND bar) { return static_cast<int32_t>(pm_sendMsg(bar, SBM_QUERYPOS, 0, 0)); }
  VTH_LS *prim_ = nullptr;
};

TEST_F(VthSbar, EachBarComesWhenItsDirectionDoesNotFitAndCanBringTheOther) {
  struct Case {
    const char *what;
    int32_t lines, cols, visLines, visCols;
    bool vertical, horizontal;
  };
  // A window narrower than its grid gets one line more when placed (room
  // for the horizontal bar): 10 rows asked are 11 shown.
  const Case cases[] = {
      {"everything fits", 10, 20, 10, 20, false, false},
      {"too few rows, room for the bar's columns", 30, 20, 10, 26, true, false},
      {"too few rows, the bar's columns make the columns short", 30, 20, 10, 20, true, true},
      {"too few columns, the bar's row is the extra line", 10, 60, 10, 20, false, true},
      {"too few columns, rows that just fit are short by the bar's row", 11, 60, 10, 20, true, true},
  };
  for (const Case &c : cases) {
    VTH_LS *ls = open(c.lines, c.cols, c.visLines, c.visCols);
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(ls->vScroll != 0, c.vertical) << c.what;
    EXPECT_EQ(ls->hScroll != 0, c.horizontal) << c.what;
    EXPECT_EQ(ls->extraCols > 0, c.vertical) << c.what << ": the vertical bar takes columns";
    EXPECT_EQ(ls->extraLines > 0, c.horizontal) << c.what << ": the horizontal bar takes rows";
    if (ls->vScroll != 0) {
      PM_SWP swp{};
      pm_queryWindowPos(ls->vScroll, &swp);
      EXPECT_EQ(swp.x + swp.cx - 1, ls->cx) << c.what << ": at the right edge";
      EXPECT_EQ(swp.cx, std::clamp(ls->cellCy, 12, 15)) << c.what;
    }
    vth_clls(ls);
  }
}

TEST_F(VthSbar, RowsThatJustFitGetAVerticalBarOnlyWhenButtonsTakeARow) {
  VTH_LS *ls = open(10, 20, 10, 24);
  ASSERT_NE(ls, nullptr);
  ASSERT_EQ(ls->visLines, 10);
  EXPECT_EQ(ls->vScroll, 0u);
  ls->buttonRows = 1;
  vth_sbar(ls);
  EXPECT_NE(ls->vScroll, 0u) << "the button row leaves 9 rows for 10";
  watch(ls);
  EXPECT_EQ(g_sbarSet[0].range, 1);
  ls->buttonRows = 0;
  vth_sbar(ls);
  EXPECT_EQ(ls->vScroll, 0u);
  EXPECT_EQ(ls->extraCols, 0);
}

TEST_F(VthSbar, RangesAndThumbsShowWhatDoesNotFit) {
  struct Case {
    int32_t lines, cols, visLines, visCols, fixTop, fixLeft;
  };
  const Case cases[] = {{30, 20, 10, 26, 0, 0}, {30, 60, 10, 20, 0, 0}, {40, 80, 12, 30, 2, 3}};
  for (const Case &c : cases) {
    VTH_LS *ls = open(c.lines, c.cols, c.visLines, c.visCols);
    ASSERT_NE(ls, nullptr);
    vth_bowi(ls, c.fixTop, 0, c.fixLeft, 0);
    watch(ls);
    const std::string what = std::to_string(c.lines) + "x" + std::to_string(c.cols);
    ASSERT_NE(ls->vScroll, 0u) << what;
    EXPECT_EQ(g_sbarSet[0].range, c.lines + ls->extraLines - ls->visLines) << what;
    EXPECT_EQ(g_sbarSet[0].visible, ls->visLines - ls->extraLines) << what;
    EXPECT_EQ(g_sbarSet[0].total, c.lines) << what;
    if (ls->hScroll != 0) {
      EXPECT_EQ(g_sbarSet[1].range, c.cols + ls->extraCols - ls->visCols) << what;
      EXPECT_EQ(g_sbarSet[1].visible, ls->visCols - c.fixLeft - ls->extraCols) << what;
      EXPECT_EQ(g_sbarSet[1].total, c.cols - c.fixLeft) << what;
    }
    vth_clls(ls);
  }
}

TEST_F(VthSbar, TheBarScrollsTheViewAndFollowsIt) {
  VTH_LS *ls = open(30, 60, 10, 20);
  ASSERT_NE(ls, nullptr);
  ASSERT_NE(ls->vScroll, 0u);
  ASSERT_NE(ls->hScroll, 0u);
  // The bar tells the client: a page down, then the slider to row 7.
  pm_sendMsg(ls->client, WM_VSCROLL, VTH_SBAR_VERT, static_cast<PM_MP>(0u | 4u << 16));
  const int32_t page = ls->visLines - ls->extraLines;
  EXPECT_EQ(ls->firstLine, page);
  EXPECT_EQ(queryPos(ls->vScroll), page);
  pm_sendMsg(ls->client, WM_VSCROLL, VTH_SBAR_VERT, static_cast<PM_MP>(7u | 6u << 16));
  EXPECT_EQ(ls->firstLine, 7);
  EXPECT_EQ(queryPos(ls->vScroll), 7);
  // To the end: the last row shows above the horizontal bar.
  for (int i = 0; i < 10; ++i) pm_sendMsg(ls->client, WM_VSCROLL, VTH_SBAR_VERT, static_cast<PM_MP>(0u | 4u << 16));
  EXPECT_EQ(ls->firstLine, 30 - page);
  // A new size of the same cells keeps the end in view: the rows the bar
  // takes are no part of the view.
  pm_sendMsg(ls->client, WM_SIZE, 0, static_cast<PM_MP>(static_cast<uint32_t>(ls->cx) | static_cast<uint32_t>(ls->cy) << 16));
  EXPECT_EQ(ls->firstLine, 30 - page);
  pm_sendMsg(ls->client, WM_HSCROLL, VTH_SBAR_HORZ, static_cast<PM_MP>(0u | 2u << 16));
  EXPECT_EQ(ls->firstCol, 1);
  EXPECT_EQ(queryPos(ls->hScroll), 1);
}

TEST_F(VthSbar, RemovingTheLastBarScrollsBackToTheFirstRowAndColumn) {
  VTH_LS *ls = open(30, 60, 10, 20);
  ASSERT_NE(ls, nullptr);
  pm_sendMsg(ls->client, WM_VSCROLL, VTH_SBAR_VERT, static_cast<PM_MP>(5u | 6u << 16));
  pm_sendMsg(ls->client, WM_HSCROLL, VTH_SBAR_HORZ, static_cast<PM_MP>(9u | 6u << 16));
  ASSERT_EQ(ls->firstLine, 5);
  ASSERT_EQ(ls->firstCol, 9);
  // The grid shrinks to what the window shows: both bars go.
  vth_icls(ls, 5, 10);
  EXPECT_EQ(ls->vScroll, 0u);
  EXPECT_EQ(ls->hScroll, 0u);
  EXPECT_EQ(ls->extraLines, 0);
  EXPECT_EQ(ls->extraCols, 0);
  EXPECT_EQ(ls->firstLine, 0);
  EXPECT_EQ(ls->firstCol, 0);
  // Forbidding the bars takes them away too.
  vth_icls(ls, 30, 60);
  EXPECT_NE(ls->vScroll, 0u);
  vth_sbarAllow(ls, 0);
  EXPECT_EQ(ls->vScroll, 0u);
  EXPECT_EQ(ls->hScroll, 0u);
}

TEST_F(VthSbar, OnlyTextAndDebuggerWindowsThatAllowThemGetBars) {
  VTH_LS *msg = open(30, 60, 10, 20, VTH_KIND_MSGBOX);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->vScroll, 0u);
  VTH_LS *deb = open(30, 60, 10, 20, VTH_KIND_DEBUG);
  ASSERT_NE(deb, nullptr);
  EXPECT_NE(deb->vScroll, 0u);
  VTH_LS *plain = vth_opls("Plain", 30, 60, 0, 0, VTH_KIND_TEXT, sbarNoRedisplay, 0, 0, 0);
  ASSERT_NE(vth_opwi(plain, 0, 0, 0, 2, 2, 10, 20), nullptr);
  EXPECT_EQ(plain->vScroll, 0u) << "not allowed";
  EXPECT_EQ(vth_sbar(nullptr), 1);
}

TEST_F(VthSbar, DimmingDisablesABarAndAnswersTheWindowWithoutOne) {
  EXPECT_EQ(vth_sbar_horDimm(nullptr), nullptr);
  EXPECT_EQ(vth_sbar_verUndimm(nullptr), nullptr);
  VTH_LS *ls = open(30, 20, 10, 26);
  ASSERT_NE(ls, nullptr);
  ASSERT_NE(ls->vScroll, 0u);
  ASSERT_EQ(ls->hScroll, 0u);
  EXPECT_EQ(vth_sbar_horDimm(ls), ls) << "no horizontal bar";
  EXPECT_EQ(vth_sbar_horUndimm(ls), ls);
  EXPECT_NE(vth_sbar_verDimm(ls), nullptr);
  EXPECT_EQ(pm_isWindowEnabled(ls->vScroll), 0);
  EXPECT_NE(vth_sbar_verUndimm(ls), nullptr);
  EXPECT_NE(pm_isWindowEnabled(ls->vScroll), 0);
}

TEST_F(VthSbar, EmptyAndHugeGridsNeverBreakTheLayout) {
  for (int32_t n : {0, 1, 0xFFFF}) {
    VTH_LS *ls = open(n, n, 10, 20);
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(vth_sbar(ls), 1);
    EXPECT_EQ(ls->vScroll != 0, n > 10) << n;
    vth_clls(ls);
  }
}

// ---- Windows of another code ----------------------------------------------------

int g_melsPlugCalls = 0;
PM_MR melsPlugProc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) {
  ++g_melsPlugCalls;
  if (m == WM_QUERYFOCUSCHAIN) return 0;  // its own answer
  return pm_defWindowProc(h, m, a, b);
}

class VthMels : public VthSbar {
 protected:
  void SetUp() override {
    VthSbar::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(pm_registerClass(vth_glob()->hab, "Plug", melsPlugProc, 0, 0), 0);
    g_melsPlugCalls = 0;
  }
  PM_HWND plug(PM_HWND parent = PM_HWND_DESKTOP) {
    return pm_createWindow(parent, "Plug", "", WS_VISIBLE, 0, 0, 50, 20, 0, PM_HWND_TOP, 7, nullptr, nullptr);
  }
};

TEST_F(VthMels, TheListTakesOnlyRecordsWithBit0x1000) {
  const PM_HWND w = plug();
  VTH_LS *bare = vth_mels(0x2000, w);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(vth_gtls(w), nullptr) << "not in the list";
  EXPECT_EQ(bare->prevExtProc, nullptr) << "its procedure stays";
  vth_frls(bare);
  VTH_LS *ls = vth_mels(0x1000, w);
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(vth_lsTop(), ls);
  EXPECT_EQ(vth_gtls(w), ls);
  EXPECT_NE(ls->prevExtProc, nullptr) << "vth_wext in front";
  EXPECT_EQ(ls->frame, w);
  g_melsPlugCalls = 0;
  pm_sendMsg(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_melsPlugCalls, 1) << "every message reaches the window's own procedure";
  vth_frls(ls);
  g_melsPlugCalls = 0;
  pm_sendMsg(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_melsPlugCalls, 1) << "unbound: its own procedure alone";
  EXPECT_NE(pm_isWindow(0, w), 0) << "the window stays with its owner";
  pm_destroyWindow(w);
  // No window at all: a record of the list still.
  VTH_LS *none = vth_mels(0x1000, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(vth_lsTop(), none);
  vth_frls(none);
}

TEST_F(VthMels, ClassesOfTheWindowManagerKeepTheirProcedureAndAControlRecordsItsFrame) {
  uint32_t flags = FCF_TITLEBAR;
  PM_HWND client = 0;
  const PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, "Plug", "", 0, 0, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  VTH_LS *f = vth_mels(0x1000, frame);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->prevExtProc, nullptr) << "class \"#1\"";
  EXPECT_EQ(f->frame, frame);
  vth_frls(f);
  VTH_LS *c = vth_mels(0x1000, client);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->prevExtProc, nullptr);
  EXPECT_EQ(c->frame, frame) << "the frame around the control";
  EXPECT_EQ(c->client, client);
  vth_frls(c);
  pm_destroyWindow(frame);
}

TEST_F(VthMels, ADisabledWindowAskedForItsFocusChainPointsAtTheModalWindow) {
  VTH_LS *modal = vth_opls("Modal", 5, 20, 0, 0, VTH_KIND_MSGBOX, sbarNoRedisplay, 0, 0, 0);
  ASSERT_NE(modal, nullptr);
  const PM_HWND w = plug();
  VTH_LS *ls = vth_mels(0x1000, w);
  ASSERT_NE(ls, nullptr);
  vth_glob()->modalWin = modal;
  const auto ask = [&] { return static_cast<PM_HWND>(pm_sendMsg(w, WM_QUERYFOCUSCHAIN, QFC_ACTIVE, 0)); };
  // Enabled: the window answers for itself.
  int32_t alarms = pm_headlessAlarms();
  EXPECT_EQ(ask(), 0u);
  EXPECT_EQ(pm_headlessAlarms(), alarms);
  pm_enableWindow(w, 0);
  alarms = pm_headlessAlarms();
  EXPECT_EQ(ask(), modal->frame);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  // A refused activation was answered once: the next query clears the flag.
  pm_sendMsg(w, WM_ACTIVATE, 0, 0);
  EXPECT_EQ(ls->activationRefused, 1);
  EXPECT_EQ(ask(), 0u);
  EXPECT_EQ(ls->activationRefused, 0);
  pm_sendMsg(w, WM_ACTIVATE, 0, 0);
  pm_sendMsg(w, WM_ACTIVATE, 1, 0);
  EXPECT_EQ(ls->activationRefused, 0);
  // The modal window itself, or none: no alarm.
  vth_glob()->modalWin = ls;
  alarms = pm_headlessAlarms();
  EXPECT_EQ(ask(), 0u);
  vth_glob()->modalWin = nullptr;
  EXPECT_EQ(ask(), 0u);
  EXPECT_EQ(pm_headlessAlarms(), alarms);
  vth_clls(modal);
  vth_frls(ls);
  pm_destroyWindow(w);
}

}  // namespace
