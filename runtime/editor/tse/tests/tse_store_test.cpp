// The stored text format: fixtures read and written back byte for byte,
// attributes, fill runs, plain characters, overflow, and bad input.
#include "tse_fixture.h"

namespace tsetest {
namespace {

struct Fixture {
  const char *what;
  std::string stored;
  std::string text;     // codes after reading into an empty text
  std::string written = {};  // when the text writes back otherwise
};

const Fixture Fixtures[] = {
    {"empty", "", std::string("\n\x15")},
    {"two characters", "ab\x1f" "i", std::string("ab\n\x15")},
    {"paragraph end", "ab\x1fH\ncd\x1f" "i", std::string("ab\x1f" "cd\n\x15")},
    {"hard line end", "ab\x1f" "5\ncd\x1f" "i", std::string("ab\x11" "cd\n\x15")},
    {"soft line end", "ab\ncd\x1f" "i", std::string("ab\ncd\n\x15")},
    {"fill cells", "x\x1fS005y\x1f" "i", std::string("x\x01\x01\x01\x01\x01y\n\x15")},
    {"tab and decimal tab", "a\x1f" "9b\x1f" "8" "1\x1fR" "5\x1f" "g",
     std::string("a\x10" "b\x1c" "1\x05" "5\n\x15")},
    {"centre mark", "\x1f" "a\n\x1f" "2Title\x1fH\n", std::string("\x04Title\x1f\n\x15")},
    {"hard blank", "a\x1f" "4b\x1f" "i", std::string("a\x1d" "b\n\x15")},
    // A reference without its markers is a complete reference: it is
    // written back with them.
    {"reference", "Dear \x1f" "1name\x1f=\x1f" "f", std::string("Dear \x0bname\x0c\n\x15"),
     "Dear \x1fT\x1f" "1name\x1f=\x1f" "1name\x1f=\x1f" "1name\x1f=\x1fU\x1f" "f"},
    {"unexpanded reference", "Dear \x1fT\x1f" "1N\x1f=\x1f" "1N\x1f=\x1f" "1N\x1f=\x1fU!\x1f" "f",
     std::string("Dear \x0bN\x0c!\n\x15")},
    {"expanded value", "\x1fM\x1f" "1N\x1f=abc\x1f" "1N\x1f=\x1fQ\x1f" "i", std::string("abc\n\x15")},
    // "e" ends the inserted line as a paragraph.
    {"line drawing", "\xc4\xc4\x1f" "e", std::string("\xc4\xc4\x1f\n\x15"), "\xc4\xc4\x1fH\n"},
};

TEST_F(TseTest, FixturesReadAndWriteBackByteForByte) {
  for (const auto &f : Fixtures) {
    SCOPED_TRACE(f.what);
    TearDown();
    SetUp();
    load(f.stored);
    EXPECT_EQ(codes(), f.text);
    EXPECT_EQ(whole(), f.written.empty() ? f.stored : f.written);
  }
}

TEST_F(TseTest, VariablesAreRunsOfTheirOwnNamingOneDeclarationPerName) {
  load("x\x1fM\x1f" "1N\x1f=abc\x1f" "1N\x1f=\x1fQy\x1f" "1N\x1f=z\x1f" "1Other\x1f=\x1f" "i");
  EXPECT_EQ(codes(), std::string("xabcy\x0bN\x0cz\x0bOther\x0c\n\x15"));
  const Element *value = get_element(E->ref, 1);
  EXPECT_EQ(value->start, 1);
  EXPECT_EQ(value->end, 3);
  EXPECT_EQ(value->ref_flags, 0x61u);
  ASSERT_NE(value->dcl, nullptr);
  EXPECT_EQ(value->dcl->name, "N");
  const Element *ref = get_element(E->ref, 5);
  EXPECT_EQ(ref->start, 5);
  EXPECT_EQ(ref->end, 7);
  EXPECT_EQ(ref->ref_flags, 0x62u);
  EXPECT_EQ(ref->dcl, value->dcl);  // one declaration per name
  EXPECT_EQ(get_element(E->ref, 4)->ref_flags, 0u);
  EXPECT_EQ(get_element(E->ref, 8)->ref_flags, 0u);
  // Newest first.
  EXPECT_EQ(tse_dcl_names(), (std::vector<std::string>{"Other", "N"}));
}

TEST_F(TseTest, AVariableOverTwoLinesIsOneRun) {
  const std::string stored = "\x1fM\x1f" "1N\x1f=ab\ncd\x1f" "1N\x1f=\x1fQ\x1f" "i";
  load(stored);
  EXPECT_EQ(codes(), std::string("ab\ncd\n\x15"));
  const Element *r = get_element(E->ref, 0);
  EXPECT_EQ(r->start, 0);
  EXPECT_EQ(r->end, 4);
  EXPECT_EQ(r->ref_flags, 0x61u);
  EXPECT_EQ(whole(), tse_write_text(0, E->text_len - 3));
  const std::string once = whole();
  TearDown();
  SetUp();
  load(once);
  EXPECT_EQ(whole(), once);
}

TEST_F(TseTest, BoldOnTheSecondToFourthCharacterIsSwitchedOnBeforeAndOffBehind) {
  const std::string stored = "a\x1e bcd\x1d e\x1f" "i";
  load(stored);
  EXPECT_EQ(codes(), std::string("abcde\n\x15"));
  EXPECT_EQ(get_element(E->att, 0)->att, 0u);
  EXPECT_EQ(get_element(E->att, 1)->att, 4u);
  EXPECT_EQ(get_element(E->att, 3)->att, 4u);
  EXPECT_EQ(get_element(E->att, 4)->att, 0u);
  EXPECT_EQ(whole(), stored);
}

TEST_F(TseTest, SwitchesFollowTheirOrderAndOnlyTheChangedBitsAreWritten) {
  std::string out;
  EXPECT_EQ(w_at_diff(0x04, 0x04 | 0x20, out), 1);
  EXPECT_EQ(out, "\x1e" "1");
  out.clear();
  EXPECT_EQ(w_at_diff(0x04, 0x40 | 0x80, out), 3);  // nothing shared
  EXPECT_EQ(out, "\x1d \x1e\"\x1e" "3");
  out.clear();
  EXPECT_EQ(w_at_diff(0x100000 | 0x01, 0, out), 2);
  EXPECT_EQ(out, "\x1d" "7\x1d" "9");
}

TEST_F(TseTest, EveryAttributeChangeOfALongLineIsWritten) {
  // 150 changes in one line: none is dropped.
  std::string stored;
  for (int i = 0; i < 75; ++i) stored += "\x1e x\x1d y";
  stored += "\x1f" "i";
  load(stored);
  EXPECT_EQ(whole(), stored);
}

TEST_F(TseTest, IndentMarksKeepTheirLevelAndLevelZeroConsumesItsDigits) {
  load("\x1f" "a\n\x1f" "3014Item\x1fH\n\x1f" "3000x\x1f" "i");
  EXPECT_EQ(codes(), std::string("\x1aItem\x1f\x1ax\n\x15"));
  EXPECT_EQ(get_element(E->ind, 0)->level, 14);
  EXPECT_EQ(get_element(E->ind, 6)->level, 0);
  // The end of an indented stretch is written behind it as "J" and its level.
  const std::string once = whole();
  EXPECT_EQ(once, "\x1f" "a\n\x1f" "3014Item\x1fH\n\x1fJ014\x1f" "3000x\x1fJ000\x1f" "i");
  TearDown();
  SetUp();
  load(once);
  EXPECT_EQ(whole(), once);
}

TEST_F(TseTest, AnIndentMarkIndentsItsParagraphsFollowingLines) {
  load("ab\x1f" "3004Savings and\nmore text\x1fH\nplain\x1f" "i");
  const Element *front = get_element(E->ind, 0);
  EXPECT_EQ(front->ind_kind, 2);  // the stretch in front of the mark
  EXPECT_EQ(front->end, 1);
  const Element *ind = get_element(E->ind, 2);
  EXPECT_EQ(ind->ind_kind, 1);
  EXPECT_EQ(ind->level, 4);
  EXPECT_EQ(ind->start, 2);
  EXPECT_EQ(ind->end, 24);  // through the next line and its paragraph end
  EXPECT_EQ(ind->para_end, 1);
  EXPECT_EQ(get_element(E->ind, 25)->ind_kind, 0);
  const std::string once = whole();
  EXPECT_EQ(once, "\x1f" "a\nab\x1f" "3004Savings and\nmore text\x1fH\n\x1fJ004plain\x1f" "i");
  TearDown();
  SetUp();
  load(once);
  EXPECT_EQ(whole(), once);
}

TEST_F(TseTest, PlainCharactersFromColumnFiveBeginWithFiveBlanks) {
  load("ab\x1f" "9cdefg\x1f" "R" "5\x1fH\nnext\x1f" "i");
  doc_.ascii_mode = 1;
  doc_.dec_sep = ',';
  EXPECT_EQ(tse_write_text(5, E->text_len - 3), "     efg,5\nnext\n");
  doc_.ascii_mode = 0;
}

TEST_F(TseTest, AHardLineEndOnTheLastRowOfAFixedSectionIsDropped) {
  load("ab\x1f" "5\ncd\x1f" "i");
  EXPECT_EQ(tse_write_text(0, 2, 1), "ab\x1f" "i");
  // A range that ends with its line end gets no end marker: behind the line
  // end it would be read as a line of its own.
  EXPECT_EQ(tse_write_text(0, 2, 0), "ab\x1f" "5\n");
}

TEST_F(TseTest, ATextTooBigIsRemovedBeforeTheLastLinesOrHandsTheRestBack) {
  std::string big;
  for (int i = 0; i < 1000; ++i) big += std::string(70, 'x') + "\x1fH\n";
  // At the end of the text: what fits stays, the rest goes back.
  std::string rest;
  ASSERT_EQ(tse_read_text(0, big, &rest), 1);
  ASSERT_EQ(tse_check(), "");
  EXPECT_FALSE(rest.empty());
  EXPECT_LE(E->text_len, TSE_BUF_MAX - TSE_RESERVE + 80);
  EXPECT_EQ(whole() + rest, big);
  // Before the last two lines: nothing stays.
  TearDown();
  SetUp();
  load("first\x1fH\nsecond\x1fH\nthird\x1f" "i");
  const std::string before = codes();
  EXPECT_EQ(tse_read_text(0, big), 3);
  ASSERT_EQ(tse_check(), "");
  EXPECT_EQ(codes(), before);
}

TEST_F(TseTest, BadStoredTextNeverCrashesAndLeavesASoundModel) {
  const std::string bad[] = {
      "\x1f",          "\x1e",           "ab\x1fS",       "\x1fS12",     "\x1f" "3",
      "\x1f" "3ab",    "\x1fJ1",         "\x1f" "1name",  "\x1fQ",       "\x1fU",
      "\x1fM\x1fM",    "\x1fT\x1fT",     "\x1fz\x1f~",    "\x1fG",       "\x01\x04\x1a\x15x",
      "\x1f" "a",      "\x1f" "c",       "\n\n\n",        "\x1e!\x1d!",  std::string("a\0b", 3),
      // a name without its end: the switches and lines behind stay theirs
      "a\x1e  \x1f" "1", "\x1f" "1\x1f\x99\x99\n=",
  };
  for (const auto &b : bad) {
    SCOPED_TRACE(testing::PrintToString(b));
    TearDown();
    SetUp();
    tse_read_text(0, b);
    ASSERT_EQ(tse_check(), "");
    const std::string once = whole();
    TearDown();
    SetUp();
    tse_read_text(0, once);
    ASSERT_EQ(tse_check(), "");
    EXPECT_EQ(whole(), once);  // written twice: the same bytes
  }
}

}  // namespace
}  // namespace tsetest

namespace tsetest {
namespace {

// Stored text read into the middle of a paragraph (paste, undelete and the
// insert request all read this way): the indent runs stay one paragraph
// each, every mark and character read in stays, and the text writes back
// and reads again as it is.
TEST_F(TseTest, IndentMarksReadInsideAParagraphKeepTheRunsSound) {
  struct Case {
    const char *what;
    std::string text;
    int32_t at;
    std::string stored;
    int16_t level_behind;  // the indent of the paragraph's code behind the read codes
  } cases[] = {
      {"mark into an indented paragraph", "xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 5, "ONE\x1f" "3008TWO", 8},
      {"mark at a line's start", "xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 3, "\x1f" "3014TWO", 14},
      {"mark into a plain paragraph", "plain words here\x1fH\nnext\x1f" "i", 6, "ONE\x1f" "3008TWO", 8},
      {"mark and paragraph end", "xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 5, "\x1f" "3008TWO\x1fH\nTHREE", 0},
      {"two marks and a soft line end", "xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 4,
       "\x1f" "3008A\nB\x1f" "3014C", 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    load(c.text);
    const auto marks = [] {
      int n = 0;
      for (int32_t p = 0; p < E->text_len; ++p) n += tse_code(p) == TSE_INDC ? 1 : 0;
      return n;
    };
    const int before = marks();
    const int32_t len = E->text_len;
    ASSERT_EQ(tse_read_text(c.at, c.stored), 0);
    EXPECT_EQ(tse_check(), "");
    EXPECT_EQ(marks(), before + (c.stored.find("\x1f" "3008") != std::string::npos ? 1 : 0) +
                           (c.stored.find("\x1f" "3014") != std::string::npos ? 1 : 0));
    const int32_t behind = c.at + E->text_len - len;
    EXPECT_EQ(get_element(E->ind, behind)->level, c.level_behind);
    // Written out and read again, the text is the same.
    const std::string out = whole();
    const std::string now = codes();
    TearDown();
    SetUp();
    load(out);
    EXPECT_EQ(tse_check(), "");
    EXPECT_EQ(codes(), now);
  }
}

}  // namespace
}  // namespace tsetest
