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
  EXPECT_EQ(row(ls, lastVis - 1), "   ");
  EXPECT_EQ(row(ls, lastVis), "L10");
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
  vth_task(std::string(100, 't').c_str());
  EXPECT_EQ(std::string(vth_taskText()).size(), 61u);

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
  EXPECT_EQ(vth_dial_parallelEnd(dd()->dialNo), 0);  // the dialogue's end frees its window state
}

}  // namespace
