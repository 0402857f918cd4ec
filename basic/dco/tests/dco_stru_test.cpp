// Structure layout: sizes and offsets under every pack value, members of
// no alignment, and images written and read back member by member.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dco_int.h"
#include "dco_test_util.h"

namespace dco_stru_test {

using dcot::Descs;

constexpr unsigned char kFill = 0xEE;

struct LayoutCase {
  const char *shape;
  int16_t pack;
  uint32_t size;
  std::vector<uint32_t> offsets;  // of the simple members, in order
};

class StruLayout : public testing::TestWithParam<LayoutCase> {};

// Size and offsets: dco_stru_fillMem puts every simple member's bytes at
// its offset and nothing else into the image; the three functions agree on
// the size.
TEST_P(StruLayout, SizeAndOffsets) {
  const LayoutCase &c = GetParam();
  Descs ds;
  std::vector<DCO_DESC *> leaves;
  DCO_DESC *s = ds.shape(c.shape, true, &leaves);
  ASSERT_EQ(leaves.size(), c.offsets.size());
  EXPECT_EQ(dco_stru_size(s, c.pack), c.size);

  std::vector<unsigned char> mem(c.size + 16, kFill);
  EXPECT_EQ(dco_stru_fillMem(mem.data(), s, c.pack), c.size);
  std::vector<unsigned char> expect(mem.size(), kFill);
  for (size_t i = 0; i < leaves.size(); ++i) {
    const uint32_t n = dco::kindSize(leaves[i]->kind);
    std::memcpy(expect.data() + c.offsets[i], leaves[i]->value.bytes, n);
  }
  EXPECT_EQ(mem, expect);

  Descs back;
  DCO_DESC *r = back.shape(c.shape, false);
  EXPECT_EQ(dco_stru_fillParam(r, mem.data(), c.pack), c.size);
  std::vector<unsigned char> again(mem.size(), kFill);
  dco_stru_fillMem(again.data(), r, c.pack);
  EXPECT_EQ(again, mem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StruLayout,
    testing::Values(LayoutCase{"cd", 1, 9, {0, 1}}, LayoutCase{"cd", 2, 10, {0, 2}},
                    LayoutCase{"cd", 4, 12, {0, 4}}, LayoutCase{"cd", 8, 16, {0, 8}},
                    LayoutCase{"sc", 4, 4, {0, 2}}, LayoutCase{"c(cs)", 4, 6, {0, 2, 4}},
                    LayoutCase{"c(cs)", 1, 4, {0, 1, 2}}, LayoutCase{"ic", 4, 8, {0, 4}},
                    LayoutCase{"ic", 2, 6, {0, 4}}, LayoutCase{"cp", 4, 12, {0, 4}},
                    LayoutCase{"cp", 8, 16, {0, 8}}, LayoutCase{"(cd)c", 8, 24, {0, 8, 16}}),
    [](const testing::TestParamInfo<LayoutCase> &i) {
      std::string n;
      for (const char *p = i.param.shape; *p; ++p) n += *p == '(' ? 'O' : *p == ')' ? 'C' : *p;
      return n + "_pack" + std::to_string(i.param.pack);
    });

// A structure nested two levels deep.
TEST(StruLayoutDeep, TwoLevelsUnderEveryPack) {
  struct Case {
    int16_t pack;
    uint32_t size;
    std::vector<uint32_t> offsets;
  };
  // {double; {char; {short; double}; int}; float}
  const Case cases[] = {{1, 27, {0, 8, 9, 11, 19, 23}},
                        {2, 28, {0, 8, 10, 12, 20, 24}},
                        {4, 32, {0, 8, 12, 16, 24, 28}},
                        {8, 48, {0, 8, 16, 24, 32, 40}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pack);
    Descs ds;
    std::vector<DCO_DESC *> leaves;
    DCO_DESC *s = ds.shape("d(c(sd)i)f", true, &leaves);
    EXPECT_EQ(dco_stru_size(s, c.pack), c.size);
    std::vector<unsigned char> mem(c.size, kFill);
    ASSERT_EQ(dco_stru_fillMem(mem.data(), s, c.pack), c.size);
    for (size_t i = 0; i < leaves.size(); ++i)
      EXPECT_EQ(0, std::memcmp(mem.data() + c.offsets[i], leaves[i]->value.bytes,
                               dco::kindSize(leaves[i]->kind)))
          << "leaf " << i;
    // Read back into a fresh tree: every member comes back unchanged.
    Descs back;
    std::vector<DCO_DESC *> got;
    DCO_DESC *r = back.shape("d(c(sd)i)f", false, &got);
    ASSERT_EQ(dco_stru_fillParam(r, mem.data(), c.pack), c.size);
    for (size_t i = 0; i < leaves.size(); ++i)
      EXPECT_EQ(dcot::valueBytes(got[i], 8), dcot::valueBytes(leaves[i], 8)) << "leaf " << i;
  }
}

// Simple descriptors: their kind's size whatever the pack; null covers
// nothing and is never read or written.
TEST(StruSimple, KindSizesAndNull) {
  const struct {
    int16_t kind;
    uint32_t size;
  } kinds[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {6, 8}, {8, 0}, {-1, 0}};
  for (const auto &k : kinds) {
    Descs ds;
    DCO_DESC *d = ds.add(k.kind);
    std::memset(d->value.bytes, 0x11, 8);
    for (int16_t pack : {1, 2, 4, 8}) {
      EXPECT_EQ(dco_stru_size(d, pack), k.size) << k.kind;
      unsigned char mem[16];
      std::memset(mem, kFill, sizeof mem);
      EXPECT_EQ(dco_stru_fillMem(mem, d, pack), k.size);
      for (uint32_t b = 0; b < sizeof mem; ++b) EXPECT_EQ(mem[b], b < k.size ? 0x11 : kFill);
    }
  }
  unsigned char mem[4] = {1, 2, 3, 4};
  EXPECT_EQ(dco_stru_size(nullptr, 4), 0u);
  EXPECT_EQ(dco_stru_fillMem(mem, nullptr, 4), 0u);
  EXPECT_EQ(dco_stru_fillParam(nullptr, mem, 4), 0u);
  EXPECT_EQ(mem[0], 1);
}

// Reading back changes only the bytes of each member's kind: the rest of
// every value field keeps what it held.
TEST(StruFillParam, TouchesOnlyTheKindsBytes) {
  Descs ds;
  DCO_DESC *src = ds.shape("csif(dc)p", true);
  unsigned char mem[64];
  std::memset(mem, 0, sizeof mem);
  const uint32_t size = dco_stru_fillMem(mem, src, 4);

  Descs back;
  std::vector<DCO_DESC *> leaves;
  DCO_DESC *r = back.shape("csif(dc)p", false, &leaves);
  for (DCO_DESC *l : leaves) std::memset(l->value.bytes, 0x5A, 8);
  ASSERT_EQ(dco_stru_fillParam(r, mem, 4), size);
  for (DCO_DESC *l : leaves) {
    const uint32_t n = dco::kindSize(l->kind);
    for (uint32_t b = n; b < 8; ++b) EXPECT_EQ(l->value.bytes[b], 0x5A) << "kind " << l->kind;
  }
  EXPECT_EQ(leaves[0]->value.c, dco_vC(0));
  EXPECT_EQ(leaves[4]->value.d, dco_vD(4));
  EXPECT_EQ(leaves[6]->value.p, dco_vP(6));
}

// A structure without members, or a member of a kind outside 0 to 7, has
// alignment 0, which counts as 1: it takes no room and moves nothing, and
// size and both fill directions agree.
TEST(StruNoAlignment, CountsAsOne) {
  Descs ds;
  DCO_DESC *empty = ds.stru({});
  EXPECT_EQ(dco_stru_size(empty, 4), 0u);

  for (int16_t odd : {int16_t(9), int16_t(-3)}) {
    SCOPED_TRACE(odd);
    Descs d2;
    DCO_DESC *a = d2.c('a');
    DCO_DESC *e = d2.stru({});
    DCO_DESC *s = d2.s(0x1234);
    DCO_DESC *x = d2.add(odd);
    DCO_DESC *i = d2.i(77);
    DCO_DESC *st = d2.stru({a, e, s, x, i});
    EXPECT_EQ(dco_stru_size(st, 4), 8u);
    EXPECT_EQ(dco_stru_size(st, 1), 7u);
    unsigned char mem[16];
    std::memset(mem, kFill, sizeof mem);
    EXPECT_EQ(dco_stru_fillMem(mem, st, 4), 8u);
    EXPECT_EQ(mem[0], 'a');
    EXPECT_EQ(mem[1], kFill);
    int16_t sv;
    int32_t iv;
    std::memcpy(&sv, mem + 2, 2);
    std::memcpy(&iv, mem + 4, 4);
    EXPECT_EQ(sv, 0x1234);
    EXPECT_EQ(iv, 77);
    a->value.c = 0;
    s->value.s = 0;
    i->value.i = 0;
    EXPECT_EQ(dco_stru_fillParam(st, mem, 4), 8u);
    EXPECT_EQ(a->value.c, 'a');
    EXPECT_EQ(s->value.s, 0x1234);
    EXPECT_EQ(i->value.i, 77);
    // A structure whose only member has no alignment: size 0 under any pack.
    Descs d3;
    EXPECT_EQ(dco_stru_size(d3.stru({d3.add(odd)}), 8), 0u);
  }
}

}  // namespace dco_stru_test
