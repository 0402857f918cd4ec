// The statement loop: if-then lines, statements that are not there, labels,
// frames of nested gosubs and their returns, the dialogue signal, the
// outcome of exception routines (with a stand-in for the routine), records
// pending at a quick if-then-goto, and malformed byte code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../bas_int.h"
#include "bas_seed.h"
#include "bas_run.h"
#include "veq/bas_stmt.h"
#include "veq/hoi_dd.h"
#include "veq/stk_except.h"

namespace {

// What the stand-in exception routine does: its end state and what it
// leaves in the exception record.
struct Routine {
  int result = 0;
  int16_t action = 0;
  int32_t exitCode = 0, basicErr = 0;
  const char *message = nullptr, *stopData = nullptr, *retValue = nullptr;
  uint8_t keyType = 0, keyValue = 0;
};
Routine g_routine;
int g_routineRuns = 0;
// The statement each run of the routine followed ("line/statement:opcode ").
std::string g_routineAfter;

}  // namespace

extern "C" int bas_gr09_execute(const char *, int16_t, void *, TLV_ADM *, TLV_ADM *, TLV_ADM *) {
  ++g_routineRuns;
  if (const BAS_FRAME *f = bas_frame())
    g_routineAfter += std::to_string(bas_lineNo(f->line)) + "/" + std::to_string(f->stmtCount) + ":" +
                      std::to_string(f->stmtStart[0]) + " ";
  if (stk_except_HandleNewExceptions(nullptr) == nullptr) return 0;
  stk_except_setRetCode(nullptr, static_cast<int16_t>(g_routine.result));
  stk_except_setResumeAction(nullptr, g_routine.action);
  stk_except_setExitCode(nullptr, g_routine.exitCode);
  stk_except_setBasicErr(nullptr, g_routine.basicErr);
  stk_except_setErrMsg(nullptr, g_routine.message);
  stk_except_setStopData(nullptr, g_routine.stopData);
  stk_except_setRetValue(nullptr, g_routine.retValue);
  stk_except_setKeyType(nullptr, g_routine.keyType);
  stk_except_setKeyValue(nullptr, g_routine.keyValue);
  return g_routine.result;
}

namespace {

using namespace bastest;

int g_raises = 0;
int g_raiseOnce = 0;  // 1: only the first run of the statement raises
// What the raising statement answers: BAS_E_EXCEPT (as the server
// statements do), or 0 (a raise the statement did not see, as by an access
// procedure of a buffer it wrote).
int g_raiseCode = BAS_E_EXCEPT;

// A statement that raises an exception.
int raising(BAS_STATE *, const uint8_t *, int) {
  ++g_raises;
  if (g_raiseOnce != 0 && g_raises > 1) return 0;
  stk_except_pushExceptBasrc(nullptr, "nusk", 256, 1, "test", 5, nullptr);
  return g_raiseCode;
}

// Deletes "!signo" from "curr" after noting its value.
std::string g_signo;
int takeSignal(BAS_STATE *, const uint8_t *, int) {
  TLV_ADM *curr = tlv_gbid("curr", 0, 0);
  g_signo = itemText(curr, "!signo");
  tlv_ditem(curr, TLV_BYTES, "!signo");
  return 0;
}

class Loop : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    g_routine = Routine{};
    g_routineRuns = g_raises = g_raiseOnce = 0;
    g_routineAfter.clear();
  }
};

TEST_F(Loop, AnIfThenLineJumpsUnlessItsConditionIsZeroOrEmpty) {
  const Bytes code = lines(
      "10 if c then 100\n"
      "20 r = \"continued\"\n"
      "30 goto 900\n"
      "90 r = \"ninety\"\n"
      "120 r = \"jumped\"\n");
  struct Case {
    const char *c;  // null: no item
    const char *r;
  } cases[] = {{"+0", "continued"}, {"", "continued"}, {nullptr, "continued"}, {"1", "jumped"},
               {"x", "jumped"},     {"0", "jumped"},   {"+0.5", "jumped"}};
  for (const Case &c : cases) {
    clear("r");
    if (c.c != nullptr) set("c", c.c); else clear("c");
    resetBlock();
    EXPECT_EQ(run(code), BAS_ST_END);
    EXPECT_EQ(var("r"), c.r) << (c.c != nullptr ? c.c : "(none)");
  }
}

TEST_F(Loop, StatementsThatAreNotThereStopWithError7AtTheirLineAndIndex) {
  for (int op : {7, 9, 42, 50, 81, 255}) {
    resetBlock();
    clear("after");
    const Bytes code = cat({lines("10 a = 1"), line(30, {stmt(26, text("r")), stmt(28), stmt(uint8_t(op))}),
                            lines("40 after = 1")});
    EXPECT_EQ(run(code), BAS_ST_ERROR) << op;
    EXPECT_EQ(pb.basicErr, 7) << op;
    EXPECT_EQ(pb.errLine, 30) << op;
    EXPECT_EQ(pb.errStmt, 3) << op;
    EXPECT_EQ(var("after"), "(none)") << op;
  }
  // A call statement without its sub-operation is malformed code.
  resetBlock();
  EXPECT_EQ(run(line(10, {stmt(12)})), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_CODE);
  // A label and opcode 49 run nothing.
  resetBlock();
  EXPECT_EQ(run(cat({line(10, {stmt(40, text("here")), stmt(49)}), lines("20 after = 1")})), BAS_ST_END);
  EXPECT_EQ(var("after"), "+1");
}

TEST_F(Loop, ARoutineWithLabelsRunsItsLoop) {
  set("n", "0");
  EXPECT_EQ(run(routine("top:\n  n = n + 1\n  if n < 5 then goto top\nend:\n  done = n\n")), BAS_ST_END);
  EXPECT_EQ(var("done"), "+5");
}

TEST_F(Loop, EachReturnResumesBehindItsGosub) {
  object("lib", "prog",
         "[main]\n"
         "  #n = 1\n  at[#n] = \"main-start\"\n"
         "  gosub outer\n"
         "  #n = #n + 1\n  at[#n] = \"main-end\"\n"
         "[outer]\n"
         "  #n = #n + 1\n  at[#n] = \"outer-start\"\n"
         "  gosub inner\n"
         "  #n = #n + 1\n  at[#n] = \"outer-end\"\n"
         "  return\n"
         "  #n = #n + 1\n  at[#n] = \"never\"\n"
         "[inner]\n"
         "  #n = #n + 1\n  at[#n] = \"inner\"\n");  // ends without return
  EXPECT_EQ(call("lib.prog.main"), BAS_ST_END);
  EXPECT_EQ(pb.basicErr, 0);
  const char *expected[] = {"main-start", "outer-start", "inner", "outer-end", "main-end"};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "at[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(var(name.c_str()), expected[i]) << name;
  }
  EXPECT_EQ(var("at[6]"), "(none)");
}

TEST_F(Loop, AReturnInTheRunsFirstProgramEndsIt) {
  EXPECT_EQ(runLines("10 a = 1\n20 return\n30 b = 1"), BAS_ST_END);
  EXPECT_EQ(var("a"), "+1");
  EXPECT_EQ(var("b"), "(none)");
}

TEST_F(Loop, APendingSignalIsPublishedOncePerRun) {
  hoi_cddr()->signal = 7;
  pb.sectHook = hook(takeSignal);
  const Bytes code = cat({line(10, {hookStmt()}), lines("20 seen = !signo\n30 again = !signo")});
  EXPECT_EQ(run(code), BAS_ST_END);
  EXPECT_EQ(g_signo, "+7");
  EXPECT_EQ(var("seen"), "");
  EXPECT_EQ(var("again"), "");
  EXPECT_EQ(run(cat({lines("10 seen = !signo")})), BAS_ST_END);
  EXPECT_EQ(var("seen"), "+7") << "a new run publishes it again";
  hoi_cddr()->signal = 0;
  tlv_ditem(env.curr, TLV_BYTES, "!signo");
  EXPECT_EQ(run(cat({lines("10 seen = !signo")})), BAS_ST_END);
  EXPECT_EQ(var("seen"), "");
}

// The raise happens in a routine that the main program calls:
//   main   10 gosub sub   20 back = "yes"
//   sub    10 before = "yes"   20 (raise)   30 after = "yes"   40 return
TEST_F(Loop, TheOutcomeOfAnExceptionRoutineDecidesHowTheProgramGoesOn) {
  struct Case {
    const char *what;
    Routine routine;
    int state;
    int32_t basicErr;
    bool after, back;
    int raises;
  } cases[] = {
      {"resume stop with data", {10, 6, 0, 0, nullptr, "halt"}, BAS_ST_STOPDATA, 0, false, false, 1},
      {"resume stop", {10, 10}, BAS_ST_END, 0, false, false, 1},
      {"resume return", {10, 9, 0, 0, nullptr, nullptr, "value"}, BAS_ST_END, 0, false, true, 1},
      {"resume retry", {10, 11}, BAS_ST_END, 0, true, true, 2},
      {"resume next", {10, 0}, BAS_ST_END, 0, true, true, 1},
      {"err", {1, 0, 0, 0, "refused"}, BAS_ST_ERR, 0, false, false, 1},
      {"warn", {2, 0, 0, 0, "careful"}, BAS_ST_WARN, 0, false, false, 1},
      {"exit", {5, 0, 42}, BAS_ST_EXIT, 0, false, false, 1},
      {"key", {7, 0, 0, 0, nullptr, nullptr, nullptr, 12, 190}, BAS_ST_KEY, 0, false, false, 1},
      {"state 3 runs on", {3}, 3, 0, true, true, 1},
      {"Basic error", {4, 0, 0, 8}, BAS_ST_ERROR, 8, false, false, 1},
      {"no routine", {0}, BAS_ST_END, 0, true, true, 1},
  };
  g_local = {{"sub", lines("10 before = \"yes\"\n30 after = \"yes\"\n40 return")}};
  // The raising statement goes in as line 20.
  Bytes &sub = g_local[0].second;
  const Bytes raise = line(20, {hookStmt()});
  const size_t at = static_cast<size_t>(sub[0] + (sub[0] & 1));
  sub.insert(sub.begin() + static_cast<ptrdiff_t>(at), raise.begin(), raise.end());
  const Bytes main = lines("10 gosub sub\n20 back = \"yes\"");
  for (const int code : {static_cast<int>(BAS_E_EXCEPT), 0}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(code == 0 ? "raised unseen by the statement" : "raised by the statement");
      g_raiseCode = code;
      g_routine = c.routine;
      g_raises = 0;
      g_raiseOnce = c.routine.action == 11;
      for (const char *n : {"before", "after", "back"}) clear(n);
      resetBlock();
      pb.sectHook = hook(raising);
      pb.gosubHook = hook(lookupLocal);
      EXPECT_EQ(run(main), c.state) << c.what;
      EXPECT_EQ(pb.basicErr, c.basicErr) << c.what;
      EXPECT_EQ(var("before"), "yes") << c.what;
      EXPECT_EQ(var("after"), c.after ? "yes" : "(none)") << c.what;
      EXPECT_EQ(var("back"), c.back ? "yes" : "(none)") << c.what;
      EXPECT_EQ(g_raises, c.raises) << c.what;
      EXPECT_EQ(stk_except_topExcept(nullptr), nullptr) << c.what << ": the record is popped";
      if (c.routine.message != nullptr) {
        EXPECT_STREQ(pb.msgText, c.routine.message) << c.what;
      }
      if (c.routine.stopData != nullptr) {
        EXPECT_STREQ(pb.stopData, c.routine.stopData) << c.what;
      }
      if (c.state == BAS_ST_EXIT) {
        EXPECT_EQ(pb.exitCode, 42u);
      }
      if (c.state == BAS_ST_KEY) {
        EXPECT_EQ(keyType, 12);
        EXPECT_EQ(keyValue, 190);
      }
      if (c.state == BAS_ST_ERROR) {
        EXPECT_EQ(pb.errLine, 20);
        EXPECT_EQ(pb.errStmt, 1);
      }
    }
  }
  g_raiseCode = BAS_E_EXCEPT;
  EXPECT_EQ(g_asked, std::vector<std::string>(2 * std::size(cases), "sub"));
}

TEST_F(Loop, MalformedCodeStopsWithError2) {
  struct Bad {
    const char *what;
    Bytes code;
    int16_t line;
  } cases[] = {
      {"line length 3", {3, 0, 7, 0}, 7},
      {"line length 0", {0, 0, 7, 0}, 7},
      {"line shorter than its header", {6, 0}, 0},
      {"line past the code end", {40, 0, 7, 0, 28, 2}, 7},
      {"statement length 0", {6, 0, 7, 0, 28, 0}, 7},
      {"statement length 1", {6, 0, 7, 0, 28, 1}, 7},
      {"statement past its line", {8, 0, 7, 0, 28, 2, 28, 9}, 7},
      {"statement header cut by the line", {7, 0, 7, 0, 28, 2, 28}, 7},
      {"text without its end", cat({line(7, {stmt(0, {39, 'a', 'b'})})}), 7},
      {"assignment without target", cat({line(7, {stmt(0, cat({{39}, text("a"), {1}}))})}), 7},
      {"target that is no reference", cat({line(7, {stmt(0, cat({{39}, text("a"), {1, 19}}))})}), 7},
      {"index without its end", cat({line(7, {stmt(0, cat({{39}, text("a"), {1, 48}, text("x"), {40}, text("+1")}))})}),
       7},
      {"hashed length past the statement", cat({line(7, {stmt(0, cat({{39}, text("a"), {1, 65, 200, 0, 0, 0, 0}}))})}),
       7},
      {"goto with one byte", cat({line(7, {stmt(4, {0})})}), 7},
      {"if-then line without target", cat({line(7, {stmt(6, {1})})}), 7},
      {"err without attribute", cat({line(7, {stmt(22)})}), 7},
      {"err colour cut", cat({line(7, {stmt(22, {0x80, 1, 2})})}), 7},
      {"gostep without sub-operation", cat({line(7, {stmt(25)})}), 7},
      {"stop text without its end", cat({line(7, {stmt(18, {'%', 'x', 'y'})})}), 7},
      {"stop expression text without its end", cat({line(7, {stmt(18, {'0', 'x'})})}), 7},
      {"if-then skips a broken statement", cat({line(7, {stmt(8, cat({{39}, text("+0"), {1}})), {28, 9}})}), 7},
      // Operands read up to the statement's end: one that is a dot alone
      // evaluates nothing and must not be read again and again.
      {"operand of no code", cat({line(7, {stmt(48, cat({{4, 39}, text("nobox"), {1, 76, 1}}))})}), 7},
  };
  for (const Bad &c : cases) {
    resetBlock();
    // A copy of exactly the code's size, so that a read beyond it is seen.
    Bytes exact(c.code);
    exact.shrink_to_fit();
    held = exact;
    held.shrink_to_fit();
    pb.codeStart = held.data();
    pb.codeEnd = held.data() + held.size();
    EXPECT_EQ(bas_ip(&pb), BAS_ST_ERROR) << c.what;
    EXPECT_EQ(pb.basicErr, BAS_E_CODE) << c.what;
    EXPECT_EQ(pb.errLine, c.line) << c.what;
  }
  EXPECT_EQ(runLines("10 ok = 1"), BAS_ST_END);
}

// Each statement through its handler, up to kStatementLimit in one run:
// random code may jump back for ever.
constexpr int kStatementLimit = 10000;
BAS_STMT g_handlers[50];
int g_statements = 0;
int countedStatement(BAS_STATE *state, const uint8_t *s, int op) {
  if (++g_statements > kStatementLimit) return BAS_E_NOTIMPL;
  return g_handlers[op](state, s, op);
}

// The loop's direct step to the next line against the long way (each line
// stepped to, then loaded): lines without statements, of odd length (the
// pad byte behind), of a length shorter than the header or past the code,
// the code ending inside a header; a table, then random line lengths and
// cuts of a printed seed. The end state, error, error line and statement
// and the items compared.
TEST_F(Loop, TheNextLineIsLoadedAsTheLongWayLoadsIt) {
  auto assign = [](const char *name, const char *value) {
    return stmt(0, cat({{39}, text(value), {1, 37}, text(name)}));
  };
  const Bytes a = line(10, {assign("a", "x")}), b = line(20, {assign("b", "y"), assign("c", "z")});
  const Bytes empty = line(15, {}), odd = line(30, {stmt(26, {7})});
  struct Case {
    const char *what;
    Bytes code;
  } table[] = {
      {"two lines", cat({a, b})},
      {"a line without statements between", cat({a, empty, b})},
      {"lines without statements only", cat({empty, empty})},
      {"an odd line and its pad byte", cat({a, odd, b})},
      {"a next line shorter than its header", cat({a, Bytes{3, 0, 20, 0}, b})},
      {"a next line past the code", cat({a, Bytes{60, 0, 20, 0}, b})},
      {"the code ending inside the next header", cat({a, Bytes{8, 0}})},
      {"the code ending behind the pad byte", cat({a, odd})},
      {"a line of five bytes", cat({a, Bytes{5, 0, 20, 0, 26, 0}, b})},
  };
  std::vector<Case> cases(std::begin(table), std::end(table));
  std::mt19937_64 rng(bastest::testSeed());
  for (int i = 0; i < 400; ++i) {
    Bytes code = cat({a, rng() % 2 ? empty : odd, b, rng() % 2 ? b : a, odd});
    for (int k = static_cast<int>(rng() % 3); k > 0 && !code.empty(); --k) {
      // A line length byte (or any byte) changed, or the code cut.
      const size_t at = rng() % code.size();
      if (rng() % 3 == 0)
        code.resize(at);
      else
        code[at] = static_cast<uint8_t>(rng() % 2 ? rng() % 12 : rng());
    }
    cases.push_back(Case{"random", code});
  }
  std::copy(std::begin(bas_st_tab), std::end(bas_st_tab), std::begin(g_handlers));
  for (BAS_STMT &h : bas_st_tab) h = countedStatement;
  auto outcome = [&](const Bytes &code, bool quick) {
    g_statements = 0;
    basx::setQuickLines(quick);
    for (const char *n : {"a", "b", "c"}) clear(n);
    resetBlock();
    Bytes exact(code);
    exact.shrink_to_fit();
    held = exact;
    pb.codeStart = held.data();
    pb.codeEnd = held.data() + held.size();
    const int state = held.empty() ? -1 : bas_ip(&pb);
    basx::setQuickLines(true);
    return std::to_string(state) + " err " + std::to_string(pb.basicErr) + " at " + std::to_string(pb.errLine) +
           "/" + std::to_string(pb.errStmt) + " a=" + var("a") + " b=" + var("b") + " c=" + var("c");
  };
  for (const Case &c : cases) {
    std::string bytes;
    for (uint8_t x : c.code) bytes += std::to_string(x) + " ";
    EXPECT_EQ(outcome(c.code, true), outcome(c.code, false)) << c.what << ": " << bytes;
    if (HasFailure()) break;
  }
  std::copy(std::begin(g_handlers), std::end(g_handlers), std::begin(bas_st_tab));
}

// Raises an exception when "!signo" is written into the buffer: the
// signal published as a statement starts raises it, unseen by the
// statement.
void raiseOnSignal(int event, TLV_ADM *, TLV_ITEM *item, uint8_t *, intptr_t) {
  if (event == TLV_EV_WRITE && item != nullptr && std::strcmp(reinterpret_cast<const char *>(item + 4), "!signo") == 0)
    stk_except_pushExceptBasrc(nullptr, "nusk", 256, 2, "signalled", 5, nullptr);
}

// An exception record pending when an if-then-goto that the quick path
// computes runs (left by the caller before the run, or raised as the if
// starts by the access procedure of the buffer the signal is published
// in): its routine runs right behind the if, before the goto, as on the
// general path, whatever the routine's outcome; a record pending on
// another dialogue's stack is left alone by both. The same items, end
// state, error place, current item and the statement each run of the
// routine followed, the quick statements on and off; once the record is
// handled the gotos behind run in place.
TEST_F(Loop, ExceptionRecordsPendingAtAQuickIfThenGotoAreHandledBeforeItsJump) {
  struct Case {
    const char *what;
    Routine routine;
    bool goesOn;  // the program runs on behind the routine
  } cases[] = {
      {"resume next", {10, 0}, true},
      {"resume retry", {10, 11}, true},
      {"resume stop", {10, 10}, false},
      {"resume return", {10, 9, 0, 0, nullptr, nullptr, "value"}, false},
      {"Basic error", {4, 0, 0, 8}, false},
      {"no routine", {0}, true},
  };
  enum class From { Caller, Signal, OtherStack };
  const Bytes programs[] = {
      routine("  if a > 1 then goto past\n  r = 2\npast:\n  r = r + a\n  if r < 9 then goto past\n"),
      routine("  if a > 1 then goto top\ntop:\n  i = i + 1\n  if i < 4 then goto top\n"),
      lines("10 if a > 1 then goto 30\n20 r = 2\n30 r = r + a\n40 if r < 9 then goto 30\n"),
  };
  auto outcome = [&](const Case &c, From from, const Bytes &code, bool quick) {
    tlv_dall(env.sect);
    set("a", "+3");
    g_routine = c.routine;
    g_routineRuns = 0;
    g_routineAfter.clear();
    STK_EXCEPT *other = from == From::OtherStack ? stk_except_new() : nullptr;
    TLV_ACCE *access = nullptr;
    if (from == From::Signal) {
      access = tlv_acce_newAccessProc(env.curr, raiseOnSignal, 0);
      hoi_cddr()->signal = 7;
    } else {
      stk_except_pushExceptBasrc(other, "nusk", 256, 1, "pending", 5, nullptr);
    }
    basx::setQuickStatements(quick);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    if (access != nullptr) {
      hoi_cddr()->signal = 0;
      tlv_acce_deleteAccessProc(env.curr, access);
      tlv_ditem(env.curr, TLV_BYTES, "!signo");
    }
    const std::string out = items() + ending(state) + " routine after " + g_routineAfter + "runs " +
                            std::to_string(g_routineRuns) + " new " + std::to_string(stk_except_newRecords()) +
                            (stk_except_topExcept(nullptr) != nullptr ? " a record left" : "");
    stk_except_delete(other);
    return out;
  };
  for (const From from : {From::Caller, From::Signal, From::OtherStack}) {
    for (const Case &c : cases) {
      const std::string what = std::string(from == From::Caller ? "left by the caller, " :
                                           from == From::Signal ? "raised as the signal is published, " :
                                                                  "on another stack, ") + c.what;
      long inPlace = 0;
      for (const Bytes &code : programs) {
        const long before = basx::thenGotoRuns();
        const std::string quick = outcome(c, from, code, true);
        inPlace += basx::thenGotoRuns() - before;
        EXPECT_EQ(quick, outcome(c, from, code, false)) << what;
        EXPECT_EQ(g_routineRuns, from == From::OtherStack ? 0 : 1) << what << ": " << quick;
      }
      if (c.goesOn && from != From::OtherStack) {
        EXPECT_GT(inPlace, 0) << what << ": the gotos behind the handled record ran in place";
      }
    }
  }
}


// Raises an exception at the nth write of an item of the buffer it is
// the access procedure of, unseen by the statement that writes.
int g_writes = 0, g_raiseAt = 0;
void raiseAtWrite(int event, TLV_ADM *, TLV_ITEM *, uint8_t *, intptr_t) {
  if (event == TLV_EV_WRITE && ++g_writes == g_raiseAt)
    stk_except_pushExceptBasrc(nullptr, "nusk", 256, 3, "written", 5, nullptr);
}

// An exception raised while a statement run in place behind a quick if
// writes its item (by the access procedure of the default buffer): its
// routine runs right behind that statement, which a retry runs again, as
// when the statement loop runs each statement itself. The same items, end
// state, error place, current item and the statement each run of the
// routine followed, on the general path, on the quick path with only the
// goto behind the if in place, and with the statements behind it in place.
TEST_F(Loop, AnExceptionRaisedInAStatementRunInPlaceIsHandledBehindIt) {
  const Routine routines[] = {{10, 0}, {10, 11}, {10, 10}, {4, 0, 0, 8}, {0}};
  const Bytes programs[] = {
      routine("  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i * 3\n  if i < 6 then goto top\n  r = s\n"),
      lines("10 i = 0\n20 i = i + 1\n30 if i > 2 then s = s + i\n40 if i < 6 then goto 20\n50 r = s\n"),
  };
  auto outcome = [&](const Routine &routine, const Bytes &code, int at, int way) {
    tlv_dall(env.sect);
    set("a", "+3");
    g_routine = routine;
    g_routineRuns = 0;
    g_routineAfter.clear();
    g_writes = 0;
    g_raiseAt = at;
    TLV_ACCE *access = tlv_acce_newAccessProc(env.sect, raiseAtWrite, 0);
    basx::setQuickStatements(way != 0);
    basx::setQuickRuns(way == 2);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    basx::setQuickRuns(true);
    tlv_acce_deleteAccessProc(env.sect, access);
    return items() + ending(state) + " routine after " + g_routineAfter + "runs " + std::to_string(g_routineRuns) +
           " writes " + std::to_string(g_writes) + (stk_except_topExcept(nullptr) != nullptr ? " a record left" : "");
  };
  const long before = basx::quickRunStatements();
  for (const Bytes &code : programs) {
    for (const Routine &routine : routines) {
      for (const int at : {3, 4, 7, 8, 11}) {
        const std::string general = outcome(routine, code, at, 0);
        const std::string what = "action " + std::to_string(routine.action) + " result " +
                                 std::to_string(routine.result) + " at write " + std::to_string(at);
        EXPECT_EQ(outcome(routine, code, at, 1), general) << what;
        EXPECT_EQ(outcome(routine, code, at, 2), general) << what;
        EXPECT_NE(general.find("runs 1"), std::string::npos) << what << ": " << general;
      }
    }
  }
  EXPECT_GT(basx::quickRunStatements(), before) << "statements ran in place";
}

// What each statement's handler was given, as "line/count:op@offset
// cursor end kind", for every statement of a run.
std::string g_given;
int tracedStatement(BAS_STATE *state, const uint8_t *s, int op) {
  if (++g_statements > kStatementLimit) return BAS_E_NOTIMPL;
  if (const BAS_FRAME *f = bas_frame())
    g_given += std::to_string(bas_lineNo(f->line)) + "/" + std::to_string(f->stmtCount) + ":" + std::to_string(op) +
               "@" + std::to_string(s - f->line) + (f->stmtStart == s ? "" : " start?") + " " +
               std::to_string(state->cursor - s) + " " + std::to_string(state->end - s) + " " +
               std::to_string(state->kind) + (&f->state == state ? "" : " state?") + "\n";
  return g_handlers[op](state, s, op);
}

// The statements of the one numbered source line src.
Bytes statementsOf(const char *src) {
  Bytes l;
  int failed = -1;
  EXPECT_EQ(bas_clines(src, l, &failed), 0) << src;
  return l.size() >= 4 && l[0] <= l.size() ? Bytes(l.begin() + 4, l.begin() + l[0]) : Bytes{};
}

// The loop going on with a frame's statements itself against each
// statement finished the long way (the loop's checks, its frame and line
// looked up anew): lines of several statements and the lines behind
// them (odd lengths, no statements, the code's end), an if passing over
// what is behind "then", jumps, gosubs into routines and their returns
// (the frame on top changing, frames left), the end of a called program,
// results that end the run (stop, exit, warn, endstep), errors and
// malformed statements in the middle of a line, an exception raised
// unseen by the statement (its routine resuming next, retrying or
// stopping), a pending signal; a table, then random programs of a printed
// seed. The same items, end state, error line and statement, current item
// and, for every statement, what its handler was given (its line, count,
// start, operands, kind), on the general path and the quick path.
TEST_F(Loop, StatementsTheLoopGoesOnWithSeeWhatTheLongWayGivesThem) {
  const Bytes assignA = statementsOf("1 a = a + 1"), assignB = statementsOf("1 b = a * 3");
  const Bytes ifSkip = statementsOf("1 if a > 2 then b = b + 10"), rem = stmt(26, text("odd"));
  const Bytes label = stmt(40, text("here")), empty = stmt(49);
  using Routines = std::vector<std::pair<std::string, Bytes>>;
  struct Case {
    Case(const char *w, Bytes c, Routines r = {}, int at = 0, Routine rt = {}, int16_t sig = 0)
        : what(w), code(std::move(c)), routines(std::move(r)), raiseAt(at), routine(rt), signal(sig) {}
    const char *what;
    Bytes code;
    Routines routines;
    int raiseAt;  // the write that raises an exception, 0: none
    Routine routine;
    int16_t signal;
  } table[] = {
      {"lines of several statements", cat({line(10, {assignA, assignB, label}), line(20, {empty, assignA, rem}),
                                           line(30, {assignB})})},
      {"a line without statements between", cat({line(10, {assignA, assignB}), line(15, {}), line(20, {assignB})})},
      {"the code ending behind the pad byte", cat({line(10, {assignA}), line(20, {assignB, rem})})},
      {"the code ending inside a header", cat({line(10, {assignA, assignB}), Bytes{9, 0}})},
      {"a next line past the code", cat({line(10, {assignA}), Bytes{60, 0, 20, 0}, line(30, {assignB})})},
      {"a next line of five bytes", cat({line(10, {assignA}), Bytes{5, 0, 20, 0, 26, 0}, line(30, {assignB})})},
      {"a next line one byte past the code", cat({line(10, {assignA}), Bytes{7, 0, 20, 0, 26, 2}})},
      {"a next line that ends the code", cat({line(10, {assignA}), Bytes{6, 0, 20, 0, 26, 2}})},
      {"an odd line whose pad byte is not zero", [&] {
         Bytes odd = line(10, {assignA, stmt(26, text("od"))});
         odd.back() = 9;  // read as a line of nine bytes when the pad is not passed over
         return cat({odd, line(20, {assignB}), line(30, {assignA})});
       }()},
      {"an if passing over what is behind then",
       cat({lines("5 a = 1"), line(10, {ifSkip, assignB}), line(20, {assignA, ifSkip, assignA}),
            lines("30 if a < 9 then goto 20")})},
      {"a loop", lines("10 i = 0\n20 i = i + 1\n30 s = s + i * 7\n40 if i < 20 then goto 20\n50 r = s")},
      {"a goto in the middle of a line", cat({line(10, {assignA, statementsOf("1 goto 30"), assignB}),
                                              line(20, {assignB}), line(30, {assignA, assignA})})},
      {"gosubs and returns",
       lines("10 a = 1\n20 gosub sub\n30 b = a\n40 gosub sub\n50 gosub deep\n60 c = a + b"),
       {{"sub", cat({line(10, {assignA, assignB}), lines("20 return\n30 never = 1")})},
        {"deep", cat({line(10, {assignA, statementsOf("1 gosub sub"), assignA}), line(20, {assignB})})}}},
      {"a return in the first program", cat({line(10, {assignA, statementsOf("1 return"), assignB}),
                                             line(20, {assignB})})},
      {"stop", cat({line(10, {assignA, statementsOf("1 stop"), assignB}), line(20, {assignB})})},
      {"exit in a routine", lines("10 gosub sub\n20 after = 1"), {{"sub", lines("10 a = 2\n20 exit 3 + 4\n30 n = 1")}}},
      {"warn", cat({line(10, {assignA, statementsOf("1 warn \"look\""), assignB})})},
      {"endstep in a routine", lines("10 gosub sub\n20 back = 1"),
       {{"sub", cat({line(10, {assignA, stmt(47), assignB}), lines("30 never = 1")})}}},
      {"a statement that is not there", cat({line(10, {assignA}), line(20, {assignA, rem, stmt(50), assignB})})},
      {"a statement past its line", cat({line(10, {assignA}), line(20, {assignA, assignB, Bytes{28, 9}})})},
      {"an operand error", cat({line(10, {assignA, statementsOf("1 b = 1 / 0"), assignB}), line(20, {assignB})})},
      {"a raise, resume next", cat({line(10, {assignA, assignB, assignA}), line(20, {assignB})}), {}, 2, {10, 0}},
      {"a raise, resume retry", cat({line(10, {assignA, assignB, assignA}), line(20, {assignB})}), {}, 3, {10, 11}},
      {"a raise, resume stop", cat({line(10, {assignA, assignB, assignA}), line(20, {assignB})}), {}, 2, {10, 10}},
      {"a raise in a routine", lines("10 gosub sub\n20 b = a"),
       {{"sub", cat({line(10, {assignA, assignA, assignA}), lines("20 return")})}}, 2, {10, 0}},
      {"a pending signal", cat({line(10, {assignA, assignB}), lines("20 seen = !signo")}), {}, 0, {}, 7},
  };
  std::vector<Case> cases(std::begin(table), std::end(table));
  // Random programs: numbered lines of one to four statements (assignments,
  // ifs with an assignment or a goto behind then, gotos, gosubs of a
  // routine of such lines that returns, labels, rem texts of odd and even
  // length, empty statements, rarely stop, a statement that is not there,
  // one past its line), some lines without statements, at times an
  // exception raised at a write.
  std::mt19937_64 rng(bastest::testSeed());
  auto randomLines = [&](int count, bool inRoutine) {
    Bytes code;
    for (int n = 1; n <= count; ++n) {
      std::vector<Bytes> stmts;
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
        const std::string to = std::to_string(10 * (1 + rng() % count));
        const std::string v = std::string(1, "abc"[rng() % 3]), w = std::string(1, "abc"[rng() % 3]);
        const std::string x = std::to_string(rng() % 9);
        std::string src;
        switch (rng() % 12) {
          case 0: src = "if " + v + " < " + x + " then goto " + to; break;
          case 1: src = "if " + v + " > " + x + " then " + w + " = " + w + " + 1"; break;
          case 2: src = rng() % 3 == 0 ? "goto " + to : "rem"; break;
          case 3: src = inRoutine ? "return" : "gosub sub"; break;
          case 4: stmts.push_back(stmt(26, text(rng() % 2 ? "od" : "odd"))); continue;
          case 5: stmts.push_back(rng() % 2 ? label : empty); continue;
          case 6:
            if (rng() % 4 != 0) continue;
            stmts.push_back(rng() % 3 == 0 ? statementsOf("1 stop") : rng() % 2 ? stmt(50) : Bytes{28, 9});
            continue;
          default: src = v + " = " + w + (rng() % 2 ? " + " : " * ") + x; break;
        }
        const std::string numbered = "1 " + src;
        stmts.push_back(statementsOf(numbered.c_str()));
      }
      Bytes l{4, 0, static_cast<uint8_t>(10 * n), 0};
      if (rng() % 8 != 0)
        for (const Bytes &st : stmts) l.insert(l.end(), st.begin(), st.end());
      l[0] = static_cast<uint8_t>(l.size());
      if (l.size() % 2 != 0) l.push_back(0);
      code.insert(code.end(), l.begin(), l.end());
    }
    return code;
  };
  for (int i = 0; i < 150; ++i) {
    Case c{"random", randomLines(2 + static_cast<int>(rng() % 6), false)};
    c.routines = {{"sub", randomLines(1 + static_cast<int>(rng() % 3), true)}};
    if (rng() % 4 == 0) {
      c.raiseAt = 1 + static_cast<int>(rng() % 6);
      c.routine = Routine{10, static_cast<int16_t>(rng() % 2 ? 0 : 10)};
    }
    cases.push_back(c);
  }
  std::copy(std::begin(bas_st_tab), std::end(bas_st_tab), std::begin(g_handlers));
  for (BAS_STMT &h : bas_st_tab) h = tracedStatement;
  auto outcome = [&](const Case &c, bool quick, bool goOn) {
    tlv_dall(env.sect);
    tlv_ditem(env.curr, TLV_BYTES, "!signo");
    set("a", "+1");
    g_statements = 0;
    g_given.clear();
    g_local = c.routines;
    g_routine = c.routine;
    g_routineRuns = 0;
    g_routineAfter.clear();
    g_writes = 0;
    g_raiseAt = c.raiseAt;
    TLV_ACCE *access = c.raiseAt != 0 ? tlv_acce_newAccessProc(env.sect, raiseAtWrite, 0) : nullptr;
    hoi_cddr()->signal = c.signal;
    basx::setQuickStatements(quick);
    basx::setStatementRuns(goOn);
    resetBlock();
    pb.gosubHook = hook(lookupLocal);
    const int state = run(c.code);
    basx::setQuickStatements(true);
    basx::setStatementRuns(true);
    hoi_cddr()->signal = 0;
    if (access != nullptr) tlv_acce_deleteAccessProc(env.sect, access);
    return items() + ending(state) + " exit " + std::to_string(pb.exitCode) + " routine after " + g_routineAfter +
           "runs " + std::to_string(g_routineRuns) + (stk_except_topExcept(nullptr) != nullptr ? " a record left" : "") +
           "\n" + g_given;
  };
  for (const Case &c : cases) {
    std::string bytes;
    for (uint8_t x : c.code) bytes += std::to_string(x) + " ";
    for (const bool quick : {false, true}) {
      const std::string longWay = outcome(c, quick, false);
      EXPECT_EQ(outcome(c, quick, true), longWay) << c.what << (quick ? ", quick" : ", general") << ": " << bytes;
    }
    if (HasFailure()) break;
  }
  std::copy(std::begin(g_handlers), std::end(g_handlers), std::begin(bas_st_tab));
  g_raiseAt = 0;
}

}  // namespace
