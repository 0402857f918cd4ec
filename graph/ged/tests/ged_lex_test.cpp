// The lexical layer of the element description language: normalisation,
// splitting, keywords, numbers, yes/no values, delimiters and colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ged_lex.h"

namespace {

struct Normalised {
  std::string text;
  int lines;
  char delim;
};

Normalised normalise(const std::string &in, char delim = '\n') {
  Normalised r{{}, 0, delim};
  r.lines = gedSkipWhiteSpace(in.data(), in.size(), r.delim, r.text);
  return r;
}

std::vector<std::string> split(std::string text, char delim, int max) {
  std::vector<char *> parts(static_cast<size_t>(max) + 1, reinterpret_cast<char *>(1));
  int n = gedBreakline(text.data(), delim, parts.data(), max);
  EXPECT_EQ(parts[static_cast<size_t>(n)], nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(parts[static_cast<size_t>(i)]);
  return out;
}

TEST(GedLex, NormalisationDropsCommentsBlanksAndEmptyLines) {
  struct {
    const char *in, *out;
    int lines;
  } cases[] = {
      {"a b\tc\r", "abc", 1},
      {"\n\n a:b \n\n\nc:d\n", "a:b\nc:d\n", 3},
      {"a:x;// comment\nb:y", "a:x;b:y", 1},             // the comment takes its line feed
      {"a:x;// to the end", "a:x;", 1},
      {"a/* one\n two */b", "ab", 1},
      {"a/* never closed", "a", 1},
      {"Text=\"a  b // c\"x y", "Text=\"a  b // c\"xy", 1},  // quoted stretch copied unchanged
      {"\"a\"\"b c\" d", "\"a\"\"b c\"d", 1},              // a doubled quote does not end it
      {"\"open to the end  x", "\"open to the end  x", 1},
      {"a\\ b", "a b", 1},                                   // escaped blank kept
      {"a\\\nb", "ab", 1},                                   // continued line
      {"a\\\"b c\"", "a\"bc\"", 1},                          // escaped quote opens no stretch
      {"a\\//b", "a//b", 1},
      {"trailing\\", "trailing", 1},
      {"", "", 1},
  };
  for (auto &c : cases) {
    Normalised n = normalise(c.in);
    EXPECT_EQ(n.text, c.out) << c.in;
    EXPECT_EQ(n.lines, c.lines) << c.in;
    EXPECT_EQ(n.delim, '\n') << c.in;
  }
}

TEST(GedLex, LinedelimChangesTheDelimiterAfterThePass) {
  // Comments still end at the line feed in force before the pass: without
  // line feeds a "//" comment runs to the end.
  Normalised n = normalise("Linedelim=@@a:b@c:d// x@e:f@g:h");
  EXPECT_EQ(n.delim, '@');
  EXPECT_EQ(n.text, "Linedelim=@@a:b@c:d");
  EXPECT_EQ(n.lines, 4);
  Normalised ctl = normalise("LINEDELIM=^j\na:b\n");
  EXPECT_EQ(ctl.delim, '\n');
  Normalised semi = normalise("linedelim=^Xa\x18" "b");
  EXPECT_EQ(semi.delim, '\x18');
  EXPECT_EQ(semi.lines, 2);
  Normalised none = normalise("Linedelim=");  // nothing behind it: unchanged
  EXPECT_EQ(none.delim, '\n');
}

TEST(GedLex, BreaklineSplitsOutsideQuotesUpToItsMaximum) {
  EXPECT_EQ(split("a;b;;c", ';', 128), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(split("Text=\"x;y\";n='p;q';z", ';', 128),
            (std::vector<std::string>{"Text=\"x;y\"", "n='p;q'", "z"}));
  EXPECT_EQ(split("a;\"open;to;end", ';', 128), (std::vector<std::string>{"a", "\"open;to;end"}));
  EXPECT_EQ(split("a:b:c:d", ':', 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split("", ';', 4), (std::vector<std::string>{""}));
  // 200 entries into an array of 128 + 1: the first 128 kept, nothing
  // written behind the array.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "e" + std::to_string(i) + ";";
  std::vector<char *> parts(130, reinterpret_cast<char *>(1));
  int n = gedBreakline(many.data(), ';', parts.data(), 128);
  EXPECT_EQ(n, 128);
  EXPECT_STREQ(parts[127], "e127");
  EXPECT_EQ(parts[128], nullptr);
  EXPECT_EQ(parts[129], reinterpret_cast<char *>(1));
}

TEST(GedLex, ValuesReadAsTheLanguageDefines) {
  EXPECT_STREQ(gedKeyword("xxCLASS=node", "class="), "node");
  EXPECT_EQ(gedKeyword("clas=node", "class="), nullptr);
  struct {
    const char *in;
    long v;
  } numbers[] = {{"12", 12},    {"-7x", -7}, {"+3", 3},   {"", 0},
                 {"abc", 0},    {"-", 0},    {"99999999999999", 2147483647L},
                 {"-99999999999999", -2147483648L}};
  for (auto &c : numbers) EXPECT_EQ(gedNumber(c.in), c.v) << c.in;
  struct {
    const char *in;
    bool v;
  } yesno[] = {{"false", true}, {"", true}, {"no", false}, {"Nope", false}, {"yes", true}};
  for (auto &c : yesno) EXPECT_EQ(gedYesNo(c.in), c.v) << c.in;
  char d = '?';
  EXPECT_TRUE(gedDelimiter("^M", d));
  EXPECT_EQ(d, '\r');
  EXPECT_TRUE(gedDelimiter("^", d));  // a trailing '^' is the character itself
  EXPECT_EQ(d, '^');
  EXPECT_TRUE(gedDelimiter("|x", d));
  EXPECT_EQ(d, '|');
  d = '?';
  EXPECT_FALSE(gedDelimiter("", d));
  EXPECT_EQ(d, '?');
  EXPECT_EQ(gedUnquote("\"Bold Italic\""), "Bold Italic");
  EXPECT_EQ(gedUnquote("\"open"), "\"open");
  EXPECT_EQ(gedUnquote("plain"), "plain");
}

TEST(GedLex, ColoursNeedExactlyThreeNumbers) {
  struct {
    const char *in;
    char delim;
    bool ok;
    uint32_t rgb;
  } cases[] = {
      {"RGB(1,2,3)", ',', true, 0x010203},
      {"rgb(255,300,0)", ',', true, 0xFF2C00},  // green 300 gives 44
      {"RGB(-1,0,0)", ',', true, 0xFF0000},
      {"RGB(1|2|3)", '|', true, 0x010203},
      {"RGB(1,2)", ',', false, 0},
      {"RGB(1,2,3,4)", ',', false, 0},
      {"RGB(1,2,3", ',', false, 0},  // no ')'
      {"(1,2,3)", ',', false, 0},
  };
  for (auto &c : cases) {
    uint32_t rgb = 0xDEADBEEF;
    EXPECT_EQ(gedColor(c.in, c.delim, rgb), c.ok) << c.in;
    EXPECT_EQ(rgb, c.ok ? c.rgb : 0xDEADBEEF) << c.in;
  }
}

}  // namespace
