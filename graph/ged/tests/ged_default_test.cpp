// The built-in description read through the lexical layer: its lines,
// names and attributes as the parser's passes meet them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ged_default.h"
#include "ged_lex.h"

namespace {

TEST(GedDefault, TwentyTwoPartsOfOneThousandThreeHundredFiftyOneCharacters) {
  size_t total = 0;
  for (int i = 0; i < gedDefaultPartCount; ++i) total += strlen(gedDefaultParts()[i]);
  EXPECT_EQ(total, 1351u);
  EXPECT_EQ(gedDefaultDescription().size(), 1351u);
}

TEST(GedDefault, SplitsIntoItsLinesWithTheBinFileKept) {
  const std::string &d = gedDefaultDescription();
  char delim = '\n';
  std::string work;
  int n = gedSkipWhiteSpace(d.data(), d.size(), delim, work);
  EXPECT_EQ(delim, '@');
  EXPECT_EQ(n, 23);  // 22 lines and the empty one behind the last '@'
  std::vector<char *> lines(static_cast<size_t>(n) + 2);
  ASSERT_EQ(gedBreakline(work.data(), delim, lines.data(), n + 1), 23);
  EXPECT_STREQ(lines[0], "Linedelim=");
  EXPECT_STREQ(lines[3], "Valuedelim=,");
  EXPECT_STREQ(lines[22], "");
  struct {
    int line;
    const char *name, *keyword, *value;
  } cases[] = {
      {4, "Breakpoint", "name=", "breakpoint"},
      {5, "Cursor", "dll=", "veqged$$.dll"},
      {6, "Condition", "nid=", "1"},
      {8, "Comment", "pos=", "326"},
      {10, "SaveBin", "file=", "\"d:\\temp\\save.nsk\""},
      {12, "Main", "nid=", "1024"},
      {19, "Except", "nid=", "9"},
      {21, "Defstruc", "bitmap=", "veqged$$.struct"},
  };
  for (auto &c : cases) {
    std::string line = lines[static_cast<size_t>(c.line)];
    char *halves[33];
    ASSERT_GE(gedBreakline(line.data(), ':', halves, 32), 2) << c.name;
    EXPECT_STREQ(halves[0], c.name);
    char *attrs[129];
    int k = gedBreakline(halves[1], ';', attrs, 128);
    const char *found = nullptr;
    for (int i = 0; i < k && !found; ++i) found = gedKeyword(attrs[i], c.keyword);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_STREQ(found, c.value) << c.name;
  }
  EXPECT_EQ(gedUnquote("\"d:\\temp\\save.nsk\""), "d:\\temp\\save.nsk");
}

}  // namespace
