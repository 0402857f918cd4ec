// TLV items: header bits, the value address with and without the name pad,
// and the name hash.
#include <gtest/gtest.h>

#include "tlv_fixture.h"

namespace {

using tlvtest::Bytes;

TEST(TlvItem, TypeFieldsOfNamedText) {
  uint8_t it[4] = {};
  tlv_typePut(it, TLV_TEXT);
  EXPECT_EQ(tlv_typeData(it), 7);
  EXPECT_EQ(tlv_typeFid(it), 1);
  EXPECT_EQ(tlv_typeConstructor(it), 0);
  EXPECT_EQ(tlv_typeNid(it), 0);
  EXPECT_EQ(tlv_typeUnprotect(it), 1);
  EXPECT_EQ(tlv_typeDataClass(it), 2);
  EXPECT_EQ(tlv_typeGet(it), 0xCF00);
}

TEST(TlvItem, SettersChangeOnlyTheirBits) {
  uint8_t it[4] = {};
  tlv_typePut(it, 0x85FF);
  tlv_typePFid(it, 1);
  EXPECT_EQ(tlv_typeGet(it), TLV_DELNAMED);
  tlv_typePData(it, 0xF);  // low 3 bits only
  tlv_typePConstructor(it, 2);  // low bit only: 0
  tlv_typePDataClass(it, 6);    // low 2 bits: 2
  tlv_typePUnprotect(it, 0);
  tlv_typePNid(it, 0x102);
  EXPECT_EQ(tlv_typeGet(it), 0x4F02);
}

TEST(TlvItem, ByteOrderHelpers) {
  EXPECT_EQ(tlv_typget(0x00CF), 0xCF00);
  uint8_t it[4] = {};
  EXPECT_EQ(tlv_pLength(it, 0x1234), it + 2);
  EXPECT_EQ(it[2], 0x12);
  EXPECT_EQ(it[3], 0x34);
  EXPECT_EQ(tlv_length(it), 0x1234);
}

// Where the value starts: the name pad exists only in named constructors
// whose name length is even.
TEST(TlvItem, ValueAddressAndNamePad) {
  struct Case {
    uint16_t type;
    const char *name;
    int valueOffset;
  } cases[] = {
      {0xDC00, "a", 6},   // name field "a\0": no pad
      {0xDC00, "ob", 8},  // "ob\0" + pad
      {0xCF00, "ob", 7},  // not a constructor: never a pad
      {0xC402, "", 4},    // unnamed
  };
  for (const auto &c : cases) {
    Bytes b;
    tlvtest::item(b, c.type, c.name, {1, 2});
    EXPECT_EQ(tlv_dataValue(b.data()) - b.data(), c.valueOffset) << c.name;
    EXPECT_EQ(tlv_dataFid(b.data()), reinterpret_cast<char *>(b.data() + 4));
  }
}

TEST(TlvItem, NameHash) {
  // 97² + 98² + 99² = 28814; 28814² mod 65536 = 36548; mod 257 = 54.
  EXPECT_EQ(tlv_csgn("abc", 0, 257), 54);
  EXPECT_EQ(tlv_csgn("abc.x", '.', 257), 54);
  EXPECT_EQ(tlv_csgn("abc", 0, 65536), 36548 % 65536);
  EXPECT_EQ(tlv_csgn("", 0, 257), 0);
  // The sum wraps at 16 bits: 300 bytes of 0xFF sum to 300 * 65025.
  std::string big(300, '\xff');
  uint16_t sum = static_cast<uint16_t>(300u * 65025u);
  EXPECT_EQ(tlv_csgn(big.c_str(), 0, 257), static_cast<uint16_t>(static_cast<uint32_t>(sum) * sum) % 257);
}

}  // namespace
