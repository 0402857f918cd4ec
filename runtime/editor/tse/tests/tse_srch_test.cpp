// Text search: codes the search passes over, blanks that stand for line
// ends, case folding, the backward start and the restart after a failed
// partial match; the search request of receive.
#include <cstring>

#include "tse_fixture.h"
#include "tse_ops_fixture.h"

namespace tsetest {
namespace {

int32_t find(const char *pattern, int32_t start, int32_t dir = 1, int32_t ignore = 0, int32_t *skipped = nullptr) {
  int32_t dummy = -7;
  return srch_buf(start, dir, ignore, reinterpret_cast<const uint8_t *>(pattern),
                  static_cast<int32_t>(std::strlen(pattern)), skipped != nullptr ? skipped : &dummy);
}

TEST_F(TseTest, AWordBrokenBehindAHyphenationPointIsFoundAsOneWord) {
  // "sepa-" / "rated": the soft line end behind the point is not seen.
  load("the sepa\x1e" "2r\x1d" "2\nated text\x1f" "i");
  ASSERT_EQ(codes(9, 9), "\n");
  int32_t skipped = -1;
  EXPECT_EQ(find("separated", 0, 1, 0, &skipped), 4);
  EXPECT_EQ(skipped, 1);
  // A soft line end without a point before it is a blank of the pattern.
  TearDown();
  SetUp();
  load("one\ntwo three\x1f" "i");
  EXPECT_EQ(find("one two", 0), 0);
  EXPECT_EQ(find("onetwo", 0), -1);
  // A filler and a code placed by word wrap are passed over.
  TearDown();
  SetUp();
  load("ab\x1e" "5c\x1d" "5d\x1f" "i");
  EXPECT_EQ(find("abd", 0, 1, 0, &skipped), 0);
  EXPECT_EQ(skipped, 1);
}

TEST_F(TseTest, IgnoringCaseFoldsOnlyTheLettersAToZ) {
  load("Apple APPLE \xc4pfel \xe4pfel\x1f" "i");
  struct Case {
    const char *pattern;
    int32_t start, ignore, want;
  } cases[] = {
      {"apple", 0, 1, 0},  {"apple", 1, 1, 6},     {"apple", 0, 0, -1},  {"APPLE", 0, 0, 6},
      {"\xe4pfel", 0, 1, 18}, {"\xc4pfel", 0, 1, 12}, {"a*ple", 0, 1, 0}, {"*", 3, 0, 3},
  };
  for (const Case &c : cases) EXPECT_EQ(find(c.pattern, c.start, 1, c.ignore), c.want) << c.pattern;
}

TEST_F(TseTest, TheHardBlankIsABlankOnlyWithCaseIgnored) {
  load("a\x1f" "4b\x1f" "i");
  EXPECT_EQ(find("a b", 0, 1, 1), 0);
  EXPECT_EQ(find("a b", 0, 1, 0), -1);
}

TEST_F(TseTest, BackwardsTheSearchStartsWhereTheWholePatternFits) {
  load("abcabc\x1f" "i");  // text_len 8
  for (int32_t start : {6, 5, 4, 3}) EXPECT_EQ(find("abc", start, 0), 3) << start;
  EXPECT_EQ(find("abc", 2, 0), 0);
  EXPECT_EQ(find("cab", 6, 0), 2);
}

TEST_F(TseTest, AFailedPartialMatchRestartsNextToWhereItBegan) {
  load("aab azay\x1f" "i");
  EXPECT_EQ(find("ab", 0), 1);  // "a" at 0, "a" is no "b": again from 1
  EXPECT_EQ(find("az", 7, 0), 4);
  EXPECT_EQ(find("ay", 7, 0), 6);
  EXPECT_EQ(find("zay", 7, 0), 5);
}

TEST_F(TseTest, EmptyLongAndStarPatternsAndStartsOutsideTheText) {
  load("abc\x1f" "i");
  int32_t skipped = 42;
  EXPECT_EQ(srch_buf(0, 1, 0, reinterpret_cast<const uint8_t *>(""), 0, &skipped), -1);
  EXPECT_EQ(skipped, 42);  // not touched
  EXPECT_EQ(find("abcdefgh", 0, 1, 0, &skipped), -1);
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(find("abc", -1), -1);
  EXPECT_EQ(find("abc", 99, 1), -1);
  EXPECT_EQ(find("****", 0), 0);  // the line end is a code as well
  EXPECT_EQ(find("*****", 0), -1);
  // A pattern given by its zero.
  EXPECT_EQ(srch_buf(0, 1, 0, reinterpret_cast<const uint8_t *>("bc"), 0, &skipped), 1);
  // A long pattern is searched whole.
  const std::string word(40, 'q');
  TearDown();
  SetUp();
  load("x" + word + "\x1f" "i");
  EXPECT_EQ(find(word.c_str(), 0), 1);
  EXPECT_EQ(find((word + "q").c_str(), 0), -1);
}

}  // namespace
}  // namespace tsetest

namespace tseops {
namespace {

// The items of a search request: options (when given) and the pattern.
void search_items(KOZ_PB *pb, const char *pattern, const char *opts = nullptr) {
  hoi_pbclr(pb, 0x10);
  hoi_pbput32(pb, HOI_SUB_FUN, 0);  // plain values, not whole items
  if (opts != nullptr) {
    ASSERT_EQ(hoi_bfput(pb, opts, 0xC418, 3), 0);
  }
  if (pattern != nullptr) {
    ASSERT_EQ(hoi_bfput(pb, pattern, 0xC716, static_cast<int>(std::strlen(pattern)) + 1), 0);
  }
}

TEST_F(TseOps, ReceiveFourPutsTheCursorOnTheMatch) {
  ASSERT_EQ(newText(3), 0);
  ASSERT_EQ(insert("first line\x1fH\nsecond Line\x1f" "i"), 0);
  search_items(main_, "line", "\0\1\1");  // ignore case, forwards
  EXPECT_EQ(receive(1, 8, 4), 0);  // from "line" of the first row on
  EXPECT_EQ(pb16(HOI_CUR_ROW), 2);
  EXPECT_EQ(pb16(HOI_CUR_COL), 8);
  // Case kept: no "Line" is "line" behind the cursor.
  search_items(main_, "Line");
  EXPECT_EQ(receive(1, 1, 4), 0);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 2);
  search_items(main_, "nothing");
  EXPECT_EQ(receive(1, 1, 4), 95);
  search_items(main_, nullptr);
  EXPECT_EQ(receive(1, 1, 4), 95);  // no pattern item
  search_items(main_, "");
  EXPECT_EQ(receive(1, 1, 4), 95);  // an empty pattern
}

}  // namespace
}  // namespace tseops
