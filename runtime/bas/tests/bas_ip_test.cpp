// The interpreter's entry points: the one-line gosub blocks, the normal end
// that a queued model request turns into an exit, the hook slots, the pool
// maximum from "ba3", the debug flags and the steps through quick if-then-
// gotos (with a stand-in line debugger), nested runs and programs that do
// not run yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_run.h"
#include "veq/sdp.h"
#include "veq/bas_expr.h"
#include "veq/bas_d00.h"
#include "veq/com_pool.h"
#include "veq/hoi_ddModQ.h"

namespace {

// The line debugger: the requests it got, the statement each step stood
// before ("line/statement:opcode"), and its answers to 10 and 11 (11: 1
// for the first g_stepsFollowed steps, then g_stepAnswer).
std::vector<int> g_debugCalls;
std::vector<std::string> g_steps;
int g_staysActive = 1, g_stepAnswer = 1, g_stepsFollowed = 0;

}  // namespace

extern "C" int bas_d00_debug(int code) {
  g_debugCalls.push_back(code);
  if (code == BAS_D00_ACTIVE) return g_staysActive;
  if (code == BAS_D00_STEP) {
    const BAS_FRAME *f = bas_frame();
    g_steps.push_back(std::to_string(bas_lineNo(f->line)) + "/" + std::to_string(f->stmtCount) + ":" +
                      std::to_string(f->stmtStart[0]));
    return g_steps.size() <= static_cast<size_t>(g_stepsFollowed) ? 1 : g_stepAnswer;
  }
  return 0;
}

namespace {

using namespace bastest;

// What a sect hook saw while it ran.
int g_seenDebug = -1, g_seenCalls = -1, g_innerState = -1;
BasicParamBlock *g_inner = nullptr;

int seeFrame(BAS_STATE *, const uint8_t *, int) {
  g_seenDebug = bas_frame()->debug;
  g_seenCalls = bas_ip_nCalls();
  if (g_inner != nullptr) g_innerState = bas_ip(g_inner);
  return 0;
}

class Ip : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    g_debugCalls.clear();
    g_steps.clear();
    g_staysActive = g_stepAnswer = 1;
    g_stepsFollowed = 0;
    g_seenDebug = g_seenCalls = g_innerState = -1;
    g_inner = nullptr;
  }
};

TEST_F(Ip, NewSubrMakesTheOneLineGosubAndRunningItCallsTheRoutine) {
  BasicParamBlock *sub = bas_ip_newSubr("abc.def");
  ASSERT_NE(sub, nullptr);
  const Bytes expected = cat({{15, 0, 100, 0, 21, 11, 60}, text("abc.def")});
  EXPECT_EQ(Bytes(sub->codeStart, sub->codeEnd), expected);
  EXPECT_EQ(sub->state, 0);
  EXPECT_EQ(sub->progName, nullptr);
  EXPECT_EQ(sub->sectHook, nullptr);
  bas_ip_deleteSubr(sub);

  // The object abc of the program's directory holds def.
  object("lib", "abc", "[def]\n  ran = \"yes\"\n");
  EXPECT_EQ(call("abc.def", "lib.koz"), BAS_ST_END);
  EXPECT_EQ(pb.basicErr, 0);
  EXPECT_EQ(var("ran"), "yes");

  // A reference must fit one line.
  const std::string longest(247, 'r');
  BasicParamBlock *big = bas_ip_newSubr(longest.c_str());
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->codeStart[0], 255);
  bas_ip_deleteSubr(big);
  EXPECT_EQ(bas_ip_newSubr((longest + "r").c_str()), nullptr);
  EXPECT_EQ(bas_ip_newSubr(nullptr), nullptr);
}

TEST_F(Ip, FillPbStoresTheCallAndClearsTheHooks) {
  pb.sectHook = pb.fieldHook = pb.varHook = pb.sysFieldHook = pb.gosubHook = hook(seeFrame);
  uint8_t kt = 0, kv = 0;
  char user[] = "user";
  EXPECT_EQ(bas_ip_fillPb(&pb, "dir.koz", env.sect, env.dial, env.local, &kt, &kv, 3, user), &pb);
  EXPECT_STREQ(pb.progName, "dir.koz");
  EXPECT_EQ(pb.dial, env.sect);
  EXPECT_EQ(pb.sect, env.dial);
  EXPECT_EQ(pb.keyType, &kt);
  EXPECT_EQ(pb.debug, 3);
  EXPECT_EQ(pb.userData, user);
  for (BAS_HOOK h : {pb.sectHook, pb.fieldHook, pb.varHook, pb.sysFieldHook, pb.gosubHook}) EXPECT_EQ(h, nullptr);
}

TEST_F(Ip, AQueuedModelRequestTurnsANormalEndOfTheOutermostRunIntoAnExit) {
  const Bytes code = lines("10 a = 1");
  EXPECT_EQ(run(code), BAS_ST_END);
  EXPECT_EQ(pb.exitCode, 0u);

  ASSERT_EQ(hoi_ddModQ_signal(hoi_ddModQ_cur()), 1);
  // An inner run never does it.
  BasicParamBlock inner{};
  inner.codeStart = code.data();
  inner.codeEnd = code.data() + code.size();
  g_inner = &inner;
  pb.sectHook = hook(seeFrame);
  EXPECT_EQ(run(cat({line(10, {hookStmt()})})), BAS_ST_EXIT);
  EXPECT_EQ(pb.exitCode, BAS_EXIT_MODELQUEUE);
  EXPECT_EQ(g_innerState, BAS_ST_END);
  EXPECT_EQ(inner.exitCode, 0u);
  EXPECT_EQ(g_seenCalls, 1);
  EXPECT_EQ(bas_ip_nCalls(), 0);

  // Only a normal end becomes an exit.
  pb.sectHook = nullptr;
  EXPECT_EQ(runLines("10 err \"stop here\""), BAS_ST_ERR);
  EXPECT_EQ(pb.exitCode, 0u);
  ASSERT_EQ(hoi_ddModQ_pullInfo(hoi_ddModQ_cur(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(run(code), BAS_ST_END);
}

// A value left on the value stack may point into the code just run, which
// the caller can free: the outermost run ends with the stack empty.
int leaveValue(BAS_STATE *, const uint8_t *, int) {
  static const char kLeft[] = "left";
  return bs_push(0, BAS_VT_TEXT, kLeft, 4) == 0 ? 0 : 1;
}

TEST_F(Ip, TheOutermostRunLeavesTheValueStackEmpty) {
  pb.sectHook = hook(leaveValue);
  EXPECT_EQ(run(cat({line(10, {hookStmt()})})), BAS_ST_END);
  EXPECT_EQ(pb.basicErr, 0);
  BAS_STATE *prev = bas_xpbSetErr(&env.state);
  BAS_VALUE v{};
  EXPECT_EQ(bs_pop(&v), -1);
  bas_xpbSetPB(prev);
}

TEST_F(Ip, HookSlotsTakeOneToFourteenOnlyAndOnlyWithAContext) {
  const BAS_HOOK f = hook(seeFrame);
  for (int slot : {0, 15, -1}) {
    EXPECT_EQ(bas_proc(slot, f), 0);
    EXPECT_EQ(bas_hook(slot), nullptr);
  }
  for (int slot = 1; slot <= BAS_HOOKS; ++slot) EXPECT_EQ(bas_hook(slot), nullptr) << slot;
  EXPECT_EQ(bas_proc(14, f), 0);
  EXPECT_EQ(bas_hook(14), f);
  EXPECT_EQ(bas_proc(14, nullptr), 0);
  EXPECT_EQ(bas_hook(14), nullptr);

  bas_kill();
  EXPECT_EQ(bas_proc(3, f), 0);
  EXPECT_EQ(bas_hook(3), nullptr) << "no context: nothing is kept";
  ASSERT_EQ(bas_init(), 0);
  EXPECT_EQ(bas_hook(3), nullptr);
  EXPECT_EQ(bas_init(), 0) << "a second init keeps the context";
}

TEST_F(Ip, Ba3GivesThePoolMaximumInKilobytes) {
  struct Case {
    const char *ba3;
    int32_t max;
  } cases[] = {{"2000", 1022976}, {"999", 1022976}, {"500", 512000}, {nullptr, 0}, {"abc", 0}, {"-5", 0}};
  for (const Case &c : cases) {
    if (c.ba3 != nullptr)
      tlv_witem(env.customizing, TLV_TEXT, "ba3", 0, c.ba3);
    else
      tlv_ditem(env.customizing, TLV_BYTES, "ba3");
    bas_kill();
    ASSERT_EQ(bas_init(), 0);
    ASSERT_NE(bas_root->pool, nullptr);
    EXPECT_EQ(bas_root->pool->max, c.max) << (c.ba3 != nullptr ? c.ba3 : "(none)");
    EXPECT_EQ(bas_root->pool->kind, 'V');
    EXPECT_EQ(bas_root->pool->bufsize, 1024);
  }
}

TEST_F(Ip, DebugFlagsOpenTheLineDebuggerUnlessBitOneKeepsItClosed) {
  struct Case {
    int16_t flags;
    int staysActive;
    int frameDebug;
    std::vector<int> calls;
  } cases[] = {
      // bit 1: the frame follows bit 0, the debugger stays closed
      {3, 1, 1, {20}},
      {2, 1, 0, {}},
      // opened, kept, asked before each of the two statements, closed at the end
      {1, 1, 1, {0, 10, 11, 11, 20, 1}},
      // opened and closed again at once: the frame keeps its flag, no steps
      {1, 0, 1, {0, 10, 1, 20}},
      {0, 1, 0, {}},
  };
  for (const Case &c : cases) {
    g_debugCalls.clear();
    g_staysActive = c.staysActive;
    resetBlock();
    pb.debug = c.flags;
    pb.sectHook = hook(seeFrame);
    EXPECT_EQ(run(line(10, {hookStmt(), stmt(28)})), BAS_ST_END);
    EXPECT_EQ(g_seenDebug, c.frameDebug) << c.flags;
    EXPECT_EQ(g_debugCalls, c.calls) << c.flags << " " << c.staysActive;
  }
  EXPECT_EQ(bas_ip_disableDebug(), 1);
  EXPECT_EQ(bas_ip_isEnableDebug(), 0);
  EXPECT_EQ(bas_ip_enableDebug(), 0);
  EXPECT_EQ(bas_ip_isEnableDebug(), 1);
}

TEST_F(Ip, GraphProgramsRunThroughTheGraphInterpreter) {
  // Code wrapped as a graph program (main node, BASIC node, record 0).
  const Bytes code = lines("10 a = \"graph\"");
  SDP_ADM *h = sdp_open(nullptr, 256);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(com_bconv(code.data(), static_cast<uint32_t>(code.size()), h), 0);
  const Bytes packet(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  EXPECT_EQ(run(packet), BAS_ST_END);
  EXPECT_EQ(var("a"), "graph");
  // A root whose level cannot be entered is a structure error, never a
  // read past the packet.
  resetBlock();
  const Bytes truncated{0xD4, 0x04, 0x00, 0xFF, 0, 0};
  EXPECT_EQ(run(truncated), BAS_ST_ERROR);
  resetBlock();
  pb.graphFlag = 1;
  held = Bytes{1, 2, 3, 4};
  pb.codeStart = held.data();
  pb.codeEnd = held.data() + held.size();
  // The flag makes any code a graph program: this one is a record of type
  // 0x203 & 0x3FF = 515, which runs nothing.
  EXPECT_EQ(bas_ip_exception(&pb), BAS_ST_END);
}

TEST_F(Ip, EmptyCodeEndsAtOnceAndNoContextGivesError51) {
  EXPECT_EQ(run({}), BAS_ST_END);
  EXPECT_EQ(pb.basicErr, 0);
  EXPECT_EQ(pb.msgText, nullptr);
  bas_kill();
  EXPECT_EQ(runLines("10 a = 1"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_NOINIT);
  EXPECT_EQ(var("a"), "(none)");
  ASSERT_EQ(bas_init(), 0);
}

// The run state a sect hook sets on its g_keyAt-th call (0: none), as a
// statement that saw the debug key pressed asks for the line debugger.
int g_keyAt = 0, g_hookCalls = 0;
int pressDebugKey(BAS_STATE *, const uint8_t *, int) {
  if (++g_hookCalls == g_keyAt) bas_setRunState(BAS_CS_DEBUG);
  return 0;
}

// The goto behind a quick if, run in place, and the label it lands on: the
// line debugger is asked before each of them as on the general path. With
// the debugger stepping (throughout, until the developer lets the run go
// on, or from the debug key pressed in a loop's third pass on) the same
// steps at the same statements, the same requests, items, end state, error
// place and current item, the quick statements on and off; with it closed
// or never opened the gotos run in place.
TEST_F(Ip, TheLineDebuggerStepsThroughQuickIfThenGotosAsThroughTheGeneralPath) {
  struct Debugging {
    const char *what;
    int16_t flags;
    int staysActive, stepAnswer, stepsFollowed, keyAt;
    bool steps;  // the debugger steps through statements
  } debugging[] = {
      {"stepping every statement", 1, 1, 1, 0, 0, true},
      {"stepping until the sixth statement", 1, 1, 0, 5, 0, true},
      {"opened and closed at once", 1, 0, 1, 0, 0, false},
      {"the frame's flag, the debugger kept closed", 3, 1, 1, 0, 0, false},
      {"no debugger", 0, 1, 1, 0, 0, false},
      {"the debug key pressed in the third pass", 0, 1, 1, 0, 3, true},
  };
  // The last program passes the sect hook once a pass.
  const Bytes programs[] = {
      routine("  i = 0\ntop:\n  i = i + 1\n  if i < 5 then goto top\n  r = i\n"),
      routine("  if a > 1 then goto past\n  r = 2\npast:\n  r = r + a\n"),
      routine("  i = 0\nback:\nagain:\n  i = i + 2\n  if i < 9 then goto again\n  if i < 12 then goto back\n"),
      routine("  i = 0\ntop:\n  i = i + 1\n  if i < 4 then goto top\nq:\n"),
      cat({lines("10 i = 0\n20 i = i + 1\n"), line(25, {hookStmt()}), lines("30 if i < 6 then goto 20\n40 r = i\n")}),
  };
  auto outcome = [&](const Debugging &d, const Bytes &code, bool quick) {
    tlv_dall(env.sect);
    set("a", "+3");
    g_debugCalls.clear();
    g_steps.clear();
    g_staysActive = d.staysActive;
    g_stepAnswer = d.stepAnswer;
    g_stepsFollowed = d.stepsFollowed;
    g_keyAt = d.keyAt;
    g_hookCalls = 0;
    basx::setQuickStatements(quick);
    resetBlock();
    pb.debug = d.flags;
    pb.sectHook = hook(pressDebugKey);
    const int state = run(code);
    basx::setQuickStatements(true);
    std::string out = items() + ending(state) + " requests";
    for (int c : g_debugCalls) out += " " + std::to_string(c);
    out += " steps";
    for (const std::string &s : g_steps) out += " " + s;
    return out;
  };
  for (const Debugging &d : debugging) {
    long inPlace = 0;
    for (const Bytes &code : programs) {
      const long before = basx::thenGotoRuns();
      const std::string quick = outcome(d, code, true);
      inPlace += basx::thenGotoRuns() - before;
      EXPECT_EQ(quick, outcome(d, code, false)) << d.what;
      EXPECT_EQ(!g_steps.empty(), d.steps && (d.keyAt == 0 || &code == std::end(programs) - 1))
          << d.what << ": " << quick;
    }
    if (d.steps && d.keyAt == 0) {
      EXPECT_EQ(inPlace, 0) << d.what << ": the loop runs each goto";
    } else {
      EXPECT_GT(inPlace, 0) << d.what << ": the gotos ran in place";
    }
  }
}

}  // namespace
