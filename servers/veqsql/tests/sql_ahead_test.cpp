// The PostgreSQL back end with statements run ahead of their turn (a
// query's DECLARE and first FETCH in its prepare's exchange; the INSERT,
// UPDATE, DELETE and SELECT statements of expect() in the exchange of the
// first)
// against the same calls each in an exchange of its own: every answer
// (sqlcode, message, rows, fetched values) and the rows stored are the same,
// also where a list stops at a failure or at a statement that touched no
// row, and after a commit or a rollback. Tables, then random lists (the seed
// is printed).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sql_be.h"
#include "sql_int.h"
#include "sql_fixture.h"

using namespace veq::sql;

namespace sqlahead {

std::string shown(const DbStatus &s) {
  return std::to_string(s.sqlcode) + " '" + s.message + "' " + std::to_string(s.rows);
}

std::string valueText(const DbValue &v) {
  switch (v.kind) {
    case DbValue::Null: return "null";
    case DbValue::Int: return std::to_string(v.i);
    case DbValue::Real: return std::to_string(v.r);
    default: return "'" + v.s + "'";
  }
}

// One list of a request: the statements and those marked to go on after
// touching no row.
struct List {
  std::vector<std::string> stmts;
  std::vector<bool> none;
};

bool changes(const std::string &s) {
  const std::string w = s.substr(0, s.find(' '));
  return w == "INSERT" || w == "UPDATE" || w == "DELETE";
}
bool isQuery(const std::string &s) { return s.rfind("SELECT", 0) == 0; }

// A database in use on one back end.
class Side {
 public:
  Side(const std::string &prefix, bool ahead) {
    BackendSettings set;
    set.prefix = prefix;
    set.lockWaitMs = 0;
    set.runAhead = ahead;
    be_ = pg_backend(set);
    be_->create("k");
    use_ = shown(be_->use("k", true, ""));
  }
  ~Side() {
    be_->stopUsing();
    be_->drop("k");
  }
  const std::string &used() const { return use_; }

  // A query as the engine runs a SELECT: prepared to be opened at once,
  // opened, read to its end, closed.
  std::string query(const std::string &stmt) {
    std::unique_ptr<DbCursor> c;
    QueryOptions opt;
    opt.openNext = true;
    DbStatus s = be_->prepare(stmt, opt, c);
    if (s.sqlcode) return "prepare " + shown(s);
    std::string out;
    for (const DbColumn &col : c->columns()) out += col.name + ":" + std::to_string(col.type) + " ";
    if ((s = c->open({})).sqlcode) return out + "open " + shown(s);
    std::vector<DbValue> row;
    while ((s = c->fetch(row)).sqlcode == 0) {
      for (const DbValue &v : row) out += valueText(v) + " ";
      out += "\n";
    }
    out += "end " + shown(s);
    c->close();
    return out;
  }

  // A list as a request runs it: the statements announced, then each in
  // turn up to the first that fails or touches no row without its mark.
  std::string list(const List &l) {
    std::string out;
    std::size_t expectedTo = 0;
    for (std::size_t i = 0; i < l.stmts.size(); ++i) {
      if (i >= expectedTo) {
        std::vector<std::string> next;
        for (std::size_t k = i; k < l.stmts.size() && (changes(l.stmts[k]) || isQuery(l.stmts[k])); ++k)
          next.push_back(l.stmts[k]);
        expectedTo = i + next.size();
        if (next.size() > 1) be_->expect(next);
      }
      const std::string &st = l.stmts[i];
      if (isQuery(st)) {
        const std::string q = query(st);
        out += q + "\n";
        if (q.find("prepare -") == 0 || q.find("open -") != std::string::npos) break;
        // No row read (each row ends its line).
        if (q.find('\n') == std::string::npos && !(i < l.none.size() && l.none[i])) break;
        continue;
      }
      const DbStatus s = be_->execute(st, {});
      out += shown(s) + "\n";
      const bool noRow = s.sqlcode == 0 && s.rows == 0;
      if (s.sqlcode != 0 || (noRow && !(i < l.none.size() && l.none[i]))) break;
    }
    be_->expectEnd();
    return out;
  }

  std::string step(const std::string &st) {
    if (st == "commit") return shown(be_->commit());
    if (st == "rollback") return shown(be_->rollback());
    if (st.rfind("rollback to ", 0) == 0) return shown(be_->rollbackTo(st.substr(12)));
    if (st == "reopen") {
      be_->stopUsing();
      return shown(be_->use("k", true, ""));
    }
    return list({{st}, {}});
  }

  std::string rows() { return query("SELECT * FROM t ORDER BY 1, 2"); }

  // A query prepared to be opened at once, opened only after `between` ran
  // (a caller that does not keep the promise): the rows it reads.
  std::string openedLate(const std::string &stmt, const std::string &between) {
    std::unique_ptr<DbCursor> c;
    QueryOptions opt;
    opt.openNext = true;
    DbStatus s = be_->prepare(stmt, opt, c);
    if (s.sqlcode) return "prepare " + shown(s);
    std::string out = shown(be_->execute(between, {})) + "\n";
    if ((s = c->open({})).sqlcode) return out + "open " + shown(s);
    std::vector<DbValue> row;
    while ((s = c->fetch(row)).sqlcode == 0)
      for (const DbValue &v : row) out += valueText(v) + " ";
    return out + "end " + shown(s);
  }
  // A query prepared to be opened at once whose list ended before its open
  // (a caller that stopped after it), with another session's INSERT into
  // the database `db` committed between: the rows its open reads.
  std::string openedAfterTheEnd(const std::string &stmt, const std::string &db) {
    std::unique_ptr<DbCursor> c;
    QueryOptions opt;
    opt.openNext = true;
    DbStatus s = be_->prepare(stmt, opt, c);
    if (s.sqlcode) return "prepare " + shown(s);
    be_->expectEnd();
    std::string out = sqltest::psql(db, "INSERT INTO t VALUES ( 7, 'other' )");
    if ((s = c->open({})).sqlcode) return out + "open " + shown(s);
    std::vector<DbValue> row;
    while ((s = c->fetch(row)).sqlcode == 0)
      for (const DbValue &v : row) out += valueText(v) + " ";
    return out + "end " + shown(s);
  }
  // A cursor on t (held across commits or not) opened, committed while
  // open and a new unit begun when asked, closed, and the unit ended by
  // `end`: the server's
  // cursors then, as a query of its list reads them (the query's own is
  // one).
  std::string cursorsAfter(bool hold, bool commitOpen, const std::string &end) {
    std::unique_ptr<DbCursor> c;
    QueryOptions opt;
    opt.hold = hold;
    DbStatus s = be_->prepare("SELECT a FROM t ORDER BY a", opt, c);
    if (s.sqlcode || (s = c->open({})).sqlcode) return "open " + shown(s);
    std::vector<DbValue> row;
    if ((s = c->fetch(row)).sqlcode) return "fetch " + shown(s);
    if (commitOpen && (s = be_->commit()).sqlcode) return "commit " + shown(s);
    // A unit of work open again when it ends.
    if (commitOpen && (s = be_->execute("UPDATE t SET b = b WHERE a = 1", {})).sqlcode) return "update " + shown(s);
    c->close();
    if ((s = end == "commit" ? be_->commit() : be_->rollback()).sqlcode) return end + " " + shown(s);
    return query("SELECT count(*) FROM pg_cursors WHERE name <> ''");
  }
  DbBackend &be() { return *be_; }

 private:
  std::unique_ptr<DbBackend> be_;
  std::string use_;
};

// A step of a case: a list, or one of Side::step's words.
struct Step {
  List list;
  std::string word;
};

class SqlAhead : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string host = sqltest::pgCluster();
    if (host.empty()) GTEST_SKIP() << "no PostgreSQL cluster is recorded";
    setenv("PGHOST", host.c_str(), 1);
    setenv("PGUSER", "veq", 1);
    prefix_ = "vahead" + std::to_string(getpid()) + "_";
  }

  // The steps on a fresh database each way; every answer, and the rows
  // after each step, are the same.
  void same(const std::vector<Step> &steps, const std::string &what) {
    Side ahead(prefix_ + "a", true);
    Side plain(prefix_ + "p", false);
    ASSERT_EQ(ahead.used(), "0 '' 0");
    ASSERT_EQ(plain.used(), "0 '' 0");
    for (const char *make : {"CREATE TABLE t ( a int PRIMARY KEY, b varchar(20) NOT NULL )", "commit"}) {
      ASSERT_EQ(ahead.step(make), plain.step(make));
    }
    ASSERT_EQ(ahead.rows(), "a:496 b:448 end 100 '' 0");
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step &s = steps[i];
      const std::string a = s.word.empty() ? ahead.list(s.list) : ahead.step(s.word);
      const std::string p = s.word.empty() ? plain.list(s.list) : plain.step(s.word);
      ASSERT_EQ(a, p) << what << ": step " << i;
      ASSERT_EQ(ahead.rows(), plain.rows()) << what << ": after step " << i;
    }
  }
  std::string prefix_;
};

Step L(std::vector<std::string> stmts, std::vector<bool> none = {}) { return {{std::move(stmts), std::move(none)}, ""}; }
Step W(const char *word) { return {{}, word}; }

TEST_P(SqlAhead, ListsAnswerAsTheirStatementsOneByOne) {
  const struct {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"a list that runs whole",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'two' )", "UPDATE t SET b = 'x' WHERE a = 2",
           "DELETE FROM t WHERE a = 1"}),
        W("commit")}},
      {"a failure in the middle: nothing after it takes effect",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 1, 'taken' )", "INSERT INTO t VALUES ( 3, 'three' )",
           "UPDATE t SET b = 'after' WHERE a = 1"}),
        W("commit")}},
      {"a failure at the first statement",
       {L({"INSERT INTO t VALUES ( 1, NULL )", "INSERT INTO t VALUES ( 2, 'two' )"}), W("commit")}},
      {"a failure at the last statement",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'two' )", "INSERT INTO nosuch VALUES ( 3 )"}),
        W("commit")}},
      {"no row touched stops the list unless marked",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "UPDATE t SET b = 'x' WHERE a = 9", "INSERT INTO t VALUES ( 2, 'two' )"}),
        L({"DELETE FROM t WHERE a = 9", "INSERT INTO t VALUES ( 3, 'three' )", "UPDATE t SET b = 'y' WHERE a = 8",
           "INSERT INTO t VALUES ( 4, 'four' )"},
          {true, false, false, false}),
        W("commit")}},
      {"statements of bad syntax and unknown columns",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "UPDATE t SET b = 'x' WHER a = 1", "INSERT INTO t VALUES ( 2, 'two' )"}),
        L({"INSERT INTO t VALUES ( 5, 'five' )", "UPDATE t SET nosuch = 1", "DELETE FROM t"}), W("commit")}},
      {"a rollback after a list",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'two' )"}), W("rollback"),
        L({"INSERT INTO t VALUES ( 2, 'two' )", "INSERT INTO t VALUES ( 3, 'three' )"}), W("commit")}},
      {"a savepoint of the client around a list",
       {L({"INSERT INTO t VALUES ( 1, 'one' )"}), L({"SAVEPOINT s1"}),
        L({"INSERT INTO t VALUES ( 2, 'two' )", "INSERT INTO t VALUES ( 3, 'three' )"}), W("rollback to s1"),
        L({"INSERT INTO t VALUES ( 4, 'four' )", "INSERT INTO t VALUES ( 4, 'again' )"}), W("commit")}},
      {"queries between the statements of a list",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'two' )", "SELECT b FROM t WHERE a = 2",
           "UPDATE t SET b = 'x' WHERE a = 2", "INSERT INTO t VALUES ( 3, 'three' )", "SELECT count(*) FROM t"}),
        W("commit")}},
      {"queries that fail when prepared and when run",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "SELECT * FROM nosuch"}), L({"SELECT 1 / ( a - a ) FROM t"}),
        L({"INSERT INTO t VALUES ( 2, 'two' )", "SELECT a FROM t ORDER BY a"}), L({"SELECT"}),
        L({"SELECT b FROM t WHERE a = 'x'"}), W("commit")}},
      {"queries that fail when run, with statements after them",
       {L({"INSERT INTO t VALUES ( 1, 'one' )"}), L({"SELECT 1 / ( a - a ) FROM t", "INSERT INTO t VALUES ( 2, 'two' )"}),
        L({"SELECT a FROM t", "INSERT INTO t VALUES ( 3, 'three' )", "SELECT b, 1 / ( a - a ) FROM t",
           "INSERT INTO t VALUES ( 4, 'four' )"}),
        L({"SELECT a FROM t WHERE a = 9", "INSERT INTO t VALUES ( 5, 'five' )"}, {true, false}), W("commit")}},
      {"the database closed and opened between lists",
       {L({"INSERT INTO t VALUES ( 1, 'one' )", "INSERT INTO t VALUES ( 2, 'two' )"}), W("reopen"),
        L({"INSERT INTO t VALUES ( 1, 'one' )", "UPDATE t SET b = 'x' WHERE a = 1"}), W("commit")}},
  };
  for (const auto &c : cases) {
    same(c.steps, c.what);
    if (HasFailure()) return;
  }
}

TEST_P(SqlAhead, RandomListsAnswerAsTheirStatementsOneByOne) {
  const unsigned seed = sqltest::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char *texts[] = {"plain", "it''s", "", "x", "100"};
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<Step> steps;
    const int length = 5 + pick(15);
    for (int i = 0; i < length; ++i) {
      if (pick(6) == 0) {
        const char *words[] = {"commit", "rollback", "reopen"};
        steps.push_back(W(words[pick(3)]));
        continue;
      }
      Step s;
      const int n = 1 + pick(12);
      for (int k = 0; k < n; ++k) {
        const std::string a = std::to_string(pick(12)), v = std::string("'") + texts[pick(5)] + "'";
        switch (pick(10)) {
          case 0:
          case 1:
          case 2: s.list.stmts.push_back("INSERT INTO t VALUES ( " + a + ", " + v + " )"); break;
          case 3: s.list.stmts.push_back("UPDATE t SET b = " + v + " WHERE a = " + a); break;
          case 4: s.list.stmts.push_back("UPDATE t SET a = a + " + a + " WHERE b = " + v); break;
          case 5: s.list.stmts.push_back("DELETE FROM t WHERE a = " + a); break;
          case 6: s.list.stmts.push_back("INSERT INTO t VALUES ( " + a + ", NULL )"); break;
          case 7:
            s.list.stmts.push_back(pick(2) ? "SELECT b FROM t WHERE a = " + a
                                           : "SELECT a, b FROM t WHERE a > " + a + " ORDER BY a");
            break;
          case 8: s.list.stmts.push_back("INSERT INTO t SELECT a + 20, b FROM t WHERE a = " + a); break;
          default: s.list.stmts.push_back("DELETE FROM t WHERE a > " + a + " AND b = " + v); break;
        }
        s.list.none.push_back(pick(3) == 0);
      }
      steps.push_back(std::move(s));
    }
    steps.push_back(W("commit"));
    same(steps, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

TEST_P(SqlAhead, AQueryOpenedAfterOtherStatementsReadsWhatTheyLeft) {
  Side ahead(prefix_ + "a", true);
  Side plain(prefix_ + "p", false);
  for (Side *s : {&ahead, &plain}) {
    ASSERT_EQ(s->step("CREATE TABLE t ( a int PRIMARY KEY, b varchar(20) NOT NULL )"), "0 '' 0\n");
    EXPECT_EQ(s->openedLate("SELECT a FROM t", "INSERT INTO t VALUES ( 1, 'one' )"), "0 '' 1\n1 end 100 '' 0");
    EXPECT_EQ(s->openedLate("SELECT count(*) FROM t", "DELETE FROM t"), "0 '' 1\n0 end 100 '' 0");
    EXPECT_EQ(s->step("commit"), "0 '' 0");
  }
}

// A DECLARE whose OPEN follows it in a list is prepared to be opened at
// once; when the list ends between them, the open reads the rows as they
// are then, not those of the prepare.
TEST_P(SqlAhead, AQueryWhoseListEndedBeforeItsOpenReadsTheRowsOfItsOpen) {
  Side ahead(prefix_ + "a", true);
  Side plain(prefix_ + "p", false);
  for (const auto &[side, db] : {std::pair<Side *, std::string>{&ahead, prefix_ + "ak"}, {&plain, prefix_ + "pk"}}) {
    SCOPED_TRACE(db);
    ASSERT_EQ(side->step("CREATE TABLE t ( a int PRIMARY KEY, b varchar(20) NOT NULL )"), "0 '' 0\n");
    ASSERT_EQ(side->step("commit"), "0 '' 0");
    EXPECT_EQ(side->openedAfterTheEnd("SELECT a, b FROM t", db), "7 'other' end 100 '' 0");
    EXPECT_EQ(side->step("rollback"), "0 '' 0");
  }
}

// A cursor closed before a commit or rollback is gone after it, whether
// the end closes it (a cursor not held, or held and made in the unit that
// rolls back) or it is closed on the server first (held across the commit;
// held across an earlier commit and then rolled back). 150 rows keep a
// cursor open on the server past its first rows.
TEST_P(SqlAhead, CursorsClosedBeforeTheEndOfAUnitAreGoneAfterIt) {
  const struct {
    bool hold, commitOpen;
    const char *end;
  } cases[] = {
      {false, false, "commit"}, {false, false, "rollback"}, {true, false, "commit"},
      {true, false, "rollback"}, {true, true, "rollback"},  {true, true, "commit"},
  };
  Side ahead(prefix_ + "a", true);
  Side plain(prefix_ + "p", false);
  for (Side *side : {&ahead, &plain}) {
    ASSERT_EQ(side->step("CREATE TABLE t ( a int PRIMARY KEY, b varchar(20) NOT NULL )"), "0 '' 0\n");
    ASSERT_EQ(side->step("INSERT INTO t SELECT g, 'x' FROM generate_series(1, 150) g"), "0 '' 150\n");
    ASSERT_EQ(side->step("commit"), "0 '' 0");
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(side == &ahead ? "ahead " : "plain ") + (c.hold ? "held " : "") +
                   (c.commitOpen ? "committed open, " : "") + c.end);
      EXPECT_EQ(side->cursorsAfter(c.hold, c.commitOpen, c.end), "count:492 1 \nend 100 '' 0");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlAhead, ::testing::Values(std::string("pgsql")), sqltest::backendName);

// Which statements the engine lets run ahead: those whose every call
// changes nothing outside their rows, read as the engine reads tokens.
TEST(SqlAheadCalls, OnlyStatementsWithoutOutsideCallsGoAhead) {
  const struct {
    std::string stmt;
    bool ahead;
  } cases[] = {
      {"insert into r values (1, 'one')", true},
      {"insert into r(a, b) values (1, 'x')", true},
      {"insert into s.r (a) select max(a) from r", true},
      {"update r set b = upper(b) where a in (1, 2) and (a > 0 or b = 'x')", true},
      {"select count(*), coalesce(b, '') from r where exists (select 1 from r)", true},
      {"insert into r values (3, 'nextval(''s'')')", true},  // a call inside a literal is text
      {"insert into r values (nextval('s'), 'n')", false},
      {"insert into r values (nextval ('s'), 'n')", false},
      {"select setval('s', 9)", false},
      {"update r set a = my_function(a)", false},
      {"update r set a=pg_catalog.nextval('s')", false},
      {"insert into r (a) select nextval('s')", false},
      {"delete from r where a = f(1)", false},
      {"insert into r values ('" + std::string(400, 'x') + "', 1)", false},  // a token cut short
  };
  for (const auto &c : cases) EXPECT_EQ(dbs_callsNothingOutside(c.stmt), c.ahead) << c.stmt;
}

}  // namespace sqlahead
