// Values as the database manager's back end turns them into texts, the code
// page of the clients, other programs on the same database files, and DB2's
// codes for the failures.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlValues : public SqlTest {
 protected:
  std::string mainDb() const { return srv_->dbdir() + "/t/main.db"; }
  std::string sqlite3(const std::string &sql) { return shell("sqlite3 " + mainDb() + " " + quoteShell(sql)); }
};

TEST_P(SqlValues, TextsOfEachType) {
  ok("create table v (x int)");
  const struct {
    const char *type, *literal, *text, *fixed;
  } cases[] = {
      {"decimal(5,2)", "12.30", "+12.30", "  12.30"},
      {"decimal(5,2)", "-0.5", "-0.50", "-  0.50"},
      {"decimal(5,2)", "0", "+0.00", "   0.00"},
      {"decimal(7)", "0", "+0", "       0"},
      {"decimal(31,2)", "123456789.99", "+123456789.99", "                     123456789.99"},
      {"numeric(9,3)", "'7.1'", "+7.100", "      7.100"},
      {"integer", "null", "", "           "},
      {"integer", "1099511627776", "+1099511627776", " 1099511627776"},
      {"int", "-42", "-42", "-        42"},
      {"smallint", "-7", "-7", "-    7"},
      {"bigint", "-9223372036854775807", "-9223372036854775807", "-9223372036854775807"},
      {"float", "1.5", "+1.5000000000000000", "                 1.5000000000000000"},
      {"double", "1e20", "+1.000000000000E+20", "                 1.000000000000E+20"},
      {"char(5)", "'a'", "a    ", "a    "},
      {"char(5)", "null", "", "     "},
      {"varchar(10)", "'x '", "x ", "x "},
      {"long varchar", "'long'", "long", "long"},
      {"date", "'1997-12-24'", "24/12/1997", "24/12/1997"},
      {"date", "null", "", "          "},
      {"time", "'12.30.00'", "12.30.00", "12.30.00"},
  };
  int n = 0;
  for (const auto &c : cases) {
    const std::string t = "v" + std::to_string(n++);
    ok("create table " + t + " (c " + c.type + ")");
    ok("insert into " + t + " values (" + c.literal + ")");
    Reply r = sql("select c from " + t);
    EXPECT_EQ(r.val("c"), c.text) << c.type << " " << c.literal;
    r = sql("select c from " + t, {{{"header", "|"}}});
    EXPECT_EQ(r.val("LIST"), std::string("|") + c.fixed + " \n") << c.type << " " << c.literal;
  }
  // A computed column takes the type of its value.
  EXPECT_EQ(sql("select count(*), max(c), 'lit' from v0").retd,
            (std::vector<std::string>{"count(*)=+1", "max(c)=+12.3000000000000007", "'lit'=lit"}));
  // Tabs of the statement reach the database as blanks, bound values keep them.
  ok("create table tabs (a varchar(10))");
  ok("insert\tinto tabs values ('a\tb')");
  ok("insert into tabs values (:.v)", {{{"v", "c\td"}}});
  EXPECT_EQ(sql("select a from tabs order by a").val("a"), "a b");
  EXPECT_EQ(sql("select count(*) into n from tabs where a = :.v", {{{"v", "c\td"}}}).val("n"), "+1");
  // LIKE respects case; texts sort byte by byte.
  ok("create table ord (a varchar(5))");
  for (const char *v : {"b", "B", "a", "_"}) ok(std::string("insert into ord values ('") + v + "')");
  EXPECT_EQ(sql("select count(*) into n from ord where a like 'b%'").val("n"), "+1");
  ok("declare o cursor for select a from ord order by a");
  ok("open o");
  std::string order;
  for (int i = 0; i < 4; ++i) order += sql("fetch o").val("a");
  EXPECT_EQ(order, "B_ab");
}

TEST_P(SqlValues, EveryByteRoundTripsAndOtherToolsSeeTheSameCharacters) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  // Names with accents and quotes, in ISO 8859-1 like the runtime's texts.
  ok("create table \"T\xe2ui'le\" (\"c\xf6l\" varchar(300), d date, p decimal(7,2), k char(3))");
  ok("insert into \"T\xe2ui'le\" values (:.v, '2021-02-03', 1234.5, 'ab')", {{{"v", all}}});
  Reply r = sql("select \"c\xf6l\" from \"T\xe2ui'le\"");
  EXPECT_EQ(r.val("c\xf6l"), all);
  ok("commit");
  // sqlite3 shows UTF-8: the table's declared types, the name and values.
  EXPECT_EQ(sqlite3("select name from sqlite_master where type = 'table'"), "T\xc3\xa2ui'le\n");
  EXPECT_NE(sqlite3(".schema").find("\"c\xc3\xb6l\" varchar(300), d date, p decimal(7,2), k char(3)"),
            std::string::npos);
  std::string hex;  // the UTF-8 of each byte as its Latin-1 character
  for (unsigned char c : all) {
    char b[8];
    if (c < 0x80) std::snprintf(b, sizeof b, "%02X", c);
    else std::snprintf(b, sizeof b, "%02X%02X", 0xC0 | c >> 6, 0x80 | (c & 0x3F));
    hex += b;
  }
  EXPECT_EQ(sqlite3("select d, p, k, hex(\"c\xc3\xb6l\") from \"T\xc3\xa2ui'le\""), "2021-02-03|1234.5|ab|" + hex + "\n");
  // Rows that sqlite3 writes come back as the server's texts.
  sqlite3("insert into \"T\xc3\xa2ui'le\" values ('\xe2\x82\xac \xc3\xa9t\xc3\xa9', '1999-01-31', 7, 'x')");
  r = sql("select \"c\xf6l\", d, p, k from \"T\xe2ui'le\" where k = 'x'");
  EXPECT_EQ(r.retd, (std::vector<std::string>{"c\xf6l=? \xe9t\xe9", "d=31/01/1999", "p=+7.00", "k=x  "}));
}

TEST_P(SqlValues, CodePageOfTheSetting) {
  start({{}, {{"VEQ_DBCODEPAGE", "850"}}});
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  ok("create table cp (a varchar(300))");
  ok("insert into cp values (:.v)", {{{"v", all}}});
  EXPECT_EQ(sql("select a from cp").val("a"), all);
  // 0x82 is e-acute in code page 850.
  ok("insert into cp values ('caf\x82')");
  ok("commit");
  EXPECT_EQ(sqlite3("select a from cp where a like 'caf%'"), "caf\xc3\xa9\n");
}

TEST_P(SqlValues, TrimmingModes) {
  for (const auto &[mode, blank, padded] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"n", "     ", "ab   "}, {"f", " ", "ab"}, {"a", "", "ab"}}) {
    start({{"", mode}});
    ok("create table tr (a char(5), n decimal(5,1))");
    ok("insert into tr values ('', 1)");
    ok("insert into tr values ('ab', 2)");
    EXPECT_EQ(sql("select a from tr where n = 1").val("a"), blank) << mode;
    EXPECT_EQ(sql("select a from tr where n = 2").val("a"), padded) << mode;
  }
}

TEST_P(SqlValues, FailuresTakeDb2Codes) {
  ok("create table e (k int not null, v varchar(5))");
  ok("create unique index ex on e (k)");
  ok("insert into e values (1, 'a')");
  ok("commit");  // starting another database rolls back
  const struct {
    const char *stmt, *code;
  } cases[] = {
      {"select * from nosuch", "-204"},
      {"select nosuch from e", "-206"},
      {"insert into e (k, nosuch) values (2, 'b')", "-206"},
      {"insert into e values (1, 'b')", "-803"},
      {"selec k from e", "-104"},
      {"insert into e values (null, 'b')", "-407"},
      {"drop index nosuch", "-204"},
      {"update e set v = 'z' where k = 99", "+100"},
      {"delete from e where k = 99", "+100"},
      {"insert into e select k + 10, v from e where k > 99", "+100"},
      {"attach database 'x.db' as x", "-1"},
      {"select k from e; drop table e", "-104"},
      {"select k from e where k = ?", "-313"},
      {"database a;b", "-1001"},
      {"database ../t", "-1001"},
      {"create database \"q\"", "-1001"},
      {"database nosuch", "-1013"},
      {"drop database nosuch", "-1013"},
      {"select k from e", "-1024"},
      {"database t", "+0"},
      {"update e set v = 'z' where k = 1", "+0"},
  };
  for (const auto &c : cases) {
    const Reply r = sql(c.stmt);
    EXPECT_EQ(r.sr, 0) << c.stmt;
    EXPECT_EQ(r.sqlcode(), c.code) << c.stmt << ": " << r.sqlerrm();
    if (std::string(c.code) != "+0") {
      EXPECT_FALSE(r.sqlerrm().empty()) << c.stmt;
    }
  }
  EXPECT_EQ(sql("update e set v = 'y' where k = 1").at("sqlerrd2"), "+1");
  EXPECT_EQ(sql("insert into e select k + 10, v from e").at("sqlerrd2"), "+1");
}

TEST_P(SqlValues, LocksBetweenServers) {
  // Two server processes on one database: a lock time-out undoes the
  // statement only; exclusive use keeps every other server out.
  // veqsql2 starts using t at its start (its first argument; "-a" and "-b"
  // are accepted and do nothing).
  start({{}, {}, "veqsql2 : fn=veqsql : us=multi : du=permanent : p1=-a : p2=-b : p3=t\n"});
  ok("create table l (k int)");
  ok("commit");
  ASSERT_EQ(sql("select count(*) into n from l", {}, "", "veqsql2").val("n"), "+0");
  ok("insert into l values (1)");  // holds the write lock
  Reply r = sql("insert into l values (2)", {}, "", "veqsql2");
  EXPECT_EQ(r.sqlcode(), "-913") << r.sqlerrm();
  ok("commit");
  // veqsql2's unit had only read before that commit: it goes on writing.
  r = sql("insert into l values (3)", {}, "", "veqsql2");
  EXPECT_EQ(r.sqlcode(), "+0") << r.sqlerrm();
  EXPECT_EQ(sql("commit", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("select count(*) into n from l").val("n"), "+2");
  // A unit whose cursor still reads from before another server's commit
  // cannot write until it ends.
  ok("commit");
  EXPECT_EQ(sql("declare rd cursor for select k from l", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("open rd", {}, "", "veqsql2").sqlcode(), "+0");
  ok("insert into l values (4)");
  ok("commit");
  EXPECT_EQ(sql("insert into l values (5)", {}, "", "veqsql2").sqlcode(), "-913");
  EXPECT_EQ(sql("rollback", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("insert into l values (5)", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("commit", {}, "", "veqsql2").sqlcode(), "+0");
  EXPECT_EQ(sql("select count(*) into n from l").val("n"), "+4");

  EXPECT_EQ(sql("database t exclusive").sqlcode(), "-1035");  // veqsql2 uses t
  EXPECT_EQ(sql("close database", {}, "", "veqsql2").sqlcode(), "+0");
  ok("database t exclusive");
  r = sql("database t", {}, "", "veqsql2");
  EXPECT_EQ(r.sqlcode(), "-1035");
  EXPECT_FALSE(r.sqlerrm().empty());
  EXPECT_EQ(sql("drop database t", {}, "", "veqsql2").sqlcode(), "-1035");
  ok("database t");  // shared again
  EXPECT_EQ(sql("database t", {}, "", "veqsql2").sqlcode(), "+0");
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlValues, ::testing::ValuesIn(backends()));

}  // namespace
