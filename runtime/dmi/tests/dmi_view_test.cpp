// Update and view modes on a page of sections built through the host: the
// view cursor moved by injected keys, update mode over the section
// editors' receive (a recording editor answering from a script).
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dmi_fixture.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/stk_veq.h"
#include "veq/vth_key.h"

namespace vmodetest {

struct Answer {
  int rc, kt, kv;
};
std::deque<Answer> g_answers;
int g_receives = 0;

int upReceiv(KOZ_PB *pb, TLV_ADM *, SSM_SD *, TLV_ADM *) {
  if (pb == nullptr) return 0;
  ++g_receives;
  Answer a{0, 1, 0};
  if (!g_answers.empty()) {
    a = g_answers.front();
    g_answers.pop_front();
  }
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(a.kt);
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(a.kv);
  return a.rc;
}
SSM_EOPS upOps() {
  SSM_EOPS ops = ssm_zeroedit;
  ops.receiv = upReceiv;
  return ops;
}
const SSM_EOPS kUpOps = upOps();
const SSM_EROW kUpRow{&kUpOps, 1, 1, 0, 0};

class DmiModes : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_PLAIN, &kUpRow);
    g_answers.clear();
    g_receives = 0;
    openModelDialogue();
    // A form of 20 rows and 60 columns with two plain-row sections.
    hoi_pbput16(main_, HOI_SEC_LEN, 20);
    hoi_pbput16(main_, HOI_SEC_WIDTH, 60);
    hoi_pbput16(main_, HOI_CUR_ROW, 1);
    hoi_pbput16(main_, HOI_CUR_COL, 1);
    tlv_dall(hoi_fpbd(main_)->level);
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    for (int i = 0; i < 2; ++i) {
      std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
      hoi_pbput16(main_, HOI_SEC_LEN, 3);
      hoi_pbput16(main_, HOI_SEC_MLEN, 0);
      main_->bytes[HOI_SEC_PLACE] = SSM_BODY;
      main_->bytes[HOI_SEC_EXP] = 2;
      ASSERT_EQ(call(0x4007, 0x101), 0);
    }
    state()->executing = 1;
    state()->viewAllowed = 1;
    ASSERT_EQ(ssm_displ(dd(), 0), 0);  // the form's window
  }
  void TearDown() override {
    vth_kbclr();
    DmiTest::TearDown();
    ssm_esetrow(SSM_PLAIN, nullptr);
  }
  // View mode from a cursor with the keys, ended by 12/5: the cursor after.
  std::pair<int, int> view(int row, int col, std::vector<std::pair<int, int>> keys) {
    state()->mode = state()->pmode = 'V';
    state()->curRow = row;
    state()->curCol = col;
    keys.push_back({12, 5});
    for (const auto &k : keys) vth_keybuf(nullptr, k.first, k.second);
    EXPECT_EQ(dmi_view(dd()), 1);
    EXPECT_EQ(state()->mode, 'E');
    return {state()->curRow, state()->curCol};
  }
};

TEST_F(DmiModes, ViewKeysMoveTheCursorByTabsAndToTheEdges) {
  struct Case {
    int row, col;
    std::vector<std::pair<int, int>> keys;
    std::pair<int, int> after;
  } cases[] = {
      {1, 7, {{8, 3}}, {1, 8}},
      {1, 8, {{8, 3}}, {1, 16}},
      {1, 8, {{8, 4}}, {1, 0}},
      {1, 3, {{8, 4}}, {1, 0}},
      {4, 5, {{12, 10}}, {0, 5}},          // first row
      {4, 5, {{12, 10}, {12, 10}}, {0, 0}},  // then the first column too
      {0, 0, {{8, 1}, {3, 2}}, {0, 0}},    // nothing above or left of the page
      {1, 58, {{3, 1}, {3, 1}}, {1, 59}},  // nothing right of the last column
      {2, 9, {{8, 17}}, {3, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(view(c.row, c.col, c.keys), c.after) << c.row << "," << c.col;
}

TEST_F(DmiModes, TheExitKeyConfirmedEndsViewingWith3) {
  eui_setexit([] { return 1; });
  state()->mode = state()->pmode = 'V';
  vth_keybuf(nullptr, 8, 15);
  EXPECT_EQ(dmi_view(dd()), 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
  EXPECT_EQ(state()->mode, 'V');
  eui_setexit(nullptr);
}

TEST_F(DmiModes, ACommandKeyInViewGoesToCommandMode) {
  state()->mode = state()->pmode = 'V';
  vth_keybuf(nullptr, 12, 40);
  EXPECT_EQ(dmi_view(dd()), 0);
  EXPECT_EQ(state()->mode, 'C');
  EXPECT_EQ(state()->cmd, 40);
}

TEST_F(DmiModes, UpdateOfADisplayOnlySectionSwitchesToViewAtOnce) {
  SSM_SD *first = ssm_first(&page()->sects);
  first->sd_flags2 |= SSM_SDF2_NOINPUT;
  state()->mode = 'U';
  state()->pmode = 'V';
  state()->curRow = first->row;
  state()->curCol = 0;
  EXPECT_EQ(dmi_update(dd()), 0);
  EXPECT_EQ(state()->mode, 'V');
  EXPECT_EQ(g_receives, 0);
}

TEST_F(DmiModes, CancelInUpdateLeavesItWithoutKeepingTheCursor) {
  SSM_SD *second = ssm_next(ssm_first(&page()->sects));
  state()->mode = 'U';
  state()->pmode = 'V';
  state()->curRow = second->row;
  state()->curCol = 0;
  g_answers = {{3, 8, 7}, {3, 3, 24}};  // another 8 key is received again
  EXPECT_EQ(dmi_update(dd()), 0);
  EXPECT_EQ(g_receives, 2);
  EXPECT_EQ(state()->keepCursor, 0);
  EXPECT_EQ(state()->mode, 'V') << "back to the mode update came from";
  EXPECT_EQ(state()->updSect, second);
}

TEST_F(DmiModes, UpdateIsRefusedWhereViewingIsNot) {
  state()->viewAllowed = 0;
  EXPECT_EQ(dmi_update(dd()), 22);
}

// The continue key 8/5 in view mode while the model runs: the dialogue's
// continue procedure runs in a view-subroutine frame of the object stack
// (a stand-in interpreter behind the runtime bridge notes what it ran).
struct ContRun {
  std::string name;
  int frameType = -1;
  int kt = 0, kv = 0;  // the key the procedure sets
};
ContRun g_cont;
std::vector<std::string> g_contNames;
int *g_contKt = nullptr, *g_contKv = nullptr;
HOI_DD *g_contDd = nullptr;

int contToken = 0;
void *contNewSubr(const char *name) {
  g_contNames.push_back(name);
  return &contToken;
}
void contFillPb(void *, const char *, TLV_ADM *, TLV_ADM *, TLV_ADM *, int *kt, int *kv, int, void *) {
  g_contKt = kt;
  g_contKv = kv;
}
int contIp(void *) {
  auto *stack = static_cast<STK_VEQ *>(g_contDd->objStack);
  g_cont.frameType = stk_veq_type(stk_veq_top(stack));
  if (g_contKt != nullptr) *g_contKt = g_cont.kt;
  if (g_contKv != nullptr) *g_contKv = g_cont.kv;
  return 0;
}
int contState(void *) { return 0; }
void contDelete(void *) {}

class DmiContinue : public DmiModes {
 protected:
  void SetUp() override {
    DmiModes::SetUp();
    if (HasFatalFailure()) return;
    bridge_.basNewSubr = contNewSubr;
    bridge_.basFillPb = contFillPb;
    bridge_.basIp = contIp;
    bridge_.basState = contState;
    bridge_.basDeleteSubr = contDelete;
    comSetRtBridge(&bridge_);
    g_cont = ContRun{};
    g_contNames.clear();
    g_contDd = dd();
    state()->mode = state()->pmode = 'V';
  }
  int depth() {
    int n = 0;
    auto *stack = static_cast<STK_VEQ *>(dd()->objStack);
    for (STK_VEQ_FRAME *f = stk_veq_top(stack); f != nullptr && n < 100; f = stk_veq_next(stack, f)) ++n;
    return n;
  }
};

TEST_F(DmiContinue, TheDialoguesOwnProcedureRunsInAViewSubroutineFrameAndItsKeyEndsViewing) {
  tlv_witem(curr_, TLV_TEXT, "CONTDIALSUB", 0, "app.cont");
  g_cont.kt = 12;
  g_cont.kv = 7;
  const int before = depth();
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(dmi_view(dd()), 1) << "a key below 13 goes back to the steps";
  EXPECT_EQ(g_contNames, std::vector<std::string>{"%curr.CONTDIALSUB"});
  EXPECT_EQ(g_cont.frameType, STK_VEQ_VIEWSUBR);
  EXPECT_EQ(depth(), before) << "the frame is gone again";
  EXPECT_EQ(state()->mode, 'E');
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 12);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 7);
  EXPECT_EQ(curr("!keytype"), "+12");
  EXPECT_EQ(curr("!keyval"), "+5");
}

TEST_F(DmiContinue, WithoutItTheStandardProcedureRunsAndNoKeyShowsTheMessage) {
  // No key from the standard procedure: the message waits, 8/5 there
  // goes back to the steps.
  vth_keybuf(nullptr, 8, 5);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(dmi_view(dd()), 1);
  EXPECT_EQ(g_contNames, std::vector<std::string>{"%skey.STDSUB"});
  EXPECT_EQ(g_cont.frameType, STK_VEQ_VIEWSUBR);
  EXPECT_EQ(state()->mode, 'E');
}

TEST_F(DmiContinue, BeforeTheModelRunsTheContinueKeyIsRefused) {
  tlv_witem(curr_, TLV_TEXT, "CONTDIALSUB", 0, "app.cont");
  state()->executing = 0;
  vth_keybuf(nullptr, 8, 5);
  vth_keybuf(nullptr, 12, 40);
  EXPECT_EQ(dmi_view(dd()), 0);
  EXPECT_TRUE(g_contNames.empty());
  EXPECT_EQ(state()->mode, 'C');
}

}  // namespace vmodetest
