// String functions under their non-standard names, and the small services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/osd.h"

namespace {

TEST(OsdString, AtoiInRadix10And16) {
  struct {
    const char *text;
    int radix, value;
  } cases[] = {
      {"  -12", 10, -12}, {"-12", 16, 0x12}, {"1F", 16, 31},   {"1f", 16, 31},  {"x1", 10, 0},
      {"x1", 16, 0},      {"+7", 10, 7},     {"\t\n42z", 10, 42}, {"12", 8, 0}, {"", 10, 0},
      {"--1", 10, 0},     {"FFFFFFFF", 16, -1},
  };
  for (const auto &c : cases) EXPECT_EQ(osd_str_atoi(c.text, c.radix), c.value) << c.text << " radix " << c.radix;
}

TEST(OsdString, NumbersToText) {
  char buf[40];
  EXPECT_STREQ(osd_str_itoa(-255, buf, 10), "-255");
  EXPECT_STREQ(osd_str_itoa(-1, buf, 16), "ffffffff");  // a sign in radix 10 only
  EXPECT_STREQ(osd_str_itoa(255, buf, 2), "11111111");
  EXPECT_STREQ(osd_str_ltoa(INT32_MIN, buf, 10), "-2147483648");
  EXPECT_STREQ(osd_str_ltoa(35, buf, 36), "z");
}

TEST(OsdString, CaseFillAndCompare) {
  char s[] = "MiXed 1";
  EXPECT_STREQ(osd_str_strlwr(s), "mixed 1");
  EXPECT_STREQ(osd_str_strupr(s), "MIXED 1");
  EXPECT_STREQ(osd_str_strnset(s, '*', 3), "***ED 1");
  EXPECT_STREQ(osd_str_strset(s, '-'), "-------");
  EXPECT_EQ(osd_str_stricmp("Abc", "aBC"), 0);
  EXPECT_LT(osd_str_stricmp("abc", "ABD"), 0);
  EXPECT_GT(osd_str_stricmp("abcd", "ABC"), 0);
  EXPECT_EQ(osd_str_strnicmp("abcX", "ABCy", 3), 0);
  char *d = osd_str_strdup("copy");
  EXPECT_STREQ(d, "copy");
  std::free(d);
  char keep[] = "AbC";
  osd_char_stringToUpper(keep);
  osd_char_stringToLower(keep);
  EXPECT_STREQ(keep, "AbC");
}

TEST(OsdString, TimeAndKeys) {
  int32_t t = osd_clkticks();
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 24 * 3600000);
  EXPECT_EQ(t % 10, 0);  // hundredths of a second
  ASSERT_NE(osd_time_getlocal(), nullptr);
  EXPECT_EQ(osd_key_isSet(1), 0);
}

}  // namespace
