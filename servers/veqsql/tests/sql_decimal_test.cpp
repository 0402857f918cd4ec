// Decimals are exact on every back end: random values (the seed is printed;
// VEQ_TEST_SEED repeats a run) are inserted, summed, compared, ordered and
// computed with, and the answers must be those of Python's decimal module
// (tests/sql_decimal_oracle.py), so both back ends answer alike.
#include <random>

#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlDecimals : public SqlTest {};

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
  const char *given = std::getenv("VEQ_TEST_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "seed " << seed << " (VEQ_TEST_SEED=" << seed << " repeats it)\n";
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

SQL_BACKENDS(SqlDecimals);

}  // namespace
