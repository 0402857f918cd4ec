// String primitives of veqcomp2: search, comparison, wildcards, splitting,
// tokens, copies, padding, moves, number conversion and sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "veq/str.h"

namespace {

// Offset of a search result in text, -1 for none.
long at(const char *found, const char *text) { return found ? found - text : -1; }

struct SearchCase {
  const char *needle, *text;
  long want;
};

TEST(StrSearch, StrindexFindsFirstExactOccurrence) {
  const SearchCase cases[] = {
      {"ab", "xaab", 2}, {"c", "abc", 2},  {"", "abc", 0},  {"", "", -1},
      {"a", "", -1},     {"abc", "ab", -1}, {"AB", "ab", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(strindex(c.needle, c.text), c.text), c.want) << c.needle << " in " << c.text;
}

TEST(StrSearch, IgnoreCaseUsesBitFoldButNeverMatchesPastTheEnd) {
  const SearchCase cases[] = {
      {"AB", "xaab", 2}, {"@", "`", 0},  {"[x", "a{X", 1},
      {"b ", "ab", -1},   // the text's zero would fold to a blank
      {"", "a", 0},      {"a", "", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(strindex_ignore_case(c.needle, c.text), c.text), c.want) << c.needle << " in " << c.text;
}

TEST(StrSearch, StrrindexFindsLastStartWithinLimit) {
  const char *t = "abxab";
  EXPECT_EQ(at(strrindex("ab", t, 100), t), 3);
  EXPECT_EQ(at(strrindex("ab", t, 4), t), 3);  // starts at 3, runs past the limit
  EXPECT_EQ(at(strrindex("ab", t, 3), t), 0);
  EXPECT_EQ(at(strrindex("ab", t, 0), t), -1);
  EXPECT_EQ(at(strrindex("abc", t, 100), t), -1);
  EXPECT_EQ(at(strrindex("", t, 100), t), 4);
  EXPECT_EQ(at(strrindex("", "", 100), ""), -1);
}

struct CompCase {
  const char *t1;
  char e1;
  const char *t2;
  char e2;
  int want;
};

TEST(StrCompare, StrcompWithOwnTerminators) {
  const CompCase cases[] = {
      {"PATH", 0, "PATH=c:\\veq", '=', 0},
      {"PATH", 0, "PATHX=1", '=', -1},
      {"PATHX=1", '=', "PATH", 0, 1},
      {"", 0, "", 0, 0},
      {"", 0, "a", 0, -3},
      {"a", 0, "", 0, 3},
      {"ab", 0, "ac", 0, -2},
      {"ac", 0, "ab", 0, 2},
      {"\xe9", 0, "a", 0, 2},  // bytes compare unsigned
      {"ab", '=', "ab", '=', 0},  // no terminator in either: ends at the zero
      {"ab", '=', "abc", '=', -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strcomp(c.t1, c.e1, c.t2, c.e2), c.want) << c.t1 << " / " << c.t2;
  EXPECT_EQ(streql("abc", "abc"), 1);
  EXPECT_EQ(streql("abc", "abd"), 0);
  EXPECT_EQ(streql("abc", "ABC"), 0);
}

struct LcompCase {
  const char *t1, *t2;
  int length, want;
};

TEST(StrCompare, StrlcompFoldsAndCountsLengthPlusOne) {
  const LcompCase cases[] = {
      {"ab", "AB", 0, 0},   {"ab", "AB", 1, 0},  {"ab", "abc", 2, -1},
      {"ab", "abc", 0, -1}, {"ab", "abX", 1, 0},  // prefix of two characters
      {"ab", "ab ", 2, 0},  // terminating zero folds to a blank
      {"ab", "ab", 5, 0},   {"a", "ab", 5, -1},  {"ab", "a", 5, -1},
      {"[", "{", 0, 0},     {"", "", 0, 0},      {"x", "y", 0, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strlcomp(c.t1, c.t2, c.length), c.want) << c.t1 << " / " << c.t2 << " / " << c.length;
}

struct WildCase {
  const char *pattern, *text;
  int fold, want;
};

TEST(StrWildcard, PatternsTable) {
  const WildCase cases[] = {
      {"*.TXT", "readme.txt", 0x20, 0},
      {"*.TXT", "readme.txt", 0, -1},
      {"!*.txt", "readme.txt", 0x20, -1},
      {"!*.txt", "readme.doc", 0x20, 0},
      {"a?c", "abc", 0, 0},
      {"a?c", "ac", 0, -1},
      {"a?*b", "ab", 0, 0},  // '?' before '*' is absorbed
      {"?*", "", 0, -1},     // the used-up text needs an all-'*' rest
      {"*", "", 0, 0},
      {"**", "", 0, 0},
      {"", "", 0, 0},
      {"", "a", 0, -1},
      {"abc", "abc", 0, 0},
      {"abc", "xabc", 0, -1},
      {"a*b*c", "axxbyyc", 0, 0},
      {"a*b*c", "axxbyy", 0, -1},
      {"*b*", "abc", 0, 0},
      {"a*?", "ab", 0, 0},
      {"a*?", "a", 0, -1},
      {"*x*y", "xyxxy", 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strwncomp(c.pattern, static_cast<int>(std::strlen(c.pattern)), c.text,
                        static_cast<int>(std::strlen(c.text)), c.fold),
              c.want)
        << c.pattern << " ~ " << c.text << " fold " << c.fold;
}

TEST(StrWildcard, StrwcmpIsExactAndTakesTextFirst) {
  EXPECT_EQ(strwcmp("readme.txt", "*.txt"), 0);
  EXPECT_EQ(strwcmp("README.TXT", "*.txt"), -1);
  EXPECT_EQ(strwcmp("*.txt", "readme.txt"), -1);
}

TEST(StrWildcard, LengthsLimitWhatIsCompared) {
  EXPECT_EQ(strwncomp("ab*", 2, "abc", 2, 0), 0);
  EXPECT_EQ(strwncomp("ab", 2, "abc", 3, 0), -1);
}

TEST(StrWildcard, ManyStarsDoNotBacktrackForever) {
  const std::string text(400, 'a');
  const char *p = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_EQ(strwcmp(text.c_str(), p), -1);
  EXPECT_EQ(strwcmp((text + "b").c_str(), p), 0);
}

TEST(StrSplit, BreaklineTable) {
  char buf[32];
  char *pieces[4];

  std::strcpy(buf, "a\nb\n");
  ASSERT_EQ(breakline(buf, '\n', pieces, 4), 3);
  EXPECT_STREQ(pieces[0], "a");
  EXPECT_STREQ(pieces[1], "b");
  EXPECT_STREQ(pieces[2], "");

  std::strcpy(buf, "a,,b,c,d");
  ASSERT_EQ(breakline(buf, ',', pieces, 3), 3);
  EXPECT_STREQ(pieces[1], "");
  EXPECT_STREQ(pieces[2], "b");  // its separator still became a zero; c,d dropped

  std::strcpy(buf, "");
  ASSERT_EQ(breakline(buf, ',', pieces, 4), 1);
  EXPECT_EQ(pieces[0], buf);
  EXPECT_EQ(breakline(buf, ',', pieces, 0), 0);
}

TEST(StrSplit, StrsizeCountsPiecesAndLength) {
  int count = 0, length = 0;
  EXPECT_EQ(strsize("a,b,,c", ',', &count, &length), 6);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(strsize("", ',', &count, &length), 0);
  EXPECT_EQ(count, 1);
}

class StrToken : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    comOpenAll(ctx);
  }
  void TearDown() override {
    comCloseAll(ctx);
    comxCloseDll(ctx);
  }
  // Every token of one scan; a null token ends it.
  std::vector<std::string> scan(char *text, const char *delims) {
    std::vector<std::string> out;
    for (char *t = dllstrtoken(ctx, text, delims); t; t = dllstrtoken(ctx, nullptr, delims))
      out.emplace_back(t);
    return out;
  }
  COM_DLL *ctx = nullptr;
};

TEST_F(StrToken, TokensTable) {
  struct Case {
    const char *text, *delims;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"abc", ",", {"abc"}},
      {",a,", ",", {"", "a", ""}},
      {"", ",", {""}},
      // a longer delimiter text is looked for whole, then by its tails
      {"a,;b;c", ",;", {"a", "", "b", "c"}},
      {"a,b", ",;", {"a,b"}},
      {"a\r\nb\nc", "\r\n", {"a", "", "b", "c"}},
      {"a,b", "", {"a,b"}},
  };
  for (const auto &c : cases) {
    std::string buf = c.text;
    EXPECT_EQ(scan(buf.data(), c.delims), c.want) << c.text << " at " << c.delims;
  }
}

TEST_F(StrToken, ScanEndsWithNullAndStaysEnded) {
  EXPECT_EQ(dllstrtoken(ctx, nullptr, ","), nullptr);  // nothing started
  char buf[] = "x,y";
  EXPECT_STREQ(dllstrtoken(ctx, buf, ","), "x");
  EXPECT_STREQ(dllstrtoken(ctx, nullptr, ","), "y");
  EXPECT_EQ(dllstrtoken(ctx, nullptr, ","), nullptr);
  EXPECT_EQ(dllstrtoken(ctx, nullptr, ","), nullptr);
}

TEST_F(StrToken, EachContextKeepsItsOwnPosition) {
  COM_DLL *other = comxOpenDll();
  ASSERT_NE(other, nullptr);
  comOpenAll(other);
  char a[] = "a1,a2", b[] = "b1,b2";
  EXPECT_STREQ(dllstrtoken(ctx, a, ","), "a1");
  EXPECT_STREQ(dllstrtoken(other, b, ","), "b1");
  EXPECT_STREQ(dllstrtoken(ctx, nullptr, ","), "a2");
  EXPECT_STREQ(dllstrtoken(other, nullptr, ","), "b2");
  comCloseAll(other);
  comxCloseDll(other);
}

TEST(StrCopy, StrcatlJoinsFromTheStart) {
  char buf[32] = "old content";
  char *end = strcatl(buf, "ab", "", "cd", nullptr);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(end, buf + 4);

  std::strcpy(buf, "x");
  end = strcatl(buf, buf, "yz", nullptr);  // dest is the first text
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(end, buf + 3);

  end = strcatl(buf, nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(end, buf);
}

TEST(StrCopy, ComStrCpyBoundsAndTerminates) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(com_str_cpy(buf, "abcdef", 3), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(com_str_cpy(buf, "ab", 5), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(com_str_cpy(buf, "ab", 0), 0);
  EXPECT_STREQ(buf, "");
}

TEST(StrCopy, ComCpmaxWalksStringsAndReportsOverflow) {
  char dst[5];
  std::memset(dst, '#', sizeof dst);
  EXPECT_EQ(com_cpmax("0123456789", dst, 5), COM_CPMAX_NOFIT);
  EXPECT_STREQ(dst, "0123");

  const char seq[] = "ab\0cd\0";
  const char *p = com_cpmax(seq, dst, 5);
  EXPECT_EQ(p, seq + 3);
  EXPECT_STREQ(dst, "ab");
  p = com_cpmax(p, dst, 5);
  EXPECT_EQ(p, seq + 6);
  EXPECT_STREQ(dst, "cd");

  // At most size - 1 bytes are copied, terminator included.
  const char *abc = "abc";
  EXPECT_EQ(com_cpmax(abc + 1, dst, 4), abc + 4);
  EXPECT_STREQ(dst, "bc");
  EXPECT_EQ(com_cpmax(abc, dst, 4), COM_CPMAX_NOFIT);
  EXPECT_STREQ(dst, "abc");

  std::memset(dst, '#', sizeof dst);
  EXPECT_EQ(com_cpmax(abc, dst, 0), abc);
  EXPECT_EQ(dst[0], '#');
}

TEST(StrPad, PadCutAndTrim) {
  char buf[16] = "ab";
  EXPECT_EQ(com_padsp(buf, 4), 0);
  EXPECT_STREQ(buf, "ab  ");
  std::strcpy(buf, "abcdef");
  com_padsp(buf, 4);
  EXPECT_STREQ(buf, "abcd");
  com_padsp(buf, 0);
  EXPECT_STREQ(buf, "");

  std::strcpy(buf, "a b  ");
  com_rmtrsp(buf);
  EXPECT_STREQ(buf, "a b");
  std::strcpy(buf, "   ");
  com_rmtrsp(buf);
  EXPECT_STREQ(buf, "");
}

TEST(StrMove, FillAndOverlappingMoves) {
  char buf[16] = "abcdefgh";
  EXPECT_EQ(com_fillbf('x', buf, 3), buf + 3);
  EXPECT_STREQ(buf, "xxxdefgh");
  EXPECT_EQ(com_fillbf('y', buf, 0), buf);

  std::strcpy(buf, "abcdefgh");
  EXPECT_EQ(movebytes(buf, buf + 2, 6), buf + 2);  // forward overlap
  EXPECT_STREQ(buf, "ababcdef");
  std::strcpy(buf, "abcdefgh");
  EXPECT_EQ(Hmovebytes(buf + 2, buf, 6), buf);  // backward overlap, source first
  EXPECT_STREQ(buf, "cdefghgh");
  EXPECT_EQ(movebytes("zz", buf, 0), buf);
  EXPECT_STREQ(buf, "cdefghgh");
}

struct NumCase {
  const char *text;
  int32_t want;
};

TEST(StrNumber, AtoxTable) {
  const NumCase cases[] = {
      {"0x1F", 31},         {"1f", 31},        {"10x5", 5},  // reads behind the first 0x
      {"0X1f", 31},         {"x0x10", 16},     {"", 0},
      {"0x", 0},            {"7fffffff", INT32_MAX},
      {"FFFFFFFF", -1},     {"123456789", 0x23456789},  // a ninth digit wraps
      {"80000000", INT32_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(atox(c.text), c.want) << c.text;
}

TEST(StrNumber, AtooTable) {
  const NumCase cases[] = {
      {"17", 15},  {"777", 511},          {"", 0},
      {"8", 0},    {"37777777777", -1},   {"40000000000", 0},  // wraps modulo 2^32
  };
  for (const auto &c : cases) EXPECT_EQ(atoo(c.text), c.want) << c.text;
}

TEST(StrNumber, ComAbs) {
  EXPECT_EQ(com_abs(-5), 5);
  EXPECT_EQ(com_abs(5), 5);
  EXPECT_EQ(com_abs(0), 0);
  EXPECT_EQ(com_abs(INT32_MIN), INT32_MAX);  // no 32-bit absolute value exists
}

// Letter fold as the sort defines it.
std::string folded(const char *s) {
  std::string out;
  for (auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
    unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) c |= 0x20;
    out += static_cast<char>(c);
  }
  return out;
}

TEST(StrSort, OrdersByLetterFold) {
  char b[] = "b", A[] = "A", a[] = "a", D[] = "D";
  char *v[] = {b, A, a, D};
  com_sort_array(v, 4);
  EXPECT_EQ(folded(v[0]), "a");
  EXPECT_EQ(folded(v[1]), "a");
  EXPECT_STREQ(v[2], "b");
  EXPECT_STREQ(v[3], "D");

  char e1[] = "\xC9t", e2[] = "\xE9s", br[] = "[", z[] = "z";
  char *w[] = {e1, br, z, e2};
  com_sort_array(w, 4);  // 0xC9 folds to 0xE9; '[' is not a letter
  EXPECT_STREQ(w[0], "[");
  EXPECT_STREQ(w[1], "z");
  EXPECT_STREQ(w[2], "\xE9s");
  EXPECT_STREQ(w[3], "\xC9t");

  com_sort_array(nullptr, 0);
}

TEST(StrSort, LargerVectorIsSorted) {
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 257; ++i) {
    std::string s;
    for (int n = rng() % 6; n >= 0; --n) s += "aAbBzZ_\xC0\xE0"[rng() % 9];
    texts.push_back(s);
  }
  std::vector<char *> v;
  for (auto &s : texts) v.push_back(s.data());
  com_sort_array(v.data(), static_cast<int>(v.size()));
  for (size_t i = 1; i < v.size(); ++i)
    EXPECT_LE(folded(v[i - 1]), folded(v[i])) << i;
}

}  // namespace
