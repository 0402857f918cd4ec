// pack and the two code tables: the tables entry by entry against rows
// copied by hand, the escapes and '^', and the segment length.
#include <sstream>

#include "ht_fixture.h"

using namespace httest;

namespace {

// Rows of 16 hexadecimal values, written out by hand.
std::vector<int> rows(const char *text) {
  std::istringstream in(text);
  std::vector<int> out;
  for (std::string w; in >> w;) out.push_back(std::stoi(w, nullptr, 16));
  return out;
}

const char *kE2A =
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  10 11 12 13 14 15 16 17 18 19 1A 1B 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20  20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 2E 3C 28 2B 7C  26 20 20 20 20 20 20 20 20 20 21 24 2A 29 3B 20 "
    "2D 2F 20 20 20 20 20 20 20 20 20 2C 25 5F 3E 3F  20 20 20 20 20 20 20 20 20 60 3A D1 40 27 3D 22 "
    "20 61 62 63 64 65 66 67 68 69 20 20 20 20 20 20  20 6A 6B 6C 6D 6E 6F 70 71 72 20 20 20 20 20 20 "
    "20 7E 73 74 75 76 77 78 79 7A 20 20 20 20 20 20  20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "7B 41 42 43 44 45 46 47 48 49 20 20 20 20 20 20  2D 4A 4B 4C 4D 4E 4F 50 51 52 20 20 20 20 20 20 "
    "5C 20 53 54 55 56 57 58 59 5A 20 20 20 20 20 20  30 31 32 33 34 35 36 37 38 39 20 20 20 20 20 20";

const char *kA2E =
    "40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40  40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 "
    "40 5A 7F 7B 5B 6C 5B 7D 4D 5D 5C 4E 6B 6D 4B 4F  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 7A 5E 4C 7E 6E 6F "
    "7C C1 C2 C3 C4 C5 C6 C7 C8 C9 D1 D2 D3 D4 D5 D6  D7 D8 D9 E2 E3 E4 E5 E6 E7 E8 E9 40 E0 40 40 6D "
    "79 81 82 83 84 85 86 87 88 89 91 92 93 94 95 96  97 98 99 A2 A3 A4 A5 A6 A7 A8 A9 C0 4F D0 D0 40 "
    "40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40  40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 "
    "40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40  40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 "
    "40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40  D0 7B D2 D3 D4 D5 D6 D7 D8 D9 40 40 40 40 40 40 "
    "40 40 40 40 40 40 40 40 40 40 40 40 40 40 40 40  40 7B 40 40 40 40 40 40 40 40 40 40 40 40 40 40";

std::string hex(const std::string &s) {
  std::string o;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    o += b;
  }
  return o;
}

}  // namespace

TEST(HosttrnTables, EveryEntryAsWrittenByHand) {
  const auto e2a = rows(kE2A), a2e = rows(kA2E);
  ASSERT_EQ(e2a.size(), 256u);
  ASSERT_EQ(a2e.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(hts::kEbcToWs[i], e2a[i]) << "EBCDIC " << i;
    EXPECT_EQ(hts::kWsToEbc[i], a2e[i]) << "workstation " << i;
  }
}

TEST_F(Hosttrn, PackEscapesAndPassThrough) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A1", "\xC1\xF1"},
      {std::string("\x1F\xFF", 2), "\x40"},            // a NUL byte of the workstation: a blank
      {std::string("\x1F\x1F", 2), "\x40"},            // a 0x1F byte
      {std::string("\x1F" "A", 2), "\x40\xC1"},        // a lone 0x1F, the next byte on its own
      {"^\x05", "\x05"},                               // passes untranslated
      {"^\x1F", std::string("\x1F\x1F", 2)},           // a result 0x1F is escaped
      {"^\xFF", "\xFF"},
      {"X^", "\xE7\x40"},                              // '^' at the end is looked up itself
      {"\xD1\xF1", "\x7B\x7B"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(pack(c.in), 0) << hex(c.in);
    EXPECT_EQ(hex(get("snd_segm")), hex(c.out)) << hex(c.in);
    EXPECT_EQ(get("snd_segm_len"), std::to_string(c.out.size())) << hex(c.in);
  }
  // A result byte 0x00 leaves as 1F FF.
  EXPECT_EQ(hex(hts::pack_bytes(std::string("^\0", 2))), "1F FF ");
}

TEST_F(Hosttrn, PackReadsTheItemsBytesOnly) {
  // A length beyond the item counts as the item's own; a shorter one cuts.
  ASSERT_EQ(pack("ABC", "5000"), 0);
  EXPECT_EQ(hex(get("snd_segm")), "C1 C2 C3 ");
  ASSERT_EQ(pack("ABC", "2"), 0);
  EXPECT_EQ(hex(get("snd_segm")), "C1 C2 ");
  ASSERT_EQ(pack("ABC", "-4"), 0);
  EXPECT_EQ(get("snd_segm_len"), "0");
  EXPECT_EQ(call({"pack", image({{"snd_segm", "A"}})}), 98);
  EXPECT_EQ(call({"pack", image({{"snd_segm_len", "1"}})}), 98);
  EXPECT_EQ(call({"pack", "text"}), 98);
  EXPECT_EQ(call({"pack"}), 98);
  EXPECT_EQ(call({"unpack", image({{"rcv_segm", "A"}})}), 98);
}
