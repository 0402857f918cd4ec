// Dialogue buffer lists: listing by scope, unlisting, closing with the
// dialogue and the copies a new dialogue inherits.
#include <gtest/gtest.h>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"

namespace {

class HoiDdBuf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    first_ = hoi_ddge_current();
  }
  void TearDown() override {
    hoi_ddend();
    hoi_pbfree(&other_);
    hoi_pbfree(&main_);
    comCloseDll();
  }
  KOZ_PB *main_ = nullptr;
  KOZ_PB *other_ = nullptr;
  HOI_DD *first_ = nullptr;
};

TEST_F(HoiDdBuf, ListsOnlyDialogueAndLocalScopesOnce) {
  TLV_ADM *inst = tlv_openUsr("inst", 2, 64);
  TLV_ADM *local = tlv_openUsr("loc", 3, 64);
  TLV_ADM *common = tlv_openUsr("com", 1, 64);
  ASSERT_TRUE(inst && local && common);
  tlv_admSetBufNum(inst, 0);
  EXPECT_EQ(hoi_ddBuf_insert(inst, 2), 1);
  EXPECT_EQ(hoi_ddBuf_insert(inst, 2), 0);
  EXPECT_EQ(hoi_ddBuf_insert(local, 3), 1);
  EXPECT_EQ(hoi_ddBuf_insert(common, 1), 0);
  EXPECT_EQ(hoi_ddBuf_insert(nullptr, 2), 0);
  EXPECT_EQ(hoi_ddBuf_size(first_->bufList, 2), 1);
  EXPECT_EQ(hoi_ddBuf_size(first_->bufList, 3), 1);
  EXPECT_EQ(hoi_ddBuf_size(first_->bufList, 1), 0);
  EXPECT_EQ(tlv_admBufNum(inst), 1);  // takes the dialogue's number

  // Unlisting keeps the buffer open and forgets it as soft-key buffer.
  hoi_cddr()->skey = local;
  hoi_ddBuf_rm(local);
  EXPECT_EQ(hoi_ddBuf_size(first_->bufList, 3), 0);
  EXPECT_EQ(hoi_cddr()->skey, nullptr);
  EXPECT_NE(tlv_witem(local, 0xCF00, "a", 0, "1"), nullptr);
  tlv_close(local);
  tlv_close(common);
}

TEST_F(HoiDdBuf, NewBuffersGoInFrontOfTheCurrentElement) {
  TLV_ADM *a = tlv_openUsr("a", 3, 64);
  TLV_ADM *b = tlv_openUsr("b", 3, 64);
  TLV_ADM *c = tlv_openUsr("c", 3, 64);
  ASSERT_TRUE(a && b && c);
  hoi_ddBuf_insert(a, 3);
  hoi_ddBuf_insert(b, 3);
  hoi_ddBuf_insert(c, 3);
  EXPECT_EQ(hoi_ddBuf_at(first_->bufList, 3, 0), c);
  EXPECT_EQ(hoi_ddBuf_at(first_->bufList, 3, 1), b);
  EXPECT_EQ(hoi_ddBuf_at(first_->bufList, 3, 2), a);
  EXPECT_EQ(hoi_ddBuf_at(first_->bufList, 3, 3), nullptr);
}

TEST_F(HoiDdBuf, ClosingADialogueClosesItsBuffersButNotInheritedCopies) {
  first_->mode = HOI_DD_CALLER;  // a caller-driven dialogue opened from outside
  first_->kind = HOI_DD_EXTERNAL;
  TLV_ADM *ub = tlv_openUsr("ub", 2, 128);
  ASSERT_NE(ub, nullptr);
  ASSERT_NE(tlv_witem(ub, 0xCF00, "k", 0, "value"), nullptr);
  ASSERT_EQ(hoi_ddBuf_insert(ub, 2), 1);

  ASSERT_EQ(hoi_pball(&other_, 0), 0);
  HOI_DD *d2 = hoi_ddopen(other_, 1);
  ASSERT_NE(d2, nullptr);
  ASSERT_EQ(hoi_ddBuf_size(d2->bufList, 2), 1);
  TLV_ADM *copy = hoi_ddBuf_at(d2->bufList, 2, 0);
  ASSERT_NE(copy, ub);
  EXPECT_STREQ(tlv_admBufName(copy), "ub");
  EXPECT_EQ(tlv_admScope(copy), 2);
  char value[8] = {};
  EXPECT_GT(tlv_ritem(copy, 0xCF00, "k", sizeof value, value), 0);
  EXPECT_EQ(tlv_admBufNum(copy), 2);
  EXPECT_STREQ(value, "value");

  // Dialogue 2 sees its copy; after its close the copy is gone and the
  // original of dialogue 1 is untouched.
  tlv_admSetOtherNum(2);
  EXPECT_EQ(tlv_gbidUsr("ub", 2), copy);
  EXPECT_EQ(hoi_ddclos(other_), 0);
  tlv_admSetOtherNum(2);
  EXPECT_EQ(tlv_gbidUsr("ub", 2), nullptr);
  tlv_admSetOtherNum(1);
  EXPECT_EQ(tlv_gbidUsr("ub", 2), ub);
  EXPECT_EQ(hoi_ddBuf_size(first_->bufList, 2), 1);
  EXPECT_NE(tlv_sitem(ub, 0xCF00, "k"), nullptr);
}

TEST_F(HoiDdBuf, InheritingFromAModelDrivenDialogueCopiesNothing) {
  TLV_ADM *ub = tlv_openUsr("ub", 2, 64);
  ASSERT_NE(ub, nullptr);
  ASSERT_EQ(hoi_ddBuf_insert(ub, 2), 1);
  ASSERT_EQ(hoi_pball(&other_, 0), 0);
  HOI_DD *d2 = hoi_ddopen(other_, 1);  // the first dialogue keeps mode 2
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(hoi_ddBuf_size(d2->bufList, 2), 0);
}

}  // namespace
