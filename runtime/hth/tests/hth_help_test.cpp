// Help as row 6 of the handler table: help texts answered by their keys,
// a help section that cannot be attached, the cursor row of a help section
// and the send request's errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/hth.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "../../vth/tests/vth_fixture.h"

namespace {

constexpr uint16_t kSend = (6 << 11) | 5;

class HthTest : public VthRootTest {
 protected:
  void SetUp() override {
    setenv("VEQ_OPT", "W", 1);
    VthRootTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_cddr()->globalCurr = curr_;
    tlv_witem(cust_, TLV_TEXT, "ht1", 5, "Help");
    tlv_witem(cust_, TLV_TEXT, "ht2", 16, "No help here :-");
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(hoi_func(0, 0, &main_), 0);
    ASSERT_EQ(hoi_func(2, 0, &main_), 0);
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
    hoi_cddr()->background = 1;
    vth_pmkb(1, nullptr, 0, 0);
  }
  void TearDown() override {
    hth_erase();
    hoi_cddr()->background = 0;
    hoi_func(1, 0, &main_);
    fih_Close();
    VthRootTest::TearDown();
  }
  TLV_ADM *args() { return hoi_fpbd(main_)->level; }
  std::pair<int, int> key() const { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL] & 0x7F}; }
  VTH_LS *prim_ = nullptr;
};

TEST_F(HthTest, HelpTextEndsWithItsKeys) {
  ASSERT_NE(hth_glob, nullptr);
  EXPECT_EQ(hth_otab()->count, 6);
  const struct {
    int type, value, rc;
  } cases[] = {{8, 5, 0}, {8, 26, 0}, {8, 8, 0}, {3, 24, 0}, {3, 15, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << "/" << c.value);
    ASSERT_NE(tlv_wnid(args(), 0xC706, 15, "Enter the IBAN"), nullptr);
    vth_keybuf(nullptr, c.type, c.value);
    EXPECT_EQ(hoi_func(kSend, 0, &main_), c.rc);
    EXPECT_EQ(key(), std::make_pair(c.type, c.value));
    EXPECT_STREQ(hth_text(), "Enter the IBAN");
    EXPECT_EQ(hth_glob->windowOpen, 0) << "the window goes with the answer";
    EXPECT_EQ(tlv_snval(args(), 0xC706), nullptr) << "the request's data is used up";
  }
}

TEST_F(HthTest, KeysOutsideTheWindowsTableAreRefused) {
  // 8/7 (reset, Esc in many key tables) and 8/9 are no keys of the help
  // window: they are refused and the wait goes on to the next key.
  vth_keybuf(nullptr, 8, 7);
  vth_keybuf(nullptr, 8, 9);
  vth_keybuf(nullptr, 8, 8);
  uint8_t type = 0, value = 0;
  EXPECT_EQ(hth_dmlin("Enter the IBAN", &type, &value), 0);
  EXPECT_EQ(std::make_pair(int{type}, value & 0x7F), std::make_pair(8, 8));
  EXPECT_EQ(vth_keybufCount(), 0);
}

TEST_F(HthTest, FifoEntriesOfCommandKeysAreTaken) {
  int32_t v = 1;
  vth_fifo(2, nullptr);
  for (int i = 0; i < 3; ++i) vth_fifo(1, &v);
  vth_keybuf(nullptr, 3, 51);
  vth_keybuf(nullptr, 8, 5);
  uint8_t type = 0, value = 0;
  EXPECT_EQ(hth_dmlin(nullptr, &type, &value), 0);
  EXPECT_EQ(std::make_pair(int{type}, value & 0x7F), std::make_pair(8, 5));
  EXPECT_STREQ(hth_text(), "No help here :-") << "no text: ht2";
  int32_t left = 0;
  EXPECT_EQ(vth_fifo(0, &left), 1);
  EXPECT_EQ(vth_fifo(0, &left), -1);
}

TEST_F(HthTest, KeysRunningOutAnswer41) {
  uint8_t type = 9, value = 9;
  EXPECT_EQ(hth_dmlin("x", &type, &value), 41);
  EXPECT_EQ(std::make_pair(int{type}, int{value}), std::make_pair(3, 0));
}

TEST_F(HthTest, SendErrors) {
  EXPECT_EQ(hoi_func(kSend, 0, &main_), 95) << "no text item";
  HOI_DD *dd = hoi_cddr()->cur;
  char *dir = dd->dirPath;
  dd->dirPath = nullptr;
  EXPECT_EQ(hoi_func(kSend, 0x400, &main_), 47) << "no document name";
  dd->dirPath = dir;
  EXPECT_EQ(hoi_func(kSend, 0x1, &main_), 0);
}

TEST_F(HthTest, ASectionThatCannotBeAttachedShowsTheDefaultText) {
  std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(main_->bytes + HOI_SEC, "NOSUCH", 6);
  const std::string doc = "/no/such/../document/" + std::string(500, 'd');
  ASSERT_NE(tlv_wnid(args(), 0xC704, static_cast<int32_t>(doc.size() + 1), doc.c_str()), nullptr);
  vth_keybuf(nullptr, 3, 15);  // the exit key
  EXPECT_EQ(hoi_func(kSend, 0x400, &main_), 3);
  EXPECT_STREQ(hth_text(), "No help here :-");
  EXPECT_EQ(hth_glob->dialogueOpen, 0);
  EXPECT_EQ(hth_glob->pb, nullptr);
}

TEST_F(HthTest, AHelpTextClosesAnOpenHelpDialogueFirst) {
  // A help dialogue opened as a help section opens it.
  const auto dialogues = [] {
    int n = 0;
    for (COM_LINK *l = hoi_cddr()->ddList.next; l != &hoi_cddr()->ddList; l = l->next) ++n;
    return n;
  };
  const int before = dialogues();
  HTH_GLOB &g = *hth_glob;
  ASSERT_EQ(hoi_sr(1, 0, &g.pb, 0), 0);
  hoi_func(0x8002, 1, &g.pb);
  g.dialogueOpen = 1;
  ASSERT_EQ(dialogues(), before + 1);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(hth_dmlin("Enter the IBAN", nullptr, nullptr), 0);
  EXPECT_EQ(g.dialogueOpen, 0);
  EXPECT_EQ(g.pb, nullptr);
  EXPECT_EQ(dialogues(), before) << "the help dialogue went before the text showed";
  EXPECT_STREQ(hth_text(), "Enter the IBAN");
}

TEST_F(HthTest, TheCursorRowStaysInsideTheSection) {
  // A section of 10 rows: the row stays in 0 to 9 whatever the keys.
  const struct {
    int value, from, to;
  } cases[] = {{1, 0, 0}, {1, 5, 4}, {2, 9, 9}, {2, 3, 4}, {17, 9, 9},
               {17, 8, 9}, {12, 7, 0}, {13, 2, 9}, {5, 4, -1}, {26, 4, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " from " << c.from);
    EXPECT_EQ(hth_move(c.from, 9, c.value), c.to);
  }
  int row = 0;
  for (int n = 0; n < 40; ++n) {
    row = hth_move(row, 9, (n * 7) % 3 == 0 ? 17 : (n % 5 == 0 ? 1 : 2));
    EXPECT_GE(row, 0);
    EXPECT_LE(row, 9);
  }
  EXPECT_EQ(hth_move(0, -1, 13), 0) << "an empty section keeps row 0";
}

}  // namespace
