// The text appender: appended bytes arrive in order, NUL-terminated, and the
// area grows by the appended bytes plus 8,192 whenever fewer than 300 bytes
// would stay free behind the text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "veq/bpa_txt.h"

namespace {

TEST(BpaTxt, GrowthKeepsThreeHundredBytesFree) {
  struct Case {
    uint32_t first;      // size at open
    uint32_t preFill;    // bytes appended before
    uint32_t count;      // bytes of the append under test
    uint32_t sizeAfter;  // expected size after it
  };
  const Case cases[] = {
      {8192, 0, 100, 8192},             // far below the slack
      {8192, 7791, 100, 8192},          // used + count + 300 = 8191: still fits
      {8192, 7792, 100, 8192 + 100 + 8192},   // reaches size - 300: grows
      {8192, 0, 20000, 8192 + 20000 + 8192},  // one piece larger than the area
      {1, 0, 1, 1 + 1 + 8192},                // a tiny area grows at the first byte
  };
  for (const Case &c : cases) {
    BPA_TXT t;
    ASSERT_EQ(bpa_txt_open(&t, c.first), 0);
    EXPECT_EQ(t.tabWidth, 8);
    EXPECT_EQ(t.lineWidth, 300);
    const std::string pre(c.preFill, 'p'), piece(c.count, 'x');
    if (c.preFill) {
      ASSERT_EQ(bpa_txt_append(&t, c.preFill, pre.data()), 0);
    }
    ASSERT_EQ(bpa_txt_append(&t, c.count, piece.data()), 0);
    EXPECT_EQ(t.size, c.sizeAfter) << c.first << "/" << c.preFill << "/" << c.count;
    EXPECT_EQ(t.used, c.preFill + c.count);
    EXPECT_EQ(std::string(t.text), pre + piece);
    bpa_txt_close(&t);
    EXPECT_EQ(t.text, nullptr);
  }
}

TEST(BpaTxt, ManySmallAppendsKeepTheTextWhole) {
  BPA_TXT t;
  ASSERT_EQ(bpa_txt_open(&t, 64), 0);
  std::string expect;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = std::to_string(i) + (i % 7 ? "," : "\n");
    ASSERT_EQ(bpa_txt_append(&t, uint32_t(piece.size()), piece.data()), 0);
    expect += piece;
    ASSERT_LT(t.used + 300, t.size);
  }
  EXPECT_EQ(std::string(t.text, t.used), expect);
  EXPECT_EQ(t.text[t.used], 0);
  char *mine = bpa_txt_take(&t);
  EXPECT_EQ(t.text, nullptr);
  EXPECT_EQ(std::string(mine), expect);
  std::free(mine);
}

TEST(BpaTxt, AnAppendThatCannotGrowLeavesTheText) {
  BPA_TXT t;
  ASSERT_EQ(bpa_txt_open(&t, 16), 0);
  ASSERT_EQ(bpa_txt_append(&t, 3, "abc"), 0);
  // No area can hold four gigabytes more: refused, the text unchanged.
  EXPECT_EQ(bpa_txt_append(&t, UINT32_MAX - 100, "x"), 51);
  EXPECT_EQ(std::string(t.text), "abc");
  bpa_txt_close(&t);
  EXPECT_EQ(bpa_txt_append(&t, 1, "x"), 51);  // a closed text takes nothing
}

}  // namespace
