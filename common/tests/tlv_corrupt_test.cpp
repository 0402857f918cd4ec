// Corrupt buffers, as a file or a pipe may deliver them: every walk stops
// with TLV_ECORRUPT instead of reading outside the bytes or looping, and
// lookups report "not found".
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_exercise.h"
#include "tlv_fixture.h"

namespace {

using tlvtest::Bytes;

struct Case {
  const char *what;
  Bytes bytes;
  bool walkFails;  // a full walk (lookup of a missing name) meets the fault
};

// A sound first item, "a" = "1", in front of the fault.
Bytes good() {
  Bytes b;
  tlvtest::item(b, TLV_TEXT, "a", tlvtest::text("1"));
  return b;
}
Bytes after(Bytes tail) {
  Bytes b = good();
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"length past the end", {0xC4, 0x01, 0x01, 0x00, 1, 2, 3, 4}, true},
      {"zero length", {0xC4, 0x01, 0x00, 0x00, 0xC4, 0x01, 0x00, 0x00}, true},
      {"length below the header", {0xCF, 0x00, 0x00, 0x02, 'a', 0, 0, 0}, true},
      {"header cut off", after({0xC4, 0x01}), true},
      {"second item past the end", after({0xCF, 0x00, 0x00, 0x40, 'b', 0, 'x', 0}), true},
      {"odd length stepping onto a broken header", after({0xC4, 0x01, 0x00, 0x05, 9, 0xFF, 0xFF, 0xFF}), true},
      {"name without NUL inside the item", {0xCF, 0x00, 0x00, 0x08, 'a', 'b', 'c', 'd'}, false},
      {"constructor name pad past the item", {0xDC, 0x00, 0x00, 0x07, 'o', 'b', 0, 0}, false},
      {"length 0xFFFF", {0xCF, 0x00, 0xFF, 0xFF, 'a', 0, 'x', 0}, true},
  };
  return all;
}

class TlvCorrupt : public tlvtest::Ctx {};

TEST_F(TlvCorrupt, WalksStopWithTheError) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> mem = c.bytes;  // exactly the bytes: a sanitizer sees any overrun
    TLV_ADM *h = tlvopen(ctx, mem.data(), static_cast<int32_t>(mem.size()), static_cast<int32_t>(mem.size()),
                         nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    tlvcerrno(ctx);
    EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "missing"), nullptr);
    EXPECT_EQ(err(), c.walkFails ? TLV_ECORRUPT : 0);
    tlvcerrno(ctx);
    int n = 0;
    for (TLV_ITEMREF *r = tlv_sstart(h); r; r = tlv_snext(h)) ASSERT_LT(++n, 10);
    EXPECT_EQ(err(), TLV_ECORRUPT);
    EXPECT_EQ(tlv_send(h), nullptr);
    EXPECT_EQ(tlv_mxesiz(h), c.walkFails ? -1 : static_cast<int32_t>(mem.size()));
    if (c.walkFails) {
      EXPECT_EQ(tlv_opt(h), -1);
      EXPECT_EQ(tlv_witem(h, TLV_TEXT, "new", 0, "x"), nullptr);  // its lookup meets the fault first
    }
    tlv_close(h);
  }
}

TEST_F(TlvCorrupt, SoundItemsBeforeTheFaultStayReadable) {
  std::vector<uint8_t> mem = after({0xC4, 0x01, 0x01, 0x00, 1, 2, 3, 4});
  TLV_ADM *h = tlvopen(ctx, mem.data(), static_cast<int32_t>(mem.size()), static_cast<int32_t>(mem.size()),
                       nullptr, 0, nullptr);
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_TEXT, "a");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(tlvtest::textAt(ref), "1");
  EXPECT_EQ(tlv_snext(h), nullptr);
  EXPECT_EQ(err(), TLV_ECORRUPT);
  tlv_close(h);
}

// A constructor whose inner item claims more than the constructor holds:
// a buffer opened on the constructor's value stops at its own end.
TEST_F(TlvCorrupt, NestedItemOverrunsItsConstructor) {
  Bytes inner = {0xCF, 0x00, 0x00, 0x20, 'x', 0, 'y', 0};  // claims 32 bytes, has 8
  Bytes outer;
  tlvtest::item(outer, 0xD401, "", inner);
  tlvtest::item(outer, TLV_TEXT, "after", tlvtest::text("behind the constructor"));
  TLV_ADM *top = tlvopen(ctx, outer.data(), static_cast<int32_t>(outer.size()),
                         static_cast<int32_t>(outer.size()), nullptr, 0, nullptr);
  ASSERT_NE(tlv_sitem(top, TLV_TEXT, "after"), nullptr);  // the outer walk is sound
  TLV_ADM *level = tlvopen(ctx, tlv_dataValue(outer.data()), 8, 8, nullptr, 0, nullptr);
  EXPECT_EQ(tlv_sitem(level, TLV_TEXT, "after"), nullptr);
  EXPECT_EQ(err(), TLV_ECORRUPT);
  EXPECT_EQ(tlv_sstart(level), nullptr);
  tlv_close(level);
  tlv_close(top);
}

TEST_F(TlvCorrupt, BrokenIndexes) {
  struct IndexCase {
    const char *what;
    Bytes bytes;
    int load;  // tlv_hmv's result
  };
  Bytes named;
  tlvtest::item(named, TLV_TEXT, "k", tlvtest::text("v"));  // 8 bytes
  auto withIndex = [&](Bytes slots) {
    Bytes b;
    tlvtest::item(b, TLV_HINDEX, "", slots);
    b.insert(b.end(), named.begin(), named.end());
    return b;
  };
  const std::vector<IndexCase> table = {
      {"index longer than the data", {0xC4, 0x20, 0x01, 0x00, 0, 4}, 90},
      {"index of odd length", {0xC4, 0x20, 0x00, 0x05, 0, 0, 0, 0}, 90},
      {"slots at odd offsets and past the front", withIndex({0, 9, 0x7F, 0xFE, 0, 1, 0xFF, 0xFF}), 0},
      {"every slot taken by another name", withIndex({0, 2, 0, 2, 0, 2, 0, 2}), 0},
      {"slot past the data", withIndex({0, 0, 0x40, 0x00, 0, 0, 0, 0}), 0},
  };
  for (const IndexCase &c : table) {
    SCOPED_TRACE(c.what);
    TLV_ADM *h = open();
    ASSERT_EQ(tlv_hmv(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr, 1, h), c.load);
    if (c.load == 0) {
      EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "zz"), nullptr);
      EXPECT_EQ(tlv_sitem(h, TLV_TEXT, "k"), nullptr);  // a miss walks from the front area's end
    }
    tlv_close(h);
  }
}

// The fuzz target's run over every case, for the sanitizer build of the tests.
TEST_F(TlvCorrupt, EveryOperationOverEveryCase) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(tlvtest::exercise(ctx, c.bytes.data(), c.bytes.size()), 40000);
  }
}

}  // namespace
