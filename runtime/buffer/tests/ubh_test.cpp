// User buffer handler: clipboard receive and send with their format names,
// the user-interface query, reads that need a larger buffer, and the
// pending block.
#include <string>
#include <vector>

#include "bh_fixture.h"
#include "veq/vth_clip.h"

namespace {

using bhtest::BhTest;

class Ubh : public BhTest {
 protected:
  void SetUp() override {
    BhTest::SetUp();
    ASSERT_EQ(ubh_init(dd_), 0);
    vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr);  // empty clipboard
  }
  void TearDown() override {
    ubh_kill(dd_);
    vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr);
    BhTest::TearDown();
  }
  std::string clip(int *format = nullptr, int ask = UBH_TEXT) {
    int32_t length = 0;
    int f = ask;
    const uint8_t *data = ubh_read(&length, &f);
    if (format != nullptr) *format = f;
    return data != nullptr ? std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length))
                           : std::string("<none>");
  }
  static std::string value(TLV_ADM *lvl, uint16_t type) {
    TLV_ITEMREF *r = tlv_sitem(lvl, type, nullptr);
    if (r == nullptr || tlv_typeGet(r->item) != type) return "<none>";
    return std::string(reinterpret_cast<const char *>(r->value), tlv_length(r->item) - 4u);
  }
};

TEST_F(Ubh, SendAndReceiveCarryTheFormatName) {
  TLV_ADM *lvl = level(main_);
  const struct {
    const char *name;
    int format;
    const char *back;
  } cases[] = {{"tse", UBH_TSE, "tse"}, {"tlv", UBH_TLV, "tlv"}, {"text", UBH_TEXT, "text"},
               {"other", UBH_TEXT, "text"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    tlv_dall(lvl);
    ASSERT_NE(tlv_wnid(lvl, 0xC422, 5, "hello"), nullptr);
    ASSERT_NE(tlv_wnid(lvl, 0xC724, 0, c.name), nullptr);
    setCall(main_, 0x80, "");
    EXPECT_EQ(ubh_send(dd_), 0);
    int format = -1;
    EXPECT_EQ(clip(&format, c.format), "hello");
    EXPECT_EQ(format, c.format);

    tlv_dall(lvl);
    ASSERT_NE(tlv_wnid(lvl, 0xC705, 0, "gone"), nullptr);
    EXPECT_EQ(ubh_receiv(dd_), 0);
    EXPECT_EQ(value(lvl, 0xC422), "hello");
    EXPECT_EQ(value(lvl, 0xC724), std::string(c.back) + '\0');
    EXPECT_EQ(value(lvl, 0xC705), "<none>");  // the level was emptied first
  }
}

TEST_F(Ubh, TheQueryAnswersOneAndWithoutTransferNothingMoves) {
  TLV_ADM *lvl = level(main_);
  ASSERT_NE(tlv_wnid(lvl, 0xC705, 0, "kept"), nullptr);
  setCall(main_, 0x800, "");
  EXPECT_EQ(ubh_receiv(dd_), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_SEQ_NO), 1);
  EXPECT_NE(value(lvl, 0xC705), "<none>");
  hoi_pbput16(main_, HOI_SEC_SEQ_NO, 0);
  EXPECT_EQ(ubh_send(dd_), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_SEQ_NO), 1);
  EXPECT_EQ(clip(), "<none>");
  EXPECT_EQ(ubh_otab()->eui(), 1);
  EXPECT_EQ(ubh_aeui(), 1);
  EXPECT_EQ(ubh_otab()->count, 6);
}

TEST_F(Ubh, MissingDataAnswers95OnReceiveAnd90OnSend) {
  setCall(main_, 0x80, "");
  EXPECT_EQ(ubh_receiv(dd_), 95);
  EXPECT_EQ(ubh_send(dd_), 90);
}

TEST_F(Ubh, DataLargerThanTheReadBufferIsReadInFull) {
  for (size_t size : {size_t{5000}, size_t{70000}}) {
    SCOPED_TRACE(size);
    std::string big(size, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(vth_cbput(VTH_CB_TSE, big.data(), static_cast<int32_t>(big.size()), nullptr), 1);
    int format = UBH_TEXT;
    EXPECT_EQ(clip(&format, UBH_TSE), big);
    EXPECT_EQ(format, UBH_TSE);
  }
  // What fits into the data items arrives there whole.
  std::string mid(5000, 'm');
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, mid.data(), 5000, nullptr), 1);
  setCall(main_, 0x80, "");
  EXPECT_EQ(ubh_receiv(dd_), 0);
  EXPECT_EQ(value(level(main_), 0xC422), mid);
}

TEST_F(Ubh, ThePendingBlockGrowsAndIsFlushedOnce) {
  const std::string a(1000, 'a'), b(100, 'b'), c(3000, 'c');
  for (const std::string *piece : {&a, &b, &c})
    ASSERT_EQ(ubh_otab()->block(piece->data(), static_cast<uint16_t>(piece->size())), 0);
  EXPECT_EQ(ubh_otab()->flush(UBH_TSE), 0);
  int format = -1;
  EXPECT_EQ(clip(&format, UBH_TSE), a + b + c);
  EXPECT_EQ(format, UBH_TSE);
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, "z", 1, nullptr), 1);
  EXPECT_EQ(ubh_flush(UBH_TEXT), 0);  // nothing pending: the clipboard stays
  EXPECT_EQ(clip(), "z");
}

}  // namespace
