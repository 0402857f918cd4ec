// The checked view: the empty section, version checks, the lookups at their
// limits and objects that are refused with their place.
#include <gtest/gtest.h>

#include "dsc_fixture.h"

namespace dsc {
namespace {

using test::Field;
using test::Item;
using test::makeObject;
using test::optList;

TEST(DscView, NewEmptySectionIsTheFortyThreeByteObject) {
  Object obj;
  Prototypes proto;
  ASSERT_FALSE(rez_i5_default_values(Sattr{}, Fattr{}, obj, proto));
  std::vector<uint8_t> want(43, 0);
  want[H_LENGTH] = 43;
  want[H_VERSION] = 18 << 3;
  want[H_STREAM] = 42;
  want[42] = 0x9F;
  EXPECT_EQ(obj, want);
  EXPECT_FALSE(dsc_check(obj));
  // Prototypes: kind 1 only in the alphanumeric one; lr_adjust only in the
  // numeric one; shown (hidden 0) in both.
  EXPECT_EQ(rd32(proto.adf.data(), F_FLAGS), uint32_t(FL_ALPHA | FL_SHOWN));
  EXPECT_EQ(rd32(proto.ndf.data(), F_FLAGS), uint32_t(FL_LRADJ | FL_SHOWN));
}

TEST(DscView, VersionBytes) {
  struct Case {
    uint8_t version;
    int code;
    uint8_t after;
  } cases[] = {{135, DSC_EVERSION, 135}, {136, DSC_OK, 144}, {143, DSC_OK, 151}, {144, DSC_OK, 144},
               {199, DSC_OK, 199},       {207, DSC_OK, 207}, {208, DSC_EVERSION, 208}};
  for (const Case &c : cases) {
    Object o = makeObject(1, 1, {}, {0x9F}, "", c.version);
    EXPECT_EQ(dsc_check(o).code, c.code) << int(c.version);
    dsc_raise_version(o);
    EXPECT_EQ(o[H_VERSION], c.after) << int(c.version);
  }
}

TEST(DscView, LookupsAtTheirLimits) {
  std::vector<uint8_t> opts = optList({{4, '\'', {'h', 'i', 0}}, {9, '\'', {'m', 0}}, {33, '2', {1, 2}}});
  Object o = makeObject(2, 10, {{"A1", 1, 3, 0, 0, 0, {}, 0}, {"B2", 1, 2, 0, 0, 0, opts, 1u << 3}}, {0x9F});
  ASSERT_FALSE(dsc_check(o));
  EXPECT_EQ(dsr_14_find_field_address(o.data(), 0), -1);
  EXPECT_EQ(dsr_14_find_field_address(o.data(), 1), 42);
  EXPECT_EQ(dsr_14_find_field_address(o.data(), 2), 66);
  EXPECT_EQ(dsr_14_find_field_address(o.data(), 3), -1);
  EXPECT_EQ(dsr_15_find_field_index(o.data(), "B2"), 2);
  EXPECT_EQ(dsr_15_find_field_index(o.data(), "C3"), 255);
  EXPECT_EQ(dsr_16_find_field_opts(o.data(), 1, 4), 0u);  // no list
  uint32_t item4 = dsr_16_find_field_opts(o.data(), 2, 4);
  ASSERT_NE(item4, 0u);
  EXPECT_STREQ(reinterpret_cast<const char *>(o.data()) + item4 + 4, "hi");
  EXPECT_EQ(dsr_16_find_field_opts(o.data(), 2, 9), 0u);   // mask bit clear
  EXPECT_EQ(dsr_16_find_field_opts(o.data(), 2, 33), 0u);  // above 32
  EXPECT_NE(dsr_20_find_dd_opts(o.data(), 2, 9), 0u);      // no mask test
  EXPECT_NE(dsr_20_find_dd_opts(o.data(), 2, 33), 0u);
  EXPECT_EQ(dsr_20_find_dd_opts(o.data(), 2, 5), 0u);
  EXPECT_EQ(dsr_23_find_sect_opts(o.data(), 9), 0u);
}

TEST(DscView, MalformedObjectsAreRefusedWithTheirPlace) {
  Object good = makeObject(1, 10, {{"F", 1, 2, 0, 0, 0, optList({{4, '\'', {'x', 0}}}), 8}}, {0x00, 0x9C, 1, 0x00, 0x9F});
  ASSERT_FALSE(dsc_check(good));
  uint32_t list = rd16(good.data(), 42 + F_OPTS);
  struct Case {
    const char *what;
    uint32_t off, value;
    int width;
    uint32_t place;
  } cases[] = {
      {"total past the buffer", H_LENGTH, 0x1000, 2, H_LENGTH},
      {"total below the header", H_LENGTH, 40, 2, H_LENGTH},
      {"field count beyond the table", H_FIELDS, 200, 2, H_FIELDS},
      {"name past the total", 42 + F_NAME, 0x900, 2, 42 + F_NAME},
      {"option list past the total", 42 + F_OPTS, 0x900, 2, 0x900},
      {"option list length past the total", list, 0x900, 2, list},
      {"option item shorter than 4", list + 2, 3, 2, list + 2},
      {"option item past its list", list + 2, 40, 2, list + 2},
      {"stream past the total", H_STREAM, 0x900, 2, H_STREAM},
      {"pool past the total", H_PICTURES, 0x900, 2, H_PICTURES},
  };
  for (const Case &c : cases) {
    Object o = good;
    c.width == 2 ? wr16(o.data(), c.off, c.value) : void(o[c.off] = uint8_t(c.value));
    Error e = dsc_check(o);
    EXPECT_EQ(e.code, DSC_EBAD) << c.what;
    EXPECT_EQ(e.place, c.place) << c.what;
  }
  Object cut = good;  // name without its NUL: the total ends inside it
  uint32_t name = rd16(cut.data(), 42 + F_NAME);
  wr16(cut.data(), H_LENGTH, name + 1);
  wr16(cut.data(), H_STREAM, 0);
  wr16(cut.data(), H_PICTURES, 0);
  wr16(cut.data(), 42 + F_OPTS, 0);
  EXPECT_EQ(dsc_check(cut).place, name);
  EXPECT_EQ(dsc_check(std::span<const uint8_t>(good.data(), 41)).code, DSC_EBAD);
}

}  // namespace
}  // namespace dsc
