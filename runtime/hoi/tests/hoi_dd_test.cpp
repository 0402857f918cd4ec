// Dialogue descriptors: numbering, reuse of the first descriptor, finding
// and switching the current dialogue, walking the parallel dialogues.
#include <gtest/gtest.h>

#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_ddrtb.h"
#include "veq/vth_pool.h"

namespace {

class HoiDd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
  }
  void TearDown() override {
    hoi_ddend();
    for (KOZ_PB *&pb : blocks_) hoi_pbfree(&pb);
    hoi_pbfree(&main_);
    comCloseDll();
  }
  // Opens a dialogue with a block of its own.
  HOI_DD *open(uint32_t subFun = 0) {
    KOZ_PB *pb = nullptr;
    if (hoi_pball(&pb, 0) != 0) return nullptr;
    blocks_[count_++] = pb;
    hoi_pbput32(pb, HOI_SUB_FUN, subFun);
    return hoi_ddopen(pb, 0);
  }
  int close(int number) {
    hoi_pbput16(main_, HOI_DIAL_NO, static_cast<uint16_t>(number));
    return hoi_ddclos(main_);
  }
  KOZ_PB *main_ = nullptr;
  KOZ_PB *blocks_[16] = {};
  int count_ = 0;
};

TEST_F(HoiDd, NumbersAreTheLowestFree) {
  HOI_ROOT *root = hoi_cddr();
  ASSERT_NE(root, nullptr);
  HOI_DD *first = hoi_ddge_current();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->dialNo, 1);
  EXPECT_EQ(hoi_pbu16(main_, HOI_DIAL_NO), 1);
  EXPECT_EQ(root->openCount, 1);

  HOI_DD *d2 = open(), *d3 = open(), *d4 = open();
  ASSERT_TRUE(d2 && d3 && d4);
  EXPECT_EQ(d2->dialNo, 2);
  EXPECT_EQ(d4->dialNo, 4);
  EXPECT_EQ(hoi_pbu16(blocks_[2], HOI_DIAL_NO), 4);
  EXPECT_EQ(d4->kind, HOI_DD_INTERNAL);
  EXPECT_EQ(root->openCount, 4);
  // Opening leaves the caller's dialogue current.
  EXPECT_EQ(hoi_ddge_current(), first);

  EXPECT_EQ(close(3), 0);
  EXPECT_EQ(root->openCount, 3);
  HOI_DD *again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->dialNo, 3);

  EXPECT_EQ(close(9), 26);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(main_, HOI_RC)), 26);
}

TEST_F(HoiDd, NewDialogueListsItsLocalBuffer) {
  HOI_DD *d2 = open();
  ASSERT_NE(d2, nullptr);
  ASSERT_EQ(hoi_ddBuf_size(d2->bufList, 3), 1);
  TLV_ADM *local = hoi_ddBuf_at(d2->bufList, 3, 0);
  EXPECT_STREQ(tlv_admBufName(local), "veqLocal");
  EXPECT_EQ(tlv_admBufNum(local), 2);
  EXPECT_EQ(hoi_ddBuf_size(hoi_ddge_current()->bufList, 3), 0);
}

TEST_F(HoiDd, ClosingTheOnlyDialogueKeepsItsDescriptorForReuse) {
  HOI_DD *first = hoi_ddge_current();
  EXPECT_EQ(close(1), 0);
  HOI_ROOT *root = hoi_cddr();
  EXPECT_EQ(root->openCount, 0);
  EXPECT_EQ(first->dialNo, 0);
  EXPECT_EQ(root->ddList.next, &first->link);
  EXPECT_EQ(root->ddList.next->next, &root->ddList);
  EXPECT_EQ(hoi_ddge_current(), first);
  EXPECT_EQ(hoi_ddget(1, nullptr), nullptr);

  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  blocks_[count_++] = pb;
  EXPECT_EQ(hoi_ddopen(pb, 1), first);
  EXPECT_EQ(first->dialNo, 1);
  EXPECT_EQ(hoi_pbu16(pb, HOI_DIAL_NO), 1);
  EXPECT_EQ(root->openCount, 1);
  EXPECT_NE(first->modQ, nullptr);
  EXPECT_NE(first->bufList, nullptr);
}

TEST_F(HoiDd, FindingAndSwitchingTheCurrentDialogue) {
  HOI_DD *first = hoi_ddge_current();
  HOI_DD *d2 = open(), *d3 = open();
  ASSERT_TRUE(d2 && d3);
  HOI_ROOT *root = hoi_cddr();
  // A lookup with a block moves the found descriptor to the head.
  EXPECT_EQ(hoi_ddget(2, nullptr), d2);
  EXPECT_EQ(root->ddList.next, &d3->link);
  EXPECT_EQ(hoi_ddget(2, main_), d2);
  EXPECT_EQ(root->ddList.next, &d2->link);
  // Number 0 takes the block's number; none there gives rc 26.
  hoi_pbput16(main_, HOI_DIAL_NO, 0);
  EXPECT_EQ(hoi_ddget(0, main_), d2);
  EXPECT_EQ(hoi_pbu16(main_, HOI_DIAL_NO), 2);
  hoi_pbput16(main_, HOI_DIAL_NO, 7);
  EXPECT_EQ(hoi_ddget(0, main_), nullptr);
  EXPECT_EQ(hoi_pbu16(main_, HOI_RC), 26);

  hoi_ucur(d3, first);
  EXPECT_EQ(hoi_ddge_current(), d3);
  EXPECT_EQ(root->prev, first);
  EXPECT_EQ(tlv_admDialNum(), 3);
  EXPECT_EQ(tlv_admOtherNum(), 3);
  // Each dialogue has its own object stack; the switch makes it current.
  ASSERT_NE(d3->objStack, nullptr);
  EXPECT_NE(d3->objStack, d2->objStack);
  EXPECT_EQ(comGetVeqStack(), d3->objStack);
  // An event dialogue: the TLV dialogue number is that of its base.
  d3->base = d2;
  hoi_ucur(d3, first);
  EXPECT_EQ(tlv_admDialNum(), 2);
  EXPECT_EQ(tlv_admOtherNum(), 3);
  d3->base = nullptr;

  // Closing the current dialogue makes the head of the list current, and
  // its stack with it.
  EXPECT_EQ(close(3), 0);
  EXPECT_EQ(hoi_ddge_current(), d2);
  EXPECT_EQ(comGetVeqStack(), d2->objStack);
  EXPECT_EQ(root->openCount, 2);
}

TEST_F(HoiDd, OwnCurrCopiesTheGlobalOne) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *global = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  ASSERT_NE(global, nullptr);
  ASSERT_NE(tlv_witem(global, 0xCF00, "x", 0, "abc"), nullptr);
  root->globalCurr = root->curr = global;

  HOI_DD *plain = open();
  HOI_DD *own = open(0x20000);
  ASSERT_TRUE(plain && own);
  EXPECT_EQ(plain->curr, nullptr);
  ASSERT_NE(own->curr, nullptr);
  EXPECT_EQ(tlv_admBufNum(own->curr), own->dialNo);
  EXPECT_NE(tlv_sitem(own->curr, 0xCF00, "x"), nullptr);

  hoi_ucur(own, nullptr);
  EXPECT_EQ(root->curr, own->curr);
  hoi_ucur(plain, own);
  EXPECT_EQ(root->curr, global);
  EXPECT_EQ(tlv_admBufNum(global), plain->dialNo);
  root->globalCurr = root->curr = nullptr;
  tlv_close(global);
}

TEST_F(HoiDd, ReferenceNames) {
  HOI_DD *d2 = open(), *d3 = open();
  ASSERT_TRUE(d2 && d3);
  std::strcpy(d3->refName, "orders");
  struct Case {
    const char *ref;
    HOI_DD *want;
  } cases[] = {{nullptr, nullptr}, {"", nullptr}, {"+1", nullptr}, {"+2", d2},
               {"+3", d3},         {"+9", nullptr}, {"+", nullptr}, {"orders", d3},
               {"order", nullptr}};
  for (const Case &c : cases) EXPECT_EQ(hoi_ddge_refName(c.ref), c.want) << (c.ref ? c.ref : "(null)");
}

TEST_F(HoiDd, WalkingTheParallelDialogues) {
  HOI_DD *first = hoi_ddge_current();
  // Only dialogue 1 and an event dialogue on it: no other parallel dialogue.
  HOI_DD *ev = open();
  ASSERT_NE(ev, nullptr);
  ev->base = first;
  first->stack = ev;
  EXPECT_EQ(hoi_ddge_nextParallel(first), nullptr);
  EXPECT_EQ(hoi_ddge_prevParallel(ev), nullptr);
  EXPECT_EQ(hoi_ddge_top(first), ev);
  EXPECT_EQ(hoi_ddge_parallel(ev), first);

  HOI_DD *d3 = open(), *d4 = open();  // list: 4, 3, ev(2), 1
  ASSERT_TRUE(d3 && d4);
  EXPECT_EQ(hoi_ddge_nextParallel(d3), d4);  // skips 1 and the list head
  EXPECT_EQ(hoi_ddge_nextParallel(d4), d3);
  EXPECT_EQ(hoi_ddge_prevParallel(d4), d3);
  EXPECT_EQ(hoi_ddge_prevParallel(d3), d4);
  EXPECT_EQ(hoi_ddge_nextParallel(ev), d4);

  hoi_ucur(ev, nullptr);
  EXPECT_EQ(hoi_ddge_curParallel(), first);
  hoi_cddr()->extLink = hoi_cddr();  // DLL or external mode
  hoi_ucur(d3, nullptr);
  EXPECT_EQ(hoi_ddge_curParallel(), first);
  hoi_cddr()->extLink = nullptr;
  EXPECT_EQ(hoi_ddge_curParallel(), d3);
  first->stack = nullptr;
}

TEST_F(HoiDd, ClosingIntoAnotherGroupClearsFlagOneOfTheOldBase) {
  HOI_DD *first = hoi_ddge_current();
  HOI_DD *d2 = open(), *ev = open();
  ASSERT_TRUE(d2 && ev);
  ev->base = d2;
  d2->stack = ev;
  d2->flags = HOI_DD_NOACTIVATE | HOI_DD_CONFIRMED;
  hoi_ucur(ev, nullptr);
  ASSERT_EQ(hoi_ddget(1, main_), first);  // dialogue 1 at the head
  d2->stack = nullptr;
  EXPECT_EQ(close(3), 0);
  EXPECT_EQ(hoi_ddge_current(), first);
  EXPECT_EQ(d2->flags, HOI_DD_CONFIRMED);
}

// The bridge slots read the descriptor and its block.
TEST_F(HoiDd, BridgeReadsTheDescriptor) {
  COM_RTBRIDGE bridge{};
  hoi_ddrtb(&bridge);
  HOI_DD *dd = hoi_ddge_current();
  char dir[] = "objdir";
  dd->dirPath = dir;
  std::strcpy(reinterpret_cast<char *>(main_->bytes + HOI_SEC), "order");
  hoi_pbput16(main_, HOI_SEC_TYPE, 0xB45E);
  hoi_pbput32(main_, HOI_SUB_FUN, 0x20000);
  EXPECT_EQ(bridge.ddDataLevel(dd), hoi_fpbd(main_)->level);
  EXPECT_STREQ(bridge.ddDirPath(dd), "objdir");
  EXPECT_STREQ(bridge.pbSec(dd), "order");
  EXPECT_EQ(bridge.pbSecType(dd), 0xB45E);
  EXPECT_EQ(bridge.pbSubFun(dd), 0x20000u);
  bridge.pbSetExtRc(dd, -3);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(main_, HOI_EXT_RC)), -3);
  EXPECT_EQ(bridge.ddDataLevel(nullptr), nullptr);
  EXPECT_EQ(bridge.pbSec(nullptr), nullptr);
  dd->dirPath = nullptr;
}

// The pending signal read in place (vth_gsigNow, as the statement loop asks
// before every statement) answers as vth_gsig does through the root's end
// and a start again: a root freed is never read.
TEST_F(HoiDd, TheSignalReadInPlaceFollowsTheRootThroughItsEndAndStart) {
  struct Step {
    const char *what;
    void (*apply)(KOZ_PB *main);
    int16_t signal;  // what both answer after it
  };
  const Step steps[] = {
      {"started", [](KOZ_PB *) {}, 0},
      {"signal set", [](KOZ_PB *) { hoi_cddr()->signal = 9; }, 9},
      {"ended with the signal pending", [](KOZ_PB *) { hoi_ddend(); }, 0},
      {"started again", [](KOZ_PB *m) { ASSERT_EQ(hoi_ddstart(m), 0); }, 0},
      {"signal set again", [](KOZ_PB *) { hoi_cddr()->signal = 4; }, 4},
      {"signal taken", [](KOZ_PB *) { hoi_cddr()->signal = 0; }, 0},
  };
  for (const Step &s : steps) {
    s.apply(main_);
    EXPECT_EQ(hoi_root, hoi_cddr()) << s.what;
    EXPECT_EQ(vth_gsig(), s.signal) << s.what;
    EXPECT_EQ(vth_gsigNow(), s.signal) << s.what;
  }
}

}  // namespace
