// The statements that run in place behind a quick if (a run of the quick
// path, whose checks are proven once while nothing else runs) against the
// same statements with only the goto behind the if run in place, and
// against the general path: the same items (every byte of their values),
// end state, error line and statement, and current item; loops of every
// statement kind the run takes, statements it leaves to the loop, the if
// it started behind coming back and handed over, code cut short; other
// code run in the middle of a run (an access procedure of the default
// buffer) replacing operators and statements, changing the code, setting
// the stack trace or a signal; changes between runs; random programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "../bas_oper.h"
#include "bas_run.h"
#include "bas_seed.h"
#include "veq/bas.h"
#include "veq/bas_stmt.h"
#include "veq/hoi_dd.h"
#include "veq/tlv.h"

namespace {

using namespace bastest;

// How a program runs: every statement the long way; the quick path with
// only the goto behind a quick if run in place; the quick path with runs.
enum class Way { General, GotoOnly, Runs };
constexpr Way kWays[] = {Way::General, Way::GotoOnly, Way::Runs};

class QuickRun : public Interp {
 protected:
  void TearDown() override {
    basx::setQuickStatements(true);
    basx::setQuickRuns(true);
    Interp::TearDown();
  }

  // Runs code the given way from a default buffer holding only a = "+3":
  // the items and the end state.
  std::string outcome(const Bytes &code, Way way) {
    tlv_dall(env.sect);
    set("a", "+3");
    basx::setQuickStatements(way != Way::General);
    basx::setQuickRuns(way == Way::Runs);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    basx::setQuickRuns(true);
    return items() + ending(state);
  }

  // Runs the code held in place (held) the given way, from the items there
  // are: the end state.
  int runHeld(Way way) {
    basx::setQuickStatements(way != Way::General);
    basx::setQuickRuns(way == Way::Runs);
    resetBlock();
    pb.codeStart = held.data();
    pb.codeEnd = held.data() + held.size();
    const int state = bas_ip(&pb);
    basx::setQuickStatements(true);
    basx::setQuickRuns(true);
    return state;
  }

  // The three ways give the same outcome; true when the run took
  // statements.
  bool sameEachWay(const Bytes &code, const std::string &what) {
    const std::string general = outcome(code, Way::General);
    EXPECT_EQ(outcome(code, Way::GotoOnly), general) << what;
    const long before = basx::quickRunStatements();
    EXPECT_EQ(outcome(code, Way::Runs), general) << what;
    return basx::quickRunStatements() != before;
  }
};

// Loops of each statement kind a run takes (numeric assignments, ifs with a
// goto or another statement behind "then", ifs that jump to a line, gotos,
// labels, rem), statements it leaves to the loop (a text, a division by
// zero, a call of an operator it does not take, an item of another
// buffer), the if it started behind coming back with a condition the quick
// path no longer takes (more digits than the exact numbers hold), the end
// of the program reached in a run, and each program cut anywhere.
TEST_F(QuickRun, LoopsGiveTheGeneralPathsItems) {
  struct Case {
    const char *source;
    bool numbered, runs;
  };
  const Case cases[] = {
      {"  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i * 7\n  if i < 30 then goto top\n", false, true},
      {"  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i / 7\n  if i < 30 then goto top\n  r = s\n", false, true},
      {"10 i = 0\n20 i = i + 1\n30 rem counting\n40 if i < 9 then 20\n50 r = i * a\n", true, false},
      {"10 i = 0\n20 i = i + 1\n30 rem counting\n40 if i < 9 then 20\n50 if i < 12 then goto 20\n", true, true},
      {"10 i = 0\n20 i = i + 1\n25 if i > 4 then s = s + i\n30 if i < 9 then goto 20\n40 r = s\n", true, true},
      {"10 i = 0\n20 i = i + 1\n30 if i > 100 then goto 60\n40 if i < 9 then goto 20\n50 goto 70\n60 r = 1\n70 q = i\n",
       true, true},
      {"  i = 0\ntop:\n  i = i + 1\n  w = \"text\"\n  if i < 5 then goto top\n", false, true},
      {"  i = 0\ntop:\n  i = i + 1\n  if i < 5 then goto top\n  r = a / 0\n  q = 1\n", false, true},
      {"  i = 0\ntop:\n  i = i + 1\n  r = abs(i) + 1\n  if i < 5 then goto top\n", false, true},
      {"  i = 0\ntop:\n  i = i + 1\n  r = i + a + zz\n  if i < 5 then goto top\n", false, true},
      {"  s = 1\ntop:\n  s = s * 99999999999\n  if s > 0 then goto top\n", false, true},
      {"  s = 1\n  i = 0\ntop:\n  i = i + 1\n  if s < 1 then goto top\n  s = s * 99999999999\n  if s > 0 then goto top\n",
       false, true},
      {"  i = 0\ntop:\n  i = i + 1\n  if i < 5 then goto top\n  if i < 9 then goto past\n  r = 1\npast:\n  q = i\n", false,
       true},
      {"10 i = 0\n20 i = i + 1\n30 if i < 5 then goto 20\n40 goto 9999\n50 r = 1\n", true, true},
      {"  i = 0\ntop:\n  if i < 5 then goto more\n  goto out\nmore:\n  i = i + 1\n  goto top\nout:\n  r = i\n", false, true},
  };
  for (const Case &c : cases) {
    const Bytes code = c.numbered ? lines(c.source) : routine(c.source);
    EXPECT_EQ(sameEachWay(code, c.source), c.runs) << c.source;
    for (size_t cut = code[0]; cut < code.size(); ++cut) {
      const Bytes part(code.begin(), code.begin() + static_cast<ptrdiff_t>(cut));
      sameEachWay(part, std::string(c.source) + " cut at " + std::to_string(cut));
    }
  }
}

// Loops whose code is longer than the places the run keeps its statements
// in, so that statements share places and each pass finds some again while
// the statement before them still keeps them as the one it goes on with:
// bodies of many lines, lines of two statements (an if with a goto or an
// assignment behind "then"), labels on lines in a row, gotos forward and
// back; and gotos to a line without statements, to the last line and to
// lines of one and of two statements.
TEST_F(QuickRun, StatementsSharingPlacesGiveTheGeneralPathsItems) {
  std::vector<std::string> sources;
  for (const int body : {1, 6, 14, 30, 70}) {
    std::string src = "  i = 0\n  r = 0\ntop:\nmore:\n";
    for (int n = 1; n <= body; ++n) {
      const std::string k = std::to_string(n % 9 + 1);
      switch (n % 4) {
        case 0: src += "  if i > " + k + " then r = r + " + k + "\n"; break;
        case 1: src += "  s" + std::to_string(n) + " = i * " + k + " + r\n"; break;
        case 2: src += "  if r > 1000 then goto past" + std::to_string(n) + "\n  r = r + i\npast" + std::to_string(n) + ":\n"; break;
        default: src += "  r = r - " + k + "\n"; break;
      }
    }
    src += "  i = i + 1\n  if i < 3 then goto more\n  if i < 25 then goto top\n  q = r\n";
    sources.push_back(src);
  }
  for (const std::string &src : sources) {
    const Bytes code = routine(src.c_str());
    EXPECT_TRUE(sameEachWay(code, src)) << src;
  }
  // A goto to a line without statements (the loop passes over it), to the
  // last line, to lines of one and of two statements; numbered lines, the
  // empty one written as bytes.
  const Bytes head = lines("10 i = 0\n");
  const Bytes tail = lines("20 i = i + 1\n30 if i < 9 then goto 15\n40 if i < 14 then goto 20\n50 if i < 17 then goto 60\n"
                           "60 r = i\n70 if i < 20 then goto 20\n");
  const Bytes empty = line(15, {});
  const Bytes code = cat({head, empty, tail});
  EXPECT_TRUE(sameEachWay(code, "a goto to a line without statements"));
}

// Random routines of the same kinds: a loop of a long body of assignments,
// ifs with a goto or an assignment behind "then", gotos forward to labels
// and back (for as long as a count of the lines run is low), labels in a
// row, rem lines; each run the three ways (printed seed).
TEST_F(QuickRun, RandomLongLoopsGiveTheGeneralPathsItems) {
  std::mt19937_64 rng(bastest::testSeed());
  const char *names[] = {"a", "r", "s", "q"};
  long ran = 0;
  for (int program = 0; program < 60; ++program) {
    const int lines = 4 + static_cast<int>(rng() % 60);
    std::string src = "  c = 0\n  i = 0\n  r = 1\ntop:\n";
    for (int n = 0; n < lines; ++n) {
      if (rng() % 5 == 0) src += "l" + std::to_string(n) + ":\n";
      if (rng() % 9 == 0) src += "m" + std::to_string(n) + ":\n";
      // Each label stands before the count, so that every goto back counts.
      src += "  c = c + 1\n";
      const std::string k = std::to_string(1 + rng() % 9);
      const std::string x = names[rng() % 4], y = names[1 + rng() % 3];
      switch (rng() % 7) {
        case 0: src += "  if " + x + " > " + std::to_string(rng() % 50) + " then " + y + " = " + x + " - " + k + "\n"; break;
        case 1: src += "  if c < " + std::to_string(rng() % 60) + " then goto l" + std::to_string(rng() % lines) + "\n"; break;
        case 2: src += "  goto l" + std::to_string(n + 1 + static_cast<int>(rng() % 3)) + "\n"; break;
        case 3: src += "  rem " + k + "\n"; break;
        case 4: src += "  if " + x + " < " + std::to_string(rng() % 50) + " then goto l" + std::to_string(n + 1) + "\n"; break;
        default: src += "  " + y + " = " + x + (rng() % 2 != 0 ? " + " : " - ") + k + "\n"; break;
      }
    }
    // Every label a goto may name, then the end of the loop.
    for (int n = 0; n < lines + 4; ++n)
      if (src.find("\nl" + std::to_string(n) + ":\n") == std::string::npos) src += "l" + std::to_string(n) + ":\n";
    src += "  i = i + 1\n  if i < " + std::to_string(2 + rng() % 20) + " then goto top\n  q = c\n";
    const long before = basx::quickRunStatements();
    sameEachWay(routine(src.c_str()), src);
    ran += basx::quickRunStatements() - before;
    if (HasFailure()) break;
  }
  EXPECT_GT(ran, 0) << "runs took statements";
}

// The starts of the first statements of code's lines, walking them.
std::vector<size_t> firstStatements(const Bytes &code) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + 4 <= code.size() && code[at] >= 4; at += (code[at] + 1u) & ~1u) starts.push_back(at + 4);
  return starts;
}

// Two statements of a loop whose decodings the quick path keeps in one
// entry (their code 1 KB apart, rem lines between them): each pass decodes
// each again in place of the other; assignments (whose places, lost with
// their decoding, are looked up again), conditions of items, and conditions
// of constants alone (which look nothing up, so the generation lasts while
// they take each other's place), with rem lines of two lengths between them
// until the first statement of the line behind the label and the one
// behind the rem lines lie so. Each gives what the general path gives.
TEST_F(QuickRun, StatementsSharingADecodingEntryGiveTheGeneralPathsItems) {
  const struct {
    const char *first, *second;
  } pairs[] = {{"  a = i + 1\n", "  b = i * 3 + r\n"},
               {"  if i > 2 then r = r + 5\n", "  if i < 4 then r = r - 1\n"},
               {"  if 1 > 2 then goto out\n", "  if 2 > 1 then r = r + 1\n"}};
  for (const auto &pair : pairs) {
    bool shared = false;
    for (int longer = 0; longer < 9 && !shared; ++longer) {
      for (int fillers = 1; fillers < 200 && !shared; ++fillers) {
        std::string src = "  i = 0\n  r = 0\ntop:\n";
        src += pair.first;
        for (int n = 0; n < fillers; ++n) src += n < longer ? "  rem filler line\n" : "  rem filler\n";
        src += pair.second;
        src += "  i = i + 1\n  if i < 7 then goto top\nout:\n  q = r\n";
        const Bytes code = routine(src.c_str());
        const std::vector<size_t> starts = firstStatements(code);
        const size_t first = starts[3], second = starts[4 + static_cast<size_t>(fillers)];  // the label's line is 2
        if (second - first != 1024) continue;
        shared = true;
        EXPECT_TRUE(sameEachWay(code, src)) << src;
      }
    }
    EXPECT_TRUE(shared) << "no rem lines put " << pair.first << " and " << pair.second << " 1 KB apart";
  }
}

// A statement of the loop replaced by one that counts (and runs the one it
// replaced): it runs every time, in a run as on the general path.
TEST_F(QuickRun, ReplacedStatementsRunEachTime) {
  static int counted = 0;
  static BAS_STMT kept[50];
  const Bytes code = routine("  i = 0\ntop:\n  i = i + 1\n  rem step\n  s = s + i\n  if i < 20 then goto top\n");
  for (const int op : {0, 4, 8, 26, 40}) {
    kept[op] = bas_st_tab[op];
    bas_st_tab[op] = [](BAS_STATE *state, const uint8_t *s, int code) {
      ++counted;
      return kept[code](state, s, code);
    };
    std::vector<int> counts;
    std::string general;
    for (const Way way : kWays) {
      counted = 0;
      const std::string got = outcome(code, way);
      if (way == Way::General) general = got;
      EXPECT_EQ(got, general) << op;
      counts.push_back(counted);
    }
    bas_st_tab[op] = kept[op];
    EXPECT_GT(counts[0], 0) << op;
    EXPECT_EQ(counts[1], counts[0]) << op;
    EXPECT_EQ(counts[2], counts[0]) << op;
  }
}

// Other code run in the middle of a run: an access procedure of the
// default buffer, called for each write of an item (the quick path then
// stores through the package), does one thing at its nth call (a constant
// or the goto's line number changed, a line made longer among them).
// Whatever it changes is seen from the next statement on, in a run as on
// the general path.
enum class Act { Nothing, ReplaceAdd, ReplaceAssign, ChangeCode, ChangeTarget, ChangeLine, Trace, Signal };
struct Foreign {
  Act act = Act::Nothing;
  int at = 0, calls = 0;
  uint8_t *code = nullptr;  // the constant's digit ChangeCode changes
  uint8_t *target = nullptr;  // the goto's line number ChangeTarget changes (big-endian)
  uint16_t to = 0;            // to this one
  uint8_t *line = nullptr;    // the length byte ChangeLine makes 2 longer (the line behind moves)
  int added = 0, assigned = 0, traced = 0;
};
Foreign g_foreign;
BAS_OPER g_add = nullptr;
BAS_STMT g_assign = nullptr;

int countedAdd(const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
  ++g_foreign.added;
  return g_add(cursor, v, k, f, b);
}
int countedAssign(BAS_STATE *state, const uint8_t *s, int op) {
  ++g_foreign.assigned;
  return g_assign(state, s, op);
}
void countedTrace(int, int, int, const char *, int) { ++g_foreign.traced; }

void foreignCode(int, TLV_ADM *, TLV_ITEM *, uint8_t *, intptr_t) {
  if (++g_foreign.calls != g_foreign.at) return;
  switch (g_foreign.act) {
    case Act::Nothing: break;
    case Act::ReplaceAdd: bas_bo_tab[19] = countedAdd; break;
    case Act::ReplaceAssign: bas_st_tab[2] = countedAssign; break;
    case Act::ChangeCode: ++*g_foreign.code; break;
    case Act::ChangeLine: *g_foreign.line += 2; break;
    case Act::ChangeTarget:
      g_foreign.target[0] = static_cast<uint8_t>(g_foreign.to >> 8);
      g_foreign.target[1] = static_cast<uint8_t>(g_foreign.to);
      break;
    case Act::Trace: bas_proc(5, hook(countedTrace)); break;
    case Act::Signal: hoi_cddr()->signal = 9; break;
  }
}

// The goto statement of code (opcode 4), the number of its second line
// ("  s = 0") and the start of its fourth ("  i = i + 1"), walking its
// lines and their statements.
struct Places {
  size_t gotoAt = 0, fourth = 0;
  uint16_t second = 0;
};
Places placesOf(const Bytes &code) {
  Places p;
  size_t at = 0, line = 0;
  for (; at + 4 <= code.size() && code[at] >= 4; at += (code[at] + 1u) & ~1u, ++line) {
    if (line == 1) p.second = static_cast<uint16_t>(code[at + 2] | code[at + 3] << 8);
    if (line == 3) p.fourth = at;
    for (size_t st = at + 4; st + 2 <= at + code[at] && code[st + 1] >= 2; st += code[st + 1])
      if (code[st] == 4) p.gotoAt = st;
  }
  return p;
}

TEST_F(QuickRun, OtherCodeInTheMiddleOfARunIsSeenAtOnce) {
  g_add = bas_bo_tab[19];
  g_assign = bas_st_tab[2];
  const char *source = "  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i * 3\n  if i < 12 then goto top\n  r = s\n";
  const Act acts[] = {Act::Nothing,      Act::ReplaceAdd, Act::ReplaceAssign, Act::ChangeCode,
                      Act::ChangeTarget, Act::ChangeLine, Act::Trace,         Act::Signal};
  for (const Act act : acts) {
    for (const int at : {1, 3, 4, 5, 10, 17}) {
      std::vector<std::string> got;
      std::vector<int> counts;
      for (const Way way : kWays) {
        Bytes code = routine(source);
        const uint8_t three[] = {'3', 0};
        const auto digit = std::search(code.begin(), code.end(), std::begin(three), std::end(three));
        ASSERT_NE(digit, code.end());
        const Places places = placesOf(code);
        ASSERT_NE(places.gotoAt, 0u);
        ASSERT_NE(places.second, 0u);
        ASSERT_NE(places.fourth, 0u);
        held = code;  // the code runs here; the procedure changes it in place
        g_foreign = Foreign{act,
                            at,
                            0,
                            held.data() + (digit - code.begin()),
                            held.data() + places.gotoAt + 2,
                            places.second,
                            held.data() + places.fourth};
        tlv_dall(env.sect);
        set("a", "+3");
        TLV_ACCE *proc = tlv_acce_newAccessProc(env.sect, foreignCode, 0);
        const int state = runHeld(way);
        tlv_acce_deleteAccessProc(env.sect, proc);
        bas_bo_tab[19] = g_add;
        bas_st_tab[2] = g_assign;
        bas_proc(5, nullptr);
        hoi_cddr()->signal = 0;
        got.push_back(items() + ending(state));
        counts.push_back(g_foreign.added * 1000000 + g_foreign.assigned * 1000 + (g_foreign.traced > 0 ? 1 : 0));
        // (A line made longer may leave code the loop soon stops at.)
        if (act != Act::ChangeLine) {
          EXPECT_GT(g_foreign.calls, at) << "the procedure ran past its act";
        } else {
          EXPECT_GE(g_foreign.calls, at) << "the procedure ran to its act";
        }
      }
      EXPECT_EQ(got[1], got[0]) << static_cast<int>(act) << " at " << at;
      EXPECT_EQ(got[2], got[0]) << static_cast<int>(act) << " at " << at;
      EXPECT_EQ(counts[1], counts[0]) << static_cast<int>(act) << " at " << at;
      EXPECT_EQ(counts[2], counts[0]) << static_cast<int>(act) << " at " << at;
    }
  }
}

// Between two runs of the same code at the same place, from the items the
// last run left (so that nothing but the change is new): an operator
// replaced, then put back, a constant changed in place, then the same code
// again; each run gives what the general path then gives.
TEST_F(QuickRun, ChangesBetweenRunsAreSeen) {
  static int added = 0;
  static BAS_OPER add = nullptr;
  add = bas_bo_tab[19];
  const Bytes code = routine("  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i * 3\n  if i < 12 then goto top\n");
  const uint8_t three[] = {'3', 0};
  const auto at = std::search(code.begin(), code.end(), std::begin(three), std::end(three)) - code.begin();
  ASSERT_LT(static_cast<size_t>(at), code.size());
  auto runHere = [&](Way way) {
    const int state = runHeld(way);
    return items() + ending(state);
  };
  // The same sequence each way, from the same start: each run finds what
  // the run before it left (nothing else comes between them).
  std::vector<std::string> outcomes[2];
  std::vector<int> adds[2];
  for (const Way way : {Way::Runs, Way::General}) {
    const int w = way == Way::Runs ? 0 : 1;
    held = code;
    tlv_dall(env.sect);
    set("i", "+000000000000");  // room for every value in place
    set("s", "+000000000000");
    for (int step = 0; step < 6; ++step) {
      if (step == 2)
        bas_bo_tab[19] = [](const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
          ++added;
          return add(cursor, v, k, f, b);
        };
      if (step == 3) bas_bo_tab[19] = add;
      if (step == 4) ++held[static_cast<size_t>(at)];
      added = 0;
      outcomes[w].push_back(runHere(way));
      adds[w].push_back(added);
    }
    bas_bo_tab[19] = add;
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);
  EXPECT_EQ(adds[0], adds[1]);
  bas_bo_tab[19] = add;
}

// Random numbered programs: counted loops of assignments (division cut at
// the "ba2" decimals among them), ifs that jump to a line or run a goto or
// an assignment behind "then", gotos forward, rem lines; each run the
// three ways, then again with one constant changed in place (printed
// seed).
TEST_F(QuickRun, RandomProgramsGiveTheGeneralPathsItems) {
  std::mt19937_64 rng(bastest::testSeed());
  const char *names[] = {"a", "r", "s", "c", "q"};
  auto name = [&] { return std::string(names[rng() % 5]); };
  auto target = [&] { return std::string(names[1 + rng() % 2]); };  // never c, which counts the passes
  auto constant = [&] { return std::to_string(1 + rng() % 9); };
  auto expression = [&] {
    static const char *ops[] = {" + ", " - ", " * ", " / "};
    std::string e = name() + ops[rng() % 4] + constant();
    if (rng() % 3 == 0) e += std::string(ops[rng() % 3]) + name();
    return e;
  };
  auto condition = [&] {
    static const char *ops[] = {" < ", " > ", " <= ", " >= ", " = ", " <> "};
    return name() + ops[rng() % 6] + std::to_string(rng() % 40);
  };
  long ran = 0;
  for (int program = 0; program < 80; ++program) {
    const int count = 3 + static_cast<int>(rng() % 10);
    std::string src = "1 c = 0\n";
    for (int n = 1; n <= count; ++n) {
      const int no = 10 * n;
      std::string line = std::to_string(no) + " ";
      const auto later = [&] { return std::to_string(10 * (n + 1 + static_cast<int>(rng() % (count - n + 1)))); };
      const auto back = std::to_string(10 * (1 + static_cast<int>(rng() % n)));
      switch (rng() % 7) {
        case 0:
          line += "c = c + 1\n" + std::to_string(no + 5) + " if c < " + std::to_string(1 + rng() % 30) + " then goto " + back;
          break;
        case 1:
          line += "c = c + 1\n" + std::to_string(no + 5) + " if c < " + std::to_string(1 + rng() % 30) + " then " + back;
          break;
        case 2: line += "if " + condition() + " then goto " + later(); break;
        case 3: line += "if " + condition() + " then " + target() + " = " + expression(); break;
        case 4: line += "rem " + constant(); break;
        case 5: line += "goto " + later(); break;
        default: line += target() + " = " + expression(); break;
      }
      src += line + "\n";
    }
    const Bytes code = lines(src.c_str());
    const long before = basx::quickRunStatements();
    sameEachWay(code, src);
    ran += basx::quickRunStatements() - before;
    // One constant changed in place (a one-digit operand behind an
    // operator), the code run at the same place.
    std::vector<size_t> digits;
    for (size_t at = 2; at + 1 < src.size(); ++at)
      if (std::strchr("+-*/<>=", src[at - 2]) != nullptr && src[at - 1] == ' ' && src[at] >= '1' && src[at] <= '8' &&
          (src[at + 1] == '\n' || src[at + 1] == ' '))
        digits.push_back(at);
    if (digits.empty()) continue;
    held = code;
    const uint8_t *place = held.data();
    outcome(held, Way::Runs);
    ++src[digits[rng() % digits.size()]];
    const Bytes changed = lines(src.c_str());
    ASSERT_EQ(changed.size(), code.size()) << src;
    held.assign(changed.begin(), changed.end());
    ASSERT_EQ(held.data(), place);
    tlv_dall(env.sect);
    set("a", "+3");
    const int state = runHeld(Way::Runs);  // run before the items are read
    const std::string quick = items() + ending(state);
    EXPECT_EQ(quick, outcome(changed, Way::General)) << src;
  }
  EXPECT_GT(ran, 0) << "runs took statements";
}

// Random loops whose assignment is an item and an operator on a second
// item with a constant operator on it (s = s + i / 7, in parentheses or by
// precedence), the exact numbers computing it in a run: either item the
// counter, the sum, a given item or a missing one; the sum starting whole,
// with decimals, negative, long and at the digits the exact numbers hold;
// constants whole, with decimals and zero; at several "ba2"; each run the
// three ways (printed seed).
TEST_F(QuickRun, RandomPairsOfItemsGiveTheGeneralPathsItems) {
  std::mt19937_64 rng(bastest::testSeed());
  auto value = [&] {
    static const char *edges[] = {"0", "-0", "1", "-1", "714292857.14285714285714242857", "99999999999999999",
                                  "999999999999999999", "18446744073709551615", "0.00000000000000000001",
                                  "123456789012345678901234567890123.5", "-98765432109876543210.12345678901234567"};
    switch (rng() % 4) {
      case 0: return std::string(edges[rng() % (sizeof edges / sizeof edges[0])]);
      case 1: return std::to_string(rng() % 1000);
      case 2: return std::string(rng() % 2 != 0 ? "-" : "") + std::to_string(rng() % 100000) + "." + std::to_string(rng() % 1000);
      default: return std::string(rng() % 2 != 0 ? "-" : "") + std::to_string(rng());
    }
  };
  auto constant = [&] {
    static const char *edges[] = {"7", "3", "1", "0", "0.5", "10", "1000000000000000000", "18446744073709551615"};
    return rng() % 3 == 0 ? std::string(edges[rng() % (sizeof edges / sizeof edges[0])]) : std::to_string(1 + rng() % 99);
  };
  const char *names[] = {"s", "i", "a", "q"};
  const char *ba2s[] = {"20", "2", "0", "17", "36", "38"};
  long ran = 0;
  for (int program = 0; program < 120; ++program) {
    static const char *outer[] = {" + ", " - "};
    static const char *inner[] = {" / ", " * ", " + ", " - "};
    const std::string x = names[rng() % 4], y = names[rng() % 4];
    const std::string in = inner[rng() % 4];
    const bool parens = rng() % 2 == 0 || in == " + " || in == " - ";
    const std::string pair = parens ? "(" + y + in + constant() + ")" : y + in + constant();
    // The counter starts within 40 of the end (whole or with decimals), so
    // that the loop ends soon.
    const std::string start = (rng() % 2 != 0 ? "-" : "") + std::to_string(rng() % 40) +
                              (rng() % 3 == 0 ? "." + std::to_string(rng() % 1000) : "");
    const std::string src = "  i = " + start + "\n  s = " + value() + "\ntop:\n  i = i + " + std::to_string(1 + rng() % 3) +
                            "\n  s = " + x + outer[rng() % 2] + pair + "\n  if i < " + std::to_string(rng() % 40) +
                            " then goto top\n  r = s\n";
    const char *ba2 = ba2s[rng() % (sizeof ba2s / sizeof ba2s[0])];
    env.custom("ba2", ba2);
    const long before = basx::quickRunStatements();
    sameEachWay(routine(src.c_str()), src + " at ba2 " + ba2);
    ran += basx::quickRunStatements() - before;
    if (HasFailure()) break;
  }
  env.custom("ba2", nullptr);
  EXPECT_GT(ran, 0) << "runs took statements";
}

}  // namespace
