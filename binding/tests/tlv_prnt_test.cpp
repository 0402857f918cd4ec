// The TLV buffer dump: header lines, data lines of 16 bytes, nesting, and
// lines longer than any fixed line buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../common/tests/tlv_bytes.h"
#include "veq/bind_tlv.h"

namespace {

using tlvbytes::Bytes;
using tlvbytes::cat;

// An item as it lies alone (no pad byte behind an odd length), and padded.
Bytes item(uint16_t type, const std::string &name, const Bytes &value) {
  return tlvbytes::item(type, name, value, false);
}
Bytes padded(Bytes b) {
  if (b.size() % 2) b.push_back(0);
  return b;
}

class Dump : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
  static std::string dump(const Bytes &area, int32_t length = -1) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    tlv_fprint(f, area.data(), length < 0 ? int32_t(area.size()) : length);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
  }
};

TEST_F(Dump, ItemsAndDataLines) {
  // Missing positions: two blanks for an even one, three for an odd one.
  const std::string after2(35, ' '), after4(30, ' '), after1(38, ' ');
  const struct {
    const char *what;
    Bytes area;
    std::string text;
  } cases[] = {
      {"named text", item(0xCF00, "nm", {'a', 'b', 'c', 0}),
       "0xcf00  0x000b  NID:= 0  FID:= nm\n"
       "\t6162 6300 " + after4 + "\tabc.\n"},
      {"16 data bytes", item(0xC405, "", Bytes(16, 0x41)),
       "0xc405  0x0014  NID:= 5\n"
       "\t4141 4141 4141 4141 4141 4141 4141 4141 \tAAAAAAAAAAAAAAAA\n"},
      {"17 data bytes", item(0xC405, "", Bytes(17, 0x7F)),
       "0xc405  0x0015  NID:= 5\n"
       "\t7f7f 7f7f 7f7f 7f7f 7f7f 7f7f 7f7f 7f7f \t................\n"
       "\t7f" + after1 + "\t.\n"},
      {"empty constructor", item(0xDC00, "c", {}), "0xdc00  0x0006  NID:= 0  FID:= c\n"},
      {"nested items", item(0xD401, "", padded(item(0xDC00, "cc", item(0xCF00, "x", {'1', 0})))),
       "0xd401  0x0014  NID:= 1\n"
       "\t0xdc00  0x0010  NID:= 0  FID:= cc\n"
       "\t\t0xcf00  0x0008  NID:= 0  FID:= x\n"
       "\t\t\t3100 " + after2 + "\t1.\n"},
      {"two items", cat({padded(item(0xCF00, "a", {'1', 0})), item(0xCF00, "b", {'2', 0})}),
       "0xcf00  0x0008  NID:= 0  FID:= a\n\t3100 " + after2 + "\t1.\n"
       "0xcf00  0x0008  NID:= 0  FID:= b\n\t3200 " + after2 + "\t2.\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(dump(c.area), c.text) << c.what;
  // An item longer than the area, or a nested one longer than its
  // constructor: the dump stops there and reads nothing outside.
  Bytes past = item(0xCF00, "nm", {'a', 'b', 'c', 0});
  past[3] = 40;
  EXPECT_EQ(dump(past), "");
  Bytes inner = item(0xD401, "", padded(item(0xCF00, "x", {'1', 0})));
  inner[7] = 30;
  EXPECT_EQ(dump(inner), "0xd401  0x000c  NID:= 1\n");
  // Four bytes or fewer: nothing.
  EXPECT_EQ(dump(item(0xC400, "", {})), "");
  EXPECT_EQ(dump(item(0xCF00, "nm", {'a', 0}), 4), "");
}

// Nesting and names beyond 200 characters are written in full.
TEST_F(Dump, LongLinesAreWrittenInFull) {
  Bytes deep = item(0xCF00, std::string(250, 'n'), {'v', 0});
  for (int i = 0; i < 300; ++i) deep = item(0xD400, "", padded(deep));
  const std::string text = dump(deep);
  const std::string last = std::string(300, '\t') + "0xcf00  0x0101  NID:= 0  FID:= " + std::string(250, 'n') + "\n";
  EXPECT_NE(text.find(last), std::string::npos);
  EXPECT_NE(text.find(std::string(301, '\t') + "7600"), std::string::npos);
}

// tlv_bprint compacts the buffer first: deleted items are not shown.
TEST_F(Dump, OpenBuffer) {
  TLV_ADM *h = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  ASSERT_NE(tlv_witem(h, 0xCF00, "a", 0, "1"), nullptr);
  ASSERT_NE(tlv_witem(h, 0xCF00, "b", 0, "2"), nullptr);
  ASSERT_EQ(tlv_ditem(h, 0xCF00, "a"), 0);
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  tlv_bprint(f, h);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, size), "0xcf00  0x0008  NID:= 0  FID:= b\n\t3200 " + std::string(35, ' ') + "\t2.\n");
  std::free(buf);
  tlv_close(h);
}

}  // namespace
