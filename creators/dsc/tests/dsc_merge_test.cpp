// Assembly for filing: Basic code back as items 2 and 1 in front of the
// field's own items, the tail moved, and the limit of 64,512 bytes.
#include <gtest/gtest.h>

#include "dsc_fixture.h"

namespace dsc {
namespace {

TEST(DscMerge, CodeGoesBackInFrontOfTheItems) {
  Object o = test::makeObject(1, 10,
                              {{"A", FL_ALPHA, 2, 0, 0, 0, test::optList({{4, '\'', {'g', 0}}}), 1u << 3},
                               {"B", FL_ALPHA, 2, 0, 0, 4, {}, 0}},
                              {0x00, 0x9C, 1, 0x00, 0x81, 2, 0, 0x9C, 2, 0x00, 0x9F});
  Xrf xrf;
  dsc_xrf_from_object(o.data(), xrf);
  xrf.at(1).pre = {0xD4, 0x04, 0x00, 0xFF, 1};
  xrf.at(1).post = {0xD4, 0x04, 0x00, 0xFF};
  xrf.at(2).post = {0xD4, 0x04, 0x00, 0xFF, 2, 3};
  Object a;
  ASSERT_FALSE(rez_02_merge_basic(o, xrf, a));
  ASSERT_FALSE(dsc_check(a));
  uint32_t list = rd16(a.data(), 42 + F_OPTS);
  EXPECT_EQ(a[list + 4], 2);  // pre code first, then post code, then item 4
  EXPECT_EQ(rd16(a.data(), list + 2), 9u);
  EXPECT_EQ(a[list + 12 + 2], 1);
  EXPECT_EQ(a[list + 20 + 2], 4);
  EXPECT_EQ(rd32(a.data(), 42 + F_MASK), 0xBu);
  EXPECT_EQ(rd32(a.data(), 66 + F_MASK), 0x1u);
  EXPECT_NE(dsr_16_find_field_opts(a.data(), 2, 1), 0u);
  Ses before, after;
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(o, before));
  ASSERT_FALSE(dsr_13_make_sect_edit_struct(a, after));
  EXPECT_EQ(before.cells, after.cells);
}

TEST(DscMerge, PastTheLimitTheObjectIsMarkedWithLengthZero) {
  Object o = test::makeObject(1, 10, {{"A", FL_ALPHA, 2, 0, 0, 0, {}, 0}}, {0x00, 0x9C, 1, 0x00, 0x9F});
  Xrf xrf;
  dsc_xrf_from_object(o.data(), xrf);
  xrf.at(1).pre.assign(0xFC00 - 100, 0xAA);  // just fits
  Object a;
  EXPECT_FALSE(rez_02_merge_basic(o, xrf, a));
  xrf.at(1).post.assign(100, 0xBB);
  Error e = rez_02_merge_basic(o, xrf, a);
  EXPECT_EQ(e.code, DSC_EMAXOBJ);
  EXPECT_EQ(e.what, "ERR32MAXOBJ");
  EXPECT_EQ(rd16(a.data(), H_LENGTH), 0u);
}

}  // namespace
}  // namespace dsc
