// List windows and their procedures: window-style words, cascading places,
// fitting into the primary window, scrolling into view, insertion and
// removal of lines on the cell copy, the modal window, clicks to cells,
// sizes to grids, commands, closes and signals; parallel dialogues' icon,
// task text and window order.
#include <cstdio>
#include <string>
#include <vector>

#include "veq/hoi_cust.h"
#include "veq/hoi_ddModQ.h"
#include "veq/pm_ctl.h"
#include "veq/vth_evme.h"
#include "vth_fixture.h"

namespace {

// Writes "L" and the line number at column 0 of every line asked for.
int numberLines(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  for (int32_t r = first; r <= last; ++r) {
    char text[16];
    std::snprintf(text, sizeof text, "L%02d", r);
    vth_geds(ls, 1, r, 0, text, 0);
  }
  return 1;
}

// Writes 'a' + column (modulo 26) into every cell asked for.
int letterCols(VTH_LS *ls, int32_t first, int32_t last, int32_t firstCol, int32_t lastCol, intptr_t, intptr_t,
               intptr_t) {
  for (int32_t r = first; r <= last; ++r) {
    for (int32_t c = firstCol; c <= lastCol; ++c) {
      const char ch = static_cast<char>('a' + c % 26);
      vth_geds(ls, 1, r, c, &ch, 1);
    }
  }
  return 1;
}

class VthLs : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
  }
  VTH_LS *open(int32_t lines, int32_t cols, int32_t kind = VTH_KIND_TEXT) {
    VTH_LS *ls = vth_opls("List", lines, cols, 0, 0, kind, numberLines, 0, 0, 0);
    EXPECT_NE(ls, nullptr);
    return ls;
  }
  std::string row(VTH_LS *ls, int32_t r, int32_t n = 3) {
    char text[256] = {};
    pm_cellGridRead(ls->client, r, 0, n, text, nullptr);
    return text;
  }
  // Client position of the middle of visible cell (row, col).
  static PM_MP cellPoint(const VTH_LS *ls, int32_t row, int32_t col) {
    const int32_t x = col * ls->cellCx + ls->leftOff + ls->cellCx / 2;
    const int32_t y = (ls->visLines - row - 1) * ls->cellCy + ls->remV + 1 + ls->cellCy / 2;
    return static_cast<PM_MP>(static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16);
  }
  VTH_LS *prim_ = nullptr;
};

TEST(VthWFlags, StyleWordsToFrameFlags) {
  uint32_t f = 0;
  vth_wFlags("ca,sm,zz", &f);
  EXPECT_EQ(f, 0x3u);
  vth_wFlags(nullptr, &f);
  EXPECT_EQ(f, 0x2Bu);
  vth_wFlags("lf,df,sf,mi,ma", &f);
  EXPECT_EQ(f, 0x200u | 0x100u | 0x8u | 0x10u | 0x20u);
}

TEST_F(VthLs, CascadedWindowsStepEightColumnsAndWrapAfter32) {
  const int32_t expect[][2] = {{0, 0}, {8, 0}, {16, 0}, {24, 0}, {32, 0}, {0, 2}, {8, 2}};
  for (const auto &e : expect) {
    VTH_LS *ls = open(4, 10);
    ASSERT_NE(vth_opwi(ls, 0, 0, 0, -1, -1, 4, 10), nullptr);
    EXPECT_EQ(ls->cellX, e[0]);
    EXPECT_EQ(ls->cellY, e[1]);
  }
}

TEST_F(VthLs, WindowWiderThanPrimaryGoesToXZeroWithOneMoreLine) {
  VTH_LS *ls = open(5, 200);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 3, 20, 5, 200), nullptr);
  EXPECT_EQ(ls->frameX, 0);
  EXPECT_EQ(ls->visLines, 6);
}

TEST_F(VthLs, ScrollIntoViewLeavesFixedTopAlone) {
  VTH_LS *ls = open(60, 20);
  vth_bowi(ls, 3, 0, 0, 0);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20), nullptr);
  pm_updateWindow(ls->client);
  vth_viwi(ls, 40, 0, 40, 5, -1, -1, -1);
  EXPECT_GT(ls->firstLine, 0);
  const int32_t first = ls->firstLine;
  vth_viwi(ls, 0, 0, 1, 5, -1, -1, -1);
  EXPECT_EQ(ls->firstLine, first);
  pm_updateWindow(ls->client);
  // Fixed lines stay, the scrolled part shows line 40 at its bottom.
  EXPECT_EQ(row(ls, 0), "L00");
  EXPECT_EQ(row(ls, ls->visLines - 1), "L40");
}

TEST_F(VthLs, InsertAndRemoveLinesOnTheCellCopy) {
  VTH_LS *ls = open(12, 20);
  vth_bowi(ls, 2, 2, 0, 0);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 12, 20), nullptr);
  pm_updateWindow(ls->client);
  ASSERT_EQ(row(ls, 4), "L04");
  // Scrolling part: one line in at line 4.
  vth_adls(ls, 1, 0, 4, 0);
  EXPECT_EQ(ls->virtLines, 13);
  EXPECT_EQ(row(ls, 4), "   ");
  EXPECT_EQ(row(ls, 5), "L04");
  EXPECT_EQ(row(ls, 0), "L00");
  // Fixed top: one line out at line 0, the fixed count shrinks.
  vth_adls(ls, -1, 0, 0, 0);
  EXPECT_EQ(ls->fixTop, 1);
  EXPECT_EQ(ls->virtLines, 12);
  EXPECT_EQ(row(ls, 0), "L01");
  // Fixed bottom: one line in at its first line, the fixed count grows.
  const int32_t lastVis = ls->visLines - 1;
  vth_adls(ls, 1, 0, ls->virtLines - 2, 0);
  EXPECT_EQ(ls->fixBottom, 3);
  EXPECT_EQ(ls->virtLines, 13);
  EXPECT_EQ(row(ls, lastVis - 2), "   ");  // the new line takes the last scrolling row
  EXPECT_EQ(row(ls, lastVis - 1), "L10");
  EXPECT_EQ(row(ls, lastVis), "L11");
  // Fixed bottom: that line out again; the lines below it keep the bottom edge.
  vth_adls(ls, -1, 0, ls->virtLines - 3, 0);
  EXPECT_EQ(ls->fixBottom, 2);
  EXPECT_EQ(row(ls, lastVis - 1), "L10");
  EXPECT_EQ(row(ls, lastVis), "L11");
}

// Lines appended at the end of a window without fixed bottom lines belong to
// the scrolling part: they show below the others, not at the window's bottom.
TEST_F(VthLs, LinesAppendedWithoutFixedBottomLinesScroll) {
  VTH_LS *ls = open(2, 20);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 8, 20), nullptr);
  pm_updateWindow(ls->client);
  ASSERT_EQ(ls->fixBottom, 0);
  vth_adls(ls, 1, 0, 2, 0);
  EXPECT_EQ(ls->fixBottom, 0);
  EXPECT_EQ(ls->virtLines, 3);
  pm_invalidateRect(ls->client, nullptr, 0);
  pm_updateWindow(ls->client);
  EXPECT_EQ(row(ls, 0), "L00");
  EXPECT_EQ(row(ls, 1), "L01");
  EXPECT_EQ(row(ls, 2), "L02");
  // Removing at the end takes nothing from a fixed area it does not have.
  vth_adls(ls, -1, 0, 2, 0);
  EXPECT_EQ(ls->fixBottom, 0);
  EXPECT_EQ(ls->virtLines, 2);
}

TEST_F(VthLs, RemovingFixedTopLinesBringsBackLinesScrolledAway) {
  struct Case {
    int32_t origin, remove;
    int32_t firstAfter;
    const char *rows[5];  // rows 0 to 4 afterwards
  };
  // Fixed lines L00 to L02; the scrolling part shows from L05 (origin 2) or
  // L04 (origin 1). The origin takes up the removal as far as it can, so
  // the scrolling rows below stay as they were (not repainted); the rows
  // that moved or came back are repainted with their new line numbers.
  const Case cases[] = {{2, 1, 1, {"L00", "L01", "L03", "L05", "L06"}},
                        {2, 2, 0, {"L00", "L01", "L02", "L05", "L06"}},
                        {1, 2, 0, {"L00", "L01", "L02", "L03", "L04"}},
                        {0, 1, 0, {"L00", "L01", "L02", "L03", "L04"}}};
  for (const Case &c : cases) {
    VTH_LS *ls = open(20, 20);
    vth_bowi(ls, 3, 0, 0, 0);
    ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 8, 20), nullptr);
    ls->firstLine = c.origin;
    pm_invalidateRect(ls->client, nullptr, 0);
    pm_updateWindow(ls->client);
    vth_adls(ls, -c.remove, 0, c.origin == 0 ? 0 : 1, 0);
    pm_updateWindow(ls->client);
    EXPECT_EQ(ls->firstLine, c.firstAfter) << c.origin << " " << c.remove;
    EXPECT_EQ(ls->fixTop, 3 - c.remove);
    EXPECT_EQ(ls->virtLines, 20 - c.remove);
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(row(ls, r), c.rows[r]) << c.origin << " " << c.remove << " row " << r;
    vth_clls(ls);
  }
}

TEST_F(VthLs, FixedRowsGrowAWindowTooSmallForThem) {
  VTH_LS *ls = open(12, 20);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 3, 20), nullptr);
  ASSERT_EQ(ls->visLines, 3);
  PM_SWP before{};
  pm_queryWindowPos(ls->frame, &before);
  // Two fixed lines at each end need four rows and one to scroll.
  vth_bowi(ls, 2, 2, 0, 0);
  EXPECT_EQ(ls->visLines, 5);
  PM_SWP after{};
  pm_queryWindowPos(ls->frame, &after);
  EXPECT_EQ(after.y + after.cy, before.y + before.cy);  // the top edge stays
  EXPECT_EQ(after.cy - before.cy, 2 * ls->cellCy);
  // Enough rows already: the size stays.
  vth_bowi(ls, 1, 1, 0, 0);
  EXPECT_EQ(ls->visLines, 5);
  // Rows beyond the grid's lines are cleared.
  VTH_LS *small = open(4, 20);
  ASSERT_NE(vth_opwi(small, 0, 0, 0, 0, 0, 6, 20), nullptr);
  pm_cellGridWrite(small->client, 5, 0, "old", 3, 0);
  vth_bowi(small, 1, 0, 0, 0);
  EXPECT_EQ(row(small, 5), "   ");
  pm_updateWindow(small->client);
  EXPECT_EQ(row(small, 3), "L03");
}

TEST_F(VthLs, RemovingLinesBelowAScrolledViewBringsTheEndIntoView) {
  VTH_LS *ls = open(20, 20);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 8, 20), nullptr);
  const int32_t used = ls->visLines - ls->extraLines - ls->extra2Lines;
  ls->firstLine = 20 - used;  // the last lines in view
  pm_invalidateRect(ls->client, nullptr, 0);
  pm_updateWindow(ls->client);
  vth_adls(ls, -5, 0, 14, 0);
  EXPECT_EQ(ls->virtLines, 15);
  EXPECT_EQ(ls->firstLine, 15 - used);
  pm_updateWindow(ls->client);
  char last[8];
  std::snprintf(last, sizeof last, "L%02d", 14);
  EXPECT_EQ(row(ls, used - 1), last);
  // Removing lines far from the end leaves a fitting origin alone.
  ls->firstLine = 2;
  vth_adls(ls, -1, 0, 0, 0);
  EXPECT_EQ(ls->firstLine, 2);
}

TEST_F(VthLs, InsertAndRemoveColumnsKeepTheFixedColumnsAtTheirEdges) {
  VTH_LS *ls = vth_opls("Cols", 3, 20, 0, 0, VTH_KIND_TEXT, letterCols, 0, 0, 0);
  ASSERT_NE(ls, nullptr);
  vth_bowi(ls, 0, 0, 2, 2);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 3, 20), nullptr);
  pm_updateWindow(ls->client);
  ASSERT_EQ(ls->visCols, 20);
  ASSERT_EQ(row(ls, 0, 20), "abcdefghijklmnopqrst");
  // Scrolling part: a column in at column 5; the fixed right columns stay.
  vth_adls(ls, 0, 1, 0, 5);
  EXPECT_EQ(ls->virtCols, 21);
  EXPECT_EQ(ls->lastColumn, 20);
  EXPECT_EQ(row(ls, 1, 20), "abcde fghijklmnopqst");
  // Fixed left: one column out, the fixed count shrinks.
  vth_adls(ls, 0, -1, 0, 0);
  EXPECT_EQ(ls->fixLeft, 1);
  EXPECT_EQ(ls->virtCols, 20);
  EXPECT_EQ(row(ls, 2, 20), "bcde fghijklmnopq st");
  // Fixed right: a column in between "s" and "t"; "t" keeps the right edge.
  vth_adls(ls, 0, 1, 0, ls->virtCols - 1);
  EXPECT_EQ(ls->fixRight, 3);
  EXPECT_EQ(ls->virtCols, 21);
  EXPECT_EQ(row(ls, 0, 20), "bcde fghijklmnopqs t");
  // A removal in the fixed right area takes at most the columns up to the end.
  vth_adls(ls, 0, -5, 0, ls->virtCols - 1);
  EXPECT_EQ(ls->fixRight, 2);
  EXPECT_EQ(ls->virtCols, 20);
}

TEST_F(VthLs, NewGridSizeChangesTheScrollingPartOnly) {
  VTH_LS *ls = open(12, 20);
  vth_bowi(ls, 1, 2, 0, 0);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 12, 20), nullptr);
  pm_updateWindow(ls->client);
  const int32_t last = ls->visLines - 1;
  ASSERT_EQ(row(ls, last), "L11");
  vth_icls(ls, 30, 25);
  EXPECT_EQ(ls->virtLines, 30);
  EXPECT_EQ(ls->virtCols, 25);
  EXPECT_EQ(ls->fixBottom, 2);
  EXPECT_EQ(ls->fixTop, 1);
  EXPECT_EQ(ls->lastLine, 29);
  EXPECT_EQ(ls->lastColumn, 24);
  EXPECT_EQ(row(ls, last - 1), "L10");  // the fixed bottom lines stay at the bottom
  EXPECT_EQ(row(ls, last), "L11");
  vth_icls(ls, 5, 20);
  EXPECT_EQ(ls->virtLines, 5);
  EXPECT_EQ(ls->fixBottom, 2);
  EXPECT_EQ(ls->fixTop, 1);
  EXPECT_EQ(ls->virtCols, 20);
  // A window not placed yet changes only its sizes and counts.
  VTH_LS *later = open(10, 10);
  vth_bowi(later, 2, 0, 0, 0);
  vth_adls(later, -1, 2, 0, 10);
  EXPECT_EQ(later->virtLines, 9);
  EXPECT_EQ(later->fixTop, 1);
  EXPECT_EQ(later->virtCols, 12);
  EXPECT_EQ(later->visLines, 0);
}

TEST_F(VthLs, ResizeBackToThePreviousPlaceAndSize) {
  VTH_LS *ls = open(40, 20);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 2, 8, 5, 20), nullptr);
  EXPECT_EQ(ls->visLines, 5);
  ASSERT_EQ(vth_szwi(ls, 4, 16, 8, 30), 1);
  EXPECT_EQ(ls->cellY, 4);
  EXPECT_EQ(ls->cellX, 16);
  EXPECT_EQ(ls->visLines, 8);
  EXPECT_EQ(ls->visCols, 30);
  ASSERT_EQ(vth_siwi(ls, 1), 1);
  EXPECT_EQ(ls->cellY, 2);
  EXPECT_EQ(ls->cellX, 8);
  EXPECT_EQ(ls->visLines, 5);
  EXPECT_EQ(ls->visCols, 20);
  // Moving the frame by hand is followed in cells of the primary grid.
  const int32_t cx = vth_glob()->cellCx, cy = vth_glob()->cellCy;
  PM_SWP swp{};
  pm_queryWindowPos(ls->frame, &swp);
  pm_setWindowPos(ls->frame, 0, swp.x + 3 * cx, swp.y - 2 * cy, 0, 0, SWP_MOVE);
  EXPECT_EQ(ls->cellX, 11);
  EXPECT_EQ(ls->cellY, 4);
  EXPECT_EQ(ls->prevCellX, 8);
  EXPECT_EQ(ls->prevCellY, 2);
  // Mode 2: the primary window's grid from line 0, column 0 (fitted into it).
  ASSERT_EQ(vth_siwi(ls, 2), 1);
  EXPECT_EQ(ls->frameX, 0);
  VTH_WINFO info{};
  vth_cufu(ls, 0, 3, 4);
  ASSERT_EQ(vth_gtwi(ls, &info), 1);
  EXPECT_EQ(info.win, ls);
  EXPECT_EQ(info.win2, ls);
  EXPECT_EQ(info.curLine, 3);
  EXPECT_EQ(info.curCol, 4);
  EXPECT_EQ(info.lines, ls->visLines + 2);
  EXPECT_EQ(info.cols, ls->visCols + 2);
  EXPECT_EQ(info.zero, 0);
}

TEST_F(VthLs, SizingTheFrameKeepsWholeCells) {
  VTH_LS *ls = open(40, 60);
  vth_bowi(ls, 2, 1, 0, 0);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 2, 2, 8, 60), nullptr);
  const int32_t cx = ls->cellCx, cy = ls->cellCy;
  PM_SWP swp{};
  pm_queryWindowPos(ls->frame, &swp);
  // Three lines and a bit over half a line more: four lines; a third of a column less: none less.
  const int32_t askedCy = swp.cy + 3 * cy + cy / 2 + 1;
  const int32_t top = swp.y + askedCy;  // a size alone keeps the lower edge: the top it asks for
  pm_setWindowPos(ls->frame, 0, 0, 0, swp.cx - cx / 3, askedCy, SWP_SIZE);
  EXPECT_EQ(ls->visLines, 12);
  EXPECT_EQ(ls->visCols, 60);
  EXPECT_EQ(ls->remV, 0);
  pm_queryWindowPos(ls->frame, &swp);
  EXPECT_EQ(swp.y + swp.cy, top);  // snapped below that top
  // Far too small: the fixed lines plus one, one column.
  pm_setWindowPos(ls->frame, 0, 0, 0, 5, 5, SWP_SIZE);
  EXPECT_EQ(ls->visLines, 4);
  EXPECT_EQ(ls->visCols, 1);
}

TEST_F(VthLs, HiddenWindowDrawsNothingUntilPlacedAgain) {
  VTH_LS *ls = open(5, 20);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 5, 20), nullptr);
  pm_updateWindow(ls->client);
  ASSERT_EQ(vth_clwi(ls), 1);
  EXPECT_EQ(pm_isWindowVisible(ls->frame), 0);
  vth_geds(ls, 1, 1, 0, "NEW", 3);
  EXPECT_EQ(row(ls, 1), "L01");
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, -1, -1, ls->visLines, ls->visCols), nullptr);
  EXPECT_NE(pm_isWindowVisible(ls->frame), 0);
  vth_geds(ls, 1, 1, 0, "NEW", 3);
  EXPECT_EQ(row(ls, 1), "NEW");
}

TEST_F(VthLs, FreeingAWindowOfAnotherCodeLeavesItsFrame) {
  VTH_LS *ext = open(4, 10, VTH_KIND_EXTERNAL | VTH_KIND_TEXT);
  const PM_HWND frame = ext->frame;
  vth_clls(ext);  // unbound only
  EXPECT_NE(pm_isWindow(vth_glob()->hab, frame), 0);
  EXPECT_EQ(vth_gtls(frame), nullptr);
  pm_destroyWindow(frame);
  VTH_LS *own = open(4, 10);
  const PM_HWND ownFrame = own->frame;
  EXPECT_EQ(vth_frls(own), nullptr);
  EXPECT_EQ(pm_isWindow(vth_glob()->hab, ownFrame), 0);
  EXPECT_EQ(vth_culs(), nullptr);
}

TEST_F(VthLs, AcceleratorsAndSystemMenuOfListWindows) {
  const PM_ACCEL keys[] = {
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F4, SC_CLOSE},
      {AF_VIRTUALKEY | AF_ALT, VK_F6, 700},
      {AF_VIRTUALKEY | AF_ALT, VK_F10, 701},  // not one of the rewritten keys
      {AF_CHAR | AF_CONTROL, 'O', 702},
  };
  const PM_HACCEL own = pm_createAccelTable(vth_glob()->hab, keys, 4);
  ASSERT_TRUE(pm_setAccelTable(vth_glob()->hab, own, prim_->frame));
  ASSERT_EQ(vth_accelRewrite(prim_->frame), 1);
  const PM_HACCEL made = pm_queryAccelTable(vth_glob()->hab, prim_->frame);
  EXPECT_EQ(made, vth_glob()->accel);
  PM_ACCEL got[8] = {};
  ASSERT_EQ(pm_copyAccelTable(made, got, 8), 5);
  EXPECT_EQ(got[0].fs, AF_VIRTUALKEY | AF_CONTROL);
  EXPECT_EQ(got[0].cmd, SC_CLOSE);
  EXPECT_EQ(got[1].fs, AF_VIRTUALKEY | AF_CONTROL);
  EXPECT_EQ(got[2].fs, AF_VIRTUALKEY | AF_ALT);
  EXPECT_EQ(got[3].fs, AF_CHAR | AF_CONTROL);
  EXPECT_EQ(got[4].fs, AF_VIRTUALKEY | AF_CONTROL | AF_SHIFT);  // Ctrl+Shift+F6: previous dialogue
  EXPECT_EQ(got[4].key, VK_F6);
  EXPECT_EQ(got[4].cmd, VTH_CMD_PREVDIAL);
  pm_destroyAccelTable(own);
  // A list window opened now carries the table and the "Next" item.
  VTH_LS *ls = open(4, 10);
  EXPECT_EQ(pm_queryAccelTable(vth_glob()->hab, ls->frame), made);
  PM_MENUITEM top{};
  const PM_HWND bar = pm_windowFromId(ls->frame, FID_SYSMENU);
  ASSERT_NE(pm_sendMsg(bar, MM_QUERYITEM, static_cast<PM_MP>(SC_SYSMENU | 1u << 16), reinterpret_cast<PM_MP>(&top)), 0u);
  char text[64] = {};
  pm_sendMsg(top.hwndSubMenu, MM_QUERYITEMTEXT, static_cast<PM_MP>(VTH_CMD_NEXTDIAL | sizeof text << 16),
             reinterpret_cast<PM_MP>(text));
  EXPECT_EQ(std::string(text), "N~ext\tCtrl+F6");
  // A frame without a table leaves the handler without one.
  EXPECT_EQ(vth_accelRewrite(ls->frame), 0);
  EXPECT_EQ(vth_glob()->accel, 0u);
}

TEST_F(VthLs, TextCursorFollowsTheFocus) {
  VTH_LS *ls = open(10, 20);
  VTH_LS *box = open(10, 20, VTH_KIND_MSGBOX);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20), nullptr);
  ASSERT_NE(vth_opwi(box, 0, 0, 0, 0, 30, 10, 20), nullptr);
  pm_updateWindow(ls->client);
  ls->cursorOn = 1;
  vth_cufu(ls, 0, 2, 3);
  pm_setFocus(ls->client);
  PM_CURSORINFO ci{};
  ASSERT_EQ(pm_queryCursorInfo(&ci), 1);
  EXPECT_EQ(ci.hwnd, ls->client);
  EXPECT_EQ(ci.cx, vth_glob()->cursorWidth);
  EXPECT_EQ(ci.cy, ls->cellCy - 1);
  EXPECT_EQ(ci.x, 3 * ls->cellCx + ls->leftOff);
  EXPECT_EQ(ci.y, (ls->visLines - 3) * ls->cellCy + ls->remV + 1);
  EXPECT_EQ(ci.shown, 1);
  EXPECT_EQ(ls->cursorOwner, ls->client);
  // A cell scrolled out of view hides it; a repaint puts it back on its cell.
  vth_cufu(ls, 0, 30, 3);
  EXPECT_EQ(vth_cursorPlace(ls), 0);
  pm_queryCursorInfo(&ci);
  EXPECT_EQ(ci.shown, 0);
  vth_cufu(ls, 0, 4, 5);
  pm_invalidateRect(ls->client, nullptr, 0);
  pm_updateWindow(ls->client);
  pm_queryCursorInfo(&ci);
  EXPECT_EQ(ci.shown, 1);
  EXPECT_EQ(ci.x, 5 * ls->cellCx + ls->leftOff);
  // The focus goes to a message box: the cursor goes, input stops here.
  pm_setFocus(box->client);
  EXPECT_EQ(pm_queryCursorInfo(&ci), 0);
  EXPECT_EQ(ls->inputState, 0);
  EXPECT_EQ(ls->cursorOwner, 0u);
}

TEST_F(VthLs, MessageBoxOverAWindowOfAnotherCodeDisablesItWhileOpen) {
  VTH_LS *ext = open(4, 10, VTH_KIND_EXTERNAL | VTH_KIND_TEXT);
  const PM_HWND frame = ext->frame;
  VTH_LS *box = open(4, 10, VTH_KIND_MSGBOX);
  EXPECT_EQ(pm_isWindowEnabled(frame), 0);
  vth_clls(box);
  EXPECT_NE(pm_isWindowEnabled(frame), 0);
  // Over a window of the runtime nothing is disabled.
  VTH_LS *own = open(4, 10);
  box = open(4, 10, VTH_KIND_MSGBOX);
  EXPECT_NE(pm_isWindowEnabled(own->frame), 0);
  vth_clls(box);
  vth_clls(ext);
  pm_destroyWindow(frame);  // unbound: its owner destroys it
}

TEST_F(VthLs, ClosingTheModalWindowActivatesTheNextOne) {
  VTH_LS *a = open(4, 10);
  VTH_LS *b = open(4, 10);
  vth_opwi(a, 0, 0, 0, -1, -1, 4, 10);
  vth_opwi(b, 0, 0, 0, -1, -1, 4, 10);
  vth_acwi(b->frame);
  EXPECT_EQ(vth_glob()->modalWin, b);
  vth_clls(b);
  EXPECT_EQ(vth_glob()->modalWin, a);
  EXPECT_EQ(vth_glob()->activeFrame, a->frame);
}

TEST_F(VthLs, ClickToCell) {
  VTH_LS *ls = open(40, 50);
  vth_bowi(ls, 2, 1, 1, 1);
  ASSERT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20), nullptr);
  vth_viwi(ls, 20, 30, 20, 30, -1, -1, -1);  // scroll the origin
  ASSERT_GT(ls->firstLine, 0);
  ASSERT_GT(ls->firstCol, 0);
  const int32_t lastRow = ls->visLines - 1, lastCol = ls->visCols - 1;
  struct Case {
    int32_t row, col, line, column;
  } cases[] = {
      {0, 0, 0, 0},                                             // fixed top, fixed left
      {1, 5, 1, 5 + ls->firstCol},                              // fixed top, scrolled column
      {4, 3, 4 + ls->firstLine, 3 + ls->firstCol},              // scrolled body
      {lastRow, 4, 39, 4 + ls->firstCol},                       // fixed bottom line
      {5, lastCol, 5 + ls->firstLine, 49},                      // fixed right column
  };
  for (const Case &c : cases) {
    vth_fifo(2, nullptr);
    pm_sendMsg(ls->client, WM_BUTTON1DOWN, cellPoint(ls, c.row, c.col), 0);
    EXPECT_EQ(drainQueue(), "\x1b\x01\x32") << c.row << "," << c.col;
    int32_t line = -1, col = -1;
    EXPECT_EQ(vth_fifo(0, &line), 1);
    EXPECT_EQ(vth_fifo(0, &col), 1);
    EXPECT_EQ(line, c.line) << c.row << "," << c.col;
    EXPECT_EQ(col, c.column) << c.row << "," << c.col;
  }
  // Pixel remainders: the pixel just above the last row belongs to it.
  ls->extraLines = 1;  // the last row is taken by an element outside the grid
  pm_sendMsg(ls->client, WM_BUTTON1DOWN, cellPoint(ls, lastRow, 3), 0);
  EXPECT_EQ(drainQueue(), "");
}

TEST_F(VthLs, ClickAndDoubleClickSettings) {
  VTH_LS *text = open(10, 20);
  VTH_LS *debug = open(10, 20, VTH_KIND_DEBUG);
  vth_opwi(text, 0, 0, 0, 0, 0, 10, 20);
  vth_opwi(debug, 0, 0, 0, 0, 30, 10, 20);
  setText(curr_, "!b1clk", "+0");
  pm_sendMsg(text->client, WM_BUTTON1DOWN, cellPoint(text, 2, 2), 0);
  EXPECT_EQ(drainQueue(), "");
  pm_sendMsg(debug->client, WM_BUTTON1DOWN, cellPoint(debug, 2, 2), 0);
  EXPECT_EQ(drainQueue(), "\x1b\x01\x32");
  pm_sendMsg(text->client, WM_BUTTON1DBLCLK, cellPoint(text, 2, 2), 0);
  EXPECT_EQ(drainQueue(), "");
  setText(curr_, "!b1dclk", "+1");
  pm_sendMsg(text->client, WM_BUTTON1DBLCLK, cellPoint(text, 2, 2), 0);
  EXPECT_EQ(drainQueue(), "\x1b\x01\x34");
}

TEST_F(VthLs, SizeToGrid) {
  VTH_LS *ls = open(40, 100);
  vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20);
  const int32_t cy = ls->cellCy, cx = ls->cellCx;
  struct Case {
    int32_t w, h, lines, remV, cols, remH;
  } cases[] = {
      {20 * cx, 10 * cy + 3, 10, 0, 20, 0},
      {20 * cx + 5, 10 * cy + 3 + 7, 10, 7, 20, 5},
      {3, 2, 0, 0, 0, 3},
  };
  for (const Case &c : cases) {
    pm_sendMsg(ls->client, WM_SIZE, 0, static_cast<PM_MP>(static_cast<uint32_t>(c.w) | static_cast<uint32_t>(c.h) << 16));
    EXPECT_EQ(ls->visLines, c.lines) << c.w << "x" << c.h;
    EXPECT_EQ(ls->remV, c.remV) << c.w << "x" << c.h;
    EXPECT_EQ(ls->visCols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(ls->remH, c.remH) << c.w << "x" << c.h;
  }
}

int g_calls = 0, g_arg = -1;
int recordCall(int arg) {
  ++g_calls;
  g_arg = arg;
  return 0;
}

TEST_F(VthLs, CommandsClosesAndSignals) {
  VTH_LS *ls = open(10, 20);
  vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20);
  g_calls = 0;
  vth_evme_setCallbacks(nullptr, recordCall, nullptr);
  pm_sendMsg(ls->client, WM_COMMAND, VTH_CMD_PREVDIAL, CMDSRC_ACCELERATOR);
  pm_sendMsg(ls->client, WM_COMMAND, VTH_CMD_NEXTDIAL, CMDSRC_MENU);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(hoi_ddModQ_size(hoi_cddr()->paraQ), 2);
  // Another accelerator command reaches the frame as a system command.
  pm_sendMsg(ls->client, WM_COMMAND, SC_MAXIMIZE, CMDSRC_ACCELERATOR);
  PM_QMSG msg{};
  ASSERT_EQ(pm_peekMsg(vth_glob()->hab, &msg, 0, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(msg.hwnd, ls->frame);
  EXPECT_EQ(msg.msg, WM_SYSCOMMAND);
  // Closes: a list window queues 27 1 5, the primary one 27 1 6 or calls back.
  pm_sendMsg(ls->client, WM_CLOSE, 0, 0);
  pm_sendMsg(prim_->client, WM_CLOSE, 0, 0);
  EXPECT_EQ(drainQueue(), "\x1b\x01\x05\x1b\x01\x06");
  vth_evme_setCallbacks(recordCall, nullptr, nullptr);
  vth_glob()->exitEvent = 17;
  pm_sendMsg(prim_->client, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_arg, 17);
  EXPECT_EQ(drainQueue(), "");
  // Signals of other programs.
  const uint32_t msgs[] = {VTH_WM_SIGNAL7, VTH_WM_SIGNAL8, VTH_WM_SIGNAL9};
  const int16_t expect[] = {7, 8, 9};
  for (int i = 0; i < 3; ++i) {
    hoi_cddr()->signal = 0;
    pm_sendMsg(prim_->client, msgs[i], 1234, 0);
    EXPECT_EQ(hoi_cddr()->signal, expect[i]);
  }
}

// A 1 x 1 icon file: directory, one entry, a 32-bit image and its mask.
void writeIcon(const std::string &path) {
  std::vector<uint8_t> b = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
  const uint8_t header[40] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
  b.insert(b.end(), header, header + 40);
  const uint8_t bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  b.insert(b.end(), bits, bits + 8);
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

TEST_F(VthLs, IconTaskAndWindowOrderOfAParallelDialogue) {
  ASSERT_EQ(vth_dial_parallelStart(dd()->dialNo), 0);
  const char *dir = std::getenv("VEQ_RUNDIR");
  const std::string base = std::string(dir != nullptr ? dir : "/tmp") + "/teller";
  writeIcon(base + ".ico");
  vth_icon(base.c_str());
  EXPECT_EQ(std::string(vth_iconName()), base + ".ico");
  const PM_MR loaded = pm_sendMsg(prim_->frame, WM_QUERYICON, 0, 0);
  EXPECT_NE(loaded, 0u);
  vth_icon((base + ".ico").c_str());
  EXPECT_EQ(std::string(vth_iconName()), base + ".ico");
  vth_icon("/nowhere/missing");
  EXPECT_EQ(std::string(vth_iconName()), base + ".ico");  // not loaded: unchanged
  vth_icon(nullptr);
  EXPECT_EQ(std::string(vth_iconName()), "");
  EXPECT_EQ(pm_sendMsg(prim_->frame, WM_QUERYICON, 0, 0), static_cast<PM_MR>(vth_glob()->initialIcon));
  vth_task(nullptr);
  EXPECT_EQ(std::string(vth_taskText()), "VEQ 4.1 application");
  // The process's task-list entry stands for the primary frame.
  PM_SWCNTRL entry{};
  ASSERT_EQ(pm_querySwitchEntry(vth_glob()->taskEntry, &entry), 1);
  EXPECT_EQ(entry.hwnd, prim_->frame);
  EXPECT_STREQ(entry.title, "VEQ 4.1 application");
  EXPECT_EQ(entry.visibility, SWL_VISIBLE);
  EXPECT_EQ(entry.jumpable, SWL_JUMPABLE);
  EXPECT_NE(entry.pid, 0u);
  const PM_HSWITCH first = vth_glob()->taskEntry;
  vth_task(std::string(100, 't').c_str());
  EXPECT_EQ(std::string(vth_taskText()).size(), 61u);
  EXPECT_EQ(vth_glob()->taskEntry, first);  // changed, not added again
  pm_querySwitchEntry(first, &entry);
  EXPECT_EQ(std::string(entry.title), std::string(61, 't'));
  // Without terminal I/O there is none.
  hoi_cddr()->noTerminal = 1;
  vth_task("quiet");
  hoi_cddr()->noTerminal = 0;
  EXPECT_EQ(vth_glob()->taskEntry, 0u);
  EXPECT_EQ(pm_querySwitchEntry(first, &entry), 0);
  vth_task("back");
  const PM_HSWITCH again = vth_glob()->taskEntry;
  EXPECT_NE(again, 0u);


  // Windows of the dialogue come to the front in their order.
  vth_dial(dd()->dialNo, dd()->dialNo);
  VTH_LS *a = open(4, 10);
  VTH_LS *b = open(4, 10);
  vth_dial(5, 5);
  VTH_LS *other = open(4, 10);
  for (VTH_LS *w : {a, b, other}) vth_opwi(w, 0, 0, 0, -1, -1, 4, 10);
  vth_tpls(a);
  vth_tpls(other);  // list: other, a, b
  vth_dial_BringDialSetWindowsToTop(dd()->dialNo);
  EXPECT_EQ(vth_lsTop(), a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(pm_queryWindow(prim_->client, QW_TOP), a->frame);
  EXPECT_EQ(pm_queryWindow(a->frame, QW_NEXT), b->frame);
  vth_clls(prim_);  // the primary frame closes: its entry goes
  prim_ = nullptr;
  EXPECT_EQ(pm_querySwitchEntry(again, &entry), 0);
  vth_dial_parallelEnd(dd()->dialNo);
}

}  // namespace
