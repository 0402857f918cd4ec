// Arena allocator: chunk growth, block placement and the clean-up callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/sgc.h"

namespace {

class Sgc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

TEST_F(Sgc, BlocksFollowEachOtherAndFurtherChunksAreSizedForTheRequest) {
  SGC_ARENA *a = sgc_new(64, 100);
  ASSERT_NE(a, nullptr);
  auto *p1 = static_cast<uint8_t *>(sgc_mem(a, 24));
  auto *p2 = static_cast<uint8_t *>(sgc_mem(a, 40));  // exactly the space left
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p2, p1 + 24);
  std::memset(p1, 0xAB, 64);  // the whole first chunk is usable

  auto *p3 = static_cast<uint8_t *>(sgc_mem(a, 150));  // a further chunk of 250
  ASSERT_NE(p3, nullptr);
  EXPECT_NE(p3, p2 + 40);
  std::memset(p3, 0xCD, 150);
  auto *p4 = static_cast<uint8_t *>(sgc_mem(a, 100));  // the growth part of it
  EXPECT_EQ(p4, p3 + 150);
  std::memset(p4, 0xEF, 100);
  auto *p5 = static_cast<uint8_t *>(sgc_mem(a, 1));  // that chunk is full
  ASSERT_NE(p5, nullptr);
  EXPECT_NE(p5, p4 + 100);
  EXPECT_NE(sgc_mem(a, 0), nullptr);
  EXPECT_EQ(p1[0], 0xAB);
  EXPECT_EQ(p3[149], 0xCD);
  sgc_delete(a);
}

TEST_F(Sgc, FirstChunkOfSizeZeroStillServes) {
  SGC_ARENA *a = sgc_new(0, 0);
  ASSERT_NE(a, nullptr);
  auto *p = static_cast<uint8_t *>(sgc_mem(a, 8));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 8);
  sgc_delete(a);
}

TEST_F(Sgc, TooLargeRequestsFailWithoutHarm) {
  SGC_ARENA *a = sgc_new(16, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sgc_mem(a, static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(sgc_mem(a, 1u << 30), nullptr);  // beyond the memory manager's largest request
  auto *p = static_cast<uint8_t *>(sgc_mem(a, 16));
  EXPECT_NE(p, nullptr);
  sgc_delete(a);
  EXPECT_EQ(sgc_new(1u << 30, 0), nullptr);
}

struct Log {
  std::vector<std::string> calls;
};
struct Probe {
  Log *log;
  const char *block;  // an arena block the clean-up reads
};

void record(void *arg) {
  auto *p = static_cast<Probe *>(arg);
  p->log->calls.push_back(p->block);
}

TEST_F(Sgc, CleanupsRunNewestFirstWhileBlocksAreStillThere) {
  Log log;
  SGC_ARENA *a = sgc_new(32, 16);
  ASSERT_NE(a, nullptr);
  std::vector<Probe> probes;
  probes.reserve(3);
  const char *names[] = {"first", "second", "third, in a further chunk"};
  for (const char *name : names) {
    auto *text = static_cast<char *>(sgc_mem(a, std::strlen(name) + 1));
    ASSERT_NE(text, nullptr);
    std::strcpy(text, name);
    probes.push_back({&log, text});
    EXPECT_EQ(sgc_assign(a, record, &probes.back()), 1);
  }
  EXPECT_TRUE(log.calls.empty());
  sgc_delete(a);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"third, in a further chunk", "second", "first"}));
}

TEST_F(Sgc, WithoutAnArenaNothingHappens) {
  EXPECT_EQ(sgc_mem(nullptr, 4), nullptr);
  EXPECT_EQ(sgc_assign(nullptr, record, nullptr), 0);
  sgc_delete(nullptr);
  SGC_ARENA *a = sgc_new(8, 8);  // no clean-ups, no further chunks
  ASSERT_NE(a, nullptr);
  sgc_delete(a);
}

}  // namespace
