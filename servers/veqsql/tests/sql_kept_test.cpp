// Statements that the SQLite back end keeps prepared per connection (an
// INSERT, UPDATE or DELETE prepared once per shape, its literals bound)
// against the same statements each prepared anew: every status (sqlcode,
// message, rows) and the rows stored are the same, also across what makes
// a kept statement stale (a column added or dropped, a table made again
// with other columns, an index, a failed statement, a rollback, the
// database closed and opened again). Tables, then random lists (the seed
// is printed).
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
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

}  // namespace
