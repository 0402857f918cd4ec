// The model debugger on the sample teller model: the plain step tree as a
// checked-in text, the stops at breakpoints and steps, and the tree
// routines on a model the test writes.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../dmi/tests/dmi_fixture.h"
#include "../../vth/vth_keys.h"
#include "veq/dmi_tdeb.h"
#include "veq/hoi_ddModQ.h"
#include "veq/vth_key.h"
#include "veq/slh.h"
#include "veq/vth_key.h"

namespace {

struct Write {
  int32_t row, col;
  std::string text;
};
std::vector<Write> g_writes;

void watch(PM_HWND, int32_t row, int32_t col, const char *text, int32_t length, uint32_t, void *) {
  g_writes.push_back(Write{row, col, std::string(text, static_cast<size_t>(length))});
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DmiTdeb : public DmiTest {
 protected:
  void SetUp() override {
    sysPath_ = veq_short_path((std::string(VEQ_STAGE_DIR) + "/objects").c_str());
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    hoi_cddr()->background = 1;
    dmi_tdeb_answer(-1);
    g_writes.clear();
  }
  void TearDown() override {
    pm_cellGridWatch(nullptr, nullptr);
    slh_switch(SLH_OFF, 9);
    DmiTest::TearDown();
  }
  static void key(int t, int v) { vth_altbuf(nullptr, t, v); }
  // The rows where a cursor was drawn, in order.
  static std::vector<int32_t> cursorRows() {
    std::vector<int32_t> out;
    for (const Write &w : g_writes)
      if (w.text == "<" || w.text == ";") out.push_back(w.row);
    return out;
  }
};

TEST_F(DmiTdeb, ThePlainTreeOfTheTellerModel) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  DMI_STATE *st = state();
  ASSERT_NE(st, nullptr);
  const std::string text = dmi_ttext(st->obj + st->mStart, st->obj + st->mStart + st->mLen);
  const std::string expected = readFile(std::string(VEQ_TEST_DATA) + "/teller.tree");
  EXPECT_EQ(text, expected) << text;
}

TEST_F(DmiTdeb, BreakpointRunAndTheEndOfTheModel) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  DMI_STATE *st = state();
  // The row of the step "fee".
  int feeRow = -1, row = 0;
  std::istringstream lines(dmi_ttext(st->obj + st->mStart, st->obj + st->mStart + st->mLen));
  for (std::string l; std::getline(lines, l); ++row)
    if (l.find(" fee ") != std::string::npos) feeRow = row;
  ASSERT_GT(feeRow, 0);
  slh_switch(SLH_ON, 9);
  dmi_global->option = DMI_TDEB_PLAIN;  // as with "G" in VEQ_OPT
  // First stop at "teller": a breakpoint on "fee" by the pointer, run.
  vth_fifo(2, nullptr);
  int32_t line = feeRow, col = 0;
  vth_fifo(1, &line);
  vth_fifo(1, &col);
  key(3, 52);
  key(13, 10);
  // At "fee": run on; at the end of the model: leave.
  key(13, 10);
  key(13, 10);
  pm_cellGridWatch(watch, nullptr);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("balance"), "+10087.6");
  const std::vector<int32_t> rows = cursorRows();

  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 0) << "the first stop is the model's first step";
  std::vector<std::string> texts;
  for (const Write &w : g_writes)
    if (w.col == 0) texts.push_back(w.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "| +-"), texts.end()) << "plain tree characters";
  EXPECT_NE(std::find(rows.begin(), rows.end(), feeRow), rows.end());
  bool breakpoint = false, endOfModel = false;
  for (const Write &w : g_writes) {
    breakpoint |= w.row == feeRow && (w.text == "." || w.text == "\xB7");
    endOfModel |= w.text == "end of model";
  }
  EXPECT_TRUE(breakpoint);
  EXPECT_TRUE(endOfModel);
  EXPECT_EQ(st->debWins, nullptr) << "the model's end closes its window";
}

TEST_F(DmiTdeb, LeavingWithTheExitKeyEndsTheStepAsTheExitKey) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  slh_switch(SLH_ON, 9);
  key(8, 15);
  run();
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE] & 0x7F, 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL] & 0x7F, 15);
}

// Tree routines on a model the test writes: a block with children, a
// step without "d" (its letter stays blank), depths beyond 14.
TEST_F(DmiTdeb, TreeOfDeepModelsAndStepsWithoutType) {
  std::vector<dmitest::Step> steps;
  steps.emplace_back("top", 0, 0, dmitest::Attrs{}, "the head");
  for (int d = 1; d <= 16; ++d) steps.emplace_back("s" + std::to_string(d), d, 2);
  steps.emplace_back("plain", 1, 5);
  steps.back().pattern = false;
  write("deep", dmitest::Model(steps));
  ASSERT_EQ(attachModel("deep"), 0);
  DMI_STATE *st = state();
  const std::string text = dmi_ttext(st->obj + st->mStart, st->obj + st->mStart + st->mLen);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 19u);
  const size_t width = 2 * 16 + 3;
  EXPECT_EQ(lines[0].substr(0, 1), "{");
  EXPECT_EQ(lines[0].substr(width + 1, 3), "top");
  EXPECT_EQ(lines[0].substr(width + 12), "the head");
  EXPECT_EQ(lines[16].substr(32, 1), "?") << "depth 16 fits: " << lines[16];
  EXPECT_EQ(lines[17], std::string(width + 1, ' ') + "plain") << "the step without \"d\" keeps a blank letter";
  EXPECT_EQ(lines[18], "end of model");
}

// Soft key 9 on a sub-model step: the debugger runs every deeper step
// without stopping and stops again at the caller's level.
TEST_F(DmiTdeb, StepOverASubModel) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  DMI_STATE *st = state();
  st->base = 0;
  st->depth = 1;
  st->type = 6;  // the cursor's step calls a sub-model
  key(13, 9);
  EXPECT_EQ(dmi_tdeb(0, st, "samples", DMI_TDEB_PLAIN | DMI_TDEB_STOP), 0);
  // Inside the sub-model (a deeper level): no stop, no key read.
  st->type = 5;
  st->base = 3;
  key(8, 15);
  EXPECT_EQ(dmi_tdeb(0, st, "samples", DMI_TDEB_PLAIN | DMI_TDEB_STOP), 0);
  st->base = 5;
  EXPECT_EQ(dmi_tdeb(0, st, "samples", DMI_TDEB_PLAIN | DMI_TDEB_STOP), 0);
  // Back at the caller's level it stops: the key left waits for it.
  st->base = 0;
  EXPECT_EQ(dmi_tdeb(0, st, "samples", DMI_TDEB_PLAIN | DMI_TDEB_STOP), 3);
  dmi_tdeb(1, st, "samples", 0);
  EXPECT_EQ(st->debWins, nullptr);
}

// An interrupted wait while a model request is queued keeps waiting and
// hands the interruption back afterwards.
TEST_F(DmiTdeb, AnInterruptionWithAQueuedRequestIsHandedBack) {
  ASSERT_EQ(attachModel("teller", "samples"), 0);
  DMI_STATE *st = state();
  hoi_ddModQ_signal(hoi_ddModQ_cur());
  ASSERT_GT(hoi_ddModQ_size(hoi_ddModQ_cur()), 0);
  vth_kbclr();
  // Without an operator every read is an interruption: the first is kept
  // for later, the second ends the wait.
  EXPECT_EQ(dmi_tdeb(0, st, "samples", DMI_TDEB_PLAIN | DMI_TDEB_STOP), 3);
  EXPECT_EQ(vth_keybufCount(), 2) << "3/0 put back for the dialogue";
  vth_kbclr();
  dmi_tdeb(1, st, "samples", 0);
}

}  // namespace
