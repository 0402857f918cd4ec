// The stored form: an object the codec builds, turned by com_pcwr, equals a
// hand-written stored fixture (words and longs most significant byte first,
// the version byte first in the flags word) and turns back by com_pcds.
#include <gtest/gtest.h>

#include "dsc_fixture.h"
#include "veq/pcconv.h"

namespace dsc {
namespace {

TEST(DscStored, BuiltObjectMatchesTheStoredFixture) {
  Object obj;
  Prototypes proto;
  Sattr sa;
  sa.ml = 2;
  sa.mc = 9;
  sa.ae = 1;
  sa.secskref = "M";
  ASSERT_FALSE(rez_i5_default_values(sa, Fattr{}, obj, proto));
  // One alphanumeric field "F" of 3 cells with a long decoration (item 8).
  Object o = test::makeObject(2, 9,
                              {{"F", FL_ALPHA | FL_SHOWN, 3, 128, 1, 2, test::optList({{8, '2', {0x13, 0x00, 0x02, 0x00}}}), 1u << 7}},
                              {0x00, 0x9E, 0x00, 0x81, 2, 0x00, 0x9C, 1, 0x00, 0x9F}, "");
  o[H_FLAGS] = obj[H_FLAGS];
  o[H_VERSION] = obj[H_VERSION];
  ASSERT_FALSE(dsr_08_make_sect_head(o, sa));
  o.resize(rd16(o.data(), H_LENGTH));
  ASSERT_FALSE(dsc_check(o));
  const std::vector<uint8_t> stored = {
      0, 0, 0, 0, 0, 0,          // name
      0x00, 0x62,                // total length 98
      0x00, 0x00,                // date
      0xB0, 0x01,                // version byte (22) first, then flag "ae"
      0, 0, 2, 9, 0, 0,          // pl, update, ml, mc, used rows and columns
      0x00, 0x4E,                // stream at 78
      0x00, 0x58,                // pool at 88
      0x00, 0x5A,                // section options at 90
      0x00, 0x00, 0x01, 0x00,    // section mask: item 9
      0x00, 0x00,                // no field code area
      0x00, 0x01,                // one field
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // fix table entry
      0x00, 0x42, 0x00, 0x44, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x21,
      0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x02,
      'F', 0,                    // name at 66
      0x00, 0x0A, 0x00, 0x08, 8, '2', 0x00, 0x02, 0x00, 0x13,  // list at 68, item 8
      0x00, 0x9E, 0x00, 0x81, 2, 0x00, 0x9C, 1, 0x00, 0x9F,    // stream at 78
      0, 0,                      // pool
  };
  // The section option list follows: length 8, item 9 of 6 bytes "M".
  std::vector<uint8_t> want = stored;
  want.insert(want.end(), {0x00, 0x08, 0x00, 0x06, 9, 0x27, 0x4D, 0});
  ASSERT_EQ(o.size(), want.size());
  Object s = o;
  com_pcwr(s.data());
  EXPECT_EQ(s, want);
  com_pcds(s.data());
  EXPECT_EQ(s, o);
}

}  // namespace
}  // namespace dsc
