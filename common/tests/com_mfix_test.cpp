// Fixed-block pools.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "ctx_fixture.h"
#include "mem_probe.h"
#include "veq/mem.h"

namespace {

class Pool : public veqtest::CtxTest {
 protected:
  void SetUp() override {
    CtxTest::SetUp();
    if (HasFatalFailure()) return;
    st = comGstate(ctx);
  }
  size_t blocksInUse() const { return veqtest::blocksInUse(st); }
  COM_GSTATE *st = nullptr;
};

TEST_F(Pool, RecordsAreStrideApartAndLastCarvedComesFirst) {
  struct Case {
    int size, stride;
  } cases[] = {{340, 352}, {1, 16}, {8, 16}, {9, 24}, {0, 16}};
  for (auto &c : cases) {
    COM_FBPOOL *p = comfbin(ctx, 4, 2, c.size);
    ASSERT_NE(p, nullptr);
    auto *a = static_cast<char *>(com_fbal(p, 0));
    auto *b = static_cast<char *>(com_fbal(p, 0));
    EXPECT_EQ(a - b, c.stride) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    com_fbex(p);
  }
}

TEST_F(Pool, ExtensionChunkComesAndGoesWithItsRecords) {
  size_t base = blocksInUse();
  COM_FBPOOL *p = comfbin(ctx, 5, 20, 340);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(blocksInUse(), base + 1);
  std::vector<void *> first, ext;
  for (int i = 0; i < 5; ++i) first.push_back(com_fbal(p, 0));
  EXPECT_EQ(blocksInUse(), base + 1);
  for (int i = 0; i < 20; ++i) ext.push_back(com_fbal(p, 1));
  EXPECT_EQ(blocksInUse(), base + 2) << "one chunk of 20 records";
  std::set<void *> all(first.begin(), first.end());
  all.insert(ext.begin(), ext.end());
  EXPECT_EQ(all.size(), 25u);
  for (void *r : ext) {
    for (int k = 0; k < 340; ++k) ASSERT_EQ(static_cast<char *>(r)[k], 0) << "cleared";
    std::memset(r, 0x77, 340);
  }
  com_fbal(p, 0);  // a second extension
  EXPECT_EQ(blocksInUse(), base + 3);
  for (void *r : ext) com_fbfr(p, r);
  EXPECT_EQ(blocksInUse(), base + 2) << "the chunk whose records are all back goes";
  for (void *r : first) com_fbfr(p, r);
  EXPECT_EQ(blocksInUse(), base + 2) << "first-chunk records never go back";
  // The pool still works after the chunk went, without stale records.
  std::set<void *> again;
  for (int i = 0; i < 60; ++i) again.insert(com_fbal(p, 0));
  EXPECT_EQ(again.size(), 60u);
  com_fbex(p);
  EXPECT_EQ(blocksInUse(), base);
}

TEST_F(Pool, SizesBeyondSixteenBitsAreRefused) {
  EXPECT_EQ(comfbin(ctx, 100, 20, 340), nullptr) << "first allocation above 32,767";
  EXPECT_EQ(comfbin(ctx, 1, 100, 340), nullptr) << "extension above 32,767";
  EXPECT_EQ(comfbin(ctx, -1, 1, 8), nullptr);
  EXPECT_EQ(comfbin(nullptr, 1, 1, 8), nullptr);
}

TEST_F(Pool, NoGrowthMeansExhaustion) {
  COM_FBPOOL *p = comfbin(ctx, 2, 0, 8);
  EXPECT_NE(com_fbal(p, 0), nullptr);
  EXPECT_NE(com_fbal(p, 0), nullptr);
  EXPECT_EQ(com_fbal(p, 0), nullptr);
  EXPECT_EQ(com_fbal(nullptr, 0), nullptr);
  com_fbfr(nullptr, nullptr);
  com_fbex(nullptr);
}

TEST_F(Pool, FbkiDestroysEveryPoolOfTheContext) {
  size_t base = blocksInUse();
  for (int i = 0; i < 3; ++i) {
    COM_FBPOOL *p = comfbin(ctx, 1, 4, 32);
    com_fbal(p, 0);
    com_fbal(p, 0);
  }
  EXPECT_EQ(blocksInUse(), base + 6);
  comfbki(ctx);
  EXPECT_EQ(blocksInUse(), base);
  comfbki(ctx);
}

}  // namespace
