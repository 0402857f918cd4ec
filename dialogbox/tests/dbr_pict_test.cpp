// Pictures of entry fields: the kind of a picture text, the numbers of a
// numeric picture, the match codes of candidate texts, and the display,
// buffer and unformatted forms of values.
#include <gtest/gtest.h>

#include <string>

#include "dbr_int.h"

namespace {

struct pict_holder {
  explicit pict_holder(const char *text) : p(dbr_pictNew(text)) {}
  ~pict_holder() { dbr_pictDelete(p); }
  dbr_pict *p;
};

FET_TEMPLATE box_template(char sep) {
  FET_TEMPLATE t;
  fet_ifd(&t, nullptr);
  t.dsep = sep;  // the box's separator (the process decides its own once)
  return t;
}

std::string display(const char *pic, const char *value, int decimalEntered = 1, int automatic = 0, char sep = '.',
                    int *outCode = nullptr) {
  pict_holder h(pic);
  FET_TEMPLATE t = box_template(sep);
  int out = -1;
  char *d = dbr_edit_getFormatedCtrlData(value, h.p, decimalEntered, automatic, &t, &out);
  if (outCode) *outCode = out;
  std::string s = d ? d : "<none>";
  dbr_edit_freeFormatedCtrlData(value, d);
  return s;
}

std::string buffer(const char *pic, const char *value, int decimalEntered = 1, int automatic = 0, char sep = '.',
                   int *outCode = nullptr) {
  pict_holder h(pic);
  FET_TEMPLATE t = box_template(sep);
  int out = -1;
  char *d = dbr_edit_getFormatedBufferData(value, h.p, decimalEntered, automatic, &t, &out);
  if (outCode) *outCode = out;
  std::string s = d ? d : "<none>";
  dbr_edit_freeFormatedBufferData(value, d);
  return s;
}

TEST(DbrPict, KindsAndNumbersOfPictures) {
  struct kind_case {
    const char *text;
    int type, length, integers, decimals, points, floating;
    char sign;
  } cases[] = {
      {nullptr, 0, 0, 0, 0, 0, 0, 0},
      {"", 1, 0, 0, 0, 0, 0, 0},
      {"XXXXX", 1, 5, 0, 0, 0, 0, 0},
      {"X(3)", 1, 3, 0, 0, 0, 0, 0},
      {"X(99999999999)", 1, 2147483647, 0, 0, 0, 0, 0},  // beyond 32 bits: the largest length
      {"XX9", 2, 0, 1, 0, 0, 0, ' '},
      {"ZZ9.99", 2, 0, 3, 2, 1, 0, ' '},
      {"ZZ,ZZ9.99-", 2, 0, 5, 2, 1, 0, '-'},
      {"+9999.", 2, 0, 4, 0, 1, 1, '+'},
      {"9999.-", 2, 0, 4, 0, 1, 1, '-'},
      {"$ZZ9", 2, 0, 4, 0, 0, 0, ' '},
      {".99", 2, 0, 0, 2, 1, 0, ' '},
  };
  for (const kind_case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    pict_holder h(c.text);
    ASSERT_NE(h.p, nullptr);
    EXPECT_EQ(dbr_pictType(h.p), c.type);
    if (c.type == 1) {
      EXPECT_EQ(h.p->alpha->length, c.length);
    }
    if (c.type != 2) continue;
    EXPECT_EQ(dbr_numPictIntegers(h.p->num), c.integers);
    EXPECT_EQ(dbr_numPictDecimals(h.p->num), c.decimals);
    EXPECT_EQ(dbr_numPictDecimalSeparators(h.p->num), c.points);
    EXPECT_EQ(dbr_numPictFloatingPoint(h.p->num), c.floating);
    EXPECT_EQ(dbr_numPictSignCharacter(h.p->num), c.sign);
  }
  EXPECT_EQ(dbr_pictMatch(nullptr, "1", '.', 1), 1);
  pict_holder none(nullptr);
  EXPECT_EQ(dbr_pictMatch(none.p, "anything", '.', 1), 0);
}

TEST(DbrPict, MatchCodes) {
  struct match_case {
    const char *pic, *text;
    char sep;
    int decimalEntered, code;
  } cases[] = {
      {"XXXXX", "abcd", '.', 1, 0},   {"XXXXX", "abcde", '.', 1, 4}, {"XXXXX", "abcdef", '.', 1, 2},
      {"X(3)", "abc", '.', 1, 4},     {"X(3)", "abcd", '.', 1, 2},
      {"ZZ9.99", "12.345", '.', 1, 3}, {"ZZ9.99", "1234", '.', 1, 3}, {"ZZ9.99", "123.456", '.', 1, 2},
      {"ZZ9.99", "123.45", '.', 1, 4}, {"ZZ9.99", "12.3", '.', 1, 0},
      {"ZZ9.99", "12.", '.', 0, 6},    // decimal entered 'n': no separator is typed
      {"ZZ9.99", "12345", '.', 0, 4},  {"ZZ9.99", "123456", '.', 0, 2},
      {"ZZ9.99", "1.2.3", '.', 1, 6},  {"ZZ9.99", "1a", '.', 1, 5},
      {"ZZ9.99", "-5", '.', 1, 7},     // no sign in the picture
      {"-999", "-5", '.', 1, 0},       {"-999", " 12", '.', 1, 0},   {"-999", " ", '.', 1, 5},
      {"-999", "12 ", '.', 1, 0},      {"-999", "1 2", '.', 1, 5},   {"-999", "+5", '.', 1, 7},
      {"+999", "+5", '.', 1, 0},       {"+999", "5-", '.', 1, 0},    {"+999", "-5-", '.', 1, 7},
      {"9999.99", "1234,5", ',', 1, 0}, {"9999.99", "1234.5", ',', 1, 5},
      {"9999.", "12", '.', 1, 0},      {"9999.", "12.34", '.', 1, 4}, {"9999.", "123.45", '.', 1, 2},
      {"9999", "1234", '.', 1, 4},     {"9999", "12345", '.', 1, 2},
  };
  for (const match_case &c : cases) {
    SCOPED_TRACE(std::string(c.pic) + " '" + c.text + "' E=" + std::to_string(c.decimalEntered));
    pict_holder h(c.pic);
    EXPECT_EQ(dbr_pictMatch(h.p, c.text, c.sep, c.decimalEntered), c.code);
  }
}

TEST(DbrPict, DisplayAndBufferForms) {
  struct form_case {
    const char *pic, *value;
    int decimalEntered;
    char sep;
    const char *shown, *stored;
  } cases[] = {
      {"ZZ9.99", "12.5", 1, '.', " 12.50", "+12.50"},
      {"ZZ9.99", "+12.50", 1, '.', " 12.50", "+12.50"},
      {"ZZ,ZZ9.99", "1234.5", 1, '.', " 1,234.50", "+1234.50"},
      {"ZZ,ZZ9.99", "5", 1, '.', "     5.00", "+5.00"},
      {"9999.99", "+1234,50", 1, ',', "1234,50", "+1234.50"},  // separator ',': values come exchanged
      {"9999.99", "1234,5", 1, ',', "1234,50", "+1234.50"},
      {"0000.99", "5", 1, '.', "0005.00", "+5.00"},
      {"00,000", "5", 1, '.', "00,005", "+5"},
      {"ZZ9.99", "abc", 1, '.', "", "+.00"},                   // no digit: shown empty
      {"ZZ9.99", "-5", 1, '.', "  5.00", "-5.00"},
      {"-ZZ9.99", "-5", 1, '.', "  -5.00", "-5.00"},
      {"ZZ9", "98071", 1, '.', " 71", "+071"},
      // Implied decimals (decimal entered 'n'): the last two digits.
      {"ZZZ9.99-", "12345", 0, '.', " 123.45 ", "+123.45"},
      {"ZZZ9.99-", "5", 0, '.', "   0.05 ", "+0.05"},
      {"ZZZ9.99-", "-12345", 0, '.', " 123.45-", "-123.45"},
      {"ZZZ9.99-", "12345-", 0, '.', " 123.45-", "-123.45"},
  };
  for (const form_case &c : cases) {
    SCOPED_TRACE(std::string(c.pic) + " <- '" + c.value + "'");
    int out = -1;
    EXPECT_EQ(display(c.pic, c.value, c.decimalEntered, 0, c.sep, &out), c.shown);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(buffer(c.pic, c.value, c.decimalEntered, 0, c.sep, &out), c.stored);
    EXPECT_EQ(out, 0);
  }
  // Automatic values have no implied decimals.
  EXPECT_EQ(display("ZZZZ9.99", "12345", 0, 1), "12345.00");
  // The out-codes.
  int out = -1;
  EXPECT_EQ(display("XXXX", "ab", 1, 0, '.', &out), "ab");
  EXPECT_EQ(out, 1);
  EXPECT_EQ(buffer("ZZ9", "", 1, 0, '.', &out), "");
  EXPECT_EQ(out, 3);
  EXPECT_EQ(buffer(nullptr, "x", 1, 0, '.', &out), "x");
  EXPECT_EQ(out, 1);
}

TEST(DbrPict, UnformattedFormAndSelection) {
  pict_holder plain("ZZ9.99"), signedPic("-ZZ9.99");
  int owned = -1;
  char *u = dbr_edit_getUnformatedCtrlData("-5", plain.p, &owned);
  EXPECT_STREQ(u, "5");
  EXPECT_EQ(owned, 1);
  dbr_edit_freeUnformatedCtrlData(u, owned);
  u = dbr_edit_getUnformatedCtrlData("5-", plain.p, &owned);
  EXPECT_STREQ(u, "5");
  dbr_edit_freeUnformatedCtrlData(u, owned);
  u = dbr_edit_getUnformatedCtrlData("-5", signedPic.p, &owned);
  EXPECT_STREQ(u, "-5");
  EXPECT_EQ(owned, 0);

  // Everything of the number selected: the whole plain value.
  pict_holder grouped("ZZ,ZZ9.99");
  int32_t s = 2, e = 10;
  ASSERT_EQ(updateSelPos(nullptr, "    123.00", "123.00", grouped.p, '.', &s, &e), 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 6);
  // Only leading blanks selected: nothing of the number.
  s = 0, e = 3;
  ASSERT_EQ(updateSelPos(nullptr, "    123.00", "123.00", grouped.p, '.', &s, &e), 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  // Digits selected: counted by the number's characters.
  s = 5, e = 7;
  ASSERT_EQ(updateSelPos(nullptr, " 1,234.00", "1234.00", grouped.p, '.', &s, &e), 1);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  EXPECT_EQ(isSignFirstValidChar("  -12", '.'), 1);
  EXPECT_EQ(isSignFirstValidChar(" 1-", '.'), 0);
}

// Pictures and values from the dialogue, of any length, never overrun.
TEST(DbrPict, LongPicturesAndValues) {
  std::string pic(5000, 'Z'), value(3000, '9');
  pic += ".99";
  int out = -1;
  std::string shown = display(pic.c_str(), value.c_str(), 1, 0, '.', &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(shown.size(), pic.size());
  EXPECT_EQ(buffer(pic.c_str(), value.c_str(), 1, 0, '.', &out), "+" + value + ".00");
  pict_holder h(pic.c_str());
  EXPECT_EQ(dbr_pictMatch(h.p, value.c_str(), '.', 1), 0);
}

}  // namespace
