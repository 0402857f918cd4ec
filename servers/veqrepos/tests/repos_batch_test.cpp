// Statement lists and batched readers of the SQL link against the same
// statements sent one by one, on a real veqsql of both back ends: the
// repository's state after the list (result, error state, counters, status
// record, last reply, "DatabaseError" text, transaction flag) and the rows
// the table holds once whatever is left open is committed must be the same.
// Tables of cases, then random lists (the seed is printed).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "../../veqsql/tests/sql_fixture.h"
#include "repos_recorder.h"

using namespace sqltest;

namespace {

using Row = std::vector<std::pair<std::string, std::string>>;

std::string show(const Row &r) {
  std::string s;
  for (const auto &kv : r) s += kv.first + "=" + kv.second + ";";
  return s;
}

// What the link leaves after a list or a read.
struct Outcome {
  bool result = false;
  std::size_t done = 0;
  int16_t state = 0;
  std::vector<Row> rows;
  std::string text;  // everything else, printed
  std::string table;  // the rows of bt after a COMMIT
  bool operator==(const Outcome &o) const {
    return result == o.result && done == o.done && state == o.state && rows == o.rows && text == o.text &&
           table == o.table;
  }
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  out << "result " << o.result << " done " << o.done << " state " << o.state << " rows " << o.rows.size() << "\n"
      << o.text << "table:\n"
      << o.table;
  for (const Row &r : o.rows) out << " row " << show(r) << "\n";
  return out;
}

class Batch : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    rtest::serverContext();
    dd_db_reset();
    // The link identifies the SQL server's product and uses the open
    // database "t".
    ASSERT_NE(ddsql000(), nullptr);
    ASSERT_EQ(dd_db().kind, DBS_DB2);
    dd_db().dbs_open = 1;
    ok("CREATE TABLE bt ( k int, v varchar(20) )");
    ok("CREATE UNIQUE INDEX ix_bt ON bt ( k )");
    ok("COMMIT");
  }
  void TearDown() override { dd_db_reset(); }

  // The table's starting rows 1 to `rows` and a clean link state.
  void reset(int rows = 5) {
    sql("ROLLBACK");
    sql("DELETE FROM bt");
    for (int k = 1; k <= rows; ++k)
      ok("INSERT INTO bt VALUES ( " + std::to_string(k) + ", 'row " + std::to_string(k) + "' )");
    ok("COMMIT");
    dd_context &c = dd_ctx();
    c.e = {};
    for (auto &n : c.sql_counters) n = 0;
    dd_dbs &d = dd_db();
    d.sqlca = {};
    d.last = {};
    d.stmt.clear();
    d.db_error.clear();
    d.begin_work = 1;
    if (logged) {
      std::remove(logPath().c_str());
      ddos_open_log(DD_LOG_ALL, logPath().c_str());
      c.log_now = true;
    }
    if (start) start();
  }
  // With `logged`, the repository's log of the list is part of the outcome.
  bool logged = false;
  static std::string logPath() {
    const char *dir = std::getenv("VEQ_RUNDIR");
    return std::string(dir ? dir : "/tmp") + "/repos_batch_" + std::to_string(getpid()) + ".log";
  }
  static std::string logText() {
    dd_ctx().log_now = false;
    ddos_close_log();
    std::ifstream in(logPath());
    std::stringstream s;
    s << in.rdbuf();
    std::remove(logPath().c_str());
    return s.str();
  }
  // What runs after each reset (the plain and the batched way alike).
  std::function<void()> start;

  static std::string state() {
    const dd_context &c = dd_ctx();
    const dd_dbs &d = dd_db();
    std::ostringstream s;
    s << "err " << c.e.err << " C1 " << c.e.C1 << " C2 " << c.e.C2 << " D1 " << c.e.D1 << " D2 " << c.e.D2
      << "\ncounters";
    for (int32_t n : c.sql_counters) s << " " << n;
    s << "\nsqlca " << d.sqlca.sqlcode << " '" << d.sqlca.sqlerrm << "' " << d.sqlca.sqlerrd1 << " "
      << d.sqlca.sqlerrd2 << "\nstmt " << d.stmt << "\nlast rc " << d.last.rc << " stat " << show(d.last.stat)
      << " retd " << show(d.last.retd) << " retc " << d.last.has_retc << "'" << d.last.retc << "'\nerror '"
      << d.db_error << "' begin_work " << d.begin_work << "\n";
    return s.str();
  }

  // The rows of bt once the work left open is committed: work that a
  // missing rollback leaves behind shows here.
  std::string table() {
    sql("COMMIT");
    std::string out;
    if (sql("DECLARE dump CURSOR FOR SELECT k, v FROM bt ORDER BY k").sr != 0 || sql("OPEN dump").sqlcode() != "+0")
      return "<no dump>";
    for (;;) {
      const Reply r = sql("FETCH dump");
      if (r.sr != 0 || r.sqlcode() != "+0") break;
      for (const auto &t : r.retd) out += t + " ";
      out += "\n";
    }
    sql("CLOSE dump");
    sql("COMMIT");
    return out;
  }

  Outcome finish(Outcome o) {
    o.text = state();
    if (logged) o.text += "log:\n" + logText();
    o.table = table();
    return o;
  }

  // The list through ddsql_run_all.
  Outcome batched(const std::vector<ddsql_step> &steps, bool commit) {
    reset();
    Outcome o;
    o.result = ddsql_run_all(steps, commit, &o.done);
    return finish(o);
  }
  // The same list the way the repository sent it before: one ddsql_run
  // per statement, ddupx_commit for a commit.
  Outcome plain(const std::vector<ddsql_step> &steps, bool commit) {
    reset();
    Outcome o;
    const bool clear = dd_ctx().e.err == 0;
    o.result = [&] {
      for (const ddsql_step &s : steps) {
        if (s.commit) {
          ddupx_commit();
          if (dd_ctx().e.err != 0) return false;
        } else if (!ddsql_run(s.stmt, s.counter, s.n, s.none_ok)) {
          return false;
        }
        ++o.done;
      }
      if (commit) ddupx_commit();
      return !(clear && dd_ctx().e.err != 0);
    }();
    return finish(o);
  }

  // The list as one unit of work when it ends with a commit, else (or when
  // the unit was not sent or failed) through ddsql_run_all, as a caller of
  // ddsql_unit does.
  Outcome rows(const std::vector<ddsql_step> &steps) {
    reset();
    Outcome o;
    std::vector<ddsql_step> unit;
    for (const ddsql_step &s : steps)
      if (!s.commit) unit.push_back(s);
    if (!steps.empty() && steps.back().commit && ddsql_unit(unit)) {
      o.result = true;
      o.done = steps.size();
    } else {
      o.result = ddsql_run_all(steps, false, &o.done);
    }
    return finish(o);
  }
  void sameRows(const std::vector<ddsql_step> &steps, const std::string &what) {
    const Outcome want = plain(steps, false);
    const Outcome got = rows(steps);
    EXPECT_EQ(got, want) << what;
  }

  // A list whose caller commits when it succeeds, or (with `fail`) reports
  // an error of its own that rolls back: the COMMIT sent with the list's
  // last request against the list and the COMMIT (or ROLLBACK) each in its
  // turn.
  Outcome thenCommit(const std::vector<ddsql_step> &steps, bool ahead, bool fail) {
    reset();
    Outcome o;
    o.result = ddsql_run_all(steps, false, &o.done, ahead);
    if (fail) ddsqluerror(3, 4);
    else if (o.result) ddupx_commit();
    return finish(o);
  }
  void sameCommit(const std::vector<ddsql_step> &steps, bool fail, const std::string &what) {
    const Outcome want = thenCommit(steps, false, fail);
    const Outcome got = thenCommit(steps, true, fail);
    EXPECT_EQ(got, want) << what;
  }

  void same(const std::vector<ddsql_step> &steps, bool commit, const std::string &what) {
    const Outcome want = plain(steps, commit);
    const Outcome got = batched(steps, commit);
    EXPECT_EQ(got, want) << what;
  }

  // A read of the cursor "rd" over a select, both ways, on `rows` rows;
  // `before` runs first.
  template <class F>
  Outcome readPlain(const std::string &select, bool commit, int rows, F before) {
    reset(rows);
    before();
    Outcome o;
    while (ddsql_reader(o.state, "rd", "DECLARE rd CURSOR FOR " + select, kNums, true, commit))
      o.rows.push_back(dd_db().last.retd);
    return finish(o);
  }
  template <class F>
  Outcome readBatched(const std::string &select, bool commit, int rows, F before) {
    reset(rows);
    before();
    Outcome o;
    ddsql_read_all(o.state, "rd", "DECLARE rd CURSOR FOR " + select, kNums, o.rows, true, commit);
    return finish(o);
  }
  static constexpr ddsql_cursor_nums kNums{71, 72, 73, 74, 75, 76};
};

using sqltest::Seeded;

ddsql_step ins(int k, const std::string &v, int n = 81) {
  return {"INSERT INTO bt VALUES ( " + std::to_string(k) + ", " + ddda_cpy_quote(v) + " )", 8, n};
}
ddsql_step upd(int k, bool none_ok, int n = 82) {
  return {"UPDATE bt SET v = 'changed' WHERE k = " + std::to_string(k), 10, n, none_ok};
}
ddsql_step del(int k, bool none_ok, int n = 83) {
  return {"DELETE FROM bt WHERE k = " + std::to_string(k), 9, n, none_ok};
}
const ddsql_step kCount{"SELECT count(*) INTO cnt FROM bt", 7, 84};
const ddsql_step kCommit{"COMMIT", 0, 0, false, true};
// A database error and a server error of the SQL server (no such cursor).
const ddsql_step kNoTable{"INSERT INTO nosuch VALUES ( 1 )", 8, 85};
const ddsql_step kNoCursor{"FETCH nocursor", 7, 86};

TEST_P(Batch, ListsGiveWhatTheSingleStatementsGave) {
  std::vector<ddsql_step> many;
  for (int k = 100; k < 550; ++k) many.push_back(ins(k, "many " + std::to_string(k)));
  std::vector<ddsql_step> manyFailing = many;
  manyFailing[301] = ins(3, "taken");
  const struct {
    const char *what;
    std::vector<ddsql_step> steps;
    bool commit;
  } cases[] = {
      {"all succeed, then a commit", {ins(6, "six"), upd(1, false), del(2, false), kCount}, true},
      {"all succeed, left open", {ins(6, "six"), upd(1, false), kCount}, false},
      {"the first fails", {ins(1, "taken"), ins(7, "seven")}, true},
      {"one in the middle fails", {ins(6, "six"), ins(7, "it's"), ins(2, "taken"), ins(8, "eight")}, true},
      {"the last fails", {ins(6, "six"), upd(1, false), kNoTable}, true},
      {"a server error in the middle", {ins(6, "six"), kNoCursor, ins(7, "seven")}, true},
      {"no row touched is no failure when allowed", {ins(6, "six"), upd(42, true), del(43, true), ins(7, "seven")}, true},
      {"no row touched fails when not allowed", {ins(6, "six"), upd(42, false), ins(7, "seven")}, true},
      {"commits between the statements", {ins(6, "six"), kCommit, ins(7, "seven"), kCommit, ins(3, "taken"), kCommit},
       false},
      {"a count last", {del(1, false), kCount}, false},
      {"more statements than one request takes", many, true},
      {"more than one request takes, one failing in the second", manyFailing, true},
      {"one statement", {ins(6, "six")}, true},
      {"nothing but the commit", {}, true},
  };
  for (const auto &c : cases) same(c.steps, c.commit, c.what);
}

TEST_P(Batch, RandomListsGiveWhatTheSingleStatementsGave) {
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  const char *texts[] = {"plain", "it's", "''", "two  blanks", "", "x"};
  for (int trial = 0; trial < 25; ++trial) {
    std::vector<ddsql_step> steps;
    const int length = pick(8) == 0 ? 200 + pick(250) : 1 + pick(20);
    for (int i = 0; i < length; ++i) {
      // Long lists mostly store new rows, so that they get far.
      const int kind = length > 30 && pick(50) != 0 ? 0 : pick(9);
      const int n = 100 + i;
      switch (kind) {
        case 0: steps.push_back(ins(length > 30 ? 1000 + i : pick(12), texts[pick(6)], n)); break;
        case 1: steps.push_back(upd(pick(12), pick(2) == 0, n)); break;
        case 2: steps.push_back(del(pick(12), pick(2) == 0, n)); break;
        case 3: steps.push_back({kCount.stmt, 7, n}); break;
        case 4: steps.push_back(kCommit); break;
        case 5: steps.push_back({kNoTable.stmt, 8, n}); break;
        case 6: steps.push_back({kNoCursor.stmt, 7, n}); break;
        default: steps.push_back(ins(6 + pick(6), texts[pick(6)], n)); break;
      }
    }
    same(steps, pick(2) == 0, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

// A list with its caller's COMMIT in its last request against the list and
// then the COMMIT: tables of cases (with and without the log) and random
// lists.
TEST_P(Batch, ListsWithTheCommitAheadGiveWhatTheListAndTheCommitGave) {
  std::vector<ddsql_step> many;
  for (int k = 100; k < 400; ++k) many.push_back(ins(k, "many " + std::to_string(k)));
  const struct {
    const char *what;
    std::vector<ddsql_step> steps;
    bool fail;
  } cases[] = {
      {"all succeed", {ins(6, "six"), upd(1, false), del(2, false)}, false},
      {"one statement", {ins(6, "six")}, false},
      {"a read last", {ins(6, "six"), kCount}, false},
      {"the first fails", {ins(1, "taken"), ins(7, "seven")}, false},
      {"the last fails", {ins(6, "six"), kNoTable}, false},
      {"a server error", {ins(6, "six"), kNoCursor}, false},
      {"no row touched, allowed", {ins(6, "six"), upd(42, true)}, false},
      {"no row touched, not allowed", {ins(6, "six"), del(42, false)}, false},
      {"a commit last", {ins(6, "six"), kCommit}, false},
      {"a commit between", {ins(6, "six"), kCommit, ins(7, "seven")}, false},
      {"more statements than one request takes", many, false},
      {"nothing", {}, false},
      {"reads, then an error of the caller", {kCount, kCount}, true},
  };
  for (const bool log : {false, true}) {
    logged = log;
    for (const auto &c : cases) sameCommit(c.steps, c.fail, std::string(c.what) + (log ? ", logged" : ""));
  }
  logged = false;
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  for (int trial = 0; trial < 25; ++trial) {
    std::vector<ddsql_step> steps;
    const int length = pick(6) == 0 ? 150 + pick(100) : 1 + pick(12);
    for (int i = 0; i < length; ++i) {
      const int kind = length > 30 && pick(40) != 0 ? 0 : pick(8);
      const int n = 100 + i;
      switch (kind) {
        case 0: steps.push_back(ins(length > 30 ? 1000 + i : pick(12), "v" + std::to_string(i), n)); break;
        case 1: steps.push_back(upd(pick(12), pick(2) == 0, n)); break;
        case 2: steps.push_back(del(pick(12), pick(2) == 0, n)); break;
        case 3: steps.push_back({kCount.stmt, 7, n}); break;
        case 4: steps.push_back(kCommit); break;
        case 5: steps.push_back({kNoTable.stmt, 8, n}); break;
        default: steps.push_back(ins(6 + pick(6), "r" + std::to_string(i), n)); break;
      }
    }
    sameCommit(steps, false, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

// Rows with a commit each, sent as one unit of work after a COMMIT, against
// the same steps sent as given: also when a row fails half way (the unit
// is rolled back and the steps run as given), and when work is open before
// (the unit is not sent).
TEST_P(Batch, RowsWithACommitEachGiveWhatTheStepsGave) {
  const auto committed = [] { ddupx_commit(); };
  const auto openWork = [] { ddsql_run(ins(20, "open").stmt, 8, 80); };
  const auto pairs = [](std::initializer_list<ddsql_step> list) {
    std::vector<ddsql_step> out;
    for (const ddsql_step &s : list) {
      out.push_back(s);
      out.push_back(kCommit);
    }
    return out;
  };
  std::vector<ddsql_step> many;
  for (int k = 100; k < 350; ++k) {
    many.push_back(ins(k, "many " + std::to_string(k)));
    many.push_back(kCommit);
  }
  std::vector<ddsql_step> manyFailing = many;
  manyFailing[401] = ins(3, "taken");
  const struct {
    const char *what;
    std::function<void()> start;
    std::vector<ddsql_step> steps;
  } cases[] = {
      {"all succeed", committed, pairs({ins(6, "six"), ins(7, "it's"), ins(8, "eight")})},
      {"the first fails", committed, pairs({ins(1, "taken"), ins(7, "seven")})},
      {"one in the middle fails", committed, pairs({ins(6, "six"), ins(7, "seven"), ins(2, "taken"), ins(8, "eight")})},
      {"the last fails", committed, pairs({ins(6, "six"), ins(7, "seven"), kNoTable})},
      {"a server error in the middle", committed, pairs({ins(6, "six"), kNoCursor, ins(7, "seven")})},
      {"no row touched, allowed and not", committed, pairs({ins(6, "six"), del(42, true), upd(43, false)})},
      {"no row touched first, allowed", committed, pairs({del(42, true), ins(6, "six"), ins(7, "seven")})},
      {"without the last commit", committed, {ins(6, "six"), kCommit, ins(7, "seven"), kCommit, ins(8, "eight")}},
      {"more rows than one request takes", committed, many},
      {"more than one request takes, one failing in the second", committed, manyFailing},
      {"work open before, all succeed", openWork, pairs({ins(6, "six"), ins(7, "seven")})},
      {"work open before, the second fails", openWork, pairs({ins(6, "six"), ins(1, "taken")})},
      {"nothing committed before", nullptr, pairs({ins(6, "six"), ins(2, "taken")})},
  };
  logged = true;
  for (const auto &c : cases) {
    start = c.start;
    sameRows(c.steps, c.what);
  }
  start = nullptr;
  logged = false;
}

TEST_P(Batch, RandomRowListsGiveWhatTheStepsGave) {
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  const char *texts[] = {"plain", "it's", "''", "", "x"};
  for (int trial = 0; trial < 25; ++trial) {
    std::vector<ddsql_step> steps;
    const int length = 1 + pick(25);
    for (int i = 0; i < length; ++i) {
      const int n = 100 + i;
      // Mostly new rows, now and then a key taken or another statement.
      switch (pick(12)) {
        case 0: steps.push_back(ins(1 + pick(5), texts[pick(5)], n)); break;
        case 1: steps.push_back(del(pick(12), pick(2) == 0, n)); break;
        case 2: steps.push_back({kNoTable.stmt, 8, n}); break;
        default: steps.push_back(ins(6 + 2 * i + pick(2), texts[pick(5)], n)); break;
      }
      if (pick(6) != 0) steps.push_back(kCommit);
    }
    const int from = pick(3);
    start = from == 0 ? std::function<void()>() : from == 1 ? std::function<void()>([] { ddupx_commit(); })
                                                           : std::function<void()>([] { ddsql_run(ins(20, "open").stmt, 8, 80); });
    sameRows(steps, "trial " + std::to_string(trial) + " start " + std::to_string(from));
    start = nullptr;
    if (HasFailure()) return;
  }
}

// Steps that give numbers (a counter raised and read, as new ids are) and
// steps that hold them in their text: sent with the numbers taken by the
// SQL server in the giver's request, and with a request ending before each
// step that holds a number not known yet (the plain path), against the
// steps one by one with the numbers written in by the program; each with
// and without a commit, and with the caller's commit ahead. Tables of
// cases, then random lists (the seed is printed).
TEST_P(Batch, NumbersGivenGoWithTheStepsThatHoldThem) {
  ok("CREATE TABLE bc ( n int, m int )");
  ok("INSERT INTO bc VALUES ( 10, 20 )");
  ok("COMMIT");
  struct Numbered {
    std::vector<ddsql_step> steps;
    int slots = 0;
    int32_t start = 10;  // the counter's value before the list
  };
  const auto raise = [](int n) { return ddsql_step{"UPDATE bc SET n = n + 1", 10, n}; };
  const auto give = [](int slot, const char *select, const char *field, int n) {
    return ddsql_step{select, 7, n, false, false, {}, slot, field, n + 1000};
  };
  const auto hold = [](ddsql_text t, int counter, int n, bool none_ok = false) {
    return ddsql_step{std::move(t.text), counter, n, none_ok, false, std::move(t.holes)};
  };
  const auto v = [](int slot) { return ddsql_val{slot, 0}; };
  const auto insert = [&](int slot, const std::string &text, int n) {
    return hold(ddsql_text("INSERT INTO bt VALUES ( ") << v(slot) << ", " + ddda_cpy_quote(text) + " )", 8, n);
  };
  const auto touch = [&](int a, int b, int n) {
    return hold(ddsql_text("UPDATE bt SET v = 'held' WHERE k = ") << v(a) << " OR k = " << v(b), 10, n, true);
  };
  const char *kN = "SELECT n FROM bc";
  // The outcome with the counter's value once the work left open is
  // committed.
  const auto counted = [&](Outcome o) {
    Outcome f = finish(std::move(o));
    f.table += "counter " + sql("SELECT n FROM bc").val("n") + "\n";
    sql("COMMIT");
    return f;
  };
  // What the program did one by one: each text with the numbers it had read.
  const auto oneByOne = [&](const Numbered &l, bool commit, bool ahead) {
    reset();
    sql("UPDATE bc SET n = " + std::to_string(l.start));
    sql("COMMIT");
    Outcome o;
    std::vector<int32_t> value(static_cast<std::size_t>(l.slots));
    const bool clear = dd_ctx().e.err == 0;
    o.result = [&] {
      for (const ddsql_step &s : l.steps) {
        if (s.commit) {
          ddupx_commit();
          if (dd_ctx().e.err != 0) return false;
          ++o.done;
          continue;
        }
        std::string text = s.stmt;
        std::vector<ddsql_hole> holes = s.holes;
        std::sort(holes.begin(), holes.end(), [](const ddsql_hole &a, const ddsql_hole &b) { return a.at > b.at; });
        for (const ddsql_hole &h : holes) text.insert(h.at, std::to_string(value[static_cast<std::size_t>(h.slot)]));
        if (!ddsql_run(text, s.counter, s.n, s.none_ok)) return false;
        if (s.gives >= 0 && !ddsql_num(s.gives_field.c_str(), value[static_cast<std::size_t>(s.gives)])) {
          ddsqluerror(s.gives_n, 0);
          return false;
        }
        ++o.done;
      }
      if (commit) ddupx_commit();
      return !(clear && dd_ctx().e.err != 0);
    }();
    if (ahead && o.result) ddupx_commit();
    return counted(o);
  };
  const auto listed = [&](const Numbered &l, bool commit, bool ahead, bool takes) {
    reset();
    sql("UPDATE bc SET n = " + std::to_string(l.start));
    sql("COMMIT");
    ddsql_set_takes(takes);
    ddsql_values values;
    for (int i = 0; i < l.slots; ++i) values.add(nullptr);
    Outcome o;
    o.result = ddsql_run_all(l.steps, commit, &o.done, ahead, &values);
    if (ahead && o.result) ddupx_commit();
    ddsql_set_takes(true);
    return counted(o);
  };
  const auto check = [&](const Numbered &l, const std::string &what) {
    for (int mode = 0; mode < 3; ++mode) {
      const bool commit = mode == 1, ahead = mode == 2;
      const Outcome want = oneByOne(l, commit, ahead);
      EXPECT_EQ(listed(l, commit, ahead, true), want) << what << " mode " << mode;
      EXPECT_EQ(listed(l, commit, ahead, false), want) << what << " mode " << mode << ", plain";
    }
  };
  std::vector<std::pair<std::string, Numbered>> cases = {
      {"an id, its rows", {{raise(1), give(0, kN, "n", 2), insert(0, "new", 3), touch(0, 0, 4)}, 1}},
      {"two ids, rows holding both",
       {{raise(1), give(0, kN, "n", 2), insert(0, "a", 3), raise(4), give(1, kN, "n", 5), insert(1, "b", 6),
         touch(1, 0, 7)},
        2}},
      {"no such field", {{raise(1), give(0, kN, "nosuch", 2), insert(0, "x", 3)}, 1}},
      {"no such field, then a step that holds nothing", {{raise(1), give(0, kN, "nosuch", 2), ins(6, "x", 3)}, 1}},
      {"no such field last", {{raise(1), give(0, kN, "nosuch", 2)}, 1}},
      {"a step between the giver and the holder", {{raise(1), give(0, kN, "n", 2), ins(6, "x", 3), insert(0, "y", 4)}, 1}},
      {"the field twice", {{raise(1), give(0, "SELECT n, m AS n FROM bc", "n", 2), insert(0, "x", 3)}, 1}},
      {"no row", {{raise(1), give(0, "SELECT n FROM bc WHERE n < 0", "n", 2), insert(0, "x", 3)}, 1}},
      {"a row taken", {{raise(1), give(0, "SELECT n - 10 AS n FROM bc", "n", 2), insert(0, "x", 3)}, 1}},
      {"the holder fails", {{raise(1), give(0, kN, "n", 2), insert(0, "x", 3), insert(0, "again", 4)}, 1}},
      {"a commit between", {{raise(1), give(0, kN, "n", 2), {"COMMIT", 0, 0, false, true}, insert(0, "x", 3)}, 1}},
      {"beyond 32 bits", {{raise(1), give(0, kN, "n", 2), insert(0, "wide", 3)}, 1, 2147483647}},
      {"a number that is not one", {{raise(1), give(0, "SELECT 'x' || n AS n FROM bc", "n", 2), insert(0, "x", 3)}, 1}},
  };
  // A holder past the first request's end.
  Numbered far;
  far.slots = 1;
  for (int k = 0; k < 198; ++k) far.steps.push_back(ins(100 + k, "far", 90));
  far.steps.push_back(raise(1));
  far.steps.push_back(give(0, kN, "n", 2));
  far.steps.push_back(insert(0, "past", 3));
  cases.emplace_back("a holder in the second request", far);
  for (const auto &c : cases) check(c.second, c.first);
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  for (int trial = 0; trial < 12; ++trial) {
    Numbered l;
    const int length = random.pick(6) == 0 ? 190 + random.pick(30) : 2 + random.pick(14);
    for (int i = 0; i < length; ++i) {
      const int n = 100 + i;
      const int kind = length > 30 && i < 180 ? 0 : random.pick(l.slots ? 7 : 3);
      switch (kind) {
        case 0: l.steps.push_back(ins(length > 30 ? 1000 + i : 6 + random.pick(8), "r", n)); break;
        case 1:
          l.steps.push_back(raise(n));
          l.steps.push_back(give(l.slots++, random.pick(8) ? kN : "SELECT m FROM bc", "n", n));
          break;
        case 2: l.steps.push_back(kCommit); break;
        case 3:
        case 4: l.steps.push_back(insert(random.pick(l.slots), "h", n)); break;
        case 5: l.steps.push_back(touch(random.pick(l.slots), random.pick(l.slots), n)); break;
        default: l.steps.push_back(del(random.pick(12), random.pick(2) == 0, n)); break;
      }
    }
    check(l, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

TEST_P(Batch, ReadsGiveWhatTheSingleFetchesGave) {
  const auto nothing = [] {};
  const struct {
    const char *what;
    std::string select;
    bool commit;
    int rows;
  } cases[] = {
      {"a few rows", "SELECT k, v FROM bt ORDER BY k", true, 5},
      {"no rows", "SELECT k, v FROM bt WHERE k > 100", true, 5},
      {"without the commit", "SELECT k, v FROM bt ORDER BY k DESC", false, 5},
      {"a table that does not exist", "SELECT k FROM nosuch", true, 5},
      // More rows than one request of fetches reads.
      {"many rows", "SELECT k, v FROM bt ORDER BY k", true, 450},
  };
  for (const auto &c : cases) {
    const Outcome want = readPlain(c.select, c.commit, c.rows, nothing);
    const Outcome got = readBatched(c.select, c.commit, c.rows, nothing);
    EXPECT_EQ(got, want) << c.what;
    if (c.rows == 450) {
      EXPECT_EQ(got.rows.size(), 450u);
    }
  }
  // A cursor of that name still open: the declare is refused, the reader
  // closes it and declares again.
  const auto open = [] {
    sql("DECLARE rd CURSOR FOR SELECT k FROM bt");
    sql("OPEN rd");
  };
  const Outcome want = readPlain("SELECT k, v FROM bt ORDER BY k", true, 5, open);
  const Outcome got = readBatched("SELECT k, v FROM bt ORDER BY k", true, 5, open);
  EXPECT_EQ(got, want) << "open cursor";
  EXPECT_EQ(got.rows.size(), 5u);
}

// A statement and a check of its reply before a read, in the read's first
// request, against the statement, the check and the read each in its turn:
// also when the statement finds nothing or fails, when the check fails
// (its ROLLBACK frees the cursor the request opened: a declare of the same
// name afterwards is taken), with the cursor left open, and with the
// caller's COMMIT sent with the read.
TEST_P(Batch, AStatementBeforeAReadGivesWhatItGaveAlone) {
  const struct {
    const char *what;
    std::string before;
    bool checkFails;
    bool cursorOpen;
    bool commitAhead;
    int rows;
  } cases[] = {
      {"the statement and the read succeed", "SELECT k, v FROM bt WHERE k = 2", false, false, false, 5},
      {"with the commit", "SELECT k, v FROM bt WHERE k = 2", false, false, true, 5},
      {"many rows", "SELECT k, v FROM bt WHERE k = 7", false, false, true, 450},
      {"the statement finds nothing", "SELECT k, v FROM bt WHERE k = 99", false, false, false, 5},
      {"the statement fails", "SELECT k FROM nosuch WHERE k = 1", false, false, true, 5},
      {"the check fails", "SELECT k, v FROM bt WHERE k = 3", true, false, false, 5},
      {"the check fails, with the commit", "SELECT k, v FROM bt WHERE k = 3", true, false, true, 5},
      {"the cursor is open", "SELECT k, v FROM bt WHERE k = 1", false, true, true, 5},
  };
  for (const bool log : {false, true})
    for (const auto &c : cases) {
      logged = log;
      const std::string select = "SELECT k, v FROM bt WHERE k > 1 ORDER BY k";
      const ddsql_step before{c.before, 7, 77};
      std::string seen;
      const auto took = [&] {
        seen += show(dd_db().last.retd) + "|";
        if (c.checkFails) ddsqluerror(204, 78);
        return !c.checkFails;
      };
      const auto run = [&](bool together) {
        reset(c.rows);
        seen.clear();
        if (c.cursorOpen) {
          sql("DECLARE rd CURSOR FOR SELECT k FROM bt");
          sql("OPEN rd");
        }
        Outcome o;
        const std::string declare = "DECLARE rd CURSOR FOR " + select;
        if (together) {
          ddsql_read_all(o.state, "rd", declare, kNums, o.rows, true, false, c.commitAhead, &before, took);
        } else if (ddsql_run(before.stmt, before.counter, before.n) && took()) {
          ddsql_read_all(o.state, "rd", declare, kNums, o.rows, true, false);
        }
        o.result = o.state == 2;
        if (o.result) ddupx_commit();
        // No cursor of the read is left open.
        const std::string again = sql("DECLARE rd CURSOR FOR SELECT k FROM bt").sqlcode();
        Outcome f = finish(o);
        f.text += "checked " + seen + "\ndeclare again " + again + "\n";
        return f;
      };
      const Outcome want = run(false);
      const Outcome got = run(true);
      EXPECT_EQ(got, want) << c.what << (log ? ", logged" : "");
    }
  logged = false;
}

// Reads sent ahead and then sent in their turn, with other statements
// coming between at random, against the same reads sent only in their turn:
// after each statement the status record, the error state and the values
// read are the same. (A reply taken from what was sent ahead holds only
// "sqlcode" and "sqlerrd1" in "stat" when a later read came back with it;
// the repository reads nothing else of a successful reply's "stat".)
TEST_P(Batch, ReadsSentAheadGiveWhatTheyGiveInTheirTurn) {
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  const auto brief = [] {
    const dd_dbs &d = dd_db();
    const std::string *code = nullptr;
    for (const auto &kv : d.last.stat)
      if (kv.first == "sqlcode") code = &kv.second;
    std::ostringstream s;
    s << "err " << dd_ctx().e.err << " D1 " << dd_ctx().e.D1 << " sqlca " << d.sqlca.sqlcode << " '"
      << d.sqlca.sqlerrm << "' " << d.sqlca.sqlerrd1 << " " << d.sqlca.sqlerrd2 << " stmt " << d.stmt << " rc "
      << d.last.rc << " sqlcode " << (code ? *code : "<none>") << " retd " << show(d.last.retd) << " error '"
      << d.db_error << "'\n";
    return s.str();
  };
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<std::string> reads;
    const int length = pick(4) == 0 ? 250 + pick(100) : 1 + pick(12);
    for (int i = 0; i < length; ++i)
      reads.push_back(pick(15) == 0 ? "SELECT k FROM nosuch WHERE k = 1"
                                    : "SELECT k, v FROM bt WHERE k = " + std::to_string(1 + pick(8)));
    // Where another statement comes between (none: past the end).
    const std::size_t cut = static_cast<std::size_t>(pick(length + 3));
    const auto run = [&](bool aheadFirst) {
      reset();
      if (aheadFirst) ddupx_send_ahead(reads);
      std::string out;
      for (std::size_t i = 0; i < reads.size(); ++i) {
        if (i == cut) {
          ddsql_run("SELECT count(*) INTO cnt FROM bt", 7, 90);
          out += brief();
        }
        ddupx_call(reads[i]);
        out += brief();
      }
      ddupx_commit();
      return out + brief();
    };
    const std::string want = run(false);
    const std::string got = run(true);
    EXPECT_EQ(got, want) << "trial " << trial;
    if (HasFailure()) return;
  }
}

// The link with one statement per request, as it sends them to a caller of
// its own (no "veqbatch"): the repository's requests one by one.
void aloneCaller(const char *server, const std::string &stmt, ddupx_reply &r) { ddupx_upx_call(server, stmt, r); }

// The link's state; of a successful last reply's "stat" what the
// repository reads (a batch gives the other items of a statement before
// the last only when it ended with no row).
std::string linkState() {
  const dd_dbs &d = dd_db();
  const dd_context &c = dd_ctx();
  std::ostringstream s;
  s << "err " << c.e.err << " C1 " << c.e.C1 << " C2 " << c.e.C2 << " D1 " << c.e.D1 << " D2 " << c.e.D2
    << "\ncounters";
  for (int32_t n : c.sql_counters) s << " " << n;
  Row stat;
  for (const auto &kv : d.last.stat)
    if (d.sqlca.sqlcode != 0 || kv.first == "sqlcode" || kv.first == "sqlerrd1") stat.push_back(kv);
  s << "\nsqlca " << d.sqlca.sqlcode << " '" << d.sqlca.sqlerrm << "' " << d.sqlca.sqlerrd1 << " "
    << d.sqlca.sqlerrd2 << "\nstmt " << d.stmt << "\nlast rc " << d.last.rc << " stat " << show(stat) << " retd "
    << show(d.last.retd) << " retc " << d.last.has_retc << "'" << d.last.retc << "'\nerror '" << d.db_error
    << "' begin_work " << d.begin_work << "\n";
  return s.str();
}

// "obje_get" and "obje_get_lock" of objects with and without lines: the
// read goes in the lookup's request (the SQL server writes the id in and
// runs it only when the lookup found one other than 0; the COMMIT goes
// with it when no work was open and nothing can fail between), against
// the plain path (ddsql_set_takes(false)) and against every statement in a
// request of its own: the results, error, status record, counters, cache,
// log and rows are the same. Each list of gets ends with a get of an
// object with lines, which would find a cursor that one left open. A table
// of lists, then random lists (the seed is printed).
TEST_P(Batch, AnObjectReadGoesWithItsLookup) {
  for (const char *stmt : {
           "CREATE TABLE veqrepos.obj ( obje_id int, type_id int, obje_name varchar(128) )",
           "CREATE TABLE veqrepos.ovl ( obje_id int, attr_id int, seq int, txt varchar(254) )",
           "CREATE TABLE veqrepos.o7 ( obje_id int, a1 varchar(20) )",
           "CREATE TABLE veqrepos.o8 ( obje_id int, a1 varchar(20) )",
           "CREATE TABLE veqrepos.o10 ( obje_id int, a1 varchar(20), a99 int )",
           "INSERT INTO veqrepos.obj VALUES ( 1, 7, 'd1' )",
           "INSERT INTO veqrepos.o7 VALUES ( 1, 'First' )",
           "INSERT INTO veqrepos.ovl VALUES ( 1, 2, 1, 'ab~cd~' )",
           "INSERT INTO veqrepos.obj VALUES ( 2, 7, 'd2' )",
           "INSERT INTO veqrepos.o7 VALUES ( 2, 'Second' )",
           // An id 0 is no object's (the cache's mark of one not there).
           "INSERT INTO veqrepos.obj VALUES ( 0, 7, 'zero' )",
           "INSERT INTO veqrepos.o7 VALUES ( 0, 'Zero' )",
           "INSERT INTO veqrepos.ovl VALUES ( 0, 2, 1, 'zero~' )",
           "INSERT INTO veqrepos.obj VALUES ( 3, 8, 'p1' )",
           "INSERT INTO veqrepos.o8 VALUES ( 3, 'Plain' )",
           "INSERT INTO veqrepos.obj VALUES ( 4, 7, 'norow' )",
           "INSERT INTO veqrepos.obj VALUES ( 5, 9, 'notable' )",
           "INSERT INTO veqrepos.obj VALUES ( 6, 10, 'extra' )",
           "INSERT INTO veqrepos.o10 VALUES ( 6, 'Extra', 1 )",
           "COMMIT",
       })
    ok(stmt);
  // More lines than the read's first request fetches.
  for (int seq = 1; seq <= 9; ++seq)
    ok("INSERT INTO veqrepos.ovl VALUES ( 2, 2, " + std::to_string(seq) + ", 'l" + std::to_string(seq) + "~' )");
  ok("COMMIT");
  // title char(20) (id 1), note char(10)[9] (lines, id 2); doc (7) and
  // nosuch (9) with both, plain (8) and extra (10) with the title.
  ddat_rec &title = rtest::memAttr(1, "title", "char(20)");
  ddat_rec &note = rtest::memAttr(2, "note", "char(10)[9]");
  const auto type = [&](int32_t id, const std::string &name, bool lines) {
    ddty_rec t;
    t.id = id;
    t.name = name;
    t.tatt.push_back({1, &title});
    if (lines) t.tatt.push_back({2, &note});
    std::list<ddty_rec>::iterator at;
    ddty_name_lookup(name, at);
    dd_ctx().types.insert(at, t);
  };
  type(7, "doc", true);
  type(8, "plain", false);
  type(9, "nosuch", true);
  type(10, "extra", false);
  logged = true;
  // The result is not packed into a reply (no request).
  dd_ctx().input_kind = DD_INP_STDIN;
  struct Get {
    int mode;  // 0 "obje_get", 1 "obje_get_lock"
    std::string type, name;
    bool workOpen;  // a row inserted before, not committed
    bool lockHeld;  // the session holds the lock of d1 before
  };
  using List = std::vector<Get>;
  // The requests to the SQL server of the last run's gets.
  std::size_t requests = 0;
  const auto run = [&](const List &list, int way) {
    reset();
    requests = 0;
    ddob_free();
    ddsql_set_takes(way != 1);
    if (way == 2) ddupx_set_caller(aloneCaller);
    std::string out;
    int extra = 100;
    for (Get g : list) {
      dd_clear_error();
      if (g.workOpen) ddsql_run("INSERT INTO bt VALUES ( " + std::to_string(++extra) + ", 'open' )", 8, 99);
      else ddupx_commit();
      if (g.lockHeld) {
        ddob_rec e;
        e.id = 1;
        e.type_id = 7;
        e.name = "d1";
        e.lock = 1;
        dd_ctx().cache.push_front(e);
        dd_ctx().current->locked = &dd_ctx().cache.front();
      }
      ddst_free();
      ddst_init();
      ddst_push(g.type);
      ddst_push(g.name);
      ddst_mreturn();
      const std::size_t before = ddupx_requests();
      if (g.mode == 0) ddob_get();
      else ddob_get_lock();
      requests += ddupx_requests() - before;
      out += g.type + " " + g.name + ": " + dd_component() + "\n";
      while (const char *t = ddst_get_result()) out += std::string(" ") + t;
      out += "\ncache";
      for (const ddob_rec &e : dd_ctx().cache)
        out += " " + std::to_string(e.id) + "/" + e.name + "/" + std::to_string(e.lock);
      const ddob_rec *held = dd_ctx().current->locked;
      out += "\nlocked " + (held ? held->name : std::string("-")) + "\n" + linkState();
    }
    ddupx_set_caller(nullptr);
    ddsql_set_takes(true);
    out += "log:\n" + logText();
    return out + "table:\n" + table();
  };
  // `saved`: how many requests fewer the gets take than on the plain path.
  const auto check = [&](List list, const std::string &what, std::size_t saved = 0) {
    // (No COMMIT before it, which would close what was left open.)
    list.push_back({0, "doc", "d1", true, false});
    const std::string want = run(list, 2);
    EXPECT_EQ(run(list, 0), want) << what;
    const std::size_t taken = requests;
    EXPECT_EQ(run(list, 1), want) << what << ", plain";
    if (saved) {
      EXPECT_EQ(taken + saved, requests) << what;
    }
  };
  // A found object: 1 request, not 3 (the lookup; the read; the CLOSE and
  // the COMMIT), when its lines end within the read's first FETCHes (the
  // CLOSE goes on from the FETCH that finds their end); with more lines 2,
  // not 3; without lines 1, not 2; the last get saves two.
  const auto same = [&](List list, const std::string &what, std::size_t saved) {
    check(std::move(list), what, saved + 2);
  };
  same({{0, "doc", "d1", false, false}}, "found, lines", 2);
  same({{0, "doc", "d2", false, false}}, "found, more lines than the first fetches", 1);
  same({{0, "plain", "p1", false, false}}, "found, no lines", 1);
  same({{0, "plain", "p1", true, false}, {1, "doc", "d1", true, false}}, "found, work open", 3);
  if (HasFailure()) return;
  const std::vector<std::pair<std::string, List>> cases = {
      {"not found", {{0, "doc", "nosuch", false, false}, {0, "plain", "nosuch", false, false}}},
      {"id 0", {{0, "doc", "zero", false, false}, {1, "doc", "zero", true, false}}},
      {"no row in the object table", {{0, "doc", "norow", false, false}}},
      {"no object table", {{0, "nosuch", "notable", false, false}}},
      {"a column the type does not have, work open before",
       {{0, "extra", "extra", true, false}, {0, "extra", "extra", false, false}}},
      {"work open before", {{0, "doc", "d2", true, false}, {0, "plain", "p1", true, false}}},
      {"locked", {{1, "doc", "d2", false, false}, {1, "plain", "p1", true, false}}},
      {"a lock held", {{1, "doc", "d2", false, true}, {0, "doc", "d1", false, true}, {1, "doc", "d1", true, true}}},
  };
  for (const auto &c : cases) {
    check(c.second, c.first);
    if (HasFailure()) return;
  }
  Seeded r;
  const std::pair<const char *, const char *> objects[] = {{"doc", "d1"},      {"doc", "d2"},       {"doc", "zero"},
                                                         {"doc", "norow"},   {"doc", "nosuch"},   {"plain", "p1"},
                                                         {"nosuch", "notable"}, {"extra", "extra"}, {"plain", "d1"}};
  for (int trial = 0; trial < 6; ++trial) {
    List list;
    for (int n = 1 + r.pick(5); n > 0; --n) {
      const auto &o = objects[r.pick(9)];
      list.push_back({r.pick(2), o.first, o.second, r.pick(3) == 0, r.pick(4) == 0});
    }
    check(list, "trial " + std::to_string(trial) + " seed " + std::to_string(r.seed));
    if (HasFailure()) return;
  }
}

// "obje_put" of new and stored objects with relations: the object's lookup
// and its relations' lookups go in one request, with the rename of a stored
// object between (the SQL server writes the id in and runs it only when the
// lookup found one other than 0; when the lookup finds nothing the request
// goes on at the relations' lookups after the rename, and then, when the
// put is certain to store a new object next, at its store and COMMIT, run
// only when every relation's object was found with an id other than 0),
// against the plain path (ddsql_set_takes(false)) and against every
// statement in a request of its own: the results, error, status record,
// counters, cache, lock, log and rows are the same. A table of lists, then
// random lists (the seed is printed).
TEST_P(Batch, AnObjectPutSendsItsLookupsAndRenameInOneRequest) {
  for (const char *stmt : {
           "CREATE TABLE veqrepos.obj ( obje_id int, type_id int, obje_name varchar(128) )",
           "CREATE TABLE veqrepos.ovl ( obje_id int, attr_id int, seq int, txt varchar(254) )",
           "CREATE TABLE veqrepos.rel ( rema_id int, obje_id int, subj_id int, remark char(1) )",
           "CREATE TABLE veqrepos.rem ( rema_id int, obje_id int, subj_id int, seq int, txt varchar(128) )",
           "CREATE TABLE veqrepos.max_ids ( obje_max int, rema_max int )",
           "CREATE TABLE veqrepos.o7 ( obje_id int, a1 varchar(20) )",
           "CREATE TABLE veqrepos.o9 ( obje_id int, a1 varchar(20), a2 bigint, a3 varchar(1), a5 int, a6 int )",
       })
    ok(stmt);
  ok("COMMIT");
  ddat_rec &title = rtest::memAttr(1, "title", "char(20)");
  ddty_rec doc;
  doc.id = 7;
  doc.name = "doc";
  doc.tatt.push_back({1, &title});
  std::list<ddty_rec>::iterator at;
  ddty_name_lookup("doc", at);
  ddty_rec &t = *dd_ctx().types.insert(at, doc);
  t.trel.push_back({&t});
  ddty_rec other;
  other.id = 8;
  other.name = "other";
  ddty_name_lookup("other", at);
  dd_ctx().types.insert(at, other);
  // A type with an attribute of each class, related to doc and to itself.
  ddty_rec rich;
  rich.id = 9;
  rich.name = "rich";
  rich.tatt.push_back({1, &title});
  rich.tatt.push_back({2, &rtest::memAttr(2, "num", "numeric(6)")});
  rich.tatt.push_back({3, &rtest::memAttr(3, "flag", "boolean")});
  rich.tatt.push_back({4, &rtest::memAttr(4, "note", "char(10)[3]")});
  rich.tatt.push_back({5, &rtest::memAttr(5, "changed", "modify(D)")});
  rich.tatt.push_back({6, &rtest::memAttr(6, "stamp", "stamp(D)")});
  ddty_name_lookup("rich", at);
  ddty_rec &rt = *dd_ctx().types.insert(at, rich);
  rt.trel.push_back({&t});
  rt.trel.push_back({&rt});
  logged = true;
  dd_ctx().input_kind = DD_INP_STDIN;
  // The dictionary's rows: d1 and d2 stored, "zero" with the id 0.
  const auto rowsAtStart = [] {
    for (const char *stmt : {"DELETE FROM veqrepos.obj", "DELETE FROM veqrepos.o7", "DELETE FROM veqrepos.o9",
                             "DELETE FROM veqrepos.ovl",
                             "DELETE FROM veqrepos.rel", "DELETE FROM veqrepos.rem", "DELETE FROM veqrepos.max_ids",
                             "INSERT INTO veqrepos.max_ids VALUES ( 10, 20 )",
                             "INSERT INTO veqrepos.obj VALUES ( 1, 7, 'd1' )", "INSERT INTO veqrepos.o7 VALUES ( 1, 'First' )",
                             "INSERT INTO veqrepos.obj VALUES ( 2, 7, 'd2' )", "INSERT INTO veqrepos.o7 VALUES ( 2, 'Second' )",
                             "INSERT INTO veqrepos.rel VALUES ( 5, 2, 1, 'o' )",
                             "INSERT INTO veqrepos.rem VALUES ( 5, 2, 1, 1, 'old~' )",
                             "INSERT INTO veqrepos.obj VALUES ( 0, 7, 'zero' )", "INSERT INTO veqrepos.o7 VALUES ( 0, 'Zero' )",
                             "COMMIT"})
      sql(stmt);
  };
  const auto dump = [this] {
    sql("COMMIT");
    std::string out;
    for (const char *q : {"SELECT obje_id, type_id, obje_name FROM veqrepos.obj ORDER BY obje_id, obje_name",
                          "SELECT obje_id, a1 FROM veqrepos.o7 ORDER BY obje_id, a1",
                          "SELECT obje_id, a1, a2, a3, a5, a6 FROM veqrepos.o9 ORDER BY obje_id",
                          "SELECT obje_id, attr_id, seq, txt FROM veqrepos.ovl ORDER BY obje_id, attr_id, seq",
                          "SELECT rema_id, obje_id, subj_id, remark FROM veqrepos.rel ORDER BY rema_id",
                          "SELECT rema_id, seq, txt FROM veqrepos.rem ORDER BY rema_id, seq",
                          "SELECT obje_max, rema_max FROM veqrepos.max_ids"}) {
      ok(std::string("DECLARE dump CURSOR FOR ") + q);
      ok("OPEN dump");
      for (Reply r = sql("FETCH dump"); r.sr == 0 && r.sqlcode() == "+0"; r = sql("FETCH dump"))
        for (const auto &f : r.retd) out += f + " ";
      ok("CLOSE dump");
      out += "\n";
    }
    sql("COMMIT");
    return out;
  };
  struct Rel {
    std::string type, name, comment;
  };
  struct Put {
    std::string options, name, title;
    std::vector<Rel> rels;
    bool workOpen;  // a row inserted before, not committed
    bool lockHeld;  // the session holds the lock of d2 before
    std::string type = "doc";
    // Attributes after the title.
    std::vector<std::pair<std::string, std::string>> attrs{};
    bool softHeld = false;  // the session holds a soft lock (of another object) before
  };
  using List = std::vector<Put>;
  std::size_t requests = 0;
  const auto run = [&](const List &list, int way) {
    reset();
    rowsAtStart();
    requests = 0;
    ddob_free();
    dd_ctx().current->locked = nullptr;
    ddsql_set_takes(way != 1);
    if (way == 2) ddupx_set_caller(aloneCaller);
    std::string out;
    int extra = 100;
    for (const Put &p : list) {
      dd_clear_error();
      if (p.workOpen) ddsql_run("INSERT INTO bt VALUES ( " + std::to_string(++extra) + ", 'open' )", 8, 99);
      else ddupx_commit();
      if (p.lockHeld) {
        ddob_rec e;
        e.id = 2;
        e.type_id = 7;
        e.name = "d2";
        e.lock = 1;
        dd_ctx().cache.push_front(e);
        dd_ctx().current->locked = &dd_ctx().cache.front();
      }
      ddst_free();
      ddst_init();
      // A soft lock of an object that no put of the lists stores.
      dd_ctx().current->sl_obje = p.softHeld ? 999 : -1;
      dd_ctx().current->sl_time = p.softHeld ? 1 : 0;
      ddst_push(p.options);
      ddst_push(p.type);
      ddst_push(p.name);
      ddst_push(std::to_string(1 + p.attrs.size()));
      ddst_push("title");
      ddst_push(p.title);
      for (const auto &a : p.attrs) {
        ddst_push(a.first);
        ddst_push(a.second);
      }
      ddst_push(std::to_string(p.rels.size()));
      for (const Rel &r : p.rels) {
        ddst_push(r.type);
        ddst_push(r.name);
        ddst_push(r.comment);
      }
      ddst_mreturn();
      const std::size_t before = ddupx_requests();
      ddob_put();
      requests += ddupx_requests() - before;
      out += p.options + " " + p.name + ": " + dd_component() + "\n";
      while (const char *r = ddst_get_result()) out += std::string(" ") + r;
      out += "\ncache";
      for (const ddob_rec &e : dd_ctx().cache)
        out += " " + std::to_string(e.id) + "/" + e.name + "/" + std::to_string(e.lock);
      const ddob_rec *held = dd_ctx().current->locked;
      out += "\nlocked " + (held ? held->name : std::string("-")) + "\n" + linkState();
      ddupx_chkcom();
    }
    ddupx_set_caller(nullptr);
    ddsql_set_takes(true);
    dd_ctx().current->locked = nullptr;
    ddob_free();
    out += "log:\n" + logText();
    return out + "table:\n" + table() + "dictionary:\n" + dump();
  };
  const auto any = static_cast<std::size_t>(-1);
  // `taken`: how many requests the puts take (any: not checked).
  const auto check = [&](const List &list, const std::string &what, std::size_t taken) {
    const std::string want = run(list, 2);
    EXPECT_EQ(run(list, 0), want) << what;
    if (taken != any) {
      EXPECT_EQ(requests, taken) << what;
    }
    EXPECT_EQ(run(list, 1), want) << what << ", plain";
  };
  const std::vector<Rel> two = {{"doc", "d1", "first"}, {"doc", "d2", "second"}};
  // A stored object with relations: 2 requests (the lookups with the
  // rename; the store with the COMMIT); a new one 1 (the lookups, the store
  // and the COMMIT); without relations 3 (the lookup; the rename; the
  // store with the COMMIT).
  check({{"oar", "d1", "Title", two, false, false}}, "stored", 2);
  check({{"oar", "n1", "Title", two, false, false}}, "new", 1);
  check({{"oa", "d1", "Title", {}, false, false}}, "stored, no relations", 3);
  // New objects whose stores go with their lookups: one request each.
  check({{"oar", "n9", "T", {{"doc", "d2", "x"}, {"doc", "d2", "x"}, {"doc", "d2", "y"}, {"doc", "d1", ""}}, false, false}},
        "new, the same relation twice, one object with two comments", 1);
  check({{"oar", "n9", "T", {{"doc", "d1", "c"}}, false, false, "rich",
          {{"num", "-0042"}, {"flag", "1"}, {"note", "one\ntwo"}, {"changed", ""}, {"stamp", ""}}},
         {"oar", "n10", "", {{"rich", "n9", "c"}, {"doc", "d2", "d"}}, false, false, "rich",
          {{"num", ""}, {"flag", ""}, {"note", ""}}}},
        "new, every class", 2);
  if (HasFailure()) return;
  const std::vector<std::pair<std::string, List>> cases = {
      {"a relation to a new object", {{"oar", "d1", "T", {{"doc", "nx", "c"}}, false, false},
                                      {"oar", "n2", "T", {{"doc", "ny", "c"}, {"doc", "d1", ""}}, false, false}}},
      {"id 0", {{"oar", "zero", "Z", two, false, false}, {"oar", "n3", "T", {{"doc", "zero", "z"}}, false, false}}},
      {"a relation to itself", {{"oar", "d2", "T", {{"doc", "d2", "self"}}, false, false},
                                {"oar", "n4", "T", {{"doc", "n4", "self"}}, false, false}}},
      {"relations added", {{"oaR", "d2", "T", {{"doc", "d1", "again"}, {"doc", "d1", "more"}}, false, false}}},
      {"the same relation twice", {{"oar", "d1", "T", {{"doc", "d2", "x"}, {"doc", "d2", "x"}}, false, false}}},
      {"locks", {{"oarl", "d1", "T", two, false, false}, {"oarl", "d1", "U", two, false, false},
                 {"oarl", "d2", "T", two, false, true}, {"oarl", "n5", "T", two, false, true}}},
      {"work open", {{"oar", "d1", "T", two, true, false}, {"oar", "n6", "T", two, true, false}}},
      {"a relation to a type not related", {{"oar", "d1", "T", {{"other", "d1", "c"}}, false, false},
                                            {"oar", "d1", "T", {{"doc", "d2", "c"}, {"nosuch", "d1", "c"}}, false, false}}},
      {"a value too long", {{"oar", "d1", std::string(30, 'v'), two, false, false}}},
      {"new, a value too long", {{"oar", "n9", std::string(30, 'v'), two, false, false}}},
      {"new, a relation to a type not related", {{"oar", "n9", "T", {{"doc", "d1", "c"}, {"other", "d1", "c"}}, false, false}}},
      {"new, a relation too long", {{"oar", "n9", "T", {{"doc", "d1", std::string(4097, 'c')}}, false, false}}},
      {"new, long comments with line feeds",
       {{"oar", "n9", "T", {{"doc", "d1", std::string(127, 'a') + "\n" + std::string(200, 'b')}, {"doc", "d2", "\nx"}}, false,
         false}}},
      {"new, a relation to an object stored before in the list",
       {{"oar", "n9", "T", two, false, false}, {"oar", "n10", "T", {{"doc", "n9", "back"}}, false, false}}},
      {"new, a soft lock held", {{"oar", "n9", "T", two, false, false, "doc", {}, true}}},
      {"new, work open", {{"oar", "n9", "T", two, true, false}, {"oar", "n10", "T", two, true, false}}},
      {"new, a value of a class that fails its check",
       {{"oar", "n9", "T", two, false, false, "rich", {{"num", "12a"}}},
        {"oar", "n10", "T", two, false, false, "rich", {{"note", "a\nb\nc\nd"}}},
        {"oar", "n11", "T", two, false, false, "rich", {{"flag", "2"}}}}},
      {"new, an attribute the type does not have",
       {{"oar", "n9", "T", two, false, false, "doc", {{"num", "1"}}},
        {"oar", "n10", "T", two, false, false, "rich", {{"nosuch", "1"}}}}},
      {"new, a relation to itself and to the object with the id 0",
       {{"oar", "n9", "T", {{"doc", "d1", "c"}, {"doc", "n9", "self"}}, false, false},
        {"oar", "n10", "T", {{"doc", "d1", "c"}, {"doc", "zero", "z"}}, false, false}}},
      {"new, no relations given", {{"oar", "n9", "T", {}, false, false}}},
  };
  for (const auto &c : cases) {
    check(c.second, c.first, any);
    if (HasFailure()) return;
  }
  Seeded r;
  const char *names[] = {"d1", "d2", "zero", "n7", "n8", "nx"};
  const char *const nums[] = {"", "7", "-12", "1234567", "x"};
  for (int trial = 0; trial < 6; ++trial) {
    List list;
    for (int n = 1 + r.pick(4); n > 0; --n) {
      Put p{r.pick(3) == 0 ? "oarl" : r.pick(4) == 0 ? "oaR" : "oar", names[r.pick(6)], r.pick(8) ? "T" : "", {},
            r.pick(3) == 0, r.pick(4) == 0};
      for (int k = r.pick(4); k > 0; --k) p.rels.push_back({r.pick(8) ? "doc" : "other", names[r.pick(6)], r.pick(3) ? "c" : ""});
      list.push_back(p);
    }
    // New objects of the type with every class, whose stores may go with
    // their lookups.
    for (int n = r.pick(3); n > 0; --n) {
      Put p{r.pick(6) == 0 ? "oarl" : "oar", names[r.pick(6)], r.pick(8) ? "T" : "", {}, r.pick(4) == 0, false, "rich"};
      if (r.pick(2)) p.attrs.emplace_back("num", nums[r.pick(5)]);
      if (r.pick(2)) p.attrs.emplace_back("note", r.pick(2) ? "a\nb" : "");
      if (r.pick(2)) p.attrs.emplace_back("flag", r.pick(4) ? "1" : "3");
      p.softHeld = r.pick(5) == 0;
      for (int k = r.pick(4); k > 0; --k)
        p.rels.push_back({r.pick(2) ? "doc" : "rich", names[r.pick(6)], r.pick(3) ? "c" : std::string(130, 'l')});
      list.push_back(p);
    }
    check(list, "trial " + std::to_string(trial) + " seed " + std::to_string(r.seed), any);
    if (HasFailure()) return;
  }
}

SQL_BACKENDS(Batch);

}  // namespace
