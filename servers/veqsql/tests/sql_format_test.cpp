// Formatted fetch output: layouts, batches, the writers of each column type
// and the errors of the settings.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlFormat : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    ok("create table f (a char(5), n int, d date, l long varchar, p decimal(5,2), big decimal(9,2))");
    ok("insert into f values ('abc', 2500000, '1997-12-24', 'long', 12.30, 1234567.89)");
  }
  // The "LIST" of a select of `cols` from f with the format, or the server
  // error as "error N".
  std::string list(const std::string &cols, const std::string &format, const std::string &where = "") {
    Reply r = sql("select " + cols + " from f" + where, {{{"format", format}}});
    if (r.sr) return "error " + std::to_string(r.sr);
    return r.val("LIST");
  }
};

TEST_P(SqlFormat, LayoutAndBatches) {
  ok("create table ab (x char(1), y char(1), k int)");
  for (int i = 1; i <= 7; ++i) ok("insert into ab values ('a', 'b', " + std::to_string(i) + ")");
  // Separators and the line-end escape.
  ok("declare lines cursor for select x, y from ab order by k");
  Reply r = sql("open lines", {{{"format", "%1%;%2%\\n"}, {"fetch_size", ""}}});
  EXPECT_EQ(r.sqlcode(), "+0");
  r = sql("fetch lines");
  EXPECT_EQ(r.val("LIST"), "a;b\na;b\na;b\na;b\na;b\na;b\na;b\n");
  EXPECT_EQ(r.at("sqlerrd2"), "+7");
  ok("close lines");
  sql("open lines", {{{"format", "%x%;%y%"}, {"fetch_size", ""}}});
  EXPECT_EQ(sql("fetch lines").val("LIST"), std::string("a;ba;ba;ba;ba;ba;ba;b"));
  ok("close lines");

  // Fetch size 3 over seven rows: 3, 3, 1, then 100 without a list.
  ok("declare batch cursor for select k from ab order by k");
  sql("open batch", {{{"format", "%1:C%,"}, {"fetch_size", "3"}, {"header", "["}, {"footer", "]\\\\"}}});
  const struct {
    const char *list, *errd2, *code;
  } batches[] = {
      {"[ 1, 2, 3,]\\", "+3", "+0"}, {"[ 4, 5, 6,]\\", "+3", "+0"}, {"[ 7,]\\", "+1", "+0"}, {"<none>", "+0", "+100"}};
  for (const auto &b : batches) {
    r = sql("fetch batch");
    EXPECT_EQ(r.val("LIST"), b.list);
    EXPECT_EQ(r.at("sqlerrd2"), b.errd2);
    EXPECT_EQ(r.sqlcode(), b.code);
  }
  // A fetch with an into-list from a formatted cursor.
  EXPECT_EQ(sql("fetch batch into z").sr, 26);

  // Max 5 with fetch size 3: the second request stops after two rows; later
  // requests go on in batches.
  ok("close batch");
  sql("open batch", {{{"format", "%1:C%"}, {"fetch_size", "3"}, {"max", "5"}}});
  EXPECT_EQ(sql("fetch batch").val("LIST"), " 1 2 3");
  EXPECT_EQ(sql("fetch batch").val("LIST"), " 4 5");
  EXPECT_EQ(sql("fetch batch").val("LIST"), " 6 7");

  // A single select: the whole result in one request without a fetch size
  // limit; a query without rows reports 100.
  r = sql("select k from ab where k < 3 order by k", {{{"format", "<%1:C%>"}, {"fetch_size", ""}}});
  EXPECT_EQ(r.val("LIST"), "< 1>< 2>");  // a compressed number keeps its sign place
  r = sql("select k from ab where k > 9", {{{"format", "%1%"}}});
  EXPECT_EQ(r.sqlcode(), "+100");
  EXPECT_TRUE(r.retd.empty());

  // A format error at open leaves the cursor declared, not open.
  EXPECT_EQ(sql("open batch", {{{"format", "%9%"}}}).sr, 30);
  EXPECT_EQ(sql("fetch batch").sr, 6);
}

TEST_P(SqlFormat, ColumnWriters) {
  const struct {
    const char *cols, *format, *out;
  } cases[] = {
      {"n", "%1:T10%", " 2,500,000"},
      {"n", "%1:T8%", "********"},
      {"n", "%1:T%", "    2,500,000"},
      {"n", "%1%", "    2500000"},
      {"n", "%1:+%", "+   2500000"},
      {"n", "%1:Z%", " 0002500000"},
      {"n", "%1:C%", " 2500000"},
      {"n * -1", "%1:12%", "-    2500000"},
      {"p", "%1%", "  12.30"},
      {"p", "%1:,%", "  12,30"},
      {"p", "%1:+9%", "+   12.30"},
      {"big", "%1:T,%", " 1.234.567,89"},
      {"big", "%1:TZ14%", " 01,234,567.89"},
      {"a", "%1%", "abc  "},
      {"a", "%1:R%", "  abc"},
      {"a", "%1:R8%", "     abc"},
      {"a", "%1:R2%", "bc"},
      {"a", "%1:3%", "abc"},
      {"a", "%1:7%", "abc    "},
      {"a", "%1:C%", "abc"},
      {"l", "%1:R6%", "  long"},
      {"d", "%1%", "24/12/1997"},
      {"d", "%1:yyyy-mm-dd%", "1997-12-24"},
      {"d", "%1:mm/dd/yy%", "12/24/97"},
      {"d", "%1:ddmmyyyy%", "24121997"},
      {"d", "%1:yymmdd6%", "971224"},
      {"d", "%1:yyyy/mm/dd12%", "1997/12/24  "},
      {"d", "%1:yyyymmdd4%", "1997"},
      {"n, a", "%a% and %2:R%", "abc   and   abc"},  // names search from the last
  };
  for (const auto &c : cases) EXPECT_EQ(list(c.cols, c.format), c.out) << c.cols << " " << c.format;
  // Null values: a number is blank in its width, a date blank.
  ok("insert into f (a) values ('z')");
  EXPECT_EQ(list("n, d", "[%1%][%2:yyyy-mm-dd%]", " where a = 'z'"), "[           ][          ]");
  // An empty format is no setting; without columns every value comes
  // fixed-width with a blank behind it.
  EXPECT_EQ(list("a, n, p", "", " where a = 'abc'"), "<none>");
  Reply r = sql("select a, n, p, d from f where a = 'abc'", {{{"header", "H\\n"}}});
  EXPECT_EQ(r.val("LIST"), "H\nabc       2500000   12.30 24/12/1997 \n");
}

TEST_P(SqlFormat, SettingErrors) {
  const std::string longSep(1000, 's');
  std::string cols101;
  for (int i = 0; i < 101; ++i) cols101 += "%1%";
  const struct {
    const char *cols;
    std::string format;
    int error;
  } cases[] = {
      {"a", "only a separator", 28},
      {"a", "%nosuch%", 30},
      {"a", "%2%", 30},
      {"a", "%%", 32},
      {"a", "x %1", 32},
      {"a", "%" + std::string(1000, 'r') + "%", 32},
      {"a", "%1:5L6%", 34},
      {"a", "%1:LR%", 35},
      {"a", "%1:RR%", 35},
      {"n", "%1:L+%", 36},
      {"d", "%1:yyyyddmm%", 37},
      {"d", "%1:yyyy-mm-dddd/mm/yyyy%", 38},
      {"n", "%1:+-%", 39},
      {"n", "%1:.,%", 40},
      {"n", "%1:TT%", 41},
      {"n", "%1:ZZ%", 42},
      {"n", "%1:Q%", 43},
      {"n", "%1:5", 43},
      {"a", "x\\q%1%", 45},
      {"a", "%1%\\", 45},
      {"a", longSep + "%1%", 46},
      {"a", "%1:C5%", 49},
      {"a", "%1:CR%", 49},
      {"a", "%1:CC%", 50},
      {"d", "%1:R%", 51},
      {"a", "%1:+%", 51},
      {"n", "%1:yyyy-mm-dd%", 51},
      {"a", "%1:%", 51},
      {"n", "%1:100%", 53},
      {"n", "%1:T100%", 53},
      {"a", cols101, 60},
  };
  for (const auto &c : cases)
    EXPECT_EQ(list(c.cols, c.format), "error " + std::to_string(c.error)) << c.cols << " " << c.format.substr(0, 40);
  EXPECT_EQ(sql("select a from f", {{{"header", "bad\\x"}}}).sr, 54);
  EXPECT_EQ(sql("select a from f", {{{"footer", "bad\\"}}}).sr, 55);
  // Each error comes with its message; the server serves on.
  EXPECT_EQ(sql("select a from f", {{{"format", "%1:Q%"}}}).at("ups_errm"),
            "A format column has an unknown option, or its options are not closed by '%'.");
  EXPECT_EQ(list("a", "%1:R6%"), "   abc");
}

SQL_BACKENDS(SqlFormat);

// Compact output mode ("-fc"): columns without options lose their padding.
class SqlCompact : public SqlTest {
 protected:
  void SetUp() override { start({{"-fc"}}); }
};

TEST_P(SqlCompact, ColumnsWithoutOptionsLoseTheirPadding) {
  ok("create table c (a char(5), n int, p decimal(5,2))");
  ok("insert into c values ('ab', 42, 1.5)");
  ok("insert into c (a) values ('cd')");
  Reply r = sql("select a, n, p from c order by a", {{{"format", "%1%|%2%|%3%|%2:4%\\n"}, {"fetch_size", ""}}});
  EXPECT_EQ(r.val("LIST"), "ab| 42| 1.50|  42\ncd|||    \n");
  r = sql("select a, n, p from c order by a", {{{"max", "2"}, {"fetch_size", ""}}});
  EXPECT_EQ(r.val("LIST"), "ab  42  1.50 \ncd   \n");
}

SQL_BACKENDS(SqlCompact);

}  // namespace
