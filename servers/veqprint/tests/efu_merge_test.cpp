// The merge of electronic forms: placeholders, line selection, pictures,
// symbol texts, data references and bad forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "efu.h"
#include "tdp_fixture.h"
#include "veq/fet.h"

namespace {

using namespace veq::tdp;
using tdptest::Image;

class EfuMerge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

std::string merge(const std::string &form, const Image &data, EfuMergeSpec spec = {}) {
  EfuData d(data.data());
  std::string out;
  EXPECT_EQ(efu_exec(form, d, spec, out), 0);
  return out;
}

TEST_F(EfuMerge, PlaceholdersAreReplacedByTheirValues) {
  Image data(Image::Items{{"name", "Ann"},
              {"lines", "first\nsecond"},
              {"amount", "+12.30", TLV_NUMBER},
              {"empty", ""},
              {"x31", "long"}});
  const std::string n31(31, 'n');
  struct Case {
    const char *why;
    std::string form, want;
  } cases[] = {
      {"plain", "Dear &name;!", "Dear Ann!"},
      {"line 2", "[&lines[2];]", "[second]"},
      {"line 3 of two", "[&lines[3];]", "[]"},
      {"line 0", "[&lines[0];]", "[]"},
      {"no ']'", "[&lines[2;]", "[]"},
      {"line feeds become blanks", "&lines;", "first second"},
      {"ESC before the tag", "\x1b&l1O&name;", "\x1b&l1OAnn"},
      {"31 characters", "&" + n31 + ";&name;", "&" + n31 + ";Ann"},
      {"missing item", "<&nobody;>", "<>"},
      {"empty value", "<&empty;>", "<>"},
      {"type 6 without its '+'", "&amount;", "12.30"},
      {"control byte in the text", "<&na\x01me;>", "<>"},
      {"start tag at the end", "abc&", "abc&"},
      {"no end tag", "a&name b", "a&name b"},
      {"many start tags", std::string(10000, '&'), std::string(10000, '&')},
  };
  for (const Case &c : cases) EXPECT_EQ(merge(c.form, data), c.want) << c.why;
}

TEST_F(EfuMerge, TagsAndTheLongestText) {
  Image data(Image::Items{{"name", "Ann"}, {"abcdefghij", "ten"}});
  EfuMergeSpec s;
  s.startTag = "<<";
  s.endTag = ">>";
  EXPECT_EQ(merge("a<<name>>b&name;", data, s), "aAnnb&name;");
  s = {};
  s.maxText = 9;
  EXPECT_EQ(merge("&abcdefghij;", data, s), "&abcdefghij;");
  s.maxText = 10;
  EXPECT_EQ(merge("&abcdefghij;", data, s), "ten");
  // Above 30 counts as 30.
  s.maxText = 100;
  const std::string n31(31, 'n');
  EXPECT_EQ(merge("&" + n31 + ";", data, s), "&" + n31 + ";");
  // Equal or empty tags are refused.
  EfuData d(data.data());
  std::string out;
  s = {};
  s.endTag = "&";
  EXPECT_EQ(efu_exec("x", d, s, out), 90);
  s.endTag = "";
  EXPECT_EQ(efu_exec("x", d, s, out), 90);
}

TEST_F(EfuMerge, SymbolTextsReplaceInsertedCharactersOnly) {
  EXPECT_EQ(efu_symtext("<27>(s1B"), std::string("\x1b(s1B"));
  EXPECT_EQ(efu_symtext("<256>x<7"), "<256>x<7");
  EXPECT_EQ(efu_symtext("<0>"), std::string(1, '\0'));
  EXPECT_EQ(efu_symtext("<1234>"), "<1234>");
  EfuSymbols table;
  table[225] = efu_symtext("<27>(s1B");
  Image data(Image::Items{{"word", "a\xe1" "b"}});
  EfuMergeSpec s;
  s.symbols = &table;
  // The form's own bytes stay as they are.
  EXPECT_EQ(merge("\xe1&word;", data, s), std::string("\xe1" "a\x1b(s1Bb"));
}

// The formatter double: records what the merge hands it.
int lastMode = 0;
std::string lastPicture;
char *recordFormat(const char *value, const char *picture, int mode, char *result, int size, TLV_ADM *) {
  lastMode = mode;
  lastPicture = picture;
  std::snprintf(result, static_cast<size_t>(size), "[%s]", value);
  return result;
}
char *failFormat(const char *, const char *, int, char *, int, TLV_ADM *) { return nullptr; }

TEST_F(EfuMerge, PicturesGoToTheFormatterWithTheirAlignment) {
  Image data(Image::Items{{"amount", "+5", TLV_NUMBER}});
  EfuMergeSpec s;
  s.format = recordFormat;
  struct Case {
    const char *form;
    int mode;
    const char *picture;
  } cases[] = {
      {"&amount(RZZ9);", 3, "ZZ9"},
      {"&amount(LXX);", 2, "XX"},
      {"&amount(ZZ9);", 1, "ZZ9"},
  };
  for (const Case &c : cases) {
    // With a picture the '+' reaches the formatter.
    EXPECT_EQ(merge(c.form, data, s), "[+5]") << c.form;
    EXPECT_EQ(lastMode, c.mode) << c.form;
    EXPECT_EQ(lastPicture, c.picture) << c.form;
  }
  EXPECT_EQ(merge("<&amount(ZZ9;>", data, s), "<>") << "no ')'";
  s.format = failFormat;
  EXPECT_EQ(merge("<&amount(ZZ9);>", data, s), "<>") << "no result";
  // Without a double the runtime's picture edit formats the value.
  char want[kEfuPictureRoom];
  ASSERT_NE(fet_ftvar("+5", "ZZ9", 3, want, sizeof want, nullptr), nullptr);
  EXPECT_EQ(merge("&amount(RZZ9);", data), want);
}

TEST_F(EfuMerge, ReferencesAreFollowedFiveTimes) {
  Image data(Image::Items{{"r1", "%r2"}, {"r2", "%r3"}, {"r3", "%r4"}, {"r4", "%r5"}, {"r5", "%r6"}, {"r6", "end"},
              {"loop", "%loop"}});
  EfuData d(data.data());
  EXPECT_EQ(efu_gdat("plain", d), "plain");
  EXPECT_EQ(efu_gdat("%r6", d), "end");
  EXPECT_EQ(efu_gdat("%r2", d), "end") << "five references";
  EXPECT_EQ(efu_gdat("%r1", d), std::nullopt) << "a sixth is not followed";
  EXPECT_EQ(efu_gdat("%loop", d), std::nullopt) << "a circle ends";
  EXPECT_EQ(efu_gdat("%missing", d), std::nullopt);
}

TEST_F(EfuMerge, ABufferThatCannotBeReadHoldsNothing) {
  const char bad[] = "\xB4\x56\x00\x0C\xCF\x00\x00\x20zzzz";
  EfuData d(bad);
  EXPECT_FALSE(d.ok());
  std::string out;
  EXPECT_EQ(efu_exec("<&zz;>", d, {}, out), 0);
  EXPECT_EQ(out, "<>");
  EfuData none(nullptr);
  EXPECT_FALSE(none.find("x"));
}

}  // namespace
