// A buffer written to a file and read back is byte for byte the same, and
// its bytes are those of the hand-written fixture data/tlv_sample.tlv:
//   cf00 000d "name\0" "Ana\0" 00      named text, odd length 13 + pad
//   ce00 000a "n\0" "+42\0"            named number
//   c402 0009 "a\0bc\0" 00             unnamed list, length 9 + pad
//   dc00 0010 "ob\0" 00                named constructor with its name pad,
//     cc00 0008 "b\0" 01 02              holding one named bytes item
//   cc00 000b "bin\0" ff 00 7f 00      named bytes, length 11 + pad
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tlv_fixture.h"

namespace {

using tlvtest::Bytes;

Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  std::string dir = d && *d ? d : "/tmp";
  std::string mk = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(mk.c_str()), 0);
  return dir;
}

class TlvFile : public tlvtest::Ctx {};

TEST_F(TlvFile, RoundTripMatchesFixture) {
  TLV_ADM *h = open();
  ASSERT_NE(tlv_witem(h, TLV_TEXT, "name", 0, "Ana"), nullptr);
  ASSERT_NE(tlv_witem(h, TLV_NUMBER, "n", 0, "+42"), nullptr);
  ASSERT_NE(tlv_wnid(h, TLV_NAMELIST, 5, "a\0bc"), nullptr);
  const uint8_t inner[] = {0xCC, 0x00, 0x00, 0x08, 'b', 0, 1, 2};
  ASSERT_NE(tlv_wapp(h, TLV_NAMEDCONS, "ob", sizeof inner, inner), nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_BYTES, "bin", 3, "\xff\x00\x7f"), nullptr);

  const Bytes fixture = readFile(std::string(VEQ_TEST_DATA) + "/tlv_sample.tlv");
  ASSERT_EQ(fixture.size(), 62u);
  EXPECT_EQ(tlvtest::used(h), fixture);

  const std::string path = runDir() + "/tlv_roundtrip.tlv";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(h->start), tlv_admEffSize(h));
  }
  tlv_close(h);
  Bytes back = readFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(back, fixture);

  // The bytes read back are a working buffer again.
  h = tlvopen(ctx, back.data(), static_cast<int32_t>(back.size()), static_cast<int32_t>(back.size()), nullptr, 0,
              nullptr);
  ASSERT_NE(h, nullptr);
  char text[16];
  EXPECT_EQ(tlv_rfid(h, "name", sizeof text, text), 4);
  EXPECT_STREQ(text, "Ana");
  EXPECT_EQ(tlv_rfid(h, "n", sizeof text, text), 4);
  EXPECT_STREQ(text, "+42");
  uint8_t bytes[8];
  EXPECT_EQ(tlv_rnid(h, TLV_NAMELIST, sizeof bytes, bytes), 5);
  EXPECT_EQ(tlv_rfid(h, "bin", sizeof bytes, bytes), 3);
  EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0xFF, 0x00, 0x7F}));
  TLV_ITEMREF *ob = tlv_sitem(h, TLV_NAMEDCONS, "ob");
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->value, ob->item + 8);
  int count = 0;
  for (TLV_ITEMREF *r = tlv_sstart(h); r; r = tlv_snext(h)) ++count;
  EXPECT_EQ(count, 5);
  EXPECT_EQ(tlv_opt(h), 62);  // nothing to gain: compaction keeps every byte
  EXPECT_EQ(back, fixture);
  tlv_close(h);
}

}  // namespace
