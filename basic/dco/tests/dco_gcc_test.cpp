// Against the C compiler: the test library lays out a table of structures
// under #pragma pack(1), (2), (4) and (8); the call builder must lay out the
// same structures identically, hand them to the library's functions through
// pointers both ways, and pass them by value exactly when the platform's
// convention can (the members lie where natural alignment puts them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dco_int.h"
#include "dco_test_util.h"
#include "dco_testlib.h"

namespace {

using dcot::Descs;

constexpr unsigned char kFill = 0xEE;

std::vector<uint16_t> gccOffsets(const dco_shape &s) {
  std::vector<uint16_t> offs(16);
  s.run(nullptr, 2, offs.data());
  return offs;
}

// The same shape's entry under pack 8 (natural alignment).
const dco_shape &natural(const dco_shape &s) {
  for (int32_t i = 0; i < dco_shapeCount; ++i)
    if (dco_shapes[i].pack == 8 && !std::strcmp(dco_shapes[i].desc, s.desc)) return dco_shapes[i];
  return s;
}

class DcoGcc : public testing::TestWithParam<int32_t> {};

TEST_P(DcoGcc, SameSizeAndImageAsTheCompiler) {
  const dco_shape &s = dco_shapes[GetParam()];
  Descs ds;
  DCO_DESC *tree = ds.shape(s.desc, true);
  ASSERT_EQ(dco_stru_size(tree, int16_t(s.pack)), s.size);

  // Byte for byte: the compiler's member stores and dco_stru_fillMem write
  // the same bytes at the same offsets, and neither touches a gap.
  std::vector<unsigned char> mine(s.size + 16, kFill), gcc(s.size + 16, kFill);
  ASSERT_EQ(dco_stru_fillMem(mine.data(), tree, int16_t(s.pack)), s.size);
  s.run(gcc.data(), 0, nullptr);
  EXPECT_EQ(mine, gcc);
}

TEST_P(DcoGcc, ReadAndWrittenByTheLibraryThroughAPointer) {
  const dco_shape &s = dco_shapes[GetParam()];
  const int16_t pack = int16_t(s.pack);
  Descs ds;
  DCO_DESC *tree = ds.shape(s.desc, true);
  std::vector<unsigned char> mem(s.size + 16, 0);
  dco_stru_fillMem(mem.data(), tree, pack);

  // The function sees the descriptors' values.
  DCO_DESC *ok = ds.i(-1);
  ASSERT_EQ(dco_func(reinterpret_cast<void *>(s.run), DCO_CDECL, pack, ok,
                     Descs::list({ds.p(mem.data()), ds.i(1), ds.p(nullptr)})),
            DCO_CALLED);
  EXPECT_EQ(ok->value.i, 1);

  // What it writes reads back into the descriptors.
  std::vector<unsigned char> out(s.size + 16, 0);
  ASSERT_EQ(dco_func(reinterpret_cast<void *>(s.run), DCO_CDECL, pack, nullptr,
                     Descs::list({ds.p(out.data()), ds.i(0), ds.p(nullptr)})),
            DCO_CALLED);
  Descs back;
  std::vector<DCO_DESC *> got, want;
  DCO_DESC *r = back.shape(s.desc, false, &got);
  ds.shape(s.desc, true, &want);
  ASSERT_EQ(dco_stru_fillParam(r, out.data(), pack), s.size);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(dcot::valueBytes(got[i], 8), dcot::valueBytes(want[i], 8)) << "leaf " << i;
}

TEST_P(DcoGcc, ByValueExactlyWhenTheLayoutIsNatural) {
  const dco_shape &s = dco_shapes[GetParam()];
  const int16_t pack = int16_t(s.pack);
  const bool natLayout = gccOffsets(s) == gccOffsets(natural(s));
  Descs ds;
  DCO_DESC *ok = ds.i(-1);
  const int16_t st = dco_func(reinterpret_cast<void *>(s.byValue), DCO_CDECL, pack, ok, ds.shape(s.desc, true));
  if (natLayout) {
    EXPECT_EQ(st, DCO_CALLED);
    EXPECT_EQ(ok->value.i, 1);
  } else {
    EXPECT_EQ(st, DCO_REFUSED);
    EXPECT_EQ(ok->value.i, -1);
  }
}

std::string shapeName(const testing::TestParamInfo<int32_t> &i) {
  std::string n;
  for (const char *p = dco_shapes[i.param].desc; *p; ++p)
    n += *p == '(' ? 'O' : *p == ')' ? 'C' : *p;
  return n + "_pack" + std::to_string(dco_shapes[i.param].pack);
}

INSTANTIATE_TEST_SUITE_P(Table, DcoGcc, testing::Range(int32_t(0), dco_shapeCount), shapeName);

// The table holds both kinds of by-value case, so the test above checks
// both outcomes.
TEST(DcoGccTable, HoldsRefusedAndPassedCases) {
  int refused = 0, passed = 0;
  for (int32_t i = 0; i < dco_shapeCount; ++i)
    (gccOffsets(dco_shapes[i]) == gccOffsets(natural(dco_shapes[i])) ? passed : refused)++;
  EXPECT_GT(refused, 0);
  EXPECT_GT(passed, 0);
}

}  // namespace
