// The indexed-tab control as its owner drives it: loaded by name, a control
// window of its class under a recording parent, the control messages and
// the notifications the parent hears.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "pm_refpng.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/tbi.h"

namespace {

class TbiTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    lib = osd_lib_load("veqtbi$$");
    ASSERT_NE(lib, nullptr);
    parent = top(0, 0, 300, 200);
    tab = pm_createWindow(parent, "VeqIndexedTab", "", WS_VISIBLE, 10, 10, 200, 150, parent, PM_HWND_TOP, 0x1301,
                          nullptr, nullptr);
    ASSERT_NE(tab, 0u);
  }
  void TearDown() override {
    if (parent) pm_destroyWindow(parent);
    if (lib) osd_lib_free(lib);
    PmTest::TearDown();
  }
  PM_MR send(uint32_t msg, PM_MP mp1 = 0, PM_MP mp2 = 0) { return pm_sendMsg(tab, msg, mp1, mp2); }
  static PM_MP ids(int set, int t) { return static_cast<PM_MP>(set) << 16 | static_cast<PM_MP>(t); }
  PM_MR add(int16_t set, int16_t t, const char *label, void *user = nullptr) {
    tagTBIADDTAB rec{set, t, label, user};
    return send(TBM_ADDTAB, 0, reinterpret_cast<PM_MP>(&rec));
  }
  // The notification codes the parent heard from the control, in order.
  std::vector<int> notes() {
    std::vector<int> out;
    for (const pm_seen &s : pm_seen_of(WM_COMMAND))
      if (s.hwnd == parent && (s.mp1 & 0xFFFF) == 0x1301) out.push_back(static_cast<int>(s.mp1 >> 16));
    return out;
  }
  void forget() {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  // 0x1215 at (set index, tab index), then the user pointer there.
  PM_MR user_at(int si, int ti) {
    send(TBM_SETQUERYINDEXES, 0, ids(si, ti));
    return send(TBM_QUERYUSER);
  }

  OSD_HMODULE lib = nullptr;
  PM_HWND parent = 0, tab = 0;
};

TEST_F(TbiTest, DesignModeShowsSampleTabsAndRunningModeStartsEmpty) {
  EXPECT_EQ(send(TBM_QUERYSETS), 2u);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(1, 1));  // set 1, tab 1
  EXPECT_EQ(send(TBM_SETRUNNING, 1), 1u);
  EXPECT_EQ(send(TBM_QUERYSETS), 0u);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<int32_t>(send(TBM_SETQUERYIDS, 0, ids(0, 0))), -2);
  EXPECT_TRUE(pm_queryWindowStyle(tab) & WS_CLIPCHILDREN);
}

TEST_F(TbiTest, TabsFillGapsReplaceInPlaceAndKeepTheirUserPointers) {
  send(TBM_SETRUNNING, 1);
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(add(0, 3, "Fourth", &a), 1u);
  send(TBM_SETQUERYIDS, 0, ids(0, 0));
  EXPECT_EQ(send(TBM_QUERYTABS), 4u);  // tabs 0, 1 and 2 come without label, disabled
  for (int t = 0; t < 3; ++t) EXPECT_EQ(send(TBM_SETQUERYINDEXES, 0, ids(0, t)), 1u) << t;
  EXPECT_EQ(send(TBM_SETQUERYINDEXES, 0, ids(0, 3)), 0u);
  EXPECT_EQ(static_cast<int32_t>(send(TBM_SETQUERYINDEXES, 0, ids(0, 4))), -1);
  EXPECT_EQ(static_cast<int32_t>(send(TBM_SETQUERYINDEXES, 0, ids(1, 0))), -2);
  add(0, 1, "Second", &b);  // replaces the placeholder in its place
  EXPECT_EQ(user_at(0, 1), reinterpret_cast<PM_MR>(&b));
  EXPECT_EQ(user_at(0, 3), reinterpret_cast<PM_MR>(&a));
  add(1, 0, "Other set", &c);
  EXPECT_EQ(send(TBM_QUERYSETS), 2u);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(1, 0));
  send(TBM_SETQUERYIDS, 0, ids(0, 1));
  EXPECT_EQ(send(TBM_QUERYQUERYIDS), ids(0, 1));
  EXPECT_EQ(send(TBM_DELETECURRENT), 1u);
  send(TBM_SETQUERYIDS, 0, ids(0, 0));
  EXPECT_EQ(send(TBM_QUERYTABS), 3u);
}

TEST_F(TbiTest, SelectingNotifiesChangeDeactivationActivationInOrder) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "~Alpha");
  add(0, 1, "Be~ta");
  add(0, 2, "_Gamma");  // disabled, shown without the '_'
  forget();
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(0, 0)), 1u);
  EXPECT_EQ(notes(), (std::vector<int>{TBN_CHANGING, TBN_DEACTIVATED, TBN_ACTIVATED}));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 0));
  forget();
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(0, 2)), 0u);  // disabled: nothing happens
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(0, 7)), 1u);  // no such tab: nothing either
  EXPECT_TRUE(notes().empty());
  // Mnemonics in either case: the tilde's letter.
  EXPECT_EQ(static_cast<int32_t>(send(WM_MATCHMNEMONIC, 'T')), -1);
  EXPECT_EQ(static_cast<int32_t>(send(WM_MATCHMNEMONIC, 'a')), -1);
  EXPECT_EQ(send(WM_MATCHMNEMONIC, 'G'), 0u);
  EXPECT_EQ(static_cast<int32_t>(send(TBM_MNEMONIC, 't')), -1);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 1));
}

// Selecting a tab of a back row brings its set to the front row and sends
// the old front row to the back; the other rows keep their order.
TEST_F(TbiTest, SelectingABackRowSwapsItWithTheFrontRow) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "A");
  add(1, 0, "B");
  add(2, 0, "C");
  auto order = [&] {
    std::vector<int> sets;
    for (int si = 0; si < 3; ++si) {
      send(TBM_SETQUERYINDEXES, 0, ids(si, 0));
      sets.push_back(static_cast<int>(send(TBM_QUERYQUERYIDS) >> 16));
    }
    return sets;
  };
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(0, 0)), 1u);
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(1, 0)), 1u);
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(1, 0));
}

TEST_F(TbiTest, ClicksSelectTabsAndTheFocusIsReportedOnce) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "Left");
  add(0, 1, "Right");
  add(0, 2, "_Off");
  forget();
  // The control is 200 wide: three tabs of 66 pels in one row at the top.
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(10 | 140 << 16));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 0));
  EXPECT_EQ(notes(), (std::vector<int>{TBN_SETFOCUS, TBN_CHANGING, TBN_DEACTIVATED, TBN_ACTIVATED}));
  forget();
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(150 | 140 << 16));  // the disabled tab
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(100 | 40 << 16));   // inside the page area
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 0));
  EXPECT_TRUE(notes().empty());
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(100 | 140 << 16));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 1));
  forget();
  // The focus going into the control's own window and back is no change;
  // a window outside ends it.
  PM_HWND inner = child(tab, 20, 20, 30, 10, 7);
  pm_setFocus(inner);
  pm_setFocus(tab);
  EXPECT_TRUE(notes().empty());
  PM_HWND outer = child(parent, 250, 10, 20, 10, 8);
  pm_setFocus(outer);
  EXPECT_EQ(notes(), (std::vector<int>{TBN_KILLFOCUS}));
}

TEST_F(TbiTest, APageWindowIsPlacedInThePageArea) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "One");
  add(1, 0, "Two");
  PM_HWND page = child(tab, 0, 0, 10, 10, 9);
  EXPECT_EQ(send(TBM_PLACEINPAGE, page), 1u);
  PM_SWP swp{};
  pm_queryWindowPos(page, &swp);
  // Two rows of one tab: each tab as wide as the width less one row shift
  // (5); the page from 3 pels in, its right margin 3 + the shift; above it
  // a row step and a tab height (the font's line height + 10).
  PM_HPS ps = pm_getPS(tab);
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  pm_releasePS(tab, ps);
  const int32_t tabHeight = fm.maxBaselineExt + 10, rowStep = tabHeight - 3;
  EXPECT_EQ(swp.x, 4);
  EXPECT_EQ(swp.y, 3);
  EXPECT_EQ(swp.cx, 200 - 3 - (3 + 5) - 3);
  EXPECT_EQ(swp.cy, 150 - 3 - (rowStep + tabHeight));
}


// The front row's tab height: the font's line height and 5 pels above and
// below; a back row shows a row step of it.
int32_t tabHeightOf(PM_HWND w) {
  PM_HPS ps = pm_getPS(w);
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  pm_releasePS(w, ps);
  return fm.maxBaselineExt + 10;
}

TEST_F(TbiTest, AClickOnTheTopRowBringsItToTheFront) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "Back");
  add(1, 0, "Middle");
  add(2, 0, "Front");
  forget();
  const int32_t h = tabHeightOf(tab), step = h - 3;
  // From the top: row 0, then row 1, then the front row (2); a click in the
  // middle of the top strip.
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(20 | (150 - step / 2) << 16));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 0));
  EXPECT_EQ(notes(), (std::vector<int>{TBN_SETFOCUS, TBN_CHANGING, TBN_DEACTIVATED, TBN_ACTIVATED}));
  // The old front row went to the back (the top).
  send(TBM_SETQUERYINDEXES, 0, ids(0, 0));
  EXPECT_EQ(send(TBM_QUERYQUERYIDS) >> 16, 2u);
}

TEST_F(TbiTest, QueryIndexesAndDeletions) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "A");
  add(1, 0, "B");
  add(1, 1, "C");
  // A flap index of 0xFFFF: the group only.
  EXPECT_EQ(static_cast<int32_t>(send(TBM_SETQUERYINDEXES, 0, ids(1, 0xFFFF))), -1);
  EXPECT_EQ(send(TBM_QUERYTABS), 2u);
  // The active tab deleted from a group that keeps tabs: the next enabled
  // one, else the previous one, becomes active.
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(1, 1));
  send(TBM_DELETETAB, 0, ids(1, 1));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(1, 0));
  // The last tab of the active group, not the first group: the group before
  // it becomes active.
  send(TBM_DELETETAB, 0, ids(1, 0));
  EXPECT_EQ(send(TBM_QUERYSETS), 1u);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 0));
  // The first group's last tab: none is active.
  send(TBM_DELETETAB, 0, ids(0, 0));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), 0xFFFFFFFFu);
  // 0x120E answers 0; labels of any length are kept.
  const std::string longLabel(300, 'x');
  add(3, 0, longLabel.c_str());
  EXPECT_EQ(send(TBM_QUERYLABEL), 0u);
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(3, 0));
}

TEST_F(TbiTest, DisabledTabsAndMnemonics) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "Open");
  add(0, 1, "_Locked");
  add(0, 2, "Sav~ed");
  forget();
  const int32_t h = tabHeightOf(tab);
  EXPECT_EQ(send(TBM_SELECTTAB, 0, ids(0, 1)), 0u);
  // 200 + 2 pels over three tabs: 67 each; the disabled one in the middle.
  send(WM_BUTTON1DOWN, static_cast<PM_MP>(100 | (150 - h / 2) << 16));
  EXPECT_EQ(send(TBM_QUERYACTIVEIDS), ids(0, 2));
  for (int n : notes()) EXPECT_TRUE(n == TBN_SETFOCUS) << n;
  EXPECT_EQ(static_cast<int32_t>(send(WM_MATCHMNEMONIC, 'E')), -1) << "the fourth letter, other case";
  EXPECT_EQ(send(WM_MATCHMNEMONIC, 'S'), 0u);
}

TEST_F(TbiTest, TheFirstTabsOfARowTakeTheRemainingPels) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "One");
  add(0, 1, "Two");
  add(0, 2, "Three");  // the active tab
  pm_updateWindow(tab);
  const int32_t h = tabHeightOf(tab);
  // 200 + 2 overlaps = 202 = 3 x 67 + 1: the first tab is 68 wide, so the
  // second starts at 67 (neighbours share their border column), its white
  // inner column at 68.
  const int32_t y = 150 - h / 2;
  // (Pels counted from the bottom edge.)
  EXPECT_EQ(pm_headlessPixel(tab, 67, y), 0xFF000000u) << "the shared black border";
  EXPECT_EQ(pm_headlessPixel(tab, 68, y), 0xFFFFFFFFu) << "the second tab's white edge";
  // The active tab's top edge is a black row one pel below the top, white
  // below it; the inactive tabs' black top edge is one pel lower.
  EXPECT_EQ(pm_headlessPixel(tab, 133 + 20, 149), 0xFF000000u);
  EXPECT_EQ(pm_headlessPixel(tab, 133 + 20, 148), 0xFFFFFFFFu);
  EXPECT_EQ(pm_headlessPixel(tab, 20, 148), 0xFF000000u);
  EXPECT_EQ(pm_headlessPixel(tab, 20, 149), 0xFFCCCCCCu) << "above an inactive tab: the pale grey";
  // The page frame: a black bottom row, dark grey rows above it.
  EXPECT_EQ(pm_headlessPixel(tab, 50, 0), 0xFF000000u);
  EXPECT_EQ(pm_headlessPixel(tab, 50, 1), 0xFF808080u);
}


// Three rows of tabs, the middle row's second tab active, a disabled tab
// and a mnemonic: the picture of the headless back end.
TEST_F(TbiTest, ThreeRowsLookLikeTheReference) {
  send(TBM_SETRUNNING, 1);
  add(0, 0, "Address");
  add(0, 1, "Phone");
  add(1, 0, "Accounts");
  add(1, 1, "~Loans");
  add(1, 2, "_Closed");
  add(2, 0, "Notes");
  add(2, 1, "History");
  add(2, 2, "Limits");
  send(TBM_SELECTTAB, 0, ids(1, 1));
  pm_invalidateRect(parent, nullptr, 1);
  pm_updateWindow(parent);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/tabs.png";
  const char *rd = std::getenv("VEQ_RUNDIR");
  const std::string got = pm_refUpdate() ? ref : std::string(rd ? rd : "/tmp") + "/tbi.tabs.png";
  ASSERT_EQ(pm_headlessWritePng(tab, got.c_str()), 1);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(got, ref, got + ".diff.png");
}

}  // namespace
