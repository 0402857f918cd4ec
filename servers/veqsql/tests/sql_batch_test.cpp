// Several statements in one "veqbatch" request: the reply of the statement
// that ends the batch is the reply that statement alone would have given,
// each earlier statement's values come back under "batch<i>", and what the
// statements do to the database is what they do one by one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
  // The batch's reply b (its earlier statements' values still in their
  // buffers) against the same statements sent alone, and the rows each left.
  void expectAsAlone(const Reply &b, const std::vector<Reply> &alone, const std::vector<std::string> &rowsAlone) {
    std::vector<std::vector<std::string>> earlier;
    for (std::size_t i = 1; i < alone.size(); ++i) earlier.push_back(upxtest::fieldList(("batch" + std::to_string(i)).c_str()));
    sql("commit");
    EXPECT_EQ(rows(), rowsAlone);
    const Reply &last = alone.back();
    EXPECT_EQ(b.sr, last.sr);
    EXPECT_EQ(b.at("batch_cnt"), "+" + std::to_string(alone.size()));
    EXPECT_EQ(statOf(b), last.statList);
    EXPECT_EQ(b.retd, last.retd);
    for (std::size_t i = 0; i < earlier.size(); ++i) EXPECT_EQ(earlier[i], alone[i].retd) << i;
  }
  // The same for a batch whose statements may go on after no row: alone
  // holds the replies of the statements the batch ran, at[k] the position
  // (from 0) of alone[k]; the earlier ones' values and, after no row, their
  // communication areas are in their buffers; `end` ends the work.
  void expectRunAsAlone(const Reply &b, const std::vector<Reply> &alone, const std::vector<std::size_t> &at,
                        const std::vector<std::string> &rowsAlone, const char *end) {
    std::vector<std::vector<std::string>> earlier, earlierStat;
    for (std::size_t k = 0; k + 1 < at.size(); ++k) {
      earlier.push_back(fieldList(("batch" + std::to_string(at[k] + 1)).c_str()));
      earlierStat.push_back(fieldList(("batchstat" + std::to_string(at[k] + 1)).c_str()));
    }
    sql(end);
    EXPECT_EQ(rows(), rowsAlone);
    const Reply &last = alone.back();
    EXPECT_EQ(b.sr, last.sr);
    EXPECT_EQ(b.at("batch_cnt"), "+" + std::to_string(at.back() + 1));
    EXPECT_EQ(statOf(b), last.statList);
    EXPECT_EQ(b.retd, last.retd);
    for (std::size_t k = 0; k < earlier.size(); ++k) {
      EXPECT_EQ(earlier[k], alone[k].retd) << k;
      if (alone[k].sqlcode() == "+0") EXPECT_TRUE(earlierStat[k].empty()) << k;
      else EXPECT_EQ(earlierStat[k], alone[k].statList) << k;
    }
    if (alone.size() > 1) {
      EXPECT_EQ(b.at("batch_sqlerrd1"), alone[alone.size() - 2].at("sqlerrd1"));
    }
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
    expectAsAlone(b, alone, rowsAlone);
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
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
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
    std::vector<std::size_t> at(alone.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    expectRunAsAlone(b, alone, at, rowsAlone, "commit");
    if (HasFailure()) return;
  }
}

// Values taken from earlier statements ("take[i]"): the batch answers as
// the statements sent one by one, each with the values that a client reads
// from the earlier replies (strtol, as a 32-bit number) written into its
// text; when a value is not there the batch ends before the statement that
// takes it, and so it does when a value taken as "+column" reads as 0; a
// take that does not read as triples fails as a statement without text.
// Values a statement needs ("need[i]", a column written "?column" here) are
// not written in: the batch ends before it when one is not there or reads
// as 0, and a need that does not read as pairs fails as a statement
// without text. A table, then random lists (the seed is printed).
TEST_P(SqlBatch, TakenValuesAnswerAsTheClientWritingThemItself) {
  struct Hole {
    std::size_t from;  // statement, from 1
    std::string column;
    std::size_t at;
  };
  struct Case {
    std::vector<std::string> stmts;  // without the values taken
    std::vector<std::vector<Hole>> holes;
    std::vector<bool> none;
    std::string bad;  // a "take[2]" text that does not read ("need:" a "need[2]" text)
    Case() = default;
    Case(std::vector<std::string> s, std::vector<std::vector<Hole>> h, std::vector<bool> n = {}, std::string b = "")
        : stmts(std::move(s)), holes(std::move(h)), none(std::move(n)), bad(std::move(b)) {}
  };
  std::vector<Case> cases = {
      // A counter raised and read, its value in the next two rows.
      {{"update r set a = a + 1 where b = 'one'", "select a from r where b = 'one'",
        "insert into r values (, 'x')", "update r set b = 'y' where a =  and a > 0"},
       {{}, {}, {{2, "a", 23}}, {{2, "a", 31}, {2, "a", 40}}}},
      // Two values in one text, one of them twice, and an order of offsets
      // other than the text's.
      {{"select a, b from r where a = 1", "select count(*) as n from r", "insert into r values ( + , 'x' )",
        "select a from r where a =  or a = "},
       {{}, {}, {{1, "a", 24}, {2, "n", 23}}, {{2, "n", 34}, {1, "a", 26}}}},
      // A value that is not a whole number, a negative one, one beyond 32 bits.
      {{"select 'x12' as v, '-7' as w, '4294967298' as z from r where a = 1",
        "insert into r values (, 'v')", "insert into r values (, 'w')", "insert into r values (, 'z')"},
       {{}, {{1, "v", 22}}, {{1, "w", 22}}, {{1, "z", 22}}}},
      // No such item: the batch ends after the statement before.
      {{"select a from r where a = 1", "insert into r values (2, 'two')", "insert into r values (, 'x')"},
       {{}, {}, {{1, "nosuch", 22}}}},
      // "+column": a value that reads as 0 is not there, any other is.
      {{"select 0 as z, 'x' as n, 5 as f from r where a = 1", "insert into r values (, 'f')",
        "insert into r values (, 'n')"},
       {{}, {{1, "+f", 22}}, {{1, "+n", 22}}}},
      {{"select -3 as m from r where a = 1", "insert into r values (, 'm')", "insert into r values (, 'z')"},
       {{}, {{1, "+m", 22}}, {{1, "m", 22}, {2, "+nosuch", 22}}}},
      // No row (marked to go on): no values to take.
      {{"select a from r where a = 42", "insert into r values (, 'x')"}, {{}, {{1, "a", 22}}}, {true, false}},
      // A statement that is not a query has no values either.
      {{"update r set b = 'u' where a = 1", "insert into r values (, 'x')"}, {{}, {{1, "a", 22}}}},
      // The text after the value taken fails.
      {{"select a from r where a = 1", "insert into r values (, 'x'"}, {{}, {{1, "a", 22}}}},
      // Takes that do not read.
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "1 a"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "2 a 3"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "1 a 99"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "1 a x"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "1 + 22"},
      // Values needed: there and not 0, or the batch ends before.
      {{"select 0 as z, 5 as f from r where a = 1", "insert into r values (3, 'f')", "insert into r values (4, 'z')"},
       {{}, {{1, "?f", 0}}, {{1, "?z", 0}}}},
      {{"select a from r where a = 1", "select 7 as s from r where a = 1", "insert into r values (, 'x')",
        "insert into r values (9, 'y')"},
       {{}, {}, {{1, "a", 22}, {2, "?s", 0}, {1, "?a", 0}}, {{1, "?nosuch", 0}}}},
      {{"select a from r where a = 42", "insert into r values (3, 'x')"}, {{}, {{1, "?a", 0}}}, {true, false}},
      // Needs that do not read.
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "need:1"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "need:2 a"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "need:1 +a"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "need:x a"},
      {{"select a from r where a = 1", "insert into r values (5, 'x')"}, {{}, {}}, {}, "need:0 a"},
  };
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  for (int trial = 0; trial < 12; ++trial) {
    // Counters raised and read, their values in rows and conditions.
    Case c;
    std::vector<std::size_t> reads;  // statements whose row holds "a"
    const int length = 2 + pick(7);
    for (int i = 0; i < length; ++i) {
      std::vector<Hole> holes;
      std::string text;
      const int f = reads.empty() ? pick(2) : pick(5);
      const std::size_t from = reads.empty() ? 0 : reads[static_cast<std::size_t>(pick(static_cast<int>(reads.size())))];
      if (f == 0) {
        // (0 now and then, for the values taken as "+a".)
        text = "update r set a = " + std::string(pick(4) ? "a + " + std::to_string(1 + pick(3)) : "0") +
               " where b = 'one'";
      } else if (f == 1) {
        text = "select a from r where b = '" + std::string(pick(4) ? "one" : "none") + "'";
        reads.push_back(c.stmts.size() + 1);
      } else if (f == 2) {
        text = "insert into r values (, 'i')";
        holes.push_back({from, pick(3) ? "a" : "+a", 22});
        if (pick(3) == 0) holes.push_back({from, "?a", 0});
      } else if (f == 3) {
        text = "delete from r where a =  + 0";
        holes.push_back({from, pick(6) ? "a" : "b", 24});
      } else {
        text = "select b from r where a =  or a = ";
        holes.push_back({from, "a", 34});
        holes.push_back({from, "a", 26});
      }
      c.stmts.push_back(text);
      c.holes.push_back(holes);
      c.none.push_back(pick(3) == 0);
    }
    cases.push_back(c);
  }
  // The text of statement i with the values of the replies so far, or
  // false when one is not there.
  const auto written = [](const Case &c, std::size_t i, const std::vector<Reply> &replies, std::string &text) {
    text = c.stmts[i];
    std::vector<Hole> holes = c.holes[i];
    std::stable_sort(holes.begin(), holes.end(), [](const Hole &a, const Hole &b) { return a.at > b.at; });
    for (const Hole &h : holes) {
      if (h.column[0] == '?') {
        const std::string v = replies[h.from - 1].val(h.column.substr(1));
        if (v == "<none>" || static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)) == 0) return false;
        continue;
      }
      const bool nonZero = h.column[0] == '+';
      const std::string v = replies[h.from - 1].val(h.column.substr(nonZero ? 1 : 0));
      if (v == "<none>") return false;
      const auto n = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
      if (nonZero && n == 0) return false;
      text.insert(h.at, std::to_string(n));
    }
    return true;
  };
  int db = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stmts[0] + " ... " + c.stmts.back());
    fresh("t" + std::to_string(db));
    std::vector<Reply> alone;
    for (std::size_t i = 0; i < c.stmts.size(); ++i) {
      std::string text;
      if (!written(c, i, alone, text)) break;
      if (!c.bad.empty() && i == 1) text.clear();
      alone.push_back(sql(text));
      const Reply &a = alone.back();
      if (a.sr != 0 || !(a.sqlcode() == "+0" || (a.sqlcode() == "+100" && i < c.none.size() && c.none[i]))) break;
    }
    sql("commit");
    const std::vector<std::string> rowsAlone = rows();
    fresh("u" + std::to_string(db++));
    Fields list{{"stmt_cnt", std::to_string(c.stmts.size())}};
    for (std::size_t i = 0; i < c.stmts.size(); ++i) {
      list.emplace_back("stmt[" + std::to_string(i + 1) + "]", c.stmts[i]);
      std::string take, need;
      for (const Hole &h : c.holes[i]) {
        if (h.column[0] == '?') need += (need.empty() ? "" : " ") + std::to_string(h.from) + " " + h.column.substr(1);
        else take += (take.empty() ? "" : " ") + std::to_string(h.from) + " " + h.column + " " + std::to_string(h.at);
      }
      if (i == 1 && !c.bad.empty()) (c.bad.rfind("need:", 0) == 0 ? need : take) = c.bad.substr(c.bad.rfind("need:", 0) == 0 ? 5 : 0);
      if (!take.empty()) list.emplace_back("take[" + std::to_string(i + 1) + "]", take);
      if (!need.empty()) list.emplace_back("need[" + std::to_string(i + 1) + "]", need);
      if (i < c.none.size() && c.none[i]) list.emplace_back("none[" + std::to_string(i + 1) + "]", "1");
    }
    const Reply b = sql("veqbatch", {list});
    expectAsAlone(b, alone, rowsAlone);
    if (HasFailure()) return;
  }
}

// Statements marked with an end ("end[i]" = j): one by one, a client
// sends statement j after statement i when i found no row (100), and the
// one after i when it ended with 0, unless that one is named by a mark (it
// stops there). The batch gives the values of each statement that ran
// under "batch<i>", the status of each that ended with 100 under
// "batchstat<i>", the last's reply with its position as "batch_cnt", and
// leaves the rows the statements leave. A cursor read with several
// FETCHes before its CLOSE and COMMIT over tables of fewer, as many and
// more rows than FETCHes; marks that do not name a later statement; then
// random lists (the seed is printed).
TEST_P(SqlBatch, StatementsMarkedWithAnEndGoOnThereAfterNoRow) {
  struct Case {
    std::vector<std::string> stmts;
    std::vector<std::string> ends;  // "end[i]" texts ("": none)
    int rows = 1;                   // rows of r before the statements
    std::vector<bool> none;
    Case() = default;
    Case(std::vector<std::string> s, std::vector<std::string> e, int r = 1, std::vector<bool> n = {})
        : stmts(std::move(s)), ends(std::move(e)), rows(r), none(std::move(n)) {}
  };
  // The read of the cursor c with `fetches` FETCHes, each going on at its
  // CLOSE after the rows' end, then the COMMIT.
  const auto read = [](int fetches, int rows) {
    Case c;
    c.rows = rows;
    c.stmts = {"select count(*) into n from r", "declare c cursor for select a, b from r order by a", "open c"};
    c.ends.assign(3, "");
    for (int k = 0; k < fetches; ++k) {
      c.stmts.push_back("fetch c");
      c.ends.push_back(std::to_string(4 + fetches));
    }
    c.stmts.insert(c.stmts.end(), {"close c", "commit"});
    c.ends.insert(c.ends.end(), {"", ""});
    return c;
  };
  std::vector<Case> cases;
  for (int rows : {0, 1, 4, 5, 6, 9}) cases.push_back(read(5, rows));
  cases.push_back(read(1, 0));
  cases.push_back(read(1, 1));
  const std::vector<Case> more = {
      // A change that touches no row goes on at its mark, one that touches
      // rows goes on to the next; the statement named is reached only so.
      {{"delete from r where a = 42", "insert into r values (7, 'seven')", "insert into r values (8, 'eight')"},
       {"3", "", ""}},
      {{"delete from r where a = 1", "insert into r values (7, 'seven')", "insert into r values (8, 'eight')"},
       {"3", "", ""}},
      {{"update r set b = 'x' where a = 42", "insert into r values (7, 'seven')", "update r set b = 'y' where a = 43",
        "insert into r values (8, 'eight')"},
       {"3", "", "4", ""}},
      // A mark on a statement that fails, and on one marked "none" too.
      {{"insert into r values (1, 'taken')", "insert into r values (7, 'seven')", "insert into r values (8, 'eight')"},
       {"3", "", ""}},
      {{"delete from r where a = 42", "insert into r values (7, 'seven')", "insert into r values (8, 'eight')"},
       {"3", "", ""}, 1, {true, false, false}},
      // Marks that name no later statement: the statement fails as one
      // without text.
      {{"delete from r where a = 42", "insert into r values (7, 'seven')"}, {"1", ""}},
      {{"delete from r where a = 42", "insert into r values (7, 'seven')"}, {"3", ""}},
      {{"delete from r where a = 42", "insert into r values (7, 'seven')"}, {"0", ""}},
      {{"delete from r where a = 42", "insert into r values (7, 'seven')"}, {"2x", ""}},
      {{"insert into r values (6, 'six')", "delete from r where a = 42", "insert into r values (7, 'seven')"},
       {"", "+3", ""}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  Seeded random;
  SCOPED_TRACE("seed " + std::to_string(random.seed));
  const auto pick = [&](int n) { return random.pick(n); };
  for (int trial = 0; trial < 12; ++trial) {
    Case c;
    c.rows = pick(5);
    const int length = 2 + pick(9);
    for (int i = 0; i < length; ++i) {
      const std::string k = std::to_string(pick(6));
      const char *forms[] = {"delete from r where a = ", "update r set b = 'u' where a = ", "select b from r where a = ",
                             "insert into r values (", "fetch c", "close c", "commit"};
      const int f = pick(7);
      c.stmts.push_back(f < 4 ? forms[f] + k + (f == 3 ? ", 'i')" : "") : forms[f]);
      c.none.push_back(pick(5) == 0);
    }
    // The cursor declared and opened first, now and then.
    if (pick(2)) {
      c.stmts.insert(c.stmts.begin(), {"declare c cursor for select a, b from r where a <> 2", "open c"});
      c.none.insert(c.none.begin(), {false, false});
    }
    c.ends.assign(c.stmts.size(), "");
    for (std::size_t i = 0; i + 1 < c.stmts.size(); ++i)
      if (pick(2))
        c.ends[i] = std::to_string(i + 2 + static_cast<std::size_t>(pick(static_cast<int>(c.stmts.size() - i - 1))));
    cases.push_back(c);
  }
  // The mark of statement i as the server reads it: j, or 0 for none, or
  // -1 when it names no later statement.
  const auto mark = [](const Case &c, std::size_t i) -> long {
    const std::string &e = c.ends[i];
    if (e.empty()) return 0;
    char *stop = nullptr;
    const long j = e[0] >= '1' && e[0] <= '9' ? std::strtol(e.c_str(), &stop, 10) : 0;
    return j > static_cast<long>(i) + 1 && j <= static_cast<long>(c.stmts.size()) && *stop == '\0' ? j : -1;
  };
  int db = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stmts[0] + " ... " + c.stmts.back() + " over " + std::to_string(c.rows) + " rows");
    const auto fill = [&](const std::string &name) {
      fresh(name);
      if (c.rows == 0) ok("delete from r");
      for (int k = 2; k <= c.rows; ++k) ok("insert into r values (" + std::to_string(k) + ", 'r" + std::to_string(k) + "')");
      ok("commit");
    };
    std::vector<bool> named(c.stmts.size());
    for (std::size_t i = 0; i < c.stmts.size(); ++i)
      if (mark(c, i) > 0) named[static_cast<std::size_t>(mark(c, i) - 1)] = true;
    fill("e" + std::to_string(db));
    std::vector<Reply> alone;
    std::vector<std::size_t> at;
    bool jumped = false;
    for (std::size_t i = 0; i < c.stmts.size();) {
      if (i > 0 && named[i] && !jumped) break;
      alone.push_back(sql(mark(c, i) < 0 ? "" : c.stmts[i]));
      at.push_back(i);
      const Reply &a = alone.back();
      const bool noRow = a.sr == 0 && a.sqlcode() == "+100";
      const bool jump = noRow && mark(c, i) > 0;
      if (a.sr != 0 || !(a.sqlcode() == "+0" || jump || (noRow && i < c.none.size() && c.none[i]))) break;
      jumped = jump;
      i = jump ? static_cast<std::size_t>(mark(c, i) - 1) : i + 1;
    }
    sql("rollback");
    const std::vector<std::string> rowsAlone = rows();
    fill("f" + std::to_string(db++));
    Fields list{{"stmt_cnt", std::to_string(c.stmts.size())}};
    for (std::size_t i = 0; i < c.stmts.size(); ++i) {
      list.emplace_back("stmt[" + std::to_string(i + 1) + "]", c.stmts[i]);
      if (i < c.none.size() && c.none[i]) list.emplace_back("none[" + std::to_string(i + 1) + "]", "1");
      if (!c.ends[i].empty()) list.emplace_back("end[" + std::to_string(i + 1) + "]", c.ends[i]);
    }
    const Reply b = sql("veqbatch", {list});
    expectRunAsAlone(b, alone, at, rowsAlone, "rollback");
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
