// The line debugger under the real interpreter: windows, the highlighted
// statement, breakpoints and the commands, read from what the window
// handler wrote into the windows' cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "veq/bas_d00.h"
#include "veq/bas_ip.h"
#include "veq/slh.h"
#include "veq/tdb.h"
#include "veq/vth_key.h"
#include "veq/vth_tdeb.h"
#include "../../vth/tests/vth_basfixture.h"
#include "../../vth/vth_keys.h"

namespace {

struct Write {
  PM_HWND hwnd;
  int32_t row, col;
  std::string text;
  uint32_t attr;
};
std::vector<Write> g_writes;

void watch(PM_HWND hwnd, int32_t row, int32_t col, const char *text, int32_t length, uint32_t attr, void *) {
  g_writes.push_back(Write{hwnd, row, col, std::string(text, static_cast<size_t>(length)), attr});
}

class BasD00 : public VthBasic {
 protected:
  void SetUp() override {
    VthBasic::SetUp();
    if (HasFatalFailure()) return;
    root_->background = 1;
    ASSERT_EQ(tdb_init(), 0);
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100);
    slh_switch(SLH_ON, 8);
    g_writes.clear();
    pm_cellGridWatch(watch, nullptr);
  }
  void TearDown() override {
    pm_cellGridWatch(nullptr, nullptr);
    slh_switch(SLH_OFF, 8);
    tdb_kill();
    VthBasic::TearDown();
  }
  // A key for the debugger: its reads take keys from the buffer of the
  // inhibited buttons.
  static void key(int t, int v) { vth_altbuf(nullptr, t, v); }
  int debugRun(const char *source) {
    resetBlock();
    pb.debug = 1;
    pb.progName = "demo";
    return runLines(source);
  }
  // The statements highlighted, one per stop ("row:text").
  static std::vector<std::string> stops() {
    std::vector<std::string> out;
    const Write *last = nullptr;
    for (const Write &w : g_writes) {
      if (w.attr != BAS_D00_HIGHLIGHT) continue;
      if (last == nullptr || last->row != w.row || last->text != w.text || last->col != w.col ||
          &w != last + 1)
        out.push_back(std::to_string(w.row) + ":" + w.text);
      last = &w;
    }
    return out;
  }
  // The marks written at column 0 ("row:*" or "row: ").
  static std::vector<std::string> marks() {
    std::vector<std::string> out;
    for (const Write &w : g_writes)
      if (w.col == 0 && w.text.size() == 1) out.push_back(std::to_string(w.row) + ":" + w.text);
    return out;
  }
  VTH_LS *prim_ = nullptr;
};

constexpr const char *kProgram =
    "10 a = 1\n"
    "20 b = 2; c = 3\n"
    "30 d = 4\n";

TEST_F(BasD00, WindowTitleLinesAndTheFirstStop) {
  key(8, 15);  // run to the end
  debugRun(kProgram);
  EXPECT_EQ(var("d"), "+4");
  // The title names the program; the lines stand in rows 0 to 2.
  std::map<int32_t, std::string> rows;
  for (const Write &w : g_writes)
    if (w.col == 0 && w.row < 3) rows[w.row] = w.text;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "    10 a=1");
  EXPECT_EQ(rows[1], "    20 b=2;c=3");
  EXPECT_EQ(rows[2], "    30 d=4");
  bool highlighted = false;
  for (const Write &w : g_writes) highlighted |= (w.row == 0 && w.col == 7 && w.text == "a=1");
  EXPECT_TRUE(highlighted);
  EXPECT_EQ(bas_d00_state()->openCount, 0);
  EXPECT_EQ(bas_d00_state()->runFlag, 0);
}

TEST_F(BasD00, Commands) {
  const struct {
    const char *what;
    std::vector<std::pair<int, int>> keys;
    std::vector<std::string> stops;
    std::vector<std::string> marks;
    int32_t pointer;  // the pointer line of 3/50 and 3/52
  } cases[] = {
      {"single steps", {{8, 3}, {8, 17}, {8, 26}, {8, 3}}, {"0:a=1", "1:b=2", "1:c=3", "2:d=4"}, {}, 0},
      {"run", {{8, 15}}, {"0:a=1"}, {}, 0},
      {"run by 3/24", {{3, 24}}, {"0:a=1"}, {}, 0},
      {"run over", {{13, 10}}, {"0:a=1"}, {}, 0},
      {"stop debugging", {{3, 20}}, {"0:a=1"}, {}, 0},
      {"stop by 3/22", {{3, 22}}, {"0:a=1"}, {}, 0},
      {"cursor keys stay", {{8, 1}, {8, 2}, {8, 2}, {8, 2}, {8, 8}, {8, 15}}, {"0:a=1"}, {}, 0},
      {"breakpoint stops the run at the line's first statement",
       {{8, 2}, {13, 1}, {8, 15}, {8, 15}}, {"0:a=1", "1:b=2"}, {"1:*"}, 0},
      {"13/2 toggles off again", {{8, 2}, {13, 1}, {13, 2}, {8, 15}}, {"0:a=1"}, {"1:*", "1: "}, 0},
      {"13/3 clears all", {{8, 2}, {13, 1}, {8, 2}, {13, 1}, {13, 3}, {8, 15}}, {"0:a=1"},
       {"1:*", "2:*", "1: ", "2: "}, 0},
      {"pointer 52 sets a breakpoint", {{3, 52}, {8, 15}, {8, 15}}, {"0:a=1", "2:d=4"}, {"2:*"}, 2},
      {"pointer line beyond the last", {{3, 52}, {8, 15}, {8, 15}}, {"0:a=1", "2:d=4"}, {"2:*"}, 40},
      {"pointer 50 only moves", {{3, 50}, {13, 1}, {8, 15}, {8, 15}}, {"0:a=1", "1:b=2"}, {"1:*"}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_writes.clear();
    vth_fifo(2, nullptr);
    for (auto [t, v] : c.keys) {
      if (t == 3 && (v == 50 || v == 52)) {
        int32_t line = c.pointer, col = 3;
        vth_fifo(1, &line);
        vth_fifo(1, &col);
      }
      key(t, v);
    }
    debugRun(kProgram);
    EXPECT_EQ(var("d"), "+4");
    EXPECT_EQ(stops(), c.stops);
    std::vector<std::string> m = marks();
    EXPECT_EQ(m, c.marks);
    EXPECT_EQ(bas_d00_state()->openCount, 0);
    EXPECT_EQ(bas_d00_state()->depth, 0);
  }
}

TEST_F(BasD00, StepOverRunsTheSubroutineWithoutAWindow) {
  object("lib", "sub", "[s]\n  c = 1\n  d = 2\n");
  // Single step into the subroutine: its lines stop too.
  key(8, 3);
  key(8, 3);
  key(8, 3);
  key(8, 3);
  debugRun("10 gosub lib.sub.s\n20 b = 2\n");
  std::vector<std::string> into = stops();
  ASSERT_EQ(into.size(), 4u);
  EXPECT_EQ(into[1], "0:c=1");
  EXPECT_EQ(into[2], "1:d=2");
  EXPECT_EQ(var("d"), "+2");
  // Step over: the subroutine runs without a window, the next stop is
  // line 20.
  g_writes.clear();
  key(8, 5);
  key(8, 3);
  debugRun("10 gosub lib.sub.s\n20 b = 2\n");
  const std::vector<std::string> over = stops();
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[1], "1:b=2");
  EXPECT_EQ(var("b"), "+2");
  EXPECT_EQ(bas_d00_state()->openCount, 0);
}

TEST_F(BasD00, CommentsAreNeverStoppedAt) {
  key(8, 3);
  key(8, 3);
  debugRun("10 rem first\n20 a = 1\n30 rem last\n40 b = 2\n");
  EXPECT_EQ(stops(), (std::vector<std::string>{"1:a=1", "3:b=2"}));
}

// Looks at the waiting debugger's window from the model-debugger key (3/23),
// which the window handler hands to its hook while the debugger waits.
int32_t g_rows = -1, g_lines = -1;
int lookAtWindow(int) {
  BAS_FRAME *f = bas_root != nullptr && bas_root->run != nullptr
                     ? reinterpret_cast<BAS_FRAME *>(bas_root->run->frames.next)
                     : nullptr;
  if (f != nullptr && f->debWin != nullptr) {
    g_rows = f->debWin->virtLines;
    g_lines = f->debLines;
  }
  return 0;
}

TEST_F(BasD00, LongProgramsShow200Rows) {
  std::string source;
  for (int i = 1; i <= 250; ++i) source += std::to_string(i * 10) + " x = " + std::to_string(i) + "\n";
  vth_tdeb(23, lookAtWindow);
  key(3, 23);
  key(8, 15);
  debugRun(source.c_str());
  vth_tdeb(23, nullptr);
  EXPECT_EQ(var("x"), "+250");
  EXPECT_EQ(g_rows, 200);
  EXPECT_EQ(g_lines, 250);
  // The line table covers every line: a breakpoint on the last line, set
  // by the pointer beyond it, stops the run there although no row shows it.
  g_writes.clear();
  vth_fifo(2, nullptr);
  int32_t line = 400, col = 0;
  vth_fifo(1, &line);
  vth_fifo(1, &col);
  key(3, 52);
  key(8, 15);
  key(3, 22);  // stop debugging at line 250
  debugRun(source.c_str());
  EXPECT_EQ(var("x"), "+250");
  EXPECT_EQ(stops().size(), 1u) << "the stop at line 250 has no row to highlight";
  EXPECT_EQ(slh_switch(SLH_QUERY, 8), 0) << "3/22 toggled the indicator off";
}

// The expression stack window while "1 + 2 * 3" is evaluated: a line per
// push, the interpreter waiting after each, a pop blanking the top line.
TEST_F(BasD00, ExpressionStackWindow) {
  slh_switch(SLH_OFF, 8);
  ASSERT_EQ(tdb_bpush(1), 0);
  for (int i = 0; i < 5; ++i) key(8, 26);
  resetBlock();
  runLines("10 r = 1 + 2 * 3\n");
  EXPECT_EQ(var("r"), "+7");
  std::vector<std::string> lines;
  for (const Write &w : g_writes)
    if (w.col == 1) lines.push_back(std::to_string(w.row) + ":" + w.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "0: opt: type: length: data:");
  const std::vector<std::string> values(lines.begin() + 2, lines.begin() + 5);
  EXPECT_EQ(values, (std::vector<std::string>{"1:0x00  0xce       2  +1", "2:0x00  0xce       2  +2",
                                              "3:0x00  0xce       2  +3"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2:0x01  0xce       2  +6"), lines.end()) << "2 * 3 in place";
  bool blanked = false;
  for (const std::string &l : lines) blanked |= l.find(std::string(20, ' ')) != std::string::npos;
  EXPECT_TRUE(blanked) << "pops blank their lines";
  EXPECT_EQ(tdb_bpushDepth(), 0);
  // A value of 60 characters shows its first 40.
  g_writes.clear();
  key(8, 26);
  tdb_bpushHook(1, 0, 7, std::string(60, 'v').c_str(), 60);
  bool cut = false;
  for (const Write &w : g_writes) cut |= w.text.rfind("0x00  0x07      40  vvvvvvvvvv", 0) == 0;
  EXPECT_TRUE(cut);
  tdb_bpushHook(0, 0, 0, nullptr, 0);
  // Deeper than 19 values: counted, the shown lines stay inside the area.
  for (int i = 0; i < 25; ++i) {
    key(8, 26);
    tdb_bpushHook(1, 0, 7, "x", 1);
  }
  EXPECT_EQ(tdb_bpushDepth(), 25);
  for (int i = 0; i < 25; ++i) tdb_bpushHook(0, 0, 0, nullptr, 0);
  EXPECT_EQ(tdb_bpushDepth(), 0);
  // Switching on twice only beeps; off ends it.
  const int before = pm_headlessAlarms();
  tdb_bpush(1);
  EXPECT_EQ(pm_headlessAlarms() - before, 1);
  tdb_bpush(0);
  g_writes.clear();
  resetBlock();
  runLines("10 r = 2 + 2\n");
  EXPECT_EQ(var("r"), "+4");
  EXPECT_TRUE(g_writes.empty()) << "off: no window, no waits";
}

}  // namespace
