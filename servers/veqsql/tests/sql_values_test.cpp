// Values as the database manager's back end turns them into texts, the code
// page of the clients, other programs on the same database files, and DB2's
// codes for the failures.
#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlValues : public SqlTest {
 protected:
  // What the database manager's own client shows of database t.
  std::string other(const std::string &sql) { return srv_->tool("t", sql); }
};

TEST_P(SqlValues, TextsOfEachType) {
  ok("create table v (x int)");
  // pgInsert, pgText, pgFixed: where PostgreSQL differs by nature. SQLite's
  // INTEGER holds 64 bits and it keeps any text as a time; PostgreSQL's
  // integer holds 32 bits (-1 for a larger value) and it reads times as
  // hh:mm:ss. Decimals are exact to their precision on both.
  const struct {
    const char *type, *literal, *text, *fixed;
    const char *pgInsert = "+0", *pgText = nullptr, *pgFixed = nullptr;
  } cases[] = {
      {"decimal(5,2)", "12.30", "+12.30", "  12.30"},
      {"decimal(5,2)", "-0.5", "-0.50", "-  0.50"},
      {"decimal(5,2)", "0", "+0.00", "   0.00"},
      {"decimal(7)", "0", "+0", "       0"},
      {"decimal(31,2)", "123456789.99", "+123456789.99", "                     123456789.99"},
      {"decimal(31,2)", "123456789012345678901234567.89", "+123456789012345678901234567.89",
       "   123456789012345678901234567.89"},
      {"numeric(9,3)", "'7.1'", "+7.100", "      7.100"},
      {"integer", "null", "", "           "},
      {"integer", "1099511627776", "+1099511627776", " 1099511627776", "-1"},
      {"bigint", "1099511627776", "+1099511627776", "       1099511627776"},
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
      {"date", "'24.12.1997'", "24.12.1997", "24.12.1997", "+0", "24/12/1997", "24/12/1997"},
      {"date", "null", "", "          "},
      {"time", "'12.30.00'", "12.30.00", "12.30.00", "-1"},
      {"time", "'12:30:00'", "12:30:00", "12:30:00"},
  };
  int n = 0;
  for (const auto &c : cases) {
    const std::string t = "v" + std::to_string(n++);
    ok("create table " + t + " (c " + c.type + ")");
    const Reply in = sql("insert into " + t + " values (" + c.literal + ")");
    EXPECT_EQ(in.sqlcode(), on("+0", c.pgInsert)) << c.type << " " << c.literal << ": " << in.sqlerrm();
    if (in.sqlcode() != "+0") continue;
    Reply r = sql("select c from " + t);
    EXPECT_EQ(r.val("c"), on(c.text, c.pgText ? c.pgText : c.text)) << c.type << " " << c.literal;
    r = sql("select c from " + t, {{{"header", "|"}}});
    EXPECT_EQ(r.val("LIST"), std::string("|") + on(c.fixed, c.pgFixed ? c.pgFixed : c.fixed) + " \n")
        << c.type << " " << c.literal;
  }
  // A computed column takes the type of its value. Its name is the
  // manager's: SQLite names it by its text, PostgreSQL by its function.
  const std::vector<std::string> computed =
      pg() ? std::vector<std::string>{"count=+1", "max=+12.30", "?column?=lit"}
           : std::vector<std::string>{"count(*)=+1", "max(c)=+12.30", "'lit'=lit"};
  EXPECT_EQ(sql("select count(*), max(c), 'lit' from v0").retd, computed);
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
  // The manager's own client shows UTF-8: the table's declared types, the
  // names and values.
  if (pg()) {
    EXPECT_EQ(other("select tablename from pg_tables where schemaname = 'public'"), "T\xc3\xa2ui'le\n");
    EXPECT_EQ(other("select attname, format_type(atttypid, atttypmod) from pg_attribute where attrelid = "
                    "'\"T\xc3\xa2ui''le\"'::regclass and attnum > 0 order by attnum"),
              "c\xc3\xb6l|character varying(300)\nd|date\np|numeric(7,2)\nk|character(3)\n");
  } else {
    EXPECT_EQ(other("select name from sqlite_master where type = 'table'"), "T\xc3\xa2ui'le\n");
    // A decimal is kept as text, exact, in the collation that orders it as a
    // number (sqlite3 has it too).
    EXPECT_NE(other(".schema").find(
                  "\"c\xc3\xb6l\" varchar(300), d date, p TEXT decimal(7,2) COLLATE decimal, k char(3)"),
              std::string::npos);
  }
  std::string hex;  // the UTF-8 of each byte as its Latin-1 character
  for (unsigned char c : all) {
    char b[8];
    if (c < 0x80) std::snprintf(b, sizeof b, "%02X", c);
    else std::snprintf(b, sizeof b, "%02X%02X", 0xC0 | c >> 6, 0x80 | (c & 0x3F));
    hex += b;
  }
  // Both show decimals at their scale; PostgreSQL pads CHAR(n).
  if (pg())
    EXPECT_EQ(other("select d, p, k, upper(encode(convert_to(\"c\xc3\xb6l\", 'UTF8'), 'hex')) from \"T\xc3\xa2ui'le\""),
              "2021-02-03|1234.50|ab |" + hex + "\n");
  else
    EXPECT_EQ(other("select d, p, k, hex(\"c\xc3\xb6l\") from \"T\xc3\xa2ui'le\""), "2021-02-03|1234.50|ab|" + hex + "\n");
  // Rows that the manager's client writes come back as the server's texts.
  other("insert into \"T\xc3\xa2ui'le\" values ('\xe2\x82\xac \xc3\xa9t\xc3\xa9', '1999-01-31', 7, 'x')");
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
  EXPECT_EQ(other("select a from cp where a like 'caf%'"), "caf\xc3\xa9\n");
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
  // pgsql: where PostgreSQL differs by nature (ATTACH is SQLite's own
  // statement and a syntax error elsewhere).
  const struct {
    const char *stmt, *code, *pgsql = nullptr;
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
      {"attach database 'x.db' as x", "-1", "-104"},
      {"select k from e; drop table e", "-104"},
      {"select k from e where k = ?", "-313"},
      {"database a;b", "-1001"},
      {"database \"d host=other\"", "-1001"},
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
    const std::string code = on(c.code, c.pgsql ? c.pgsql : c.code);
    EXPECT_EQ(r.sr, 0) << c.stmt;
    EXPECT_EQ(r.sqlcode(), code) << c.stmt << ": " << r.sqlerrm();
    if (code != "+0") {
      EXPECT_FALSE(r.sqlerrm().empty()) << c.stmt;
    }
  }
  // Unquoted, a name is one word: the statement is refused, t stays in use.
  EXPECT_EQ(sql("database d host=other").sr, 2);
  EXPECT_EQ(sql("update e set v = 'y' where k = 1").at("sqlerrd2"), "+1");
  EXPECT_EQ(sql("insert into e select k + 10, v from e").at("sqlerrd2"), "+1");
}

TEST_P(SqlValues, LocksBetweenServers) {
  // Two server processes on one database. A lock time-out undoes the
  // statement only; exclusive use keeps every other server out. veqsql2
  // starts using t at its start (its first argument; "-a" and "-b" are
  // accepted and do nothing).
  start({{}, {}, "veqsql2 : fn=veqsql : us=multi : du=permanent : p1=-a : p2=-b : p3=t\n"});
  // Where the back ends differ by nature: SQLite locks the database for the
  // writer, so a second writer waits for the first one's unit of work, and
  // a reading cursor keeps its snapshot; PostgreSQL locks rows, so writers
  // of other rows go on, and each statement sees what others committed.
  const struct {
    const char *server, *stmt, *sqlite, *pgsql;  // sqlcode, or n of a count
  } steps[] = {
      {"veqsql", "create table l (k int)", "+0", "+0"},
      {"veqsql", "insert into l values (0)", "+0", "+0"},
      {"veqsql", "commit", "+0", "+0"},
      {"veqsql2", "select count(*) into n from l", "+1", "+1"},
      {"veqsql", "update l set k = 10 where k = 0", "+0", "+0"},  // holds row 0
      {"veqsql2", "update l set k = 20 where k = 0", "-913", "-913"},
      {"veqsql", "insert into l values (1)", "+0", "+0"},
      {"veqsql2", "insert into l values (2)", "-913", "+0"},
      {"veqsql", "commit", "+0", "+0"},
      // veqsql2's unit has only read or written other rows: it goes on.
      {"veqsql2", "insert into l values (3)", "+0", "+0"},
      {"veqsql2", "commit", "+0", "+0"},
      {"veqsql", "select count(*) into n from l", "+3", "+4"},
      {"veqsql", "commit", "+0", "+0"},
      // A unit whose cursor still reads from before another server's commit.
      {"veqsql2", "declare rd cursor for select k from l", "+0", "+0"},
      {"veqsql2", "open rd", "+0", "+0"},
      {"veqsql", "insert into l values (4)", "+0", "+0"},
      {"veqsql", "commit", "+0", "+0"},
      {"veqsql2", "insert into l values (5)", "-913", "+0"},
      {"veqsql2", "rollback", "+0", "+0"},
      {"veqsql2", "insert into l values (5)", "+0", "+0"},
      {"veqsql2", "commit", "+0", "+0"},
      {"veqsql", "select count(*) into n from l", "+5", "+6"},
      {"veqsql", "select count(*) into n from l where k = 10", "+1", "+1"},
  };
  for (const auto &st : steps) {
    const Reply r = sql(st.stmt, {}, "", st.server);
    const std::string got = r.val("n") != "<none>" ? r.val("n") : r.sqlcode();
    EXPECT_EQ(got, on(st.sqlite, st.pgsql)) << st.server << ": " << st.stmt << ": " << r.sqlerrm();
  }

  // A close frees the database at once for the next use, another server's
  // or the same one's, though PostgreSQL may still be ending the session it
  // had: here it is held up until the end of `held`, by a lock on the
  // session's temporary table, which the session drops as it ends.
  std::unique_ptr<PgLockHeld> held;
  const auto holdEnd = [&](const char *server, const char *table) {
    EXPECT_EQ(sql(std::string("create temp table ") + table + " (k int)", {}, "", server).sqlcode(), "+0");
    EXPECT_EQ(sql("commit", {}, "", server).sqlcode(), "+0");
    const std::string schema = psql(srv().dbName("t"), std::string("SELECT n.nspname FROM pg_class c JOIN pg_namespace n "
                                                                   "ON n.oid = c.relnamespace WHERE c.relname = '") +
                                                           table + "'");
    held = std::make_unique<PgLockHeld>(srv().dbName("t"), schema.substr(0, schema.find('\n')) + "." + table);
    EXPECT_TRUE(held->held()) << schema << held->said();
  };
  EXPECT_EQ(sql("database t exclusive").sqlcode(), "-1035");  // veqsql2 uses t
  if (pg()) holdEnd("veqsql2", "tt2");
  EXPECT_EQ(sql("close database", {}, "", "veqsql2").sqlcode(), "+0");
  ok("database t exclusive");
  held.reset();
  Reply r = sql("database t", {}, "", "veqsql2");
  EXPECT_EQ(r.sqlcode(), "-1035");
  EXPECT_FALSE(r.sqlerrm().empty());
  EXPECT_EQ(sql("drop database t", {}, "", "veqsql2").sqlcode(), "-1035");
  if (pg()) holdEnd("veqsql", "tt1");
  ok("database t");  // shared again
  held.reset();
  EXPECT_EQ(sql("database t", {}, "", "veqsql2").sqlcode(), "+0");
  // A shared use waits for none.
  EXPECT_EQ(sql("select count(*) into n from l", {}, "", "veqsql2").val("n"), on("+5", "+6"));
}

SQL_BACKENDS(SqlValues);

}  // namespace
