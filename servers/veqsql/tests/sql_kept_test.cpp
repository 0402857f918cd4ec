// Statements that the SQLite back end keeps prepared per connection (an
// INSERT, UPDATE or DELETE prepared once per shape, its literals bound)
// against the same statements each prepared anew: every status (sqlcode,
// message, rows) and the rows stored are the same, also across what makes
// a kept statement stale (a column added or dropped, a table made again
// with other columns, an index, a failed statement, a rollback, the
// database closed and opened again), and the queries it keeps likewise.
// Tables, then random lists (the seed is printed).
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sql_be.h"
#include "sql_fixture.h"

using namespace veq::sql;

namespace {

// What a statement, a commit, a rollback or a reopening answered.
std::string shown(const DbStatus &s) {
  return std::to_string(s.sqlcode) + " '" + s.message + "' " + std::to_string(s.rows);
}

// A database "k" in use on one back end.
class Side {
 public:
  Side(const std::string &dir, bool keep) {
    ::mkdir(dir.c_str(), 0700);
    BackendSettings set;
    set.dbdir = dir;
    set.keepStatements = keep;
    be_ = lite_backend(set);
    be_->create("k");
    be_->use("k", true, "");
  }
  ~Side() { be_->stopUsing(); }
  // A statement, or "commit", "rollback", "reopen".
  std::string run(const std::string &stmt) {
    if (stmt == "commit") return shown(be_->commit());
    if (stmt == "rollback") return shown(be_->rollback());
    if (stmt == "reopen") {
      be_->stopUsing();
      return shown(be_->use("k", true, ""));
    }
    return shown(be_->execute(stmt, {}));
  }
  // The rows of table t, or the failure to read them.
  std::string rows() {
    std::unique_ptr<DbCursor> c;
    DbStatus s = be_->prepare("SELECT * FROM t ORDER BY 1, 2", {}, c);
    if (s.sqlcode) return "no rows: " + shown(s);
    if ((s = c->open({})).sqlcode) return "no rows: " + shown(s);
    std::string out;
    std::vector<DbValue> row;
    while (c->fetch(row).sqlcode == 0) {
      for (const DbValue &v : row)
        out += v.kind == DbValue::Null ? "null" : v.kind == DbValue::Int ? std::to_string(v.i) : "'" + v.s + "'";
      out += "\n";
    }
    c->close();
    return out;
  }

 private:
  std::unique_ptr<DbBackend> be_;
};

class SqlKept : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = tamtest::runDir() + "/kept_" + tamtest::caseName() + "_" + std::to_string(getpid());
    ::mkdir(base_.c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + base_ + "'").c_str()); }

  // The list on a fresh database each way; every answer and the rows after
  // each statement are the same.
  void same(const std::vector<std::string> &stmts, const std::string &what) {
    static int round = 0;
    ++round;
    Side kept(base_ + "/kept" + std::to_string(round), true);
    Side plain(base_ + "/plain" + std::to_string(round), false);
    for (std::size_t i = 0; i < stmts.size(); ++i) {
      ASSERT_EQ(kept.run(stmts[i]), plain.run(stmts[i])) << what << ": statement " << i << " " << stmts[i];
      ASSERT_EQ(kept.rows(), plain.rows()) << what << ": after statement " << i << " " << stmts[i];
    }
  }
  std::string base_;
};

TEST_F(SqlKept, KeptStatementsAnswerAsStatementsPreparedAnew) {
  const std::vector<std::string> make = {"CREATE TABLE t ( a int, b varchar(20) )", "CREATE UNIQUE INDEX ix_t ON t ( a )",
                                         "commit"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = make;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const struct {
    const char *what;
    std::vector<std::string> stmts;
  } cases[] = {
      {"one shape, other values",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'it''s' )", "INSERT INTO t VALUES ( 3, '' )",
             "UPDATE t SET b = 'x' WHERE a = 2", "UPDATE t SET b = 'y' WHERE a = 3", "UPDATE t SET b = 'z' WHERE a = 42",
             "DELETE FROM t WHERE a = 1", "DELETE FROM t WHERE a = 1", "commit"})},
      {"a failed statement, then its shape again",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 1, 'taken' )",
             "INSERT INTO t VALUES ( 2, 'two' )", "commit"})},
      {"literals that stay in the text",
       with({"INSERT INTO t VALUES ( 1, 'a' || 'b' )", "INSERT INTO t VALUES ( 1.5, 'real' )",
             "INSERT INTO t VALUES ( 12345678901234567890, 'big' )", "INSERT INTO t VALUES ( 0x10, X'41' )",
             "INSERT INTO t VALUES ( -7, 'minus' )", "UPDATE t SET b = b || '1' WHERE a IN ( 1, 16, -7 )", "commit"})},
      {"statements the shapes leave alone",
       with({"INSERT INTO t SELECT 5, 'chosen'", "INSERT INTO t VALUES ( 6, 'six' ) -- note",
             std::string("INSERT INTO t VALUES ( 9, 'up to ") + '\0' + "' )",
             "INSERT INTO t VALUES ( 7, 'seven' ); INSERT INTO t VALUES ( 8, 'eight' )", "commit"})},
      {"shapes that do not prepare",
       with({"INSERT INTO t VALUES ( 1, 'one'", "UPDATE t SET b = 'x' WHER a = 1", "INSERT INTO nosuch VALUES ( 1 )",
             "INSERT INTO t ( 'a', 'b' ) VALUES ( 1, 'quoted names' )", "UPDATE t SET nosuch = 1 WHERE a = 1", "commit"})},
      {"a column added and dropped",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "ALTER TABLE t ADD c int", "INSERT INTO t VALUES ( 2, 'two' )",
             "INSERT INTO t VALUES ( 2, 'two', 3 )", "UPDATE t SET c = 4 WHERE a = 1", "ALTER TABLE t DROP COLUMN c",
             "UPDATE t SET c = 5 WHERE a = 1", "INSERT INTO t VALUES ( 3, 'three' )", "commit"})},
      {"the table made again with other columns",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "UPDATE t SET b = 'x' WHERE a = 1", "commit", "DROP TABLE t",
             "INSERT INTO t VALUES ( 1, 'gone' )", "CREATE TABLE t ( b varchar(20), a int )",
             "INSERT INTO t VALUES ( 1, 'one' )", "UPDATE t SET b = 'x' WHERE a = 1", "commit"})},
      {"an index dropped and made",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "DROP INDEX ix_t", "INSERT INTO t VALUES ( 1, 'again' )",
             "CREATE UNIQUE INDEX ix_t ON t ( a )", "DELETE FROM t WHERE b = 'again'",
             "CREATE UNIQUE INDEX ix_t ON t ( a )", "INSERT INTO t VALUES ( 1, 'again' )", "commit"})},
      {"a rollback",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "rollback", "INSERT INTO t VALUES ( 1, 'one' )",
             "UPDATE t SET b = 'x' WHERE a = 1", "rollback", "UPDATE t SET b = 'x' WHERE a = 1", "commit"})},
      {"the database closed and opened",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "commit", "reopen", "INSERT INTO t VALUES ( 2, 'two' )",
             "ALTER TABLE t ADD c int", "reopen", "INSERT INTO t VALUES ( 3, 'three' )",
             "INSERT INTO t VALUES ( 3, 'three', 3 )", "commit"})},
      {"a schema attached between uses",
       with({"INSERT INTO t VALUES ( 1, 'one' )", "CREATE TABLE s.t ( a int, b varchar(20) )",
             "INSERT INTO t VALUES ( 2, 'two' )", "INSERT INTO s.t VALUES ( 3, 'three' )", "commit"})},
  };
  for (const auto &c : cases) same(c.stmts, c.what);
}

TEST_F(SqlKept, RandomListsAnswerAsStatementsPreparedAnew) {
  const unsigned seed = sqltest::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char *texts[] = {"plain", "it''s", "", "two  blanks", "x", "100"};
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<std::string> stmts = {"CREATE TABLE t ( a int, b varchar(20) )", "CREATE UNIQUE INDEX ix_t ON t ( a )"};
    bool third = false;
    const int length = 10 + pick(60);
    for (int i = 0; i < length; ++i) {
      const std::string k = std::to_string(pick(15) - 2), v = std::string("'") + texts[pick(6)] + "'";
      switch (pick(14)) {
        case 0:
        case 1:
        case 2: stmts.push_back("INSERT INTO t VALUES ( " + k + ", " + v + (third ? ", " + k : "") + " )"); break;
        case 3: stmts.push_back("INSERT INTO t VALUES ( " + k + ", " + v + " )"); break;
        case 4:
        case 5: stmts.push_back("UPDATE t SET b = " + v + " WHERE a = " + k); break;
        case 6: stmts.push_back("UPDATE t SET a = a + " + k + " WHERE b = " + v); break;
        case 7: stmts.push_back("DELETE FROM t WHERE a = " + k); break;
        case 8: stmts.push_back(pick(2) ? "commit" : "rollback"); break;
        case 9:
          stmts.push_back(third ? "ALTER TABLE t DROP COLUMN c" : "ALTER TABLE t ADD c int");
          third = !third;
          break;
        case 10: stmts.push_back(third ? "UPDATE t SET c = " + k + " WHERE a = " + k : "reopen"); break;
        case 11: stmts.push_back(pick(2) ? "DROP INDEX ix_t" : "CREATE UNIQUE INDEX ix_t ON t ( a )"); break;
        case 12: stmts.push_back("INSERT INTO t VALUES ( " + k + ", " + v + " "); break;
        default: stmts.push_back("DELETE FROM t WHERE a > " + k + " AND b = " + v); break;
      }
    }
    stmts.push_back("commit");
    same(stmts, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

std::string described(const std::vector<DbColumn> &cols) {
  std::string out = "[";
  for (const DbColumn &c : cols)
    out += c.name + ":" + std::to_string(c.type) + "," + std::to_string(c.length) + "," + std::to_string(c.scale) + " ";
  return out + "]";
}

std::string value(const DbValue &v) {
  switch (v.kind) {
    case DbValue::Null: return "null";
    case DbValue::Int: return std::to_string(v.i);
    case DbValue::Real: return std::to_string(v.r);
    default: return "'" + v.s + "'";
  }
}

// A database "q" in use on one back end, with three cursor slots, and a
// second connection to the same database (another server's).
class QuerySide {
 public:
  QuerySide(const std::string &dir, bool keep) {
    ::mkdir(dir.c_str(), 0700);
    BackendSettings set;
    set.dbdir = dir;
    set.keepStatements = keep;
    // A change that must wait for the other connection fails at once.
    set.lockWaitMs = 0;
    be_ = lite_backend(set);
    be_->create("q");
    be_->use("q", false, "");
    other_ = lite_backend(set);
    other_->use("q", false, "");
  }
  ~QuerySide() {
    for (auto &c : cursors_) c.reset();
    be_->stopUsing();
    other_->stopUsing();
  }
  // One step of a list:
  //   open <slot> <query> [| <value> ...]  prepare and open a cursor
  //   fetch <slot>, close <slot>          a row; the cursor closed and gone
  //   other <statement>                   run and committed on the second connection
  //   commit, rollback, reopen, or a statement.
  std::string run(const std::string &step) {
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    if (verb == "open") {
      int slot = 0;
      in >> slot;
      std::string rest;
      std::getline(in, rest);
      std::vector<DbParam> params;
      const std::size_t bar = rest.find(" | ");
      if (bar != std::string::npos) {
        std::istringstream vs(rest.substr(bar + 3));
        for (std::string v; vs >> v;) params.push_back({v == "null", v == "null" ? "" : v});
        rest.resize(bar);
      }
      std::unique_ptr<DbCursor> &c = cursors_[slot];
      c.reset();
      QueryOptions opt;
      opt.forUpdate = rest.find("-- update") != std::string::npos;
      if (opt.forUpdate) rest.resize(rest.find("-- update"));
      DbStatus s = be_->prepare(rest, opt, c);
      if (s.sqlcode) {
        c.reset();
        return "prepare " + shown(s);
      }
      std::string out = "prepared " + described(c->columns());
      s = c->open(params);
      return out + " open " + shown(s) + " " + described(c->columns());
    }
    if (verb == "fetch" || verb == "close") {
      int slot = 0;
      in >> slot;
      std::unique_ptr<DbCursor> &c = cursors_[slot];
      if (!c) return "no cursor";
      if (verb == "close") {
        const DbStatus s = c->close();
        c.reset();
        return shown(s);
      }
      std::vector<DbValue> row;
      const DbStatus s = c->fetch(row);
      std::string out = shown(s);
      if (s.sqlcode == 0)
        for (const DbValue &v : row) out += " " + value(v);
      return out;
    }
    if (verb == "other") {
      const std::string stmt = step.substr(6);
      const std::string out = shown(other_->execute(stmt, {}));
      return out + " " + shown(other_->commit());
    }
    if (step == "commit" || step == "rollback") {
      for (auto &c : cursors_) c.reset();
      return shown(step == "commit" ? be_->commit() : be_->rollback());
    }
    if (step == "reopen") {
      for (auto &c : cursors_) c.reset();
      be_->stopUsing();
      return shown(be_->use("q", false, ""));
    }
    return shown(be_->execute(step, {}));
  }

 private:
  std::unique_ptr<DbBackend> be_, other_;
  std::unique_ptr<DbCursor> cursors_[3];
};

// Queries kept (by their shape, the literals of their WHERE clause bound,
// or by their text) against the same queries each prepared anew: every
// status, every column description after prepare() and after open(), and
// every row are the same, also with two cursors of one text open at once,
// after a column is added or dropped, a table made again, a change rolled
// back, a change made by another connection, literals of other types,
// failures at prepare and while a query runs.
class SqlKeptQuery : public SqlKept {
 protected:
  // The list on a fresh database each way; every answer is the same.
  void same(const std::vector<std::string> &steps, const std::string &what) {
    static int round = 0;
    ++round;
    QuerySide kept(base_ + "/kept" + std::to_string(round), true);
    QuerySide plain(base_ + "/plain" + std::to_string(round), false);
    for (const std::string &m : made_) {
      kept.run(m);
      plain.run(m);
    }
    for (std::size_t i = 0; i < steps.size(); ++i)
      ASSERT_EQ(kept.run(steps[i]), plain.run(steps[i])) << what << ": step " << i << " " << steps[i];
  }
  const std::vector<std::string> made_ = {
      "CREATE TABLE t ( a int, b varchar(20), d decimal(5,2) )", "CREATE UNIQUE INDEX ix_t ON t ( a )",
      "INSERT INTO t VALUES ( 1, 'one', 1.50 )",  "INSERT INTO t VALUES ( 2, '[2]', -3.25 )",
      "INSERT INTO t VALUES ( 3, 'it''s', 0 )",   "commit"};
};

TEST_F(SqlKeptQuery, KeptQueriesAnswerAsQueriesPreparedAnew) {
  const std::string q1 = "open 0 SELECT * FROM t WHERE a = 1", q2 = "open 0 SELECT * FROM t WHERE a = 2";
  const struct {
    const char *what;
    std::vector<std::string> steps;
  } cases[] = {
      {"one shape, other values",
       {q1, "fetch 0", "fetch 0", q2, "fetch 0", "open 0 SELECT * FROM t WHERE a = 42", "fetch 0",
        "open 0 SELECT a FROM t WHERE b = 'it''s'", "fetch 0", "open 0 SELECT a FROM t WHERE b = ''", "fetch 0"}},
      {"two cursors of one text, and of one shape",
       {"open 0 SELECT a, b FROM t WHERE a > 0", "fetch 0", "open 1 SELECT a, b FROM t WHERE a > 0", "fetch 1",
        "fetch 1", "fetch 0", "open 2 SELECT a, b FROM t WHERE a > 1", "fetch 2", "fetch 0", "close 0", "fetch 1",
        "open 0 SELECT a, b FROM t WHERE a > 2", "fetch 0", "fetch 1", "fetch 2", "close 1", "close 2",
        "open 1 SELECT a, b FROM t WHERE a > 0", "fetch 1"}},
      {"a cursor left open while the next of its text opens",
       {"open 0 SELECT max_a FROM ( SELECT max(a) AS max_a FROM t )", "fetch 0",
        "open 0 SELECT max_a FROM ( SELECT max(a) AS max_a FROM t )", "fetch 0", "fetch 0",
        "UPDATE t SET a = 7 WHERE a = 3", "open 1 SELECT max_a FROM ( SELECT max(a) AS max_a FROM t )", "fetch 1"}},
      {"a column added and dropped",
       {q1, "fetch 0", "close 0", "ALTER TABLE t ADD c int", q1, "fetch 0", "UPDATE t SET c = 5 WHERE a = 1", q1,
        "fetch 0", "ALTER TABLE t DROP COLUMN c", q1, "fetch 0", "commit", q1, "fetch 0",
        "ALTER TABLE t ADD e decimal(7,3)", q2, "fetch 0", "commit"}},
      {"the table made again with other columns",
       {q1, "fetch 0", "commit", "DROP TABLE t", q1, "CREATE TABLE t ( b varchar(5), a decimal(4,1) )",
        "INSERT INTO t VALUES ( 'x', 1 )", q1, "fetch 0", "commit", q1, "fetch 0",
        "open 1 SELECT a + 1 FROM t WHERE a = 1", "fetch 1"}},
      {"a change of the schema rolled back",
       {q1, "close 0", "ALTER TABLE t ADD c int", q1, "fetch 0", "rollback", q1, "fetch 0", "ALTER TABLE t ADD c int",
        "SAVEPOINT s1", "ALTER TABLE t DROP COLUMN c", q1, "ROLLBACK TO SAVEPOINT s1", q1, "fetch 0", "commit"}},
      {"a change by another connection",
       {q1, "fetch 0", "commit", "other ALTER TABLE t ADD c int", q1, "fetch 0", "commit", q1,
        "other ALTER TABLE t DROP COLUMN b", "open 1 SELECT a FROM t WHERE a = 1", q1, "fetch 0", "commit", q2,
        "other DROP TABLE t", "other CREATE TABLE t ( a varchar(3) )", "other INSERT INTO t VALUES ( '1' )", q1,
        "fetch 0", "commit", q1, "fetch 0"}},
      {"literals of other types",
       {"open 0 SELECT a, b FROM t WHERE a = '1'", "fetch 0", "open 0 SELECT a, b FROM t WHERE a = 1", "fetch 0",
        "open 0 SELECT a, b FROM t WHERE b = 1", "fetch 0", "open 0 SELECT a, b FROM t WHERE a = 1.0", "fetch 0",
        "open 0 SELECT a, b FROM t WHERE a = -1", "fetch 0", "open 0 SELECT a, b FROM t WHERE a = 12345678901234567890",
        "fetch 0", "open 0 SELECT a, b FROM t WHERE a = 0x1", "fetch 0", "open 0 SELECT a, b FROM t WHERE b = X'6F6E65'",
        "fetch 0", "open 0 SELECT 1, 'x', 1.5, a FROM t WHERE a = 1", "fetch 0",
        "open 0 SELECT 2, 'y', 2.5, a FROM t WHERE a = 2", "fetch 0", "open 0 SELECT a + 1, d * 2 FROM t WHERE a = 1",
        "fetch 0", "open 0 SELECT a + 1, d * 2 FROM t WHERE a = 2", "fetch 0",
        "open 0 SELECT sum(d), count(*) FROM t WHERE a > 0", "fetch 0",
        "open 0 SELECT sum(d), count(*) FROM t WHERE a > 5", "fetch 0", "open 0 SELECT a FROM t WHERE d = 1.50",
        "fetch 0", "open 0 SELECT a FROM t WHERE d > 1", "fetch 0", "fetch 0",
        "open 0 SELECT a FROM t WHERE d BETWEEN -4 AND 1", "fetch 0", "fetch 0", "fetch 0",
        "open 0 SELECT a FROM t WHERE b LIKE 'o%'", "fetch 0", "open 0 SELECT a FROM t WHERE b LIKE 'O%'", "fetch 0"}},
      {"numbers that name columns or groups keep their places",
       {"open 0 SELECT a, b FROM t WHERE a > 0 ORDER BY 2", "fetch 0", "fetch 0",
        "open 0 SELECT a, b FROM t WHERE a > 0 ORDER BY 1", "fetch 0", "fetch 0",
        "open 0 SELECT b, count(*) FROM t WHERE a > 0 GROUP BY 1 ORDER BY 1 DESC", "fetch 0",
        "open 0 SELECT a FROM t WHERE a > 0 ORDER BY a LIMIT 1", "fetch 0", "fetch 0",
        "open 0 SELECT a FROM t WHERE a > 0 ORDER BY a LIMIT 2", "fetch 0", "fetch 0", "fetch 0",
        "open 0 SELECT a FROM t WHERE a IN ( SELECT a FROM t ORDER BY 1 DESC LIMIT 1 )", "fetch 0",
        "open 0 SELECT a FROM t WHERE a = 1 UNION SELECT 2 ORDER BY 1", "fetch 0", "fetch 0",
        "open 0 SELECT x.a FROM ( SELECT a FROM t WHERE a = 1 ) x WHERE x.a = 1", "fetch 0",
        "open 0 SELECT a FROM t WHERE a = ( SELECT 2 )", "fetch 0"}},
      {"failures at prepare",
       {"open 0 SELECT nosuch FROM t WHERE a = 1", "open 0 SELECT * FROM nosuch WHERE a = 1",
        "open 0 SELECT * FROM t WHERE", "open 0 SELECT * FROM t WHERE a = 1; SELECT 1", "open 0 SELECT * FROM t WHERE a = 1",
        "fetch 0", "open 0 UPDATE t SET a = 1 WHERE a = 1", "open 0 SELECT * FROM t WHERE a = 'unclosed", "open 0 ",
        "open 0 SELECT * FROM t WHERE a = 1 -- a note", "fetch 0"}},
      {"failures while the query runs",
       {"open 0 SELECT json(b) FROM t WHERE a = 1", "fetch 0", "open 0 SELECT json(b) FROM t WHERE a = 2", "fetch 0",
        "open 0 SELECT json(b) FROM t WHERE a > 0", "fetch 0", "fetch 0", "fetch 0",
        "open 0 SELECT json(b) FROM t WHERE a = 1", "fetch 0"}},
      {"values for markers",
       {"open 0 SELECT a FROM t WHERE a = ? | 2", "fetch 0", "open 0 SELECT a FROM t WHERE a = ? | 3", "fetch 0",
        "open 0 SELECT a FROM t WHERE a = ?", "open 0 SELECT a FROM t WHERE a = 1 | 1",
        "open 0 SELECT a FROM t WHERE a = 1 | 1 2", "open 0 SELECT a FROM t WHERE a = 1", "fetch 0",
        "open 0 SELECT a FROM t WHERE a = ? | null", "fetch 0", "open 0 SELECT count(*) FROM t WHERE b IS NULL",
        "fetch 0", "open 0 SELECT count(*) FROM t WHERE b = 'one' AND b = ? | one", "fetch 0"}},
      {"queries for update",
       {"open 0 SELECT a, b FROM t WHERE a = 1 -- update", "fetch 0", "open 1 SELECT a, b FROM t WHERE a = 1",
        "fetch 1", "open 0 SELECT a, b FROM t WHERE a = 2 -- update", "fetch 0"}},
      {"a kept statement whose table went",
       {"DELETE FROM t WHERE a = 3", "commit", "DROP TABLE t", "commit", "DELETE FROM t WHERE a = 4",
        "other CREATE TABLE u ( a int )", "INSERT INTO t VALUES ( 1, 'one', 1 )", "other DROP TABLE u", "commit"}},
      {"the database closed and opened",
       {q1, "fetch 0", "reopen", q1, "fetch 0", "ALTER TABLE t ADD c int", "commit", "reopen", q1, "fetch 0"}},
      {"a schema attached between uses",
       {q1, "fetch 0", "CREATE TABLE s.t ( a int, z int )", "INSERT INTO s.t VALUES ( 1, 9 )", q1, "fetch 0",
        "open 1 SELECT * FROM s.t WHERE a = 1", "fetch 1", "commit"}},
  };
  for (const auto &c : cases) same(c.steps, c.what);
}

TEST_F(SqlKeptQuery, RandomListsAnswerAsQueriesPreparedAnew) {
  const unsigned seed = sqltest::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char *texts[] = {"'one'", "'it''s'", "''", "'[2]'", "'x'", "'100'"};
  const char *queries[] = {"SELECT * FROM t WHERE a = %k",
                           "SELECT a, b FROM t WHERE a > %k",
                           "SELECT a FROM t WHERE b = %v",
                           "SELECT sum(a), max(b) FROM t WHERE a < %k",
                           "SELECT a + %k, b FROM t WHERE a = %k",
                           "SELECT * FROM t WHERE a >= %k ORDER BY 1 DESC",
                           "SELECT json(b) FROM t WHERE a = %k",
                           "SELECT b FROM t WHERE a IN ( %k, %k ) ORDER BY b"};
  for (int trial = 0; trial < 15; ++trial) {
    std::vector<std::string> steps;
    bool third = false;
    const int length = 20 + pick(80);
    for (int i = 0; i < length; ++i) {
      const auto fill = [&](std::string s) {
        for (std::size_t at; (at = s.find("%k")) != std::string::npos;) s.replace(at, 2, std::to_string(pick(7) - 1));
        for (std::size_t at; (at = s.find("%v")) != std::string::npos;) s.replace(at, 2, texts[pick(6)]);
        return s;
      };
      const std::string slot = std::to_string(pick(3));
      switch (pick(16)) {
        case 0:
        case 1:
        case 2:
        case 3: steps.push_back("open " + slot + " " + fill(queries[pick(8)])); break;
        case 4:
        case 5:
        case 6: steps.push_back("fetch " + slot); break;
        case 7: steps.push_back("close " + slot); break;
        case 8: steps.push_back(fill("INSERT INTO t ( a, b ) VALUES ( %k, %v )")); break;
        case 9: steps.push_back(fill("UPDATE t SET b = %v WHERE a = %k")); break;
        case 10: steps.push_back(pick(2) ? "commit" : "rollback"); break;
        case 11:
          steps.push_back(std::string(pick(3) == 0 ? "other " : "") +
                          (third ? "ALTER TABLE t DROP COLUMN c" : "ALTER TABLE t ADD c int"));
          third = !third;
          break;
        case 12: steps.push_back(fill("DELETE FROM t WHERE a = %k")); break;
        case 13: steps.push_back(pick(2) ? "reopen" : "open " + slot + " SELECT nosuch FROM t WHERE a = 1"); break;
        case 14:
          steps.push_back(pick(2) ? "DROP TABLE t" : "CREATE TABLE t ( a int, b varchar(20) )");
          third = false;
          break;
        default: steps.push_back(fill("open " + slot + " SELECT a, b FROM t WHERE a = %k")); break;
      }
    }
    same(steps, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

// A query opened after another connection changed its table's columns is
// described as the rows it gives (SQLite prepares it again for the changed
// schema when it runs), kept or prepared anew.
TEST_F(SqlKeptQuery, AQueryAfterAnotherConnectionsChangeIsDescribedAsItsRows) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "prepared anew");
    const std::string dir = base_ + (keep ? "/kept" : "/plain");
    QuerySide side(dir, keep);
    for (const std::string &m : made_) side.run(m);
    const std::string q = "open 0 SELECT * FROM t WHERE a = 1";
    EXPECT_EQ(side.run(q), "prepared [a:496,0,0 b:448,20,0 d:484,5,2 ] open 0 '' 0 [a:496,0,0 b:448,20,0 d:484,5,2 ]");
    side.run("commit");
    EXPECT_EQ(side.run("other ALTER TABLE t ADD c int"), "0 '' 0 0 '' 0");
    EXPECT_EQ(side.run("other UPDATE t SET c = 9 WHERE a = 1"), "0 '' 1 0 '' 0");
    const std::string opened = side.run(q);
    EXPECT_NE(opened.find(" open 0 '' 0 [a:496,0,0 b:448,20,0 d:484,5,2 c:496,0,0 ]"), std::string::npos) << opened;
    EXPECT_EQ(side.run("fetch 0"), "0 '' 0 1 'one' '1.50' 9");
  }
}

}  // namespace
