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

}  // namespace vmodetest
