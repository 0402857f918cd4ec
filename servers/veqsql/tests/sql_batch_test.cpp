// Several statements in one "veqbatch" request: the reply of the statement
// that ends the batch is the reply that statement alone would have given,
// each earlier statement's values come back under "batch<i>", and what the
// statements do to the database is what they do one by one.
#include <cstdio>
#include <random>

#include "sql_fixture.h"

using namespace sqltest;

namespace {

class SqlBatch : public SqlTest {
 protected:
  // The batch request of the statements; those marked in `none` go on
  // after 100.
  static Reply batch(const std::vector<std::string> &stmts, const std::vector<bool> &none = {}) {
    Fields list{{"stmt_cnt", std::to_string(stmts.size())}};
    for (std::size_t i = 0; i < stmts.size(); ++i) {
      list.emplace_back("stmt[" + std::to_string(i + 1) + "]", stmts[i]);
      if (i < none.size() && none[i]) list.emplace_back("none[" + std::to_string(i + 1) + "]", "1");
    }
    return sql("veqbatch", {list});
  }
  // The "stat" items without the batch's own two.
  static std::vector<std::string> statOf(const Reply &r) {
    std::vector<std::string> out;
    for (const std::string &t : r.statList)
      if (t.rfind("batch_", 0) != 0) out.push_back(t);
    return out;
  }
  // A fresh database `name` in use, with the table r.
  void fresh(const std::string &name) {
    ok("create database " + name);
    ok("database " + name);
    ok("create table r (a int, b varchar(10))");
    ok("create unique index ix_r on r (a)");
    ok("insert into r values (1, 'one')");
    ok("commit");
  }
  std::vector<std::string> rows() {
    ok("declare d cursor for select a, b from r order by a");
    ok("open d");
    std::vector<std::string> out;
    for (Reply f = sql("fetch d"); f.sqlcode() == "+0"; f = sql("fetch d"))
      for (const std::string &t : f.retd) out.push_back(t);
    ok("close d");
    return out;
  }
};

TEST_P(SqlBatch, TheBatchAnswersAsItsStatementsAlone) {
  const std::vector<std::vector<std::string>> lists = {
      {"insert into r values (2, 'two')", "select count(*) into n from r", "update r set b = 'x' where a = 2"},
      {"insert into r values (2, 'it''s')", "insert into r values (1, 'taken')", "insert into r values (3, 'three')"},
      {"select a, b from r where a = 1", "update r set b = 'y' where a = 42", "insert into r values (4, 'four')"},
      {"insert into r values (2, 'two')", "fetch nocursor", "insert into r values (3, 'three')"},
      {"select b from r where a = 1", "commit"},
      // A cursor declared and opened in the list, after other statements
      // and first; its query failing when prepared and when run.
      {"insert into r values (2, 'two')", "declare c cursor for select a, b from r order by a", "open c", "fetch c",
       "fetch c", "fetch c", "close c"},
      {"declare c cursor for select a, b from r where a > 0", "open c", "fetch c", "insert into r values (5, 'five')",
       "fetch c"},
      {"select b from r where a = 1", "declare c cursor for select a from r", "open c", "fetch c", "close c", "commit"},
      {"insert into r values (2, 'two')", "declare c cursor for select nosuch from r", "open c", "fetch c"},
      {"update r set b = 'z' where a = 1", "declare c cursor for select 10 / (a - 1) from r", "open c", "fetch c"},
      {"insert into r values (3, 'three')", "declare c cursor for select a from r", "open d", "open c", "fetch c"},
      {"declare c cursor for select a from r", "open c", "declare c cursor for select b from r", "open c"},
  };
  int db = 0;
  for (const auto &list : lists) {
    SCOPED_TRACE(list[0] + " ... " + list.back());
    // One by one, up to the first that does not end with 0.
    fresh("s" + std::to_string(db));
    std::vector<Reply> alone;
    for (const std::string &s : list) {
      alone.push_back(sql(s));
      if (alone.back().sr != 0 || alone.back().sqlcode() != "+0") break;
    }
    sql("commit");
    const std::vector<std::string> rowsAlone = rows();
    fresh("b" + std::to_string(db++));
    const Reply b = batch(list);
    std::vector<std::vector<std::string>> earlier;
    for (std::size_t i = 1; i < alone.size(); ++i) earlier.push_back(fieldList(("batch" + std::to_string(i)).c_str()));
    sql("commit");
    EXPECT_EQ(rows(), rowsAlone);
    const Reply &last = alone.back();
    EXPECT_EQ(b.sr, last.sr);
    EXPECT_EQ(b.at("batch_cnt"), "+" + std::to_string(alone.size()));
    EXPECT_EQ(statOf(b), last.statList);
    EXPECT_EQ(b.retd, last.retd);
    for (std::size_t i = 0; i < earlier.size(); ++i) EXPECT_EQ(earlier[i], alone[i].retd) << i;
    if (alone.size() > 1) {
      EXPECT_EQ(b.at("batch_sqlerrd1"), alone[alone.size() - 2].at("sqlerrd1"));
    }
  }
}

// Statements marked to go on after 100: one by one, a client sends the
// next after such a statement when it ended with 0 or 100; the batch gives
// each earlier statement's values, the status of each that ended with 100
// under "batchstat<i>", and the last's reply. Tables, then random lists
// (the seed is printed).
TEST_P(SqlBatch, StatementsMarkedGoOnAfterNoRow) {
  struct Case {
    std::vector<std::string> stmts;
    std::vector<bool> none;
  };
  std::vector<Case> cases = {
      {{"delete from r where a = 42", "insert into r values (2, 'two')", "update r set b = 'x' where a = 43"},
       {true, false, true}},
      {{"update r set b = 'x' where a = 42", "delete from r where a = 43", "select b from r where a = 44",
        "insert into r values (3, 'three')"},
       {true, true, true, false}},
      // Unmarked, 100 still ends the batch; a failure ends it when marked.
      {{"delete from r where a = 42", "insert into r values (2, 'two')"}, {false, false}},
      {{"insert into r values (1, 'taken')", "insert into r values (2, 'two')"}, {true, true}},
      {{"delete from r where a = 42", "fetch nocursor", "insert into r values (2, 'two')"}, {true, true, true}},
      {{"delete from r where a = 1", "delete from r where a = 1"}, {true, true}},
  };
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 12; ++trial) {
    Case c;
    const int length = 1 + pick(8);
    for (int i = 0; i < length; ++i) {
      const std::string k = std::to_string(pick(6));
      const char *forms[] = {"delete from r where a = ", "update r set b = 'u' where a = ",
                             "select b from r where a = ", "insert into r values (",
                             "declare c cursor for select a, b from r where a <> "};
      const int f = pick(5);
      c.stmts.push_back(forms[f] + k + (f == 3 ? ", 'i')" : ""));
      c.none.push_back(pick(4) != 0);
      // A cursor declared, opened and read in the list.
      for (const char *then : {"open c", "fetch c"}) {
        if (f != 4) break;
        c.stmts.push_back(then);
        c.none.push_back(pick(4) != 0);
      }
    }
    cases.push_back(c);
  }
  int db = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stmts[0] + " ... " + c.stmts.back());
    fresh("n" + std::to_string(db));
    std::vector<Reply> alone;
    for (std::size_t i = 0; i < c.stmts.size(); ++i) {
      alone.push_back(sql(c.stmts[i]));
      const Reply &a = alone.back();
      if (a.sr != 0 || !(a.sqlcode() == "+0" || (a.sqlcode() == "+100" && c.none[i]))) break;
    }
    sql("commit");
    const std::vector<std::string> rowsAlone = rows();
    fresh("m" + std::to_string(db++));
    const Reply b = batch(c.stmts, c.none);
    std::vector<std::vector<std::string>> earlier, earlierStat;
    for (std::size_t i = 1; i < alone.size(); ++i) {
      earlier.push_back(fieldList(("batch" + std::to_string(i)).c_str()));
      earlierStat.push_back(fieldList(("batchstat" + std::to_string(i)).c_str()));
    }
    sql("commit");
    EXPECT_EQ(rows(), rowsAlone);
    const Reply &last = alone.back();
    EXPECT_EQ(b.sr, last.sr);
    EXPECT_EQ(b.at("batch_cnt"), "+" + std::to_string(alone.size()));
    EXPECT_EQ(statOf(b), last.statList);
    EXPECT_EQ(b.retd, last.retd);
    for (std::size_t i = 0; i < earlier.size(); ++i) {
      EXPECT_EQ(earlier[i], alone[i].retd) << i;
      if (alone[i].sqlcode() == "+0") EXPECT_TRUE(earlierStat[i].empty()) << i;
      else EXPECT_EQ(earlierStat[i], alone[i].statList) << i;
    }
    if (alone.size() > 1) {
      EXPECT_EQ(b.at("batch_sqlerrd1"), alone[alone.size() - 2].at("sqlerrd1"));
    }
    if (HasFailure()) return;
  }
}

TEST_P(SqlBatch, StatementsOfABatchHaveNoParameterBuffers) {
  ok("create table r (a int)");
  ok("commit");
  // p2 is the batch's list, not a buffer of host variables.
  Reply b = sql("veqbatch", {{{"stmt_cnt", "1"}, {"stmt[1]", "insert into r values (:1.x)"}, {"x", "5"}}});
  EXPECT_EQ(b.sr, 56);
  EXPECT_EQ(b.at("batch_cnt"), "+1");
  // A statement missing from the list ends the batch as a missing p1 does.
  b = batch({"insert into r values (1)", ""});
  EXPECT_EQ(b.sr, 14);
  EXPECT_EQ(b.at("batch_cnt"), "+2");
  EXPECT_EQ(b.at("ups_errm"), "");
  // Without a usable count nothing runs.
  for (const char *count : {"0", "x", ""}) {
    b = sql("veqbatch", {{{"stmt_cnt", count}, {"stmt[1]", "insert into r values (2)"}}});
    EXPECT_EQ(b.sr, 14) << count;
    EXPECT_EQ(b.at("batch_cnt"), "<none>");
  }
  ok("rollback");
  ok("insert into r values (9)");
  EXPECT_EQ(sql("select count(*) into n from r").val("n"), "+1");
  // Without its list the word is a statement like any other.
  EXPECT_LT(std::atoi(sql("veqbatch").sqlcode().c_str()), 0);
}

// The statements after the one that ends a batch neither stay in effect nor
// hold a lock once the reply is given: another session's INSERT of their key
// goes through at once (it would wait out its lock time-out behind a row
// still inserted), and the same INSERT in this session then finds the key
// taken.
TEST_P(SqlBatch, StatementsAfterTheEndOfABatchHoldNothing) {
  if (!pg()) GTEST_SKIP() << "another session's lock wait is the PostgreSQL server's";
  ok("create table r (a int, b varchar(10))");
  ok("create unique index ix_r on r (a)");
  ok("commit");
  const struct {
    std::vector<std::string> stmts;
    std::vector<bool> none;
    const char *ends;
  } cases[] = {
      {{"insert into r values (1, 'one')", "update r set b = 'x' where a = 42", "insert into r values (5, 'five')",
        "insert into r values (6, 'six')"},
       {},
       "+100"},
      {{"insert into r values (2, 'two')", "insert into r values (2, 'again')", "insert into r values (7, 'seven')"},
       {},
       "-803"},
      {{"delete from r where a = 42", "select b from r where a = 43", "insert into r values (8, 'eight')"},
       {true, false, false},
       "+100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stmts.front());
    EXPECT_EQ(batch(c.stmts, c.none).sqlcode(), c.ends);
    const std::string key = c.stmts.back().substr(c.stmts.back().find('(') + 1, 1);
    EXPECT_EQ(psql(srv().dbName("t"), "SET lock_timeout = '60s'; INSERT INTO r VALUES (" + key + ", 'other')"), "")
        << "key " << key;
    EXPECT_EQ(sql(c.stmts.back()).sqlcode(), "-803") << "key " << key;
  }
  ok("commit");
}

// A statement that calls a function acting outside its rows (a sequence's
// nextval) is not run ahead: when the batch ends before it, the sequence
// has not moved, as when each statement goes alone; one that only calls
// the plain functions still reads what the statements before it left.
// A cursor reads the rows as they are at its OPEN: another session's row
// committed between its DECLARE and its OPEN is read, whether the DECLARE
// came alone, in a list without its OPEN, or in a list whose OPEN of
// another cursor failed.
TEST_P(SqlBatch, ACursorReadsTheRowsOfItsOpen) {
  if (!pg()) GTEST_SKIP() << "the other session is the PostgreSQL server's";
  ok("create table r (a int, b varchar(10))");
  ok("commit");
  const std::vector<std::vector<std::string>> declares = {
      {"declare c cursor for select a from r order by a"},
      {"insert into r values (0, 'zero')", "declare c cursor for select a from r order by a"},
      {"declare c cursor for select a from r order by a", "open d"},
  };
  int key = 0;
  for (const auto &d : declares) {
    SCOPED_TRACE(d.front() + " ... " + d.back());
    if (d.size() == 1) ok(d[0]);
    else batch(d);
    const std::string k = std::to_string(++key);
    EXPECT_EQ(psql(srv().dbName("t"), "INSERT INTO r VALUES (" + k + ", 'other')"), "");
    ok("open c");
    std::string read;
    for (Reply f = sql("fetch c"); f.sqlcode() == "+0"; f = sql("fetch c"))
      for (const std::string &t : f.retd) read += t + " ";
    EXPECT_NE(read.find("a=+" + k + " "), std::string::npos) << read;
    ok("close c");
    ok("rollback");
  }
}

TEST_P(SqlBatch, AStatementCallingOutsideItsRowsRunsOnlyInItsTurn) {
  if (!pg()) GTEST_SKIP() << "sequences are the PostgreSQL server's";
  ok("create table r (a int, b varchar(10))");
  ok("commit");
  EXPECT_EQ(psql(srv().dbName("t"), "CREATE SEQUENCE s"), "");
  EXPECT_EQ(batch({"update r set b = 'x' where a = 42", "insert into r values (nextval('s'), 'n')"}, {}).sqlcode(),
            "+100");
  EXPECT_EQ(psql(srv().dbName("t"), "SELECT nextval('s')"), "1\n");
  EXPECT_EQ(batch({"insert into r values (3, 'it''s (x)')", "select count(*) into n from r where upper(b) = 'IT''S (X)'"},
                  {})
                .sqlcode(),
            "+0");
  EXPECT_EQ(sql("select count(*) into n from r").val("n"), "+1");
  ok("commit");
}

SQL_BACKENDS(SqlBatch);

}  // namespace
