// Decimals are exact on every back end: random values (the seed is printed;
// VEQ_TEST_SEED repeats a run) are inserted, summed, compared, ordered and
// computed with, and the answers must be those of Python's decimal module
// (tests/sql_decimal_oracle.py), so both back ends answer alike. Below them
// the SQLite back end's own parts: the statements it runs in place of the
// client's and the exact arithmetic, also against Python.
#include <sqlite3.h>

#include <random>

#include "sql_dec.h"
#include "sql_fixture.h"
#include "sql_ldec.h"

using namespace sqltest;

namespace {

class SqlDecimals : public SqlTest {};

// A fresh seed each run, printed; VEQ_TEST_SEED repeats one.
unsigned testSeed() {
  const char *given = std::getenv("VEQ_TEST_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "seed " << seed << " (VEQ_TEST_SEED=" << seed << " repeats it)\n";
  return seed;
}

struct Oracle {
  struct Row {
    std::string k, a, b;
    bool literal;
  };
  std::vector<Row> rows;
  std::map<std::string, std::string> args, expect;
};

Oracle oracle(unsigned seed) {
  Oracle o;
  std::istringstream in(shell("python3 " + std::string(SQL_ORACLE) + " --seed " + std::to_string(seed)));
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string what, name;
    l >> what;
    if (what == "row") {
      Oracle::Row r;
      std::string how;
      l >> r.k >> r.a >> r.b >> how;
      r.literal = how == "lit";
      o.rows.push_back(r);
      continue;
    }
    l >> name;
    std::string rest;
    std::getline(l, rest);
    rest.erase(0, 1);
    if (what == "arg") o.args[name] = rest;
    if (what != "expect") continue;
    std::string unescaped;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n')
        unescaped += '\n', ++i;
      else
        unescaped += rest[i];
    }
    o.expect[name] = unescaped;
  }
  return o;
}

std::string joined(const Reply &r) {
  std::string s;
  for (const auto &t : r.retd) s += (s.empty() ? "" : " ") + t;
  return s;
}

TEST_P(SqlDecimals, RandomValuesAgreeWithPythonDecimal) {
  const unsigned seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  const Oracle o = oracle(seed);
  ASSERT_EQ(o.rows.size(), 40u) << "the oracle did not run";

  ok("create table d (k int, a decimal(15,2), b decimal(31,4))");
  for (const auto &r : o.rows) {
    if (r.literal)
      ok("insert into d values (" + r.k + ", " + r.a + ", " + r.b + ")");
    else
      ok("insert into d values (:.k, :.a, :.b)", {{{"k", r.k}, {"a", r.a}, {"b", r.b}}});
  }
  // The rows of a query through a cursor: values joined by ';', a line each.
  int cursors = 0;
  const auto list = [&](const std::string &stmt) {
    const std::string c = "c" + std::to_string(++cursors);
    ok("declare " + c + " cursor for " + stmt);
    ok("open " + c);
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
      const Reply r = sql("fetch " + c);
      if (r.sqlcode() != "+0") {
        EXPECT_EQ(r.sqlcode(), "+100") << stmt << ": " << r.sqlerrm();
        break;
      }
      std::string line;
      for (const auto &t : r.retd) line += (line.empty() ? "" : ";") + t.substr(t.find('=') + 1);
      out += line + "\n";
    }
    ok("close " + c);
    return out;
  };
  const auto one = [&](const std::string &stmt, const std::vector<Fields> &buffers = {}) {
    const Reply r = sql(stmt, buffers);
    EXPECT_EQ(r.sqlcode(), "+0") << stmt << ": " << r.sqlerrm();
    return joined(r);
  };
  EXPECT_EQ(one("select sum(a) as sa, sum(b) as sb from d"), o.expect.at("sums"));
  EXPECT_EQ(one("select min(b) as lo, max(b) as hi from d"), o.expect.at("minmax"));
  EXPECT_EQ(one("select count(*) as n from d where a > " + o.args.at("athr")), o.expect.at("greater"));
  EXPECT_EQ(one("select count(*) as n from d where b <= :.x", {{{"x", o.args.at("bthr")}}}), o.expect.at("notabove"));
  EXPECT_EQ(one("select count(*) as n from d where a + b > 0"), o.expect.at("positive"));
  EXPECT_EQ(list("select k, a from d order by a, k"), o.expect.at("byvalue"));
  EXPECT_EQ(list("select k, a + b as s, a - b as d, a * b as m, -a as n from d order by k"), o.expect.at("arith"));
  EXPECT_EQ(one("select avg(a) as va, avg(b) as vb from d"), o.expect.at("avgs"));
  EXPECT_EQ(list("select k, a / b as q from d where b <> 0 order by k"), o.expect.at("quotients"));
  EXPECT_EQ(one("select sum(a * b) as sp from d"), o.expect.at("sumprod"));
  ok("update d set a = a + 0.005 where k <= 10");
  EXPECT_EQ(one("select sum(a) as sa from d"), o.expect.at("updated"));
  EXPECT_EQ(list("select k, b from d order by b desc, k"), o.expect.at("bydesc"));
}

// The case of the report: 12.3 and 0.1 sum to 12.40, also formatted; a
// value outside the column's precision is refused.
TEST_P(SqlDecimals, SumsKeepTheColumnsScale) {
  ok("create table m (amount decimal(5,2))");
  ok("insert into m values (12.3)");
  ok("insert into m values (:.v)", {{{"v", "0.1"}}});
  EXPECT_EQ(sql("select sum(amount) as s from m").val("s"), "+12.40");
  EXPECT_EQ(sql("select sum(amount) as s from m", {{{"header", "|"}}}).val("LIST"),
            "|                            12.40 \n");
  EXPECT_EQ(sql("select amount from m where amount = 0.10").val("amount"), "+0.10");
  EXPECT_EQ(sql("insert into m values (1000)").sqlcode(), "-1");
  EXPECT_EQ(sql("insert into m values ('x')").sqlcode(), "-1");
}

// Statement forms with decimals: stored values rounded half away from zero
// to the column's scale from VALUES, SELECT and SET; arithmetic in every
// clause; a column added later. Both back ends answer the same.
TEST_P(SqlDecimals, StatementFormsAnswerAlike) {
  ok("create table e (k int, p decimal(7,2), q decimal(9,3))");
  ok("insert into e (k, p, q) values (1, 12.345, -0.0005)");
  ok("insert into e (k, p, q) select k + 1, p * 2, q * q from e where k = 1");
  ok("alter table e add r decimal(5,1)");
  ok("update e set r = p");
  ok("insert into e values (3, :.p, null, -1.25)", {{{"p", "-0.005"}}});
  ok("alter table e add z decimal(5,2) not null default -0");
  const struct {
    const char *stmt, *answer;
  } cases[] = {
      {"select p, q, r from e where k = 1", "p=+12.35 q=-0.001 r=+12.4"},
      {"select p, q, r from e where k = 2", "p=+24.70 q=+0.000 r=+24.7"},
      {"select p, q, r from e where k = 3", "p=-0.01 q= r=-1.3"},
      {"select sum(p) as s, sum(r) as t, sum(q) as u, sum(z) as v from e", "s=+37.04 t=+35.8 u=-0.001 v=+0.00"},
      {"select count(*) as n from e where p + q between 24 and 25", "n=+1"},
      {"select count(*) as n from e where p + 0.005 > 12.35", "n=+2"},
      {"select count(*) as n from e where p = 12.350", "n=+1"},
      {"select max(p) - min(p) as m from e", "m=+24.71"},
      {"select -p as n from e where k = 1", "n=-12.35"},
      {"select p * r as m from e where k = 2", "m=+610.090"},
      {"select sum(p) as s from e having sum(p) > 37", "s=+37.04"},
      {"select 1.5 + 1 as x, 2 * 3 as y, 7 / 2 as z from e where k = 1", "x=+2.5 y=+6 z=+3"},
      {"select p / 3 as q, 7 / 2.0 as h from e where k = 1", "q=+4.1166666666666667 h=+3.5000000000000000"},
      {"select avg(p) as v from e where k < 3", "v=+18.5250000000000000"},
      {"select p / 0 as q from e where k = 1", ""},
      {"select k from e order by p + r desc", "k=+2"},
      {"select k from e order by p * -1, k", "k=+2"},
      {"select count(*) as n from e where p + 0 in (12.35, 24.7)", "n=+2"},
      {"select count(*) as n from e where p * 1 not in (12.35, 1)", "n=+2"},
      {"select abs(q) as a, round(p * r, 1) as b, round(p) as c from e where k = 1", "a=+0.001 b=+153.1 c=+12"},
      {"select count(*) as n from e where abs(p) < 0.02", "n=+1"},
      {"select count(*) as n from e where (select sum(p) from e) > 38", "n=+0"},
      {"select k from e where p > (select avg(p) from e) + 1", "k=+2"},
  };
  for (const auto &c : cases) {
    const Reply r = sql(c.stmt);
    // An empty answer: the statement fails (a division by zero).
    EXPECT_EQ(r.sqlcode(), *c.answer ? "+0" : "-1") << c.stmt << ": " << r.sqlerrm();
    EXPECT_EQ(joined(r), c.answer) << c.stmt;
  }
  // A positioned update stores at the column's scale too.
  ok("declare u cursor for select k, p from e where k = 1 for update of p");
  ok("open u");
  ok("fetch u");
  ok("update e set p = p / 3 where current of u");
  ok("close u");
  EXPECT_EQ(joined(sql("select p from e where k = 1")), "p=+4.12");
}

// Tables that earlier versions made keep their doubles and are read as
// before; copied into a table made now, by their columns, they are exact.
TEST_P(SqlDecimals, TablesOfEarlierVersions) {
  if (pg()) GTEST_SKIP() << "PostgreSQL's decimals were always exact";
  ok("commit");
  srv().tool("t", "create table old (k int, p decimal(5,2)); insert into old values (1, 12.3), (2, 0.1)");
  EXPECT_EQ(sql("select p from old where k = 1").val("p"), "+12.30");
  EXPECT_EQ(sql("select count(*) as n from old where p > 12.29").val("n"), "+1");
  ok("create table cur (k int, p decimal(5,2))");
  ok("insert into cur (k, p) select k, p from old");
  EXPECT_EQ(sql("select sum(p) as s from cur").val("s"), "+12.40");
  ok("commit");
  EXPECT_EQ(srv().tool("t", "select p from cur order by p desc"), "12.30\n0.10\n");
}

SQL_BACKENDS(SqlDecimals);

// What the SQLite back end runs in place of a statement: decimal columns
// declared as text, arithmetic and decimal literals through the functions,
// values for exact columns through veq_dec, result columns keeping their
// names; statements without decimals or arithmetic stay as they are. Each
// text that comes out prepares.
TEST(SqlDecimalStatements, RewrittenForSqlite) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(veq::sql::ldec_register(db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table d (k int, a TEXT decimal(15,2) COLLATE decimal, v varchar(5))", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  veq::sql::LiteDecimals decimals(db);
  const struct {
    const char *stmt, *runs;  // runs null: unchanged
  } cases[] = {
      {"create table x (k int, a decimal(9,2) not null, b dec, c numeric(5), constraint pk primary key (k))",
       "create table x (k int, a TEXT decimal(9,2) COLLATE decimal not null, b TEXT dec COLLATE decimal, c TEXT "
       "numeric(5) COLLATE decimal, constraint pk primary key (k))"},
      {"create table y (a decimal(7,2) check (a in (1, 2)) default 1, b numeric(3) default 2.5)",
       "create table y (a TEXT decimal(7,2) COLLATE decimal check (a in (1, 2)) default '1.00', b TEXT numeric(3) "
       "COLLATE decimal default '3')"},
      {"alter table x add column z decimal(5,1) default -1.25 check (z > 0)",
       "alter table x add column z TEXT decimal(5,1) COLLATE decimal default '-1.3' check (z > 0)"},
      {"create index ix on d (a)", nullptr},
      {"insert into d values (1, 12.30, 'x')",
       "insert into d values (1, veq_dec((CAST('12.30' AS TEXT) COLLATE decimal), 15, 2), 'x')"},
      {"insert into d (v, a) select v, a * 2 from d where k = ?",
       "insert into d (v, a) select v, veq_dec((veq_mul(a, 2) COLLATE decimal), 15, 2) from d where k = ?"},
      {"update d set a = -a, v = 'y' where a between 1 and 2.5",
       "update d set a = veq_dec((veq_neg(a) COLLATE decimal), 15, 2), v = 'y' where a between 1 and CAST('2.5' AS "
       "TEXT)"},
      // A bare column keeps its own collation (and index) against an exact
      // value.
      {"select k from d where k = ? + 1 and a > 0.5",
       "select k from d where k = veq_add(?, 1) and a > CAST('0.5' AS TEXT)"},
      {"select a - 1 total, k from d where a + 1 in (2, 3) order by a * 2 desc",
       "select (veq_sub(a, 1) COLLATE decimal) total, k from d where (veq_cmp((veq_add(a, 1) COLLATE decimal), 2) = 0 "
       "OR veq_cmp((veq_add(a, 1) COLLATE decimal), 3) = 0) order by (veq_mul(a, 2) COLLATE decimal) desc"},
      {"select sum(a) from d", "select (sum(a) COLLATE decimal) AS \"sum(a)\" from d"},
      {"select a / 2 % 3 from d", "select veq_div(a, 2) % 3 AS \"a / 2 % 3\" from d"},
      {"select * from d where k in (select k from d where a > 1) and v like 'a%' escape '!'", nullptr},
      {"select count(*), t.*, -1 from d t where k <> -5 group by k having count(*) > 1 limit 10 offset 2", nullptr},
      {"insert into d values (?, ?, ?)", "insert into d values (?, veq_dec(?, 15, 2), ?)"},
      // Column names in any case, quoted or not, find their column.
      {"insert into d (K, \"A\") values (2, 1.5)",
       "insert into d (K, \"A\") values (2, veq_dec((CAST('1.5' AS TEXT) COLLATE decimal), 15, 2))"},
      {"update d set V = 'z', [A] = 7 where k = 2", "update d set V = 'z', [A] = veq_dec(7, 15, 2) where k = 2"},
      {"delete from d where k = ?", nullptr},
      {"select k from d where k = 1; select 2", nullptr},
      {"drop table x", nullptr},
  };
  for (const auto &c : cases) {
    const std::string runs = decimals.rewrite(c.stmt);
    EXPECT_EQ(runs, c.runs ? c.runs : c.stmt);
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, runs.c_str(), -1, &st, &tail), SQLITE_OK) << runs << ": " << sqlite3_errmsg(db);
    if (st && !sqlite3_stmt_readonly(st)) sqlite3_step(st);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

// A statement rewritten from its kept skeleton (its literals put back)
// reads as the same statement rewritten anew: a table of cases, then random
// statements over tables whose columns change between them (the seed is
// printed). Each statement is rewritten by both, and what changes a table
// is run.
TEST(SqlDecimalStatements, KeptSkeletonsRewriteAsEachTextAnew) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(veq::sql::ldec_register(db), SQLITE_OK);
  veq::sql::LiteDecimals kept(db, true), anew(db, false);
  const auto both = [&](const std::string &stmt) {
    const std::string a = kept.rewrite(stmt), b = anew.rewrite(stmt);
    EXPECT_EQ(a, b) << stmt;
    const std::string first = stmt.substr(0, stmt.find(' '));
    if (first == "create" || first == "alter" || first == "drop") sqlite3_exec(db, b.c_str(), nullptr, nullptr, nullptr);
    return a == b;
  };
  const char *table[] = {
      "create table d (k int, a decimal(15,2), v varchar(5))",
      "insert into d values (1, 12, 'x')",
      "insert into d values (2, 7, 'it''s')",
      "insert into d values (3, 12.5, 'y')",
      "insert into d values (0012, 123456789012345678, '')",
      "insert into d values (4, 1234567890123456789, 'big')",
      "insert into d (v, a, k) values ('a\"b', -3, 5)",
      "insert into d (v, a, k) values ('ab', -3, 5)",
      "update d set a = a + 1, v = 'z' where k = 1",
      "update d set a = a + 2, v = 'w' where k = 2",
      "update d set v = 'q' where a between 1 and 2",
      "select a - 1, k + 2, 'lit', 'lit' x from d where a + 1 in (2, 3) order by 1",
      "select a - 5, k + 6, 'other', 'lit' x from d where a + 7 in (8, 9) order by 1",
      "select a - 5 from d where v = 'a\"b'",
      "select a + length('a\"b'), a + length('ab') from d",
      "select a - ?1, :k + 1, $v from d where k = ?2",
      "select sum(a) + 1, count(*) from d where k > 1 -- a note",
      "select x'41', a from d where k = 1",
      "select 1e5 + a, 0x10 + a, .5 + a, 5. + a from d where k = 1",
      "alter table d add column b decimal(5,1)",
      "update d set b = 1 where k = 1",
      "insert into d (k, b) values (9, 2)",
      "drop table d",
      "update d set b = 1 where k = 1",
      "create table d (k decimal(7,3), b int)",
      "update d set b = 1 where k = 1",
      "insert into d values (1, 2)",
      "select 98765432 from d",
      "select a\x01b from d",
  };
  for (const char *stmt : table) both(stmt);
  const unsigned seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto num = [&]() -> std::string {
    switch (pick(6)) {
      case 0: return std::to_string(pick(100));
      case 1: return "00" + std::to_string(pick(10));
      case 2: return std::string(18, '9');
      case 3: return std::string(19, '1');
      case 4: return std::to_string(pick(100)) + "." + std::to_string(pick(100));
      default: return "-" + std::to_string(pick(10));
    }
  };
  const auto text = [&]() -> std::string {
    const char *t[] = {"'a'", "''", "'it''s'", "'x y'", "'12'", "'a\"'"};
    return t[pick(6)];
  };
  const char *cols[] = {"k", "a", "v", "b", "K", "\"A\""};
  for (int i = 0; i < 400 && !::testing::Test::HasFailure(); ++i) {
    const std::string c = cols[pick(6)], c2 = cols[pick(6)];
    std::string stmt;
    switch (pick(12)) {
      case 0: stmt = "insert into d values (" + num() + ", " + num() + ", " + text() + ")"; break;
      case 1: stmt = "insert into d (" + c + ", " + c2 + ") values (" + num() + ", " + text() + ")"; break;
      case 2: stmt = "update d set " + c + " = " + c2 + " * " + num() + " where k = " + num(); break;
      case 3: stmt = "update d set " + c + " = " + text() + ", " + c2 + " = -" + num() + " where " + c + " > " + num(); break;
      case 4: stmt = "select " + c + " + " + num() + ", " + text() + " from d where " + c2 + " between " + num() + " and " + num(); break;
      case 5: stmt = "select sum(" + c + ") - " + num() + " s from d where " + c2 + " in (" + num() + ", " + text() + ")"; break;
      case 6: stmt = "delete from d where " + c + " / " + num() + " = " + num(); break;
      case 7: stmt = "insert into d select " + num() + ", " + c + " * " + num() + ", " + text() + " from d where k = " + num(); break;
      case 8: stmt = "alter table d add column " + std::string("b") + std::to_string(i) + (pick(2) ? " decimal(9,2)" : " int"); break;
      case 9:
        both("drop table d");
        stmt = std::string("create table d (k ") + (pick(2) ? "int" : "decimal(5,1)") + ", a " + (pick(2) ? "decimal(15,2)" : "varchar(9)") + ", v varchar(5), b decimal(3))";
        break;
      case 10: stmt = "select " + c + " * " + num() + " from d order by " + c2 + " - " + num(); break;
      default: stmt = "select k from d where a = " + num() + " or v = " + text(); break;
    }
    both(stmt);
  }
  sqlite3_close(db);
}

// The arithmetic under the SQLite functions, operation by operation.
TEST(SqlDecimalArithmetic, AgreesWithPython) {
  const unsigned seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::istringstream in(
      shell("python3 " + std::string(SQL_ORACLE) + " --seed " + std::to_string(seed) + " --arith 20000"));
  int n = 0;
  for (std::string op, a, b, want; in >> op >> a >> b >> want; ++n) {
    veq::sql::DecNum x, y;
    ASSERT_TRUE(veq::sql::dec_parse(a, x)) << a;
    std::string got;
    if (op == "round") {
      got = veq::sql::dec_text(veq::sql::dec_round(x, std::stoi(b)));
    } else {
      ASSERT_TRUE(veq::sql::dec_parse(b, y)) << b;
      if (op == "add") got = veq::sql::dec_text(veq::sql::dec_add(x, y));
      if (op == "sub") got = veq::sql::dec_text(veq::sql::dec_sub(x, y));
      if (op == "mul") got = veq::sql::dec_text(veq::sql::dec_mul(x, y));
      if (op == "div") got = veq::sql::dec_text(veq::sql::dec_div(x, y));
      if (op == "cmp") got = std::to_string(veq::sql::dec_cmp(x, y));
    }
    ASSERT_EQ(got, want) << op << " " << a << " " << b;
  }
  EXPECT_EQ(n, 20000) << "the oracle did not run";
  // Doubles become their shortest decimal.
  for (const auto &[d, text] : std::vector<std::pair<double, std::string>>{
           {12.3, "12.3"}, {0.1, "0.1"}, {-2.5e-7, "-0.00000025"}, {1e20, "100000000000000000000"}, {-0.0, "0"}}) {
    veq::sql::DecNum x;
    ASSERT_TRUE(veq::sql::dec_fromDouble(d, x));
    EXPECT_EQ(veq::sql::dec_text(x), text);
  }
}

}  // namespace
