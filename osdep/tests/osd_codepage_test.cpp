// Code-page conversion: the four tables checked entry by entry against the
// C library's iconv under the conversion rules, the worked examples, and the
// terminal character mapping.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "veq/osd.h"

namespace {

// The Unicode code point of one byte of code page cp, or -1.
long unicodeOf(const char *cp, unsigned char c) {
  iconv_t cd = iconv_open("UTF-32LE", cp);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  char in[1] = {static_cast<char>(c)};
  unsigned char out[8];
  char *ip = in, *op = reinterpret_cast<char *>(out);
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return -1;
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<long>(out[3]) << 24;
}

// Expected PC-to-ANSI entry: the ISO 8859-1 counterpart, else 128; the PC
// no-break space 255 is 128; code page 437 has three look-alikes.
int expectPcToAnsi(int cp, int c) {
  if (cp == 437) {
    if (c == 227) return 182;
    if (c == 232) return 248;
    if (c == 237) return 216;
  }
  long u = unicodeOf(cp == 437 ? "CP437" : "CP850", static_cast<unsigned char>(c));
  return c != 255 && u >= 0xA0 && u <= 0xFF ? static_cast<int>(u) : 128;
}

// Expected ANSI-to-PC entry: the code page's character, else 176 (128 to
// 160 always); code page 437 has look-alikes.
int expectAnsiToPc(int cp, int a) {
  static const int subst437[][2] = {{164, 15}, {166, 124}, {167, 21},  {173, 45},  {180, 39}, {182, 227},
                                    {184, 44}, {215, 205}, {216, 237}, {240, 235}, {248, 232}};
  if (cp == 437)
    for (const auto &s : subst437)
      if (s[0] == a) return s[1];
  if (a <= 160) return 176;
  for (int c = 128; c < 256; ++c)
    if (unicodeOf(cp == 437 ? "CP437" : "CP850", static_cast<unsigned char>(c)) == a) return c;
  return 176;
}

std::string upperHalf() {
  std::string s;
  for (int c = 128; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

TEST(OsdCodePage, IconvAgreesThatTheLatinSetIsTheIdentity) {
  // The ANSI side of the tables: ISO 8859-1 is Unicode's first 256 points.
  for (int a = 160; a < 256; ++a) ASSERT_EQ(unicodeOf("ISO-8859-1", static_cast<unsigned char>(a)), a);
}

TEST(OsdCodePage, TablesMatchIconvEntryByEntry) {
  for (int cp : {437, 850}) {
    std::string src = upperHalf(), toAnsi(129, 'x'), toPc(129, 'x');
    ASSERT_EQ(osd_char_pcStringToAnsi(src.c_str(), toAnsi.data(), cp), 1);
    ASSERT_EQ(osd_char_ansiStringToPc(src.c_str(), toPc.data(), cp), 1);
    EXPECT_EQ(toAnsi[128], '\0');
    for (int c = 128; c < 256; ++c) {
      EXPECT_EQ(static_cast<unsigned char>(toAnsi[c - 128]), expectPcToAnsi(cp, c)) << "cp" << cp << " pc " << c;
      EXPECT_EQ(static_cast<unsigned char>(toPc[c - 128]), expectAnsiToPc(cp, c)) << "cp" << cp << " ansi " << c;
    }
  }
}

TEST(OsdCodePage, WorkedExamplesAndTheProcessCodePage) {
  EXPECT_EQ(osd_char_pcToAnsi(0x81), 0xFC);  // u with diaeresis (850, the process's)
  EXPECT_EQ(osd_char_pcToAnsi(0xB0), 0x80);  // shade: no counterpart
  EXPECT_EQ(osd_char_pcToAnsi(0xFF), 0x80);  // PC no-break space
  EXPECT_EQ(osd_char_ansiToPc(0x80), 0xB0);
  EXPECT_EQ(osd_char_ansiToPc(0xA7), 0xF5);
  char out[2];
  osd_char_ansiStringToPc("\xA7", out, 437);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x15);
  osd_char_ansiStringToPc("\x80", out, 437);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xB0);
  for (int c = 0; c < 128; ++c) {
    EXPECT_EQ(osd_char_pcToAnsi(static_cast<unsigned char>(c)), c);
    EXPECT_EQ(osd_char_ansiToPc(static_cast<unsigned char>(c)), c);
  }
  // Code page 0 is the process's; in place works; NULL is refused.
  char text[] = "Gr\x81\xE1" "e";
  EXPECT_EQ(osd_char_pcStringToAnsi(text, text, 0), 1);
  EXPECT_STREQ(text, "Gr\xFC\xDF" "e");
  EXPECT_EQ(osd_char_pcStringToAnsi(nullptr, text, 0), 0);
  EXPECT_EQ(osd_char_ansiStringToPc(text, nullptr, 0), 0);
}

TEST(OsdCodePage, TerminalCharacterMapping) {
  struct {
    unsigned char in;
    int type;
    unsigned char ch, key;
    int flag;
  } cases[] = {
      {'A', 3, ' ', 0x11, 1},  {'3', 3, ' ', 0x40, 1},  {'Z', 3, ' ', 0x00, 1},  {'0', 3, 0xB0, 255, 0},
      {'~', 3, 0xFE, 255, 0},  {'!', 3, 127, 255, 0},   {'"', 3, 158, 255, 0},   {'#', 3, 159, 255, 0},
      {')', 3, 169, 255, 0},   {'*', 3, 170, 255, 0},   {'%', 3, '%', 255, 0},   {0xA7, 3, 0xF5, 255, 0},
      {' ', 2, 0x00, 255, 0},  {'?', 2, 0x1F, 255, 0},  {'@', 2, '@', 255, 0},   {0xFC, 2, 0x81, 255, 0},
      {'A', 1, 'A', 255, 0},   {0x80, 1, 0xB0, 255, 0},
  };
  for (const auto &c : cases) {
    unsigned char ch = 0, key = 0;
    int flag = 0;
    EXPECT_EQ(osd_char_vthAnsiToPc(&ch, &key, c.in, c.type, &flag), c.key) << int(c.in) << " type " << c.type;
    EXPECT_EQ(ch, c.ch) << int(c.in) << " type " << c.type;
    EXPECT_EQ(flag, c.flag) << int(c.in);
    EXPECT_EQ(osd_char_vthAnsiToPc(&ch, nullptr, c.in, c.type, &flag), c.ch);  // without key: the character
  }
  unsigned char ch = 0;
  int flag = 0;
  EXPECT_EQ(osd_char_vthPcToAnsi(&ch, 0x81, &flag), 0xFC);
  EXPECT_EQ(ch, 0xFC);
  EXPECT_EQ(flag, 1);
}

}  // namespace

// Code pages without fixed tables go through the window system's
// translation to and from 850.
TEST(OsdCodePage, OtherCodePagesGoThroughTheTranslation) {
  char out[2];
  // 852: 0x81 is u with diaeresis as in 850; 0xA5 (a with ogonek) has no
  // ISO 8859-1 counterpart, nor does it exist in 850: kept unchanged.
  osd_char_pcStringToAnsi("\x81", out, 852);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xFC);
  osd_char_pcStringToAnsi("\xA5", out, 852);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xA5);
  // ANSI to 852: u with diaeresis exists (0x81); the pound sign does not.
  osd_char_ansiStringToPc("\xFC", out, 852);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x81);
  osd_char_ansiStringToPc("\xA3", out, 852);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 176);
  // An unknown code page keeps the PC text and marks the ANSI text.
  osd_char_pcStringToAnsi("\x81", out, 99999);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x81);
  osd_char_ansiStringToPc("\xFC", out, 99999);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 176);
}
