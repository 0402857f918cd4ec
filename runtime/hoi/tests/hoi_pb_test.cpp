// Parameter blocks: fresh contents, clearing, release, the two layouts and
// the byte order of the ZEZ port.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"

namespace {

class HoiPb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void putBe16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

TEST_F(HoiPb, FreshBlockHasHeadersAndDefaults) {
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  ASSERT_NE(pb, nullptr);
  const uint8_t head[] = {0x94, 0x01, 0x00, 0x98, 0xC4, 0x00, 0x00, 0x94};
  EXPECT_EQ(std::memcmp(pb->bytes, head, sizeof head), 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_MAIN_FUN), 1);
  EXPECT_EQ(hoi_pbu32(pb, HOI_SUB_FUN), 0u);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_RC)), 0);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)), -1);
  // Everything but the headers, main_fun and form_no is zero.
  for (uint32_t i = 8; i < HOI_PB_SIZE; ++i) {
    if (i == HOI_MAIN_FUN || i == HOI_FORM_NO || i == HOI_FORM_NO + 1 || i == HOI_ORG_BSIZE || i == HOI_ORG_BSIZE + 1)
      continue;
    EXPECT_EQ(pb->bytes[i], 0) << "offset " << i;
  }
  EXPECT_EQ(hoi_pbfree(&pb), 0);
  EXPECT_EQ(pb, nullptr);
}

TEST_F(HoiPb, DataAreaSizeHasAFloorOf512) {
  struct Case {
    int asked, bsize;
  } cases[] = {{0, 512}, {1, 512}, {-5, 512}, {512, 512}, {513, 513}, {4000, 4000}};
  for (const auto &c : cases) {
    KOZ_PB *pb = nullptr;
    ASSERT_EQ(hoi_pball(&pb, c.asked), 0) << c.asked;
    EXPECT_EQ(hoi_pbu16(pb, HOI_ORG_BSIZE), c.bsize) << c.asked;
    HOI_PBD *d = hoi_fpbd(pb);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->allocSize, c.bsize + 152);
    EXPECT_EQ(d->curSize, c.bsize + 152);
    EXPECT_GE(static_cast<int32_t>(tlv_admOrigBufSize(d->buffer)), c.bsize + 152);
    EXPECT_EQ(d->pos1, -1);
    EXPECT_EQ(d->pos2, -1);
    EXPECT_EQ(hoi_pbfree(&pb), 0);
  }
  KOZ_PB *pb = nullptr;
  EXPECT_EQ(hoi_pball(&pb, 0x10000), 51);  // beyond what org_bsize can hold
  EXPECT_EQ(pb, nullptr);
}

TEST_F(HoiPb, ClearingKeepsTheOperationAndDropsItsTarget) {
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  hoi_pbput16(pb, HOI_MAIN_FUN, 0x0203);
  hoi_pbput16(pb, HOI_RC, 7);
  hoi_pbput16(pb, HOI_DIAL_NO, 4);
  hoi_pbput32(pb, HOI_EXT_RC, 99);
  hoi_pbput16(pb, HOI_FORM_NO, 3);
  std::strcpy(reinterpret_cast<char *>(pb->bytes + HOI_SEC), "sect");
  std::strcpy(reinterpret_cast<char *>(pb->bytes + HOI_CF_ID), "field");
  hoi_pbput16(pb, HOI_SEC_LEN, 12);
  hoi_pbput16(pb, HOI_KB_TIMEOUT, 30);
  hoi_pbput16(pb, HOI_CASE_NO, 6);
  TLV_ADM *level = hoi_bopen(&pb);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(tlv_witem(level, 0xCF00, "a", 0, "x"), nullptr);
  HOI_PBD *d = hoi_fpbd(pb);
  d->pos1 = d->pos2 = 5;

  KOZ_PB before = *pb;
  EXPECT_EQ(hoi_pbclr(pb, 0x08), 90);
  EXPECT_EQ(std::memcmp(&before, pb, sizeof before), 0);
  EXPECT_NE(tlv_sitem(level, 0xCF00, "a"), nullptr);

  EXPECT_EQ(hoi_pbclr(pb, 0x30), 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_MAIN_FUN), 0x0203);
  EXPECT_EQ(hoi_pbu16(pb, HOI_RC), 7);
  EXPECT_EQ(hoi_pbu16(pb, HOI_DIAL_NO), 4);
  EXPECT_EQ(hoi_pbu16(pb, HOI_ORG_BSIZE), 512);
  EXPECT_EQ(hoi_pbu16(pb, HOI_CASE_NO), 6);
  EXPECT_EQ(hoi_pbu32(pb, HOI_EXT_RC), 0u);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)), -1);
  EXPECT_EQ(pb->bytes[HOI_SEC], 0);
  EXPECT_EQ(pb->bytes[HOI_CF_ID], 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_SEC_LEN), 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_KB_TIMEOUT), 0);
  EXPECT_EQ(tlv_sitem(level, 0xCF00, "a"), nullptr);
  EXPECT_EQ(d->pos1, -1);
  EXPECT_EQ(d->pos2, -1);
  EXPECT_EQ(hoi_pbfree(&pb), 0);
}

TEST_F(HoiPb, BlocksWithoutDescriptorAreRefused) {
  KOZ_PB loose{};
  KOZ_PB *p = &loose;
  EXPECT_EQ(hoi_fpbd(p), nullptr);
  EXPECT_EQ(hoi_pbclr(p, 0x20), 90);
  EXPECT_EQ(hoi_bopen(&p), nullptr);
  EXPECT_EQ(hoi_pbfree(&p), 90);
  EXPECT_EQ(p, &loose);
  KOZ_PB *none = nullptr;
  EXPECT_EQ(hoi_pbfree(&none), 90);
  EXPECT_EQ(hoi_pbfree(nullptr), 90);
}

// A block with distinct values in every swapped field.
void fillFields(KOZ_PB *pb) {
  hoi_pbput16(pb, HOI_MAIN_FUN, 0x0102);
  hoi_pbput32(pb, HOI_SUB_FUN, 0x03040506);
  hoi_pbput16(pb, HOI_RC, 0x0708);
  hoi_pbput32(pb, HOI_EXT_RC, 0x090A0B0C);
  hoi_pbput16(pb, HOI_SEC_TYPE, 0x0D0E);
  hoi_pbput16(pb, HOI_DIAL_NO, 0x0F10);
  hoi_pbput16(pb, HOI_FORM_NO, 0x1112);
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, 0x1314);
  hoi_pbput16(pb, HOI_SEC_LEN, 0x1516);
  hoi_pbput16(pb, HOI_SEC_WIDTH, 0x1718);
  hoi_pbput16(pb, HOI_SEC_MLEN, 0x191A);
  hoi_pbput16(pb, HOI_CUR_ROW, 0x1B1C);
  hoi_pbput16(pb, HOI_CUR_COL, 0x1D1E);
  hoi_pbput16(pb, HOI_EXIT_NO, 0xFCDB);
  hoi_pbput16(pb, HOI_KB_TIMEOUT, 0x1F20);
  hoi_pbput16(pb, HOI_CASE_NO, 0x2122);
  hoi_pbput32(pb, HOI_ZDL_TASK_ID, 0x23242526);
  hoi_pbput16(pb, HOI_TARGET_DIAL, 0x2728);
  std::strcpy(reinterpret_cast<char *>(pb->bytes + HOI_SEC), "ABCD");
  pb->bytes[HOI_KEY_TYPE] = 0x41;
}

TEST_F(HoiPb, ConvertsToAndFromThePortByteOrder) {
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  fillFields(pb);
  KOZ_PB native = *pb;
  ASSERT_EQ(hoi_pbswap(pb->bytes, HOI_PB_SIZE), 0);
  struct {
    uint32_t off, width, value;
  } fields[] = {{HOI_MAIN_FUN, 2, 0x0102},   {HOI_SUB_FUN, 4, 0x03040506}, {HOI_RC, 2, 0x0708},
                {HOI_EXT_RC, 4, 0x090A0B0C}, {HOI_ORG_BSIZE, 2, 512},      {HOI_SEC_TYPE, 2, 0x0D0E},
                {HOI_DIAL_NO, 2, 0x0F10},    {HOI_FORM_NO, 2, 0x1112},     {HOI_SEC_SEQ_NO, 2, 0x1314},
                {HOI_SEC_LEN, 2, 0x1516},    {HOI_SEC_WIDTH, 2, 0x1718},   {HOI_SEC_MLEN, 2, 0x191A},
                {HOI_CUR_ROW, 2, 0x1B1C},    {HOI_CUR_COL, 2, 0x1D1E},     {HOI_EXIT_NO, 2, 0xFCDB},
                {HOI_KB_TIMEOUT, 2, 0x1F20}, {HOI_CASE_NO, 2, 0x2122},     {HOI_ZDL_TASK_ID, 4, 0x23242526}};
  for (const auto &f : fields) {
    const uint32_t got = f.width == 2 ? be16(pb->bytes + f.off) : be32(pb->bytes + f.off);
    EXPECT_EQ(got, f.value) << "offset " << f.off;
  }
  // Headers, bytes, texts and the fields from offset 128 stay as they were.
  EXPECT_EQ(std::memcmp(pb->bytes, native.bytes, 8), 0);
  EXPECT_EQ(pb->bytes[HOI_KEY_TYPE], 0x41);
  EXPECT_STREQ(reinterpret_cast<char *>(pb->bytes + HOI_SEC), "ABCD");
  EXPECT_EQ(std::memcmp(pb->bytes + 128, native.bytes + 128, 24), 0);

  ASSERT_EQ(hoi_pbswap(pb->bytes, HOI_PB_SIZE), 0);
  EXPECT_EQ(std::memcmp(pb->bytes, native.bytes, HOI_PB_SIZE), 0);
  EXPECT_EQ(hoi_pbfree(&pb), 0);
}

TEST_F(HoiPb, TruncatedOrMalformedPortBlocksAreRefusedUntouched) {
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  fillFields(pb);
  std::vector<uint8_t> good(pb->bytes, pb->bytes + HOI_PB_SIZE);
  struct Case {
    const char *what;
    size_t length;
    uint32_t off;
    uint8_t byte;
  } cases[] = {{"empty", 0, 0, 0x94},          {"one byte", 1, 0, 0x94},
               {"one byte short", 151, 0, 0x94}, {"older layout cut", 60, 1, 0x00},
               {"unknown type", 152, 1, 0x02}, {"no data header", 152, 4, 0xC5}};
  for (const auto &c : cases) {
    std::vector<uint8_t> block = good;
    block[c.off] = c.byte;
    const std::vector<uint8_t> sent = block;
    EXPECT_EQ(hoi_pbswap(block.data(), c.length), 90) << c.what;
    EXPECT_EQ(block, sent) << c.what;
  }
  EXPECT_EQ(hoi_pbswap(nullptr, 152), 90);
  EXPECT_EQ(hoi_pbfree(&pb), 0);
}

// An older-layout block as an external application sends it: big-endian.
std::vector<uint8_t> oldPortBlock() {
  std::vector<uint8_t> b(HOI_PB_OLDSIZE, 0);
  b[0] = 0x94;
  b[1] = 0x00;
  putBe16(&b[2], HOI_PB_OLDSIZE);
  b[4] = 0xC4;
  putBe16(&b[6], HOI_PB_OLDSIZE - 4);
  putBe16(&b[8], 0x0305);                   // main_fun
  b[12] = 0x11, b[13] = 0x22, b[14] = 0x33, b[15] = 0x44;  // sub_fun
  putBe16(&b[16], 0xFFFE);                  // rc -2
  putBe16(&b[28], 2);                       // dial_no
  putBe16(&b[30], 9);                       // form_no
  std::memcpy(&b[32], "SEC123", 7);         // sec
  putBe16(&b[40], 17);                      // sec_seq_no
  b[42] = 5;                                // sec_place
  putBe16(&b[44], 24);                      // sec_len
  std::memcpy(&b[51], "FIELD678901234567890", 21);  // cf_id, 20 characters
  putBe16(&b[72], 3);                       // cur_row
  putBe16(&b[74], 40);                      // cur_col
  b[76] = 1, b[77] = 13;                    // key_type, key_val
  putBe16(&b[78], 0xFCDB);                  // exit_no
  b[81] = 6;                                // cur_state
  return b;
}

TEST_F(HoiPb, OlderLayoutFromThePortIsConvertedByItsOwnOffsets) {
  std::vector<uint8_t> old = oldPortBlock();
  ASSERT_EQ(hoi_pbswap(old.data(), old.size()), 0);
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  hoi_pbput16(pb, HOI_KB_TIMEOUT, 77);
  hoi_pbput16(pb, HOI_CASE_NO, 8);
  hoi_pbput32(pb, HOI_ZDL_TASK_ID, 4242);
  KOZ_PB from{};
  std::memcpy(from.bytes, old.data(), old.size());
  hoi_pbmove(&from, pb);
  EXPECT_EQ(be16(pb->bytes), 0x9401);  // the target keeps its own layout
  EXPECT_EQ(hoi_pbu16(pb, HOI_MAIN_FUN), 0x0305);
  EXPECT_EQ(hoi_pbu32(pb, HOI_SUB_FUN), 0x11223344u);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_RC)), -2);
  EXPECT_EQ(hoi_pbu16(pb, HOI_DIAL_NO), 2);
  EXPECT_EQ(hoi_pbu16(pb, HOI_FORM_NO), 9);
  EXPECT_STREQ(reinterpret_cast<char *>(pb->bytes + HOI_SEC), "SEC123");
  EXPECT_EQ(hoi_pbu16(pb, HOI_SEC_SEQ_NO), 17);
  EXPECT_EQ(pb->bytes[HOI_SEC_PLACE], 5);
  EXPECT_EQ(hoi_pbu16(pb, HOI_SEC_LEN), 24);
  EXPECT_STREQ(reinterpret_cast<char *>(pb->bytes + HOI_CF_ID), "FIELD678901234567890");
  EXPECT_EQ(hoi_pbu16(pb, HOI_CUR_ROW), 3);
  EXPECT_EQ(hoi_pbu16(pb, HOI_CUR_COL), 40);
  EXPECT_EQ(pb->bytes[HOI_KEY_TYPE], 1);
  EXPECT_EQ(pb->bytes[HOI_KEY_VAL], 13);
  EXPECT_EQ(hoi_pbu16(pb, HOI_EXIT_NO), 0xFCDB);
  EXPECT_EQ(pb->bytes[HOI_CUR_STATE], 6);
  EXPECT_EQ(hoi_pbu16(pb, HOI_KB_TIMEOUT), 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_CASE_NO), 8);
  EXPECT_EQ(hoi_pbu32(pb, HOI_ZDL_TASK_ID), 4242u);

  // And back into the older layout, then into the port's byte order: the
  // application gets the same bytes, names cut to their older sizes.
  std::strcpy(reinterpret_cast<char *>(pb->bytes + HOI_SEC), "LONGSECTION");
  KOZ_PB back{};
  std::memcpy(back.bytes, old.data(), 8);
  hoi_pbmove(pb, &back);
  EXPECT_STREQ(reinterpret_cast<char *>(back.bytes + 32), "LONGSE");
  std::memcpy(back.bytes + 32, "SEC123", 7);
  ASSERT_EQ(hoi_pbswap(back.bytes, HOI_PB_OLDSIZE), 0);
  EXPECT_EQ(std::memcmp(back.bytes, oldPortBlock().data(), HOI_PB_OLDSIZE), 0);
  EXPECT_EQ(hoi_pbfree(&pb), 0);
}

TEST_F(HoiPb, MoveBetweenCurrentBlocksCopiesTheDataBytes) {
  KOZ_PB *a = nullptr, *b = nullptr;
  ASSERT_EQ(hoi_pball(&a, 0), 0);
  ASSERT_EQ(hoi_pball(&b, 600), 0);
  fillFields(a);
  hoi_pbmove(a, b);
  EXPECT_EQ(std::memcmp(a->bytes, b->bytes, HOI_PB_SIZE), 0);
  KOZ_PB other{};
  other.bytes[0] = 0x12;
  KOZ_PB kept = *b;
  hoi_pbmove(&other, b);
  EXPECT_EQ(std::memcmp(kept.bytes, b->bytes, HOI_PB_SIZE), 0);
  EXPECT_EQ(hoi_pbfree(&a), 0);
  EXPECT_EQ(hoi_pbfree(&b), 0);
}

}  // namespace
