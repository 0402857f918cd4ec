// Attribute data types: the parse of data type texts, value and search
// operand checks, conversions on a data type change, date values and the
// text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dd.h"

namespace {

struct Parsed {
  int err, U, cls, length, lines;
  std::string format;
};

Parsed parse(const std::string &type) {
  dd_clear_error();
  ddat_rec a;
  a.datatype = type;
  ddda_chk_attr(a);
  return {dd_ctx().e.err, dd_ctx().e.U, a.cls, a.length, a.lines, a.format};
}

int check(const std::string &type, std::string value) {
  const Parsed p = parse(type);
  EXPECT_EQ(p.err, 0) << type;
  dd_clear_error();
  ddda_chk_value(p.cls, p.length, p.lines, p.format.c_str(), value);
  return dd_ctx().e.err;
}

TEST(DataType, ParseTable) {
  struct Case {
    const char *text;
    int err, U, cls, length, lines;
  } cases[] = {
      {"boolean", 0, 0, 1, 0, 0},
      {"char(245)", 0, 0, 3, 245, 0},
      {"char(1)", 0, 0, 3, 1, 0},
      {"char(246)", 137, 9004, 3, 0, 0},
      {"char(0)", 137, 9004, 3, 0, 0},
      {"numeric(16)", 0, 0, 2, 16, 0},
      {"numeric(17)", 136, 9003, 2, 0, 0},
      {"char(10)[300]", 0, 0, 4, 10, 300},
      {"char(10)[301]", 138, 9005, 4, 0, 0},
      {"char(10)[3", 139, 9001, 4, 0, 0},
      {"char(10", 139, 9002, 3, 0, 0},
      {"Char(10)", 139, 9000, 0, 0, 0},
      {"varchar(10)", 139, 9000, 0, 0, 0},
      {"booleanx", 139, 9000, 0, 0, 0},
      {"modify()", 155, 9006, 5, 24, 0},
      {"modify(DD.MM.CCYY)", 0, 0, 5, 24, 0},
      {"stamp(DD.MM.CCYY hh:mm:ss)", 0, 0, 6, 24, 0},
      {"stamp(DD.MM.CCYY)trailing", 0, 0, 6, 24, 0},
  };
  for (const Case &c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.err, c.err) << c.text;
    EXPECT_EQ(p.U, c.U) << c.text;
    EXPECT_EQ(p.cls, c.cls) << c.text;
    if (!c.err) {
      EXPECT_EQ(p.length, c.length) << c.text;
      EXPECT_EQ(p.lines, c.lines) << c.text;
    }
  }
}

TEST(DataType, DateFormatWidth) {
  EXPECT_EQ(parse("modify(" + std::string(23, 'D') + ")").err, 0);
  EXPECT_EQ(parse("modify(" + std::string(24, 'D') + ")").err, 155);
  EXPECT_EQ(parse("stamp(DD.MM.CCYY").err, 155);
  // A backslash takes the next character with it; both count.
  const Parsed p = parse("modify(DD\\)MM)");
  EXPECT_EQ(p.err, 0);
  EXPECT_EQ(p.format, "DD\\)MM");
}

TEST(DataType, ValueChecks) {
  struct Case {
    const char *type;
    std::string value;
    int err;
  } cases[] = {
      {"numeric(3)", "0001234", 140},  // four significant digits
      {"numeric(3)", "  +007", 0},
      {"numeric(3)", "-999", 0},
      {"numeric(3)", "12 ", 140},
      {"numeric(3)", "+", 140},
      {"numeric(3)", "", 0},
      {"char(5)[2]", "aaaaa\nbbbbb\n", 140},  // the final line feed opens a third line
      {"char(5)[2]", "aaaaa\nbbbbb", 0},
      {"char(5)[2]", "aaaaaa", 140},
      {"char(3)", "abc", 0},
      {"char(3)", "abcd", 140},
      {"boolean", "1", 0},
      {"boolean", "2", 140},
      {"boolean", "", 0},
      {"modify(DD.MM.CCYY)", "29.02.1992", 0},
      {"modify(DD.MM.CCYY)", "29.02.1993", 140},
      {"modify(DD.MM.CCYY)", "01.01.1989", 140},
      {"modify(DD.MM.CCYY)", "01.01.2056", 140},
      {"modify(DD.MM.CCYY)", "31.12.2055", 0},
      {"modify(DD.MM.CCYY)", "31.04.2000", 140},
      {"stamp(DD.MM.CCYY hh:mm:ss)", "01.01.2000 24:00:00", 140},
      {"stamp(DD.MM.CCYY hh:mm:ss)", "01.01.2000 23:59:59", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(check(c.type, c.value), c.err) << c.type << " [" << c.value << "]";
}

TEST(DataType, DateValueReplacesTheTextsFirstBytes) {
  const Parsed p = parse("modify(DD.MM.CCYY)");
  std::string v = "29.02.1992";
  dd_clear_error();
  ddda_chk_value(p.cls, p.length, p.lines, p.format.c_str(), v);
  ASSERT_EQ(dd_ctx().e.err, 0);
  // ((2*372 + 1*31 + 28) * 86400) + 1
  EXPECT_EQ(ddda_date_of(v), (2 * 372 + 31 + 28) * 86400 + 1);
  EXPECT_EQ(static_cast<unsigned char>(v[0]), static_cast<unsigned>(ddda_date_of(v)) >> 24);
  std::string empty;
  ddda_chk_value(p.cls, p.length, p.lines, p.format.c_str(), empty);
  EXPECT_EQ(ddda_date_of(empty), 0);
}

TEST(DataType, ShortDateTakesTheRestFromTheCommandTime) {
  dd_ctx().cmd_time = ddos_get_time();
  ddos_convert_time(dd_ctx().cmd_time);
  const ddos_date now = ddos_parts();
  const Parsed p = parse("modify(DD.MM.YY)");
  std::string v = "15";
  dd_clear_error();
  ddda_chk_value(p.cls, p.length, p.lines, p.format.c_str(), v);
  ASSERT_EQ(dd_ctx().e.err, 0);
  ddos_convert_sqltime(ddda_date_of(v));
  const ddos_date got = ddos_parts();
  EXPECT_EQ(got.day, 15);
  EXPECT_EQ(got.month, now.month);
  EXPECT_EQ(got.year, now.year);
  EXPECT_EQ(got.century, now.century);
}

TEST(DataType, SearchOperands) {
  struct Case {
    const char *type;
    const char *op;
    std::string operand;
    int err, U;
  } cases[] = {
      {"char(10)", "EXIST", "x", 143, 9100},
      {"char(10)", "EXIST", "", 0, 0},
      {"char(10)", "MATCH", "abc", 143, 9103},
      {"char(3)", "MATCH", "ab?", 143, 9103},
      {"char(4)", "MATCH", "ab?", 0, 0},
      {"char(10)", "MATCH", "", 143, 9101},
      {"char(10)[3]", "MATCH", "ab*", 143, 9102},
      {"char(10)[3]", "MATCH", "*ab*", 0, 0},
      {"numeric(3)", "=", "1234", 140, 9006},
  };
  for (const Case &c : cases) {
    const Parsed p = parse(c.type);
    const int op = ddda_operator_lookup(p.cls, c.op);
    ASSERT_GE(op, 0) << c.type << " " << c.op;
    dd_clear_error();
    std::string v = c.operand;
    ddda_chk_search(p.cls, p.length, p.lines, p.format.c_str(), op, v);
    EXPECT_EQ(dd_ctx().e.err, c.err) << c.type << " " << c.op << " " << c.operand;
    EXPECT_EQ(dd_ctx().e.U, c.U) << c.type << " " << c.op << " " << c.operand;
  }
}

TEST(DataType, OperatorLookup) {
  EXPECT_EQ(ddda_operator_lookup(2, "MATCH"), -1);
  EXPECT_EQ(ddda_operator_lookup(4, "="), -1);
  EXPECT_EQ(ddda_operator_lookup(3, "MATCH"), 2);
  EXPECT_EQ(ddda_operator_lookup(0, ">="), 9);
  EXPECT_EQ(ddda_operator_lookup(1, "<"), -1);
  EXPECT_EQ(ddda_operator_lookup(3, "LIKE"), -1);
}

TEST(DataType, Conversions) {
  auto conv = [](const char *from, const char *to, std::string v) {
    ddat_rec a, b;
    a.datatype = from;
    b.datatype = to;
    ddda_chk_attr(a);
    ddda_chk_attr(b);
    ddda_convert(v, a, b);
    return v;
  };
  EXPECT_EQ(conv("numeric(5)", "numeric(3)", "12345"), "+345");
  EXPECT_EQ(conv("numeric(5)", "numeric(3)", "-12"), "-12");
  EXPECT_EQ(conv("char(5)", "numeric(3)", "12x"), "0");
  EXPECT_EQ(conv("char(5)", "boolean", "abc"), "1");
  EXPECT_EQ(conv("char(5)", "boolean", " +000"), "0");
  EXPECT_EQ(conv("stamp(DD.MM.CCYY)", "char(10)", "12345678"), "");
  EXPECT_EQ(conv("char(10)[3]", "char(4)", "abcdef\nxy"), "abcd");
  EXPECT_EQ(conv("char(10)[3]", "char(3)[2]", "abcd\nefgh\nij\n"), "abc\nefg");
  EXPECT_EQ(conv("char(3)[2]", "char(10)[3]", "abc\nd"), "abc\nd");
  EXPECT_EQ(conv("boolean", "char(3)", "1"), "1");
  dd_ctx().cmd_time = ddos_get_time();
  EXPECT_FALSE(conv("char(3)", "modify(DD.MM.YY)", "abc").empty());
}

TEST(DataType, DatesRoundTripOverTheWholeRange) {
  for (int year = 1990; year <= 2055; ++year)
    for (int month : {1, 2, 12})
      for (int day : {1, 28, 31}) {
        ddos_date &d = ddos_parts();
        d.century = static_cast<int16_t>(year / 100);
        d.year = static_cast<int16_t>(year % 100);
        d.month = static_cast<int16_t>(month);
        d.day = static_cast<int16_t>(day);
        d.hour = 23;
        d.minute = 59;
        d.second = 58;
        const int32_t v = ddos_convert_timestamp();
        const int32_t expect = ((year - 1990) * 372 + (month - 1) * 31 + day - 1) * 86400 + 23 * 3600 + 59 * 60 + 58 + 1;
        ASSERT_EQ(v, expect) << year << "-" << month << "-" << day;
        ddos_convert_sqltime(v);
        const ddos_date back = ddos_parts();
        ASSERT_EQ(back.century * 100 + back.year, year);
        ASSERT_EQ(back.month, month);
        ASSERT_EQ(back.day, day);
        ASSERT_EQ(back.hour, 23);
        ASSERT_EQ(back.minute, 59);
        ASSERT_EQ(back.second, 58);
      }
}

TEST(DataType, DateOutput) {
  ddos_date &d = ddos_parts();
  d = ddos_date{20, 24, 3, 7, 9, 5, 1};
  const int32_t v = ddos_convert_timestamp();
  EXPECT_EQ(ddda_conv_date(v, "DD.MM.CCYY"), "07.03.2024");
  EXPECT_EQ(ddda_conv_date(v, "DD.MM.YY hh:mm"), "07.03.24 09:05");
  EXPECT_EQ(ddda_conv_date(v, "\\D DD"), "D 07");
  EXPECT_EQ(ddda_conv_date(0, "DD"), "");
}

TEST(DataType, ChunksAndTextHelpers) {
  std::string t = "a~b";
  ddda_cnvrt(t);
  EXPECT_EQ(t, "a\nb");
  // A text stored in chunks reads back with one line feed more at its end.
  const std::string text = std::string(200, 'x') + "\n" + std::string(100, 'y');
  const char *cursor = text.c_str();
  std::string joined;
  std::vector<std::string> chunks;
  while (*cursor) chunks.push_back(ddda_cpy(cursor));
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], std::string(200, 'x') + "~");
  for (const auto &c : chunks) {
    EXPECT_LE(c.size(), 246u);
    joined += c;
  }
  ddda_cnvrt(joined);
  EXPECT_EQ(joined, text + "\n");
  const std::string flat(600, 'z');
  cursor = flat.c_str();
  EXPECT_EQ(ddda_cpy(cursor).size(), 245u);
  EXPECT_EQ(ddda_cpy_quote("it's"), "'it''s'");
  std::string m = "a*b?";
  ddda_conv_match(m);
  EXPECT_EQ(m, "a%b_");
}

TEST(DataType, DattGetPushesTheSixTypes) {
  dd_reset();
  ddda_init();
  ddst_free();
  ddst_init();
  ddst_mreturn();
  ddda_get();
  std::vector<std::string> r;
  for (const char *s; (s = ddst_get_result());) r.emplace_back(s);
  const std::vector<std::string> expect = {"boolean",    "0",   "0",   "char(#)",   "245", "0",
                                           "char(#)[#]", "245", "300", "modify(D)", "24",  "0",
                                           "numeric(#)", "16",  "0",   "stamp(D)",  "24",  "0"};
  EXPECT_EQ(r, expect);
}

}  // namespace
