// Memory manager: what callers see (both builds) and the chunk internals
// (skipped in the sanitizer build, where blocks come straight from malloc).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "ctx_fixture.h"
#include "veq/mem.h"
#include "veq/tlv.h"

namespace {

#ifdef VEQ_SANITIZE
constexpr bool kDirect = true;
#else
constexpr bool kDirect = false;
#endif

#define SKIP_IF_DIRECT() \
  if (kDirect) GTEST_SKIP() << "chunk internals: blocks come straight from malloc"

// A context with its packages.
class Mem : public veqtest::CtxTest {
 protected:
  void SetUp() override {
    CtxTest::SetUp();
    if (HasFatalFailure()) return;
    st = comGstate(ctx);
  }
  COM_GSTATE *st = nullptr;
};

// A context whose only package is a fresh com state, so that the chunks hold
// nothing but the test's blocks.
class Chunks : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = comxOpenDll();
    state = std::make_unique<COM_GSTATE>();
    st = state.get();
    ctx->slot[COM_SLOT_COM] = st;
  }
  void TearDown() override {
    for (int i = 0; i < st->chunks_used; ++i) std::free(st->chunks[i].base);
    std::free(st->chunks);
    ctx->slot[COM_SLOT_COM] = nullptr;
    comxCloseDll(ctx);
  }
  // Free blocks of chunk i as (offset, total size).
  std::vector<std::pair<uint32_t, uint32_t>> freeBlocks(int i) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    const COM_CHUNK &c = st->chunks[i];
    for (uint32_t off = c.free_head; off != c.size - 8;) {
      uint32_t next, link;
      std::memcpy(&next, c.base + off, 4);
      std::memcpy(&link, c.base + off + 4, 4);
      v.emplace_back(off, next - off);
      off = link;
    }
    return v;
  }
  uint32_t offsetOf(int i, void *p) {
    return static_cast<uint32_t>(static_cast<char *>(p) - st->chunks[i].base - 8);
  }
  COM_DLL *ctx = nullptr;
  COM_GSTATE *st = nullptr;
  std::unique_ptr<COM_GSTATE> state;
};

TEST_F(Mem, SmallSizesAreRoundedUpAndAligned) {
  for (size_t n : {0, 1, 5, 7, 13, 100}) {
    auto *p = static_cast<unsigned char *>(commem(ctx, n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
    size_t usable = n == 0 ? 4 : (n + 3) & ~size_t{3};
    std::memset(p, 0x5A, usable);  // the sanitizer build checks the bound
  }
}

TEST_F(Mem, LargestRequestIsServedOneMoreFails) {
  EXPECT_EQ(commem(ctx, COM_MEM_MAX + 1), nullptr);
  EXPECT_EQ(commem(ctx, SIZE_MAX), nullptr);
  void *p = commem(ctx, COM_MEM_MAX);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, COM_MEM_MAX);
  comfree(ctx, p);
}

TEST_F(Mem, ImemFillsTheBlock) {
  auto *p = static_cast<unsigned char *>(comimem(ctx, 33, 0xE5));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 33; ++i) ASSERT_EQ(p[i], 0xE5);
  EXPECT_EQ(comimem(ctx, COM_MEM_MAX + 1, 0), nullptr);
}

TEST_F(Mem, RememKeepsContentsAndFailsSafely) {
  auto *p = static_cast<char *>(commem(ctx, 100));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);
  auto *q = static_cast<char *>(comremem(ctx, p, 10));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], i);
  auto *r = static_cast<char *>(comremem(ctx, q, 5000));
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r[i], i);
  // A failed resize leaves the old block valid.
  EXPECT_EQ(comremem(ctx, r, COM_MEM_MAX + 1), nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r[i], i);
  r[4999] = 'z';
  void *fresh = comremem(ctx, nullptr, 16);
  EXPECT_NE(fresh, nullptr);
  int local = 0;
  EXPECT_EQ(comremem(ctx, &local, 16), nullptr) << "not a block of the context";
}

TEST_F(Mem, ForeignAndRepeatedReleasesAreIgnored) {
  COM_DLL *other = comxOpenDll();
  comOpenAll(other);
  auto *p = static_cast<char *>(commem(ctx, 64));
  auto *q = static_cast<char *>(commem(ctx, 64));
  std::memset(p, 'p', 64);
  std::memset(q, 'q', 64);
  int local = 0;
  comfree(ctx, &local);
  comfree(ctx, nullptr);
  comfree(other, p);  // memory goes back only to its own context
  EXPECT_EQ(p[63], 'p');
  comfree(ctx, p);
  comfree(ctx, p);  // second release
  auto *r = static_cast<char *>(commem(ctx, 64));
  auto *s = static_cast<char *>(commem(ctx, 64));
  EXPECT_NE(r, s) << "a double release must not hand one block out twice";
  EXPECT_EQ(q[0], 'q');
  comCloseAll(other);
  comxCloseDll(other);
}

// Random allocations, resizes and releases against a model of the contents.
TEST_F(Mem, RandomWorkloadKeepsEveryBlockIntact) {
  std::mt19937 rng(7);
  std::map<unsigned char *, std::pair<size_t, unsigned char>> live;
  unsigned char tag = 1;
  auto check = [&] {
    for (auto &[p, v] : live)
      for (size_t i = 0; i < v.first; ++i) ASSERT_EQ(p[i], v.second);
  };
  for (int step = 0; step < 3000; ++step) {
    int op = rng() % 10;
    if (op < 5 || live.empty()) {
      size_t n = rng() % 4 == 0 ? rng() % 40000 : rng() % 300;
      auto *p = static_cast<unsigned char *>(commem(ctx, n));
      ASSERT_NE(p, nullptr);
      std::memset(p, tag, n);
      live[p] = {n, tag++};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      if (op < 8) {
        comfree(ctx, it->first);
        live.erase(it);
      } else {
        size_t n = rng() % 2000;
        auto [size, t] = it->second;
        auto *p = static_cast<unsigned char *>(comremem(ctx, it->first, n));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < std::min(size, n); ++i) ASSERT_EQ(p[i], t);
        std::memset(p, t, n);
        live.erase(it);
        live[p] = {n, t};
      }
    }
    if (step % 500 == 0) check();
  }
  check();
  for (auto &[p, v] : live) comfree(ctx, p);
}

TEST_F(Mem, ThreadsSharingAContextAreSerialised) {
  auto work = [this](unsigned char t) {
    std::vector<unsigned char *> v;
    for (int i = 0; i < 2000; ++i) {
      auto *p = static_cast<unsigned char *>(commem(ctx, 24 + i % 50));
      std::memset(p, t, 24);
      v.push_back(p);
      if (i % 3 == 0) {
        for (int k = 0; k < 24; ++k) ASSERT_EQ(v.front()[k], t);
        comfree(ctx, v.front());
        v.erase(v.begin());
      }
    }
    for (auto *p : v) comfree(ctx, p);
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
}

TEST_F(Chunks, ChunkSizeFollowsTheRequest) {
  SKIP_IF_DIRECT();
  struct Case {
    size_t request, chunk;
  } cases[] = {{1, 16384}, {16364, 16384}, {16365, 24560}, {100000, 108192}, {131056, 131072}};
  EXPECT_EQ(st->chunks, nullptr) << "the table waits for the first allocation";
  for (auto &c : cases) {
    void *p = commem(ctx, c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(st->chunk_cap, 100);
    ASSERT_EQ(st->chunks_used, 1);
    EXPECT_EQ(st->chunks[0].size, c.chunk) << c.request;
    comfree(ctx, p);
    // Give the only chunk back so that the next request makes a new one.
    std::free(st->chunks[0].base);
    st->chunks_used = 0;
  }
}

TEST_F(Chunks, ReleasedNeighboursCoalesceAndTrailingChunksGoBack) {
  SKIP_IF_DIRECT();
  void *a = commem(ctx, 100), *b = commem(ctx, 100), *c = commem(ctx, 100);
  ASSERT_EQ(st->chunks_used, 1);
  comfree(ctx, b);
  EXPECT_EQ(freeBlocks(0).size(), 2u);
  comfree(ctx, a);
  EXPECT_EQ(freeBlocks(0).size(), 2u) << "a absorbed b";
  EXPECT_EQ(freeBlocks(0)[0], std::make_pair(0u, 2u * 112u));
  comfree(ctx, c);
  ASSERT_EQ(freeBlocks(0).size(), 1u);
  EXPECT_EQ(freeBlocks(0)[0], std::make_pair(0u, 16384u - 8u));
  EXPECT_EQ(st->chunks_used, 1) << "the only chunk stays";

  void *big = commem(ctx, 16000);  // fills most of chunk 0
  void *x = commem(ctx, 1000), *y = commem(ctx, 1000), *z = commem(ctx, 1000);
  ASSERT_EQ(st->chunks_used, 2);
  comfree(ctx, y);
  comfree(ctx, x);
  EXPECT_EQ(st->chunks_used, 2);
  comfree(ctx, z);
  EXPECT_EQ(st->chunks_used, 1) << "the last chunk, wholly free, goes back";
  comfree(ctx, big);
}

TEST_F(Chunks, BestFitTakesTheSmallestFittingBlock) {
  SKIP_IF_DIRECT();
  void *a = commem(ctx, 200);
  commem(ctx, 8);
  void *b = commem(ctx, 64);
  commem(ctx, 8);
  comfree(ctx, a);
  comfree(ctx, b);
  EXPECT_EQ(commem(ctx, 60), b);
  EXPECT_EQ(commem(ctx, 60), static_cast<char *>(a)) << "the bigger hole is next";
}

TEST_F(Chunks, SplitOnlyWhenTheRestExceeds32Bytes) {
  SKIP_IF_DIRECT();
  // A hole of total 48 + 32 + 8 = 88 bytes for a need of 48: handed out whole.
  void *hole = commem(ctx, 80);
  void *fence = commem(ctx, 8);
  comfree(ctx, hole);
  EXPECT_EQ(commem(ctx, 48), hole);
  auto holes = freeBlocks(0);
  ASSERT_EQ(holes.size(), 1u) << "only the chunk's tail is free";
  // A hole of total 96 (need + 40) is split: a free block of 40 remains.
  comfree(ctx, hole);
  comfree(ctx, fence);  // hole and fence merge with the tail again
  hole = commem(ctx, 88);
  fence = commem(ctx, 8);
  comfree(ctx, hole);
  EXPECT_EQ(commem(ctx, 48), hole);
  holes = freeBlocks(0);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0], std::make_pair(offsetOf(0, hole) + 56, 40u));
}

TEST_F(Chunks, DoubleAndInteriorReleasesLeaveTheChunkUnchanged) {
  SKIP_IF_DIRECT();
  auto *a = static_cast<char *>(commem(ctx, 100));
  auto *b = static_cast<char *>(commem(ctx, 100));
  commem(ctx, 100);
  comfree(ctx, a);
  std::vector<char> before(st->chunks[0].base, st->chunks[0].base + st->chunks[0].size);
  comfree(ctx, a);      // already free
  comfree(ctx, a + 8);  // inside a free block
  comfree(ctx, b + 8);  // inside a block in use
  comfree(ctx, st->chunks[0].base + st->chunks[0].size);  // past the chunk
  std::vector<char> after(st->chunks[0].base, st->chunks[0].base + st->chunks[0].size);
  EXPECT_EQ(before, after);
}

TEST_F(Chunks, FullTableGrowsByTwentyBeforeTheNextAllocation) {
  SKIP_IF_DIRECT();
  std::vector<void *> v;
  for (int i = 0; i < 100; ++i) v.push_back(commem(ctx, 16000));
  ASSERT_EQ(st->chunks_used, 100);
  EXPECT_EQ(st->chunk_cap, 100);
  ASSERT_NE(commem(ctx, 16), nullptr);  // fits in chunk 0
  EXPECT_EQ(st->chunk_cap, 120);
  EXPECT_EQ(st->chunks_used, 100);
  for (auto it = v.rbegin(); it != v.rend(); ++it) comfree(ctx, *it);
  EXPECT_EQ(st->chunks_used, 1) << "chunk 0 still holds a block";
}

TEST_F(Mem, CloseReleasesEverythingOfTheContext) {
  for (int i = 0; i < 50; ++i) commem(ctx, 3000);
  comCloseAll(ctx);
  EXPECT_EQ(ctx->slot[COM_SLOT_COM], nullptr);
  ASSERT_NE(comOpenAll(ctx), nullptr);  // TearDown closes it again
}

// Verifying mode: blocks framed and checked; faults end the process.
class MemVerify : public Mem {
 protected:
  void SetUp() override {
    Mem::SetUp();
    st->verifying = 1;
  }
  // Blocks of the other packages were made before the mode was set.
  void TearDown() override {
    st->verifying = 0;
    Mem::TearDown();
  }
};

TEST_F(MemVerify, CountsBytesAndKeepsContents) {
  auto *p = static_cast<char *>(commem(ctx, 11));
  auto *q = static_cast<char *>(commem(ctx, 100));
  EXPECT_EQ(st->ver_cur, 112);
  EXPECT_EQ(static_cast<unsigned char>(p[0]), 0xAA);
  std::memcpy(p, "hello world", 12);
  auto *r = static_cast<char *>(comremem(ctx, p, 40));
  EXPECT_STREQ(r, "hello world");
  EXPECT_EQ(st->ver_cur, 140);
  comfree(ctx, q);
  comfree(ctx, r);
  EXPECT_EQ(st->ver_cur, 0);
  EXPECT_EQ(st->ver_peak, 152);
}

TEST_F(MemVerify, StatisticsGoIntoABuffer) {
  alignas(8) unsigned char mem[256] = {};
  TLV_ADM *h = tlvopen(ctx, mem, sizeof mem, 0, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  int32_t base = st->ver_cur;  // the buffer's own records
  st->ver_peak = base;
  void *p = commem(ctx, 30);
  void *q = commem(ctx, 50);
  comfree(ctx, p);
  commzttlv(ctx, h);
  commzttlv(ctx, nullptr);
  char text[16] = {};
  EXPECT_GT(tlv_ritem(h, TLV_NUMBER, "!memmax", sizeof text, text), 0);
  EXPECT_EQ(std::string(text), "+" + std::to_string(base + 80));
  EXPECT_GT(tlv_ritem(h, TLV_NUMBER, "!memcur", sizeof text, text), 0);
  EXPECT_EQ(std::string(text), "+" + std::to_string(base + 50));
  tlv_close(h);
  comfree(ctx, q);
}

TEST_F(MemVerify, FaultsEndTheProcessWithTheirReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(commem(ctx, 0), testing::ExitedWithCode(3), "com_mem: Illegal buffer size");
  EXPECT_EXIT(
      {
        auto *p = static_cast<char *>(commem(ctx, 10));
        p[10] = 1;  // over the guard
        comfree(ctx, p);
      },
      testing::ExitedWithCode(3), "com_free: Buffer end overwritten error \\(entry com_free\\)");
  EXPECT_EXIT(
      {
        auto *p = static_cast<char *>(commem(ctx, 10));
        p[10] = 1;
        commem(ctx, 10);
      },
      testing::ExitedWithCode(3), "com_mem: Buffer end overwritten error \\(entry\\)");
  int local = 0;
  EXPECT_EXIT(comfree(ctx, &local), testing::ExitedWithCode(3), "com_free: Free of buffer not in chain");
}

}  // namespace
