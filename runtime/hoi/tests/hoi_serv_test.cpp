// Service routine: block allocation, unnamed items, text lines and the
// codes for missing blocks, items and short destinations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/tlv.h"

namespace {

class HoiServ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_sr(1, 0, &pb_, 600), 0);
    ASSERT_NE(pb_, nullptr);
  }
  void TearDown() override {
    if (pb_ != nullptr) {
      EXPECT_EQ(hoi_sr(2, 0, &pb_), 0);
    }
    EXPECT_EQ(pb_, nullptr);
    comCloseDll();
  }
  int16_t blockRc() const { return static_cast<int16_t>(hoi_pbu16(pb_, HOI_RC)); }
  KOZ_PB *pb_ = nullptr;
};

TEST_F(HoiServ, NumberItemIsStoredBigEndianInFourBytes) {
  const uint16_t value = 0x0102;
  ASSERT_EQ(hoi_sr(3, 0, &pb_, &value, 0xC407, 2), 0);
  EXPECT_EQ(hoi_pbu16(pb_, HOI_MAIN_FUN), 3);
  EXPECT_EQ(hoi_pbu32(pb_, HOI_SUB_FUN), 0x1u);  // no put flag given
  unsigned char out[4] = {};
  ASSERT_EQ(hoi_sr(4, 0, &pb_, out, 0xC407, 4), 0);
  EXPECT_EQ(0, std::memcmp(out, "\x00\x00\x01\x02", 4));
  void *data = nullptr;
  int length = 0;
  ASSERT_EQ(hoi_sr(20, 0, &pb_, &data, 0xC407, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(0, std::memcmp(data, "\x00\x00\x01\x02", 4));

  // Other widths: one byte, three bytes (no read past them), four bytes.
  const uint32_t wide = 0x0A0B0C0D;
  const uint8_t one = 0x7F;
  auto *three = new uint8_t[3];  // on the heap, so that a read past it shows
  std::memcpy(three, &wide, 3);
  struct Case {
    const void *value;
    int length;
    const char *stored;
  } cases[] = {{&one, 1, "\x00\x00\x00\x7F"}, {three, 3, "\x00\x0B\x0C\x0D"}, {&wide, 4, "\x0A\x0B\x0C\x0D"}};
  for (const Case &c : cases) {
    ASSERT_EQ(hoi_sr(3, 0x80, &pb_, c.value, 0xC407, c.length), 0);
    ASSERT_EQ(hoi_sr(4, 0, &pb_, out, 0xC407, 4), 0);
    EXPECT_EQ(0, std::memcmp(out, c.stored, 4)) << c.length;
  }
  delete[] three;
}

TEST_F(HoiServ, TextItemsShortRoomAndMissingItems) {
  ASSERT_EQ(hoi_sr(3, 0, &pb_, "C:\\veq\\obj", 0xC704, 0), 0);
  char small[4];
  EXPECT_EQ(hoi_sr(4, 0, &pb_, small, 0xC704, static_cast<int>(sizeof small)), 92);
  EXPECT_EQ(blockRc(), 92);
  char dir[32];
  ASSERT_EQ(hoi_sr(4, 0, &pb_, dir, 0xC704, static_cast<int>(sizeof dir)), 0);
  EXPECT_STREQ(dir, "C:\\veq\\obj");
  EXPECT_EQ(hoi_sr(4, 0, &pb_, dir, 0xC706, static_cast<int>(sizeof dir)), 95);
  // A text length of 0 with a type of data type 4 is refused.
  EXPECT_EQ(hoi_sr(3, 0, &pb_, "x", 0xC405, 0), 90);
  // Flag 0x80 empties the data area first.
  ASSERT_EQ(hoi_sr(3, 0x80, &pb_, "new", 0xC706, 0), 0);
  EXPECT_EQ(hoi_sr(4, 0, &pb_, dir, 0xC704, static_cast<int>(sizeof dir)), 95);
  // Flag 0x40: the data is a whole item whose own type and length count.
  const unsigned char item[] = {0xC7, 0x06, 0x00, 0x08, 'a', 'b', 'c', 0};
  ASSERT_EQ(hoi_sr(3, 0x80 | 0x40, &pb_, item, 0xC704, 99), 0);
  ASSERT_EQ(hoi_sr(4, 0, &pb_, dir, 0xC706, static_cast<int>(sizeof dir)), 0);
  EXPECT_STREQ(dir, "abc");
  ASSERT_EQ(hoi_sr(3, 0x40, &pb_, item, 0xC704, 99), 0);  // without other flags too
  EXPECT_EQ(hoi_sr(4, 0, &pb_, dir, 0xC704, static_cast<int>(sizeof dir)), 95);
}

TEST_F(HoiServ, TextLinesAreReadInOrder) {
  ASSERT_EQ(hoi_sr(18, 0, &pb_, "first line", 0), 0);
  ASSERT_EQ(hoi_sr(18, 0, &pb_, "second line and more", 6), 0);  // length without NUL
  char line[32];
  ASSERT_EQ(hoi_sr(19, 0, &pb_, line, static_cast<int>(sizeof line)), 0);
  EXPECT_STREQ(line, "first line");
  ASSERT_EQ(hoi_sr(19, 0x802, &pb_, line, static_cast<int>(sizeof line)), 0);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(hoi_sr(19, 0x802, &pb_, line, static_cast<int>(sizeof line)), 95);
  // Restarting reads the first line again; a short destination gives 92.
  EXPECT_EQ(hoi_sr(19, 0, &pb_, line, 5), 92);
  // Replacing keeps only the new text; 0x100 appends no line end.
  ASSERT_EQ(hoi_sr(18, 0x2 | 0x100, &pb_, "only", 0), 0);
  ASSERT_EQ(hoi_sr(18, 0x1, &pb_, "+tail", 0), 0);
  ASSERT_EQ(hoi_sr(19, 0, &pb_, line, static_cast<int>(sizeof line)), 0);
  EXPECT_STREQ(line, "only+tail");
  EXPECT_EQ(hoi_sr(19, 0x802, &pb_, line, static_cast<int>(sizeof line)), 95);
}

TEST_F(HoiServ, FieldNameListGrowsAndIsClosed) {
  char names[32];
  EXPECT_EQ(hoi_sr(6, 0, &pb_, names, static_cast<int>(sizeof names)), 95);
  ASSERT_EQ(hoi_sr(5, 0, &pb_, "ab\0cd\0"), 0);
  ASSERT_EQ(hoi_sr(5, 0, &pb_, "e\0"), 0);
  ASSERT_EQ(hoi_sr(6, 0, &pb_, names, static_cast<int>(sizeof names)), 0);
  EXPECT_EQ(0, std::memcmp(names, "ab\0cd\0e\0", 9));
  EXPECT_EQ(hoi_sr(6, 0, &pb_, names, 8), 92);  // no room for the closing name
}

TEST_F(HoiServ, SectionFieldValuesRoundTrip) {
  const int32_t count = -42;
  const float rate = 1.5f;
  ASSERT_EQ(hoi_sr(7, 0, &pb_, "name\0count\0rate\0", nullptr, "Smith", 2, &count, 1, &rate, 3, nullptr), 0);
  const char *text = nullptr;
  int length = 0;
  ASSERT_EQ(hoi_sr(21, 0, &pb_, &text, "count", &length), 0);
  EXPECT_STREQ(text, "-42");
  EXPECT_EQ(length, 4);
  ASSERT_EQ(hoi_sr(21, 0, &pb_, &text, "rate", &length), 0);
  EXPECT_STREQ(text, "+1.500000");
  EXPECT_EQ(hoi_sr(21, 0, &pb_, &text, "none", &length), 95);

  char name[16];
  int32_t gotCount = 0;
  float gotRate = 0;
  EXPECT_EQ(hoi_sr(8, 0, &pb_, "name\0count\0rate\0", nullptr, name, 2, 16, &gotCount, 1, 4, &gotRate, 3, 4,
                   nullptr),
            0);
  EXPECT_STREQ(name, "Smith");
  EXPECT_EQ(gotCount, -42);
  EXPECT_FLOAT_EQ(gotRate, 1.5f);
  // Some missing: 12; none found: 11; a text that does not fit: 93 first.
  EXPECT_EQ(hoi_sr(8, 0, &pb_, "count\0gone\0", nullptr, &gotCount, 1, 4, name, 2, 16, nullptr), 12);
  EXPECT_EQ(hoi_sr(8, 0, &pb_, "gone\0", nullptr, name, 2, 16, nullptr), 11);
  EXPECT_EQ(hoi_sr(8, 0, &pb_, "name\0gone\0", nullptr, name, 2, 3, name, 2, 16, nullptr), 93);
  // A second put replaces the values.
  ASSERT_EQ(hoi_sr(7, 0, &pb_, "other\0", nullptr, "x", 2, nullptr), 0);
  EXPECT_EQ(hoi_sr(21, 0, &pb_, &text, "count", &length), 95);
}

TEST_F(HoiServ, MessageRecordsAreReadInOrder) {
  char text[32];
  EXPECT_EQ(hoi_sr(17, 0x803, &pb_, 1, text, 32), 95);  // no records yet
  ASSERT_EQ(hoi_sr(16, 0, &pb_, "i1", "alarm one", "main one", nullptr, "status one", 7), 0);
  ASSERT_EQ(hoi_sr(16, 0, &pb_, nullptr, "alarm two", nullptr, nullptr, nullptr, 4), 0);

  // The first record's "re" became 2 (7 is no choice): its "mn" text.
  ASSERT_EQ(hoi_sr(17, 0x803, &pb_, 0, text, 32), 0);
  EXPECT_STREQ(text, "main one");
  // The second record's "re" is 4, and it has no "st" text.
  EXPECT_EQ(hoi_sr(17, 0, &pb_, 0, text, 32), 95);
  EXPECT_EQ(hoi_sr(17, 0, &pb_, 1, text, 32), 95);  // no third record
  ASSERT_EQ(hoi_sr(17, 0x803, &pb_, 4, text, 32), 0);
  EXPECT_STREQ(text, "status one");
  ASSERT_EQ(hoi_sr(17, 0, &pb_, 1, text, 32), 0);
  EXPECT_STREQ(text, "alarm two");
  EXPECT_EQ(hoi_sr(17, 0x803, &pb_, 1, text, 5), 92);
}

TEST_F(HoiServ, CopyAddsOnlyMissingItems) {
  KOZ_PB *other = nullptr;
  ASSERT_EQ(hoi_sr(1, 0, &other, 0), 0);
  TLV_ADM *src = hoi_fpbd(pb_)->level;
  TLV_ADM *dst = hoi_fpbd(other)->level;
  ASSERT_NE(tlv_witem(src, 0xCF00, "a", 2, "1"), nullptr);
  ASSERT_NE(tlv_witem(src, 0xCF00, "b", 2, "2"), nullptr);
  ASSERT_NE(tlv_wnid(src, 0xC704, 4, "dir"), nullptr);
  ASSERT_NE(tlv_witem(dst, 0xCF00, "a", 5, "keep"), nullptr);
  ASSERT_EQ(hoi_cprepl(src, dst), 0);
  char v[8];
  ASSERT_GT(tlv_rfid(dst, "a", 8, v), 0);
  EXPECT_STREQ(v, "keep");
  ASSERT_GT(tlv_rfid(dst, "b", 8, v), 0);
  EXPECT_STREQ(v, "2");
  ASSERT_EQ(hoi_sr(4, 0, &other, v, 0xC704, 8), 0);
  EXPECT_STREQ(v, "dir");
  EXPECT_EQ(hoi_cprepl(nullptr, dst), -1);
  hoi_sr(2, 0, &other);
}

TEST_F(HoiServ, BadBlocksAndFunctions) {
  EXPECT_EQ(hoi_sr(3, 0, nullptr, "x", 0xC704, 0), 90);
  KOZ_PB *none = nullptr;
  EXPECT_EQ(hoi_sr(3, 0, &none, "x", 0xC704, 0), 90);
  KOZ_PB plain{};
  KOZ_PB *stray = &plain;
  EXPECT_EQ(hoi_sr(4, 0, &stray, nullptr, 0xC704, 0), 90);
  EXPECT_EQ(hoi_sr(77, 0, &pb_), 90);
  EXPECT_EQ(blockRc(), 90);
  // With the main-block flags function 1 hands out the main block.
  KOZ_PB *main = nullptr;
  EXPECT_EQ(hoi_sr(1, 0x803, &main, 0), 90);  // no root record yet
  ASSERT_EQ(hoi_ddstart(pb_), 0);
  hoi_cddr()->mainPb = pb_;
  EXPECT_EQ(hoi_sr(1, 0x803, &main, 0), 0);
  EXPECT_EQ(main, pb_);
  hoi_ddend();
}

}  // namespace
