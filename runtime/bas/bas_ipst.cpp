// The statement loop: runs the lines of the running program frame, lets
// gosub and return push and leave frames, turns raised exceptions into
// exception routines and leaves the end state in the call block. Byte code
// and frames: veq/bas_ip.h.
//
// A frame's position: while `loaded` is 1, `line` is the start of the line
// being run, `lineEnd` its end and `stmt` the next statement. Jumps and the
// end of a program set `line` and clear `loaded`, so the loop loads the
// target line; after a statement that left `stmt` where it was, the loop
// moves it past the statement.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "bas_int.h"
#include "veq/bas_d00.h"
#include "veq/bas_data.h"
#include "veq/bas_expr.h"
#include "veq/bas_func.h"
#include "veq/bas_graph.h"
#include "veq/bas_ip.h"
#include "veq/bas_screen.h"
#include "veq/bas_srv.h"
#include "veq/bas_stmt.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/com_pool.h"
#include "veq/stk_except.h"
#include "veq/stk_veq.h"
#include "veq/vth_pool.h"

namespace {

constexpr int kStmtCount = 50;

bool g_quickLines = true;  // toNextLine loads the next line itself
long g_thenGotos = 0;      // gotos run in place behind a quick if
bool g_quickRuns = true;   // the statements behind it run in place too
long g_runStatements = 0;  // statements run so
bool g_statementRuns = true;  // the loop goes on with a frame's statements itself

BAS_FRAME *topOf(BAS_RUN *run) {
  return run->frames.next != &run->frames ? reinterpret_cast<BAS_FRAME *>(run->frames.next) : nullptr;
}

BAS_RUN *innermost() { return bas_root != nullptr ? bas_root->run : nullptr; }

// Loads the frame's current line: 0, or BAS_E_CODE when its header is short
// or its length runs past the code.
int loadLine(BAS_FRAME *f) {
  const ptrdiff_t room = f->codeEnd - f->line;
  if (room < 4 || f->line[0] < 4 || f->line[0] > room) return BAS_E_CODE;
  f->lineEnd = f->line + f->line[0];
  f->stmt = f->line + 4;
  f->stmtCount = 0;
  f->loaded = 1;
  return 0;
}

void nextLine(BAS_FRAME *f) {
  const ptrdiff_t step = (f->line[0] + 1) & ~1;
  f->line = step < f->codeEnd - f->line ? f->line + step : f->codeEnd;
  f->loaded = 0;
}

// The line behind the frame's loaded one when it is there, sound and holds
// a statement (what nextLine and loadLine would load); else null.
[[gnu::always_inline]] inline const uint8_t *lineBehind(const BAS_FRAME *f) {
  const ptrdiff_t step = (f->line[0] + 1) & ~1;
  const ptrdiff_t room = f->codeEnd - f->line - step;
  if (room < 4) return nullptr;
  const uint8_t *next = f->line + step;
  return next[0] > 4 && next[0] <= room ? next : nullptr;
}

// The line toNextLine loads at once (lineBehind, with the quick lines on),
// found ahead; else null.
[[gnu::always_inline]] inline const uint8_t *soundNextLine(const BAS_FRAME *f) {
  return g_quickLines ? lineBehind(f) : nullptr;
}

// That line loaded, as nextLine and loadLine would leave it; end is its end
// (next + next[0]).
[[gnu::always_inline]] inline void enterLine(BAS_FRAME *f, const uint8_t *next, const uint8_t *end) {
  f->line = next;
  f->lineEnd = end;
  f->stmt = next + 4;
  f->stmtCount = 0;
}

// The line behind the frame's loaded one, loaded at once where
// soundNextLine finds it; else nextLine, and the loop loads it, passes over
// it or ends.
[[gnu::always_inline]] inline void toNextLine(BAS_FRAME *f) {
  if (const uint8_t *next = soundNextLine(f)) {
    enterLine(f, next, next + next[0]);
    return;
  }
  nextLine(f);
}

void debugOpen(BAS_CONTEXT *c) {
  if (c->debugActive == 0) {
    bas_d00_debug(BAS_D00_OPEN);
    c->debugActive = 1;
  }
  if (bas_d00_debug(BAS_D00_ACTIVE) == 0) {
    bas_d00_debug(BAS_D00_CLOSE);
    c->debugActive = 0;
  }
}

void freeFrame(BAS_FRAME *f) {
  if (f->ownDir != 0) delete[] f->dir;
  if (f->ownObj != 0) delete[] f->obj;
  delete[] f->ref;
  f->dir = f->obj = f->ref = nullptr;
  f->ownDir = f->ownObj = 0;
}

// Frees the frames left during the last statement.
void freeLeft(BAS_RUN *run) {
  while (run->left.next != &run->left) {
    auto *f = reinterpret_cast<BAS_FRAME *>(run->left.next);
    com_unlink(&f->link);
    freeFrame(f);
    delete f;
  }
}

// Takes f off its run: its object buffer goes back to the pool, its object-
// stack frames are popped; its memory is freed after the statement.
void leave(BAS_RUN *run, BAS_FRAME *f) {
  if (f->objBuf != nullptr && bas_root->pool != nullptr) {
    bas_root->pool->buf = f->objBuf;
    com_pool(7, bas_root->pool);
    f->objBuf = nullptr;
  }
  if (f->debug == 1) bas_d00_debug(BAS_D00_RUN);
  com_unlink(&f->link);
  for (; f->pushed > 0; --f->pushed) stk_veq_pop(nullptr);
  f->left = 1;
  com_link(&run->left, &f->link);
}

// The return value: text, else the return statement's expression, else an
// empty value; left in the evaluator's result slot.
int returnValue(BAS_STATE *state, const char *text, bool statement) {
  if (statement && text == nullptr && state->cursor < state->end) {
    // The value is kept as a heap copy of its own type: a literal of the
    // returning program's code is gone once the program is left, and a
    // graph-program function reads the value after that.
    if (const int err = bas_expr(state)) return err;
    const BAS_VALUE *r = state->result;
    if (r->text == nullptr || r->length == 0) return 0;
    const std::string value(r->text, r->length);
    BAS_STATE *prev = bas_xpbSetErr(state);
    bs_push(1, r->type, value.data(), static_cast<int>(value.size()));
    if (bas_xcur != nullptr) {
      bs_pop(bas_xcur->left);
      state->result = bas_xcur->left;
    }
    const int err = state->error;
    bas_xpbSetPB(prev);
    return err;
  }
  BAS_STATE *prev = bas_xpbSetErr(state);
  if (text != nullptr && text[0] != '\0')
    bs_push(1, BAS_VT_TEXT, text, static_cast<int>(std::strlen(text)));
  else
    bs_push(0, BAS_VT_TEXT, "", 0);
  if (bas_xcur != nullptr) {
    bs_pop(bas_xcur->left);
    state->result = bas_xcur->left;
  }
  const int err = state->error;
  bas_xpbSetPB(prev);
  return err;
}

// Leaves the running frame (bas_return, bas_return_value and the end of a
// called program).
int returnCommon(BAS_STATE *state, const char *text, bool statement) {
  BAS_RUN *run = innermost();
  BAS_FRAME *f = run != nullptr ? topOf(run) : nullptr;
  if (f == nullptr) return 0;
  if (f->graphSub == 1 && state != nullptr) {
    bas_endCode(f);
    f->pb->state = BAS_ST_RETURN;
    return 0;
  }
  // The value first, while the returning program's buffers are still seen.
  const int err = state != nullptr ? returnValue(state, text, statement) : 0;
  if (f != run->base) {
    leave(run, f);
    run->state = BAS_CS_POPPED;
  } else if (state == nullptr) {
    if (f->debug == 1) bas_d00_debug(BAS_D00_RUN);
  } else {
    bas_endCode(f);  // a return in the run's first program ends it
  }
  return err;
}

[[gnu::noinline]] void afterState(BAS_RUN *run, BAS_CONTEXT *c) {
  switch (run->state) {
    case BAS_CS_PUSHED: {
      run->state = BAS_CS_RUN;
      if (topOf(run)->debug == 1) debugOpen(c);
      break;
    }
    case BAS_CS_POPPED: run->state = BAS_CS_RUN; break;
    case BAS_CS_DEBUG: {
      debugOpen(c);
      if (c->debugActive != 0) {
        BAS_FRAME *t = topOf(run);
        t->debug = 1;
        t->pb->debug = 1;
      }
      run->state = BAS_CS_RUN;
      break;
    }
    default: break;
  }
}

// Runs the exception routine for the exception the statement raised and
// takes its outcome. True when the statement is to run again (retry).
[[gnu::cold, gnu::noinline]] bool dispatch(BAS_RUN *run, BAS_FRAME *f, BasicParamBlock *pb) {
  const int result = bas_gr09_execute(pb->progName, pb->debug, pb->userData, pb->dial, pb->sect, pb->step);
  int16_t action = stk_except_resumeAction(nullptr);
  bool cleared = false;
  switch (result) {
    case BAS_ST_STOP:
      if (action == BAS_ST_STOPDATA || action == BAS_ST_STOP) {
        bas_endCode(f);
        run->state = BAS_CS_STOP;
      } else if (action == BAS_ST_RETURN) {
        pb->basicErr = returnCommon(&f->state, stk_except_retValue(nullptr), false);
      } else {
        cleared = true;
      }
      break;
    case BAS_ST_ERR:
    case BAS_ST_WARN:
    case BAS_ST_EXIT:
      bas_endCode(f);
      run->state = BAS_CS_END;
      action = static_cast<int16_t>(result);
      break;
    case BAS_ST_KEY:
      bas_endCode(f);
      run->state = BAS_CS_KEY;
      action = static_cast<int16_t>(result);
      break;
    case 3:
    case BAS_ST_ERROR: action = static_cast<int16_t>(result); break;
    default: cleared = true; break;
  }
  if (cleared) {
    pb->basicErr = 0;
  } else {
    pb->state = action;
    pb->exitCode = static_cast<uint32_t>(stk_except_exitCode(nullptr));
    pb->stopCode = static_cast<uint32_t>(stk_except_stopCode(nullptr));
    pb->basicErr = stk_except_basicErr(nullptr);
    pb->msgText = bas_keep(stk_except_errMsg(nullptr));
    if (pb->keyType != nullptr) *pb->keyType = stk_except_keyType(nullptr);
    if (pb->keyValue != nullptr) *pb->keyValue = stk_except_keyValue(nullptr);
    pb->stopData = bas_keep(stk_except_stopData(nullptr));
  }
  stk_except_popExcept(nullptr);
  if (action != BAS_ST_RETRY) return false;
  pb->basicErr = 0;
  --f->stmtCount;
  return true;
}

// The first signal of the run: kept as "!signo" in "curr" (out of the
// statement loop's way, as the debugger's step and exceptions are).
[[gnu::cold, gnu::noinline]] void signalArrived(BAS_RUN *run, int16_t signo) {
  run->signalled = 1;
  if (TLV_ADM *curr = com_gbid("curr", 0, nullptr)) {
    char text[8];
    std::snprintf(text, sizeof text, "%+d", signo);
    tlv_witem(curr, TLV_NUMBER, "!signo", 0, text);
  }
}

void publishSignal(BAS_RUN *run) {
  if (run->signalled != 0) return;
  if (const int16_t signo = vth_gsigNow(); signo != 0) [[unlikely]]
    signalArrived(run, signo);
}

// The same with the signal asked first, for the statement loop: no signal
// is the case to make short (the goto behind a quick if and its label keep
// the order above, which runs faster there).
[[gnu::always_inline]] inline void publishSignalFirst(BAS_RUN *run) {
  if (const int16_t signo = vth_gsigNow(); signo != 0 && run->signalled == 0) [[unlikely]]
    signalArrived(run, signo);
}

// The same for the statements run in place behind a quick if, the signal
// asked first (no signal is the case to make short); true when it
// published one.
[[gnu::always_inline]] inline bool publishSignalInRun(BAS_RUN *run) {
  if (const int16_t signo = vth_gsigNow(); signo != 0 && run->signalled == 0) [[unlikely]] {
    signalArrived(run, signo);
    return true;
  }
  return false;
}

// The line debugger's step before a statement.
[[gnu::cold, gnu::noinline]] void debugStep(BAS_FRAME *f, int op) {
  if (f->debug == 1 && op != 26) {
    f->debug = static_cast<int16_t>(bas_d00_debug(BAS_D00_STEP));
    if (f->debug == 0) bas_d00_debug(BAS_D00_RUN);
  }
}

// What every statement gets before its handler runs: its start, the signal
// that arrived, the line debugger's step, its operands and the scheduler's
// turn. The statement loop, the goto behind a quick if and the label line
// it lands on share it; those behind a quick if only run with no line
// debugger active (Debugger false: not asked again). The statements a run
// takes in place behind the if are entered the same way in runBehind, with
// their operands kept in their steps. SignalFirst: the loop's order of the
// signal check (publishSignalFirst).
template <bool Debugger = true, bool SignalFirst = false>
[[gnu::always_inline]] inline void enterStatement(BAS_RUN *run, BAS_FRAME *f, BAS_CONTEXT *c, const uint8_t *s, int len) {
  f->state.kind = BAS_KIND_EVAL;
  f->stmtStart = s;
  if (SignalFirst)
    publishSignalFirst(run);
  else
    publishSignal(run);
  if (Debugger && c->debugActive != 0) debugStep(f, s[0]);
  f->state.cursor = s + 2;
  f->state.end = s + len;
  com_Schedule();
}

// What follows statement s of len bytes, whose result is rc: the routine of
// an exception it raised, the change of state, the move past it.
inline void finishStatement(BAS_RUN *run, BAS_FRAME *f, BasicParamBlock *pb, BAS_CONTEXT *c,
                                                   const uint8_t *s, int len, int rc) {
  pb->basicErr = rc;
  bool rerun = false;
  // An exception raised by the statement (anything it called may raise);
  // with no record marked new anywhere the current stack is not looked up.
  if (rc == BAS_E_EXCEPT || (stk_except_newRecords() != 0 && stk_except_IsNew(nullptr) != 0)) {
    rerun = dispatch(run, f, pb);
    if (rerun && pb->graphFlag == BAS_GRAPH_STEP && f == run->base) {
      // The code of a BASIC node: resume retry runs the whole node again.
      rerun = false;
      pb->state = BAS_ST_RETRY;
      bas_endCode(f);
      run->state = BAS_CS_END;
    }
  }
  if (run->state != BAS_CS_RUN) afterState(run, c);
  if (f->left == 0 && f->loaded != 0 && f->stmt == s && !rerun) f->stmt = s + len;
}

// The frame is loaded and not left (one compare of both flags).
[[gnu::always_inline]] inline bool loadedHere(const BAS_FRAME *f) {
  static_assert(offsetof(BAS_FRAME, left) == offsetof(BAS_FRAME, loaded) + 1);
  static constexpr uint8_t kLoadedHere[2] = {1, 0};
  return std::memcmp(&f->loaded, kLoadedHere, 2) == 0;
}

// What a quick if answers when the statements it ran behind it ended with
// one the loop is to finish (runBehind): no statement's result.
constexpr int kFinishBehind = -0x7fff;

// That statement (run->behind, its result run->behindRc) finished in place
// of the if.
[[gnu::noinline]] void finishBehind(BAS_RUN *run, BAS_FRAME *f, BasicParamBlock *pb, BAS_CONTEXT *c) {
  const uint8_t *t = run->behind;
  run->behind = nullptr;
  finishStatement(run, f, pb, c, t, t[1], run->behindRc);
}

// Runs the frame's statements from its next one (its line loaded, the
// statement in it). GoOn: for as long as each goes on plainly (no result,
// no record marked new, the run's state unchanged, the frame loaded and
// the statement not moved), such a statement is finished by the move past
// it, and the line behind a finished one is loaded as toNextLine loads
// it; the loop would do no more between them. Each push of a frame sets
// the run's state (pushFrame: BAS_CS_PUSHED) and so does each frame left
// (returnCommon: BAS_CS_POPPED), which only the loop's afterState takes
// back: with the state unchanged the frame is still on top, not left, and
// no frame waits to be freed. Any other statement, and each one without
// GoOn, is finished by finishStatement and the loop takes over after it.
// Without the quick lines (setQuickLines) the loop runs without GoOn.
template <bool GoOn>
void runStatements(BAS_RUN *run, BAS_FRAME *f, BasicParamBlock *pb, BAS_CONTEXT *c) {
  const uint8_t *s = f->stmt;
  for (;;) {
    ++f->stmtCount;
    const ptrdiff_t room = f->lineEnd - s;
    if (room < 2 || s[1] < 2 || s[1] > room) {
      pb->basicErr = BAS_E_CODE;
      return;
    }
    const int op = s[0], len = s[1];
    enterStatement<true, true>(run, f, c, s, len);
    const BAS_STMT handler = op < kStmtCount ? bas_st_tab[op] : bas_ni;
    const int rc = handler(&f->state, s, op);
    if (!GoOn || rc != 0 || stk_except_newRecords() != 0 || run->state != BAS_CS_RUN || f->loaded == 0 ||
        f->stmt != s) [[unlikely]] {
      if (rc == kFinishBehind) [[unlikely]]
        finishBehind(run, f, pb, c);
      else
        finishStatement(run, f, pb, c, s, len, rc);
      return;
    }
    pb->basicErr = 0;
    s += len;
    f->stmt = s;
    if (s >= f->lineEnd) {
      // The line is done: the line behind loaded as toNextLine loads it
      // (the quick lines are on with GoOn).
      const uint8_t *next = lineBehind(f);
      if (next == nullptr) break;
      enterLine(f, next, next + next[0]);
      s = next + 4;
    }
  }
  nextLine(f);
}

// The loop: the frame on top runs its statements (runStatements) until
// the run ends or fails; a called program that ends returns.
template <bool GoOn>
void runFrames(BAS_RUN *run, BasicParamBlock *pb, BAS_CONTEXT *c) {
  while (pb->basicErr == 0) {
    BAS_FRAME *f = topOf(run);
    if (f->loaded != 0 && f->stmt >= f->lineEnd) toNextLine(f);  // the line is done
    if (f->loaded == 0) {
      if (f->line >= f->codeEnd) {
        if (run->state == BAS_CS_STOP || run->state == BAS_CS_END || run->state == BAS_CS_KEY || f == run->base)
          break;
        returnCommon(nullptr, nullptr, false);  // the end of a called program returns
        afterState(run, c);
        freeLeft(run);
        continue;
      }
      if (const int e = loadLine(f)) {
        pb->basicErr = e;
        break;
      }
      if (f->stmt >= f->lineEnd) continue;  // a line without statements
    }
    runStatements<GoOn>(run, f, pb, c);
    freeLeft(run);
  }
}

void startFrame(BAS_FRAME *f, BasicParamBlock *pb, BAS_CONTEXT *c) {
  f->pb = pb;
  f->userData = pb->userData;
  BAS_STATE &st = f->state;
  st.dial = pb->dial;
  st.sect = pb->sect;
  st.step = pb->step;
  st.dialNo = pb->dialNo;
  for (int i = 1; i <= 4; ++i) st.hook[i] = c->hook[i];
  st.gosubLookup = pb->gosubHook;
  st.sysField = pb->sysFieldHook;
  st.progName = pb->progName;
  f->codeStart = f->line = pb->codeStart;
  f->codeEnd = pb->codeEnd;
  f->loaded = 0;
}

void startDebugger(BAS_FRAME *f, BasicParamBlock *pb, BAS_CONTEXT *c) {
  if ((pb->debug & 2) != 0) {
    f->debug = static_cast<int16_t>(pb->debug & 1);  // no line debugger
    return;
  }
  f->debug = pb->debug;
  if (f->debug == 1) {
    bas_d00_trace(pb->trace);
    debugOpen(c);
  }
}

void ipstFinish(BAS_RUN *run, BasicParamBlock *pb, BAS_CONTEXT *c) {
  BAS_FRAME *f = topOf(run);
  if (c->debugActive != 0) {
    bas_d00_debug(BAS_D00_RUN);
    bas_d00_debug(BAS_D00_CLOSE);
    c->debugActive = 0;
    f->debug = 0;
  }
  if (pb->basicErr != 0) {
    bs_sres();
    pb->state = BAS_ST_ERROR;
    const bool header = f->loaded != 0 || f->codeEnd - f->line >= 4;
    pb->errLine = header ? static_cast<int16_t>(bas_lineNo(f->line)) : 0;
    pb->errStmt = f->stmtCount;
  }
  while (topOf(run) != run->base) {
    run->state = BAS_CS_RUN;
    returnCommon(nullptr, nullptr, false);
  }
  returnCommon(nullptr, nullptr, false);
  freeLeft(run);
  freeFrame(run->base);
}

}  // namespace

void basx::setQuickLines(bool on) { g_quickLines = on; }
void basx::setStatementRuns(bool on) { g_statementRuns = on; }
long basx::thenGotoRuns() { return g_thenGotos; }
void basx::setQuickRuns(bool on) { g_quickRuns = on; }
long basx::quickRunStatements() { return g_runStatements; }

namespace {

// After a goto that ran in place and went on in its frame: the target line
// loaded and its label run as the loop would load and run them next, when
// the line is sound and starts with a label that does nothing; else left
// for the loop. The if statement s is not left as the next statement (the
// loop would move past it).
void landOnLabel(BAS_RUN *run, BAS_FRAME *f, const uint8_t *s) {
  const uint8_t *line = f->line;
  const ptrdiff_t room = f->codeEnd - line;
  if (room < 4 || line[0] <= 4 || line[0] > room) return;
  const uint8_t *end = line + line[0], *label = line + 4;
  const ptrdiff_t left = end - label;
  if (left < 2 || label[0] != 40 || label[1] < 2 || label[1] > left || bas_st_tab[40] != bas_empty) return;
  const uint8_t *behind = label + label[1];
  if (behind == s) return;
  f->lineEnd = end;
  f->loaded = 1;
  f->stmtCount = 1;
  enterStatement<false>(run, f, nullptr, label, label[1]);
  f->stmt = behind;
}

}  // namespace

namespace {

// The statements a run takes in place, by the handler the table holds for
// them: what that handler would do is done here as it would do it.
enum class RunKind : uint8_t { None, Assign, If, IfLine, Goto, Empty };
[[gnu::noinline]] RunKind kindOfHandler(BAS_STMT handler) {
  if (handler == bas_nass || handler == bas_aass) return RunKind::Assign;
  if (handler == bas_sift) return RunKind::If;
  if (handler == bas_goto) return RunKind::Goto;
  if (handler == bas_empty) return RunKind::Empty;
  if (handler == bas_lift) return RunKind::IfLine;
  return RunKind::None;
}
// The kind of the handler each opcode had when last asked: the kind
// follows from the handler alone, so an entry answers while the table still
// holds that handler.
struct KnownKind {
  BAS_STMT handler = nullptr;
  RunKind kind = RunKind::None;
};
KnownKind g_kinds[kStmtCount];
[[gnu::always_inline]] inline RunKind runKind(int op, BAS_STMT handler) {
  if (op >= kStmtCount) return RunKind::None;  // bas_ni
  KnownKind &k = g_kinds[op];
  if (k.handler != handler) k = KnownKind{handler, kindOfHandler(handler)};
  return k.kind;
}

// A statement of a run as it was last taken there: its place, its opcode
// and length, its operands, the handler the table held for the opcode and
// that handler's kind, the sound line behind its line (soundNextLine) with
// that line's end and whether its line ends behind it, the decoding the
// quick path keeps for it, and for a goto the line it went to and
// that line's end. The code, the tables and the frame stay as they were
// while the generation of the run it was found in lasts (nothing but the
// run's own steps ran since, and their stores never write into the frame's
// code), so the statement is then taken as it was found, its header not
// checked, its handler not looked up and its target not looked for again.
// Its line is the one loaded then: every line a frame loads is one of the
// chain of lines from its code's start (each line's length rounded up to
// even leads to the next), whose spans do not overlap, so a statement lies
// in one line of it.
//
// A step also keeps the step of the statement the run went on with when
// it moved on as the loop moves (past it, to the first statement of the
// line behind, to the first statement of its goto's line): that step was
// found in the same generation, and while no step has been found again
// since (g_stepMark is still followMark) it still stands for that
// statement, so the run goes on with it without looking it up.
struct alignas(32) RunStep {
  const uint8_t *at = nullptr;
  uint64_t gen = 0;  // 0: none
  const uint8_t *end = nullptr;  // its operands' end: at + len (they start at at + 2)
  BAS_STMT handler = nullptr;
  const uint8_t *next = nullptr;       // null: none
  const uint8_t *nextEnd = nullptr;    // that line's end
  const uint8_t *target = nullptr;     // Goto: the line it went to; null while not known
  const uint8_t *targetEnd = nullptr;  // that line's end when it is sound and holds a statement
  RunStep *follow = nullptr;
  uint64_t followMark = 0;
  const void *quick = nullptr;  // Assign, If, IfLine: kept by the quick path for it
  RunKind kind = RunKind::None;
  uint8_t op = 0, len = 0;
  bool last = false;  // its line ends behind it
};
constexpr int kRunSteps = 64;  // statements lie at least 2 bytes apart
RunStep g_runSteps[kRunSteps];
// Moves on whenever a step is found or dropped: the steps kept with others
// (RunStep::follow) hold while it has not moved.
uint64_t g_stepMark = 1;

RunStep &runStepAt(const uint8_t *t) { return g_runSteps[(reinterpret_cast<uintptr_t>(t) >> 1) % kRunSteps]; }

// Finds the statement t of the frame's loaded line as the loop would take
// it, into step, for the generation gen: false when its header is short or
// runs past the line.
[[gnu::noinline]] bool findStep(RunStep &step, const BAS_FRAME *f, const uint8_t *t, uint64_t gen) {
  ++g_stepMark;
  const ptrdiff_t room = f->lineEnd - t;
  if (room < 2 || t[1] < 2 || t[1] > room) {
    step.gen = 0;
    return false;
  }
  const int op = t[0], len = t[1];
  const BAS_STMT handler = op < kStmtCount ? bas_st_tab[op] : bas_ni;
  const uint8_t *next = soundNextLine(f);
  step = RunStep{t,       gen,     t + len, handler, next, next != nullptr ? next + next[0] : nullptr, nullptr, nullptr,
                 nullptr, 0, nullptr, runKind(op, handler), t[0], t[1], len == room};
  return true;
}

// The goto t as gotoStatement runs it, through the line it went to when
// its step knows it; else gotoStatement, and a line it went to within the
// frame is kept with the step (with its end when it is sound and holds a
// statement, as loadLine would find it) while the generation is the
// step's.
[[gnu::always_inline]] inline int runGoto(BAS_FRAME *f, const uint8_t *t, RunStep &step) {
  if (step.target != nullptr && step.gen == basx::quickRunGeneration()) {
    f->line = step.target;
    f->loaded = 0;
    return 0;
  }
  const int rc = basx::gotoStatement(f, t);
  BAS_RUN *run = bas_root->run;
  if (rc == 0 && f->loaded == 0 && f->left == 0 && run->state == BAS_CS_RUN && f->line < f->codeEnd &&
      step.gen == basx::quickRunGeneration()) {
    const uint8_t *line = f->line;
    const ptrdiff_t room = f->codeEnd - line;
    step.target = line;
    step.targetEnd = room >= 4 && line[0] > 4 && line[0] <= room ? line + line[0] : nullptr;
  }
  return rc;
}

// Runs the statement t of kind k in place, as its handler would run it
// (the run has entered it): false when the quick path leaves it to the
// general one, else *rc is its result.
[[gnu::always_inline]] inline bool runInPlace(BAS_FRAME *f, const uint8_t *t, int len, RunKind k, int *rc,
                                              RunStep &step) {
  switch (k) {
    case RunKind::Assign:
      if (!basx::quickAssignInRun(f, &step.quick)) return false;
      *rc = 0;
      return true;
    case RunKind::If: {
      const int holds = basx::quickConditionInRun(f, &step.quick);
      if (holds < 0) return false;
      *rc = holds != 0 ? 0 : basx::passThen(f, t);
      return true;
    }
    case RunKind::IfLine: {
      if (len < 4) {
        *rc = BAS_E_CODE;
        return true;
      }
      // The condition ends before the target line number (bas_lift).
      f->state.end = t + len - 2;
      const int holds = basx::quickConditionInRun(f, &step.quick);
      f->state.end = t + len;
      if (holds < 0) return false;
      *rc = holds != 0 ? basx::gotoLine(f, static_cast<uint16_t>(t[len - 2] << 8 | t[len - 1])) : 0;
      return true;
    }
    case RunKind::Goto:
      ++g_thenGotos;
      *rc = runGoto(f, t, step);
      return true;
    case RunKind::Empty: *rc = 0; return true;
    case RunKind::None: return false;
  }
  __builtin_unreachable();  // a kind is one of those
}


// The statements behind the quick if s, run in place one after the other
// as the loop would run them, for as long as the quick path takes them:
// the lines loaded as the loop loads them, each statement counted and
// entered as runStatement enters it, its result and the move to the next
// statement as runStatement takes them. Nothing else runs in between (the
// loop's exception check, state change and freeing of frames have nothing
// to do while no statement raised, changed the state or left the frame),
// so the quick path proves its checks once for the run (quickRunStart).
// The run ends before a statement it does not take, which the loop then
// runs, except when that statement is s: the loop, still in s's handler,
// would then move past it; so s, entered again, runs here through its
// handler, and the loop takes its result as s's. *rc is the result of
// the last statement run; one that had a result or after which a record
// is marked new is left where it stands (run->behind) for the loop to
// finish as it finishes its own statements.
void runBehind(BAS_RUN *run, BAS_FRAME *f, const uint8_t *s, int *rc) {
  basx::quickRunStart();
  // The frame's line loaded as the loop loads it, lines without statements
  // passed over: false where the loop ends or fails.
  auto loaded = [f] {
    while (f->loaded == 0) {
      if (f->line >= f->codeEnd || loadLine(f) != 0) return false;
      if (f->stmt >= f->lineEnd) toNextLine(f);
    }
    return true;
  };
  if (f->loaded != 0 && f->stmt >= f->lineEnd) toNextLine(f);
  if (!loaded()) return;
  // The step of the next statement when the last one kept it; the step of
  // the last statement when it is to keep the one found next.
  RunStep *step = nullptr, *from = nullptr;
  for (;;) {
    const uint8_t *t = f->stmt;
    if (step == nullptr) {
      step = &runStepAt(t);
      if (const uint64_t gen = basx::quickRunGeneration(); step->gen != gen || step->at != t) [[unlikely]] {
        if (step == from) from = nullptr;  // its place is taken: it keeps nothing
        if (!findStep(*step, f, t, gen)) {
          if (t == s) {
            ++f->stmtCount;
            *rc = BAS_E_CODE;
          }
          return;
        }
        // A statement the run does not take is not kept: it ends the run (or,
        // as s, is run through its handler below).
        if (step->kind == RunKind::None) {
          if (t != s) return;
          step->gen = 0;
          ++g_stepMark;
          from = nullptr;
        }
      }
      if (from != nullptr) {
        from->follow = step;
        from->followMark = g_stepMark;
      }
    }
    // What the step holds is taken before anything runs (what runs may find
    // other steps into its place; the generation then moves on).
    const int len = step->len;
    const RunKind k = step->kind;
    // No record is marked new here: thenGoto found none before the first
    // statement, and each statement run here is followed by the check the
    // loop makes after a statement (below), which hands over when one is.
    // The statement entered as enterStatement enters it.
    ++f->stmtCount;
    f->state.kind = BAS_KIND_EVAL;
    f->stmtStart = t;
    if (publishSignalInRun(run)) [[unlikely]] {
      // "!signo" was written: what that ran may have found other steps into
      // this one's place.
      basx::quickRunMoved();
      f->state.cursor = t + 2;
      f->state.end = t + len;
    } else {
      f->state.cursor = t + 2;
      f->state.end = step->end;
    }
    com_Schedule();
    int r = 0;
    if (!runInPlace(f, t, len, k, &r, *step)) [[unlikely]] {  // also for a kind the run does not take
      if (t == s) {
        *rc = step->handler(&f->state, t, step->op);
        return;
      }
      --f->stmtCount;  // the loop counts and enters it again
      return;
    }
    ++g_runStatements;
    // A result, or a record marked new while it ran (an access procedure of
    // the buffer, another thread): the loop finishes the statement as its
    // own, from where it stands.
    if (r != 0 || stk_except_newRecords() != 0) [[unlikely]] {
      run->behind = t;
      run->behindRc = r;
      *rc = kFinishBehind;
      return;
    }
    // The move past the statement, unless it jumped; the end of the run
    // when it left the frame or ended the program. While the generation
    // is the step's, its move is the one it knows, and the step it keeps
    // is the next one's; else the step found next is kept with it.
    const uint64_t gen = basx::quickRunGeneration();
    if (!loadedHere(f)) [[unlikely]] {
      if (f->left != 0 || run->state != BAS_CS_RUN) return;
      if (k == RunKind::Goto && step->gen == gen && step->targetEnd != nullptr && f->line == step->target) {
        // The goto's line, loaded as loadLine loads it.
        f->lineEnd = step->targetEnd;
        f->stmt = step->target + 4;
        f->stmtCount = 0;
        f->loaded = 1;
      } else {
        if (!loaded()) return;
        step = from = nullptr;
        continue;
      }
    } else if (f->stmt == t && step->gen == gen) [[likely]] {
      // The run's state is as the statement found it, the run's own: the
      // generation still being the step's, nothing but the run's own code
      // ran (what runs other code, which may change the state, moves the
      // generation on), and each statement of the run starts in it.
      if (!step->last) {
        f->stmt = t + len;
      } else if (step->next != nullptr) [[likely]] {
        // The line done: the line behind it kept with the statement loaded
        // as toNextLine loads it.
        enterLine(f, step->next, step->nextEnd);
      } else {
        toNextLine(f);
        if (!loaded()) return;
        step = from = nullptr;
        continue;
      }
    } else {
      if (f->stmt == t) f->stmt = t + len;
      if (run->state != BAS_CS_RUN) return;
      if (f->stmt >= f->lineEnd) {
        if (step->next != nullptr && step->gen == gen) {
          enterLine(f, step->next, step->nextEnd);
        } else {
          toNextLine(f);
          if (!loaded()) return;
        }
      }
      step = from = nullptr;
      continue;
    }
    if (step->followMark == g_stepMark) [[likely]] {
      step = step->follow;
      if (step == nullptr) __builtin_unreachable();  // kept with the mark
    } else {
      from = step;
      step = nullptr;
    }
  }
}

}  // namespace

bool basx::thenGoto(BAS_STATE *state, const uint8_t *s, int *rc) {
  BAS_CONTEXT *c = bas_root;
  BAS_RUN *run = innermost();
  BAS_FRAME *f = run != nullptr ? topOf(run) : nullptr;
  // What the loop does behind the if (its end check, exception check,
  // state change, next statement) does nothing here: the if ran no other
  // code, no exception record is new, the run goes on in this frame and no
  // line debugger steps.
  if (f == nullptr || state != &f->state || f->loaded == 0 || f->stmt != s || f->left != 0 ||
      run->state != BAS_CS_RUN || c->debugActive != 0 || stk_except_newRecords() != 0)
    return false;
  if (g_quickRuns) {
    f->stmt = s + s[1];  // as the loop moves past the if
    runBehind(run, f, s, rc);
    // The steps this run found hold for no run it is nested in (whose own
    // steps it may have found others into the places of).
    basx::quickRunMoved();
    return true;
  }
  const uint8_t *next = s + s[1];
  const ptrdiff_t room = f->lineEnd - next;
  if (room < 2 || next[1] < 2 || next[1] > room) return false;
  const int op = next[0], len = next[1];
  if ((op != 4 && op != 5) || bas_st_tab[op] != bas_goto) return false;
  // The goto, as runStatement runs it.
  f->stmt = next;
  ++f->stmtCount;
  enterStatement<false>(run, f, c, next, len);
  *rc = basx::gotoStatement(f, next);
  ++g_thenGotos;
  if (f->left == 0 && f->loaded != 0 && f->stmt == next) f->stmt = next + len;
  if (*rc == 0 && f->loaded == 0 && f->left == 0 && run->state == BAS_CS_RUN && f->line < f->codeEnd &&
      stk_except_newRecords() == 0)
    landOnLabel(run, f, s);
  return true;
}

extern "C" {

BAS_STMT bas_st_tab[kStmtCount] = {
    bas_aass,   bas_aass,   bas_nass,   bas_nass,   bas_goto,   bas_goto,    // 0-5
    bas_lift,   bas_ni,     bas_sift,   bas_ni,     bas_ongoto, bas_ongoto,  // 6-11
    bas_call,   bas_bufop,  bas_ni,     bas_upsop,  bas_attr,   bas_mode,    // 12-17 (14: sect hook)
    bas_stop,   bas_keyop,  bas_exit,   bas_gosub,  bas_err,    bas_return,  // 18-23
    bas_warn,   bas_godmi,  bas_empty,  bas_godmi,  bas_empty,  bas_msgop,   // 24-29
    bas_stsop,  bas_osop,   bas_colr,   bas_objop,  bas_filop,  bas_fop,     // 30-35
    bas_sccp,   bas_dboxop, bas_ddeop,  bas_dial,   bas_empty,  bas_gtcop,   // 36-41 (40: label)
    bas_ni,     bas_clipop, bas_varop,  bas_raise,  bas_resume, bas_endstep, // 42-47
    bas_toolop, bas_empty,                                                   // 48-49
};

int bas_ni(BAS_STATE *, const uint8_t *, int) { return BAS_E_NOTIMPL; }

int bas_empty(BAS_STATE *, const uint8_t *, int) { return 0; }

BAS_FRAME *bas_frame(void) {
  BAS_RUN *run = innermost();
  return run != nullptr ? topOf(run) : nullptr;
}

BasicParamBlock *bas_block(void) {
  BAS_FRAME *f = bas_frame();
  return f != nullptr ? f->pb : nullptr;
}

void bas_endCode(BAS_FRAME *frame) {
  if (frame == nullptr) return;
  frame->line = frame->codeEnd;
  frame->loaded = 0;
}

void bas_setRunState(int state) {
  if (BAS_RUN *run = innermost()) run->state = state;
}

int bas_return(BAS_STATE *state, const uint8_t *, int) {
  if (state != nullptr) state->kind = BAS_KIND_EVAL;
  return returnCommon(state, nullptr, state != nullptr);
}

int bas_return_value(BAS_STATE *state, const char *text) { return returnCommon(state, text, false); }

int bas_ipst(BasicParamBlock *pb) {
  BAS_CONTEXT *c = bas_root;
  if (c == nullptr) {
    pb->basicErr = BAS_E_NOINIT;
    pb->state = BAS_ST_ERROR;
    return 0;
  }
  if (c->ipstDepth < 0) {
    bs_all();
    c->ipstDepth = 0;
  }
  pb->exitCode = pb->stopCode = 0;
  pb->basicErr = 0;
  pb->msgText = nullptr;
  pb->state = BAS_ST_END;
  if (pb->codeStart == nullptr || pb->codeEnd == nullptr || pb->codeStart >= pb->codeEnd) return c->ipstDepth;

  BAS_RUN run{};
  com_ilink(&run.frames);
  com_ilink(&run.left);
  BAS_FRAME *base = &run.baseFrame;
  if (pb->subrFlag == 1 && c->run != nullptr) {
    if (BAS_FRAME *outer = topOf(c->run)) {
      base->dir = outer->dir;
      base->obj = outer->obj;
      base->graphSub = outer->graphSub;
    }
  }
  com_link(&run.frames, &base->link);
  run.base = base;
  run.prev = c->run;
  c->run = &run;
  ++c->ipstDepth;
  // The block's hooks stand in statement 14 and operators 35 and 0 while it
  // runs.
  const BAS_STMT savedSect = bas_st_tab[14];
  const BAS_OPER savedField = bas_bo_tab[35], savedVar = bas_bo_tab[0];
  bas_st_tab[14] = pb->sectHook != nullptr ? basx::hookAs<BAS_STMT>(pb->sectHook) : bas_ni;
  bas_bo_tab[35] = pb->fieldHook != nullptr ? basx::hookAs<BAS_OPER>(pb->fieldHook) : bo_df;
  bas_bo_tab[0] = pb->varHook != nullptr ? basx::hookAs<BAS_OPER>(pb->varHook) : bo_var;

  startFrame(base, pb, c);
  startDebugger(base, pb, c);
  if (g_statementRuns && g_quickLines)  // lines stepped to the long way are so with every statement
    runFrames<true>(&run, pb, c);
  else
    runFrames<false>(&run, pb, c);
  ipstFinish(&run, pb, c);

  bas_st_tab[14] = savedSect;
  bas_bo_tab[35] = savedField;
  bas_bo_tab[0] = savedVar;
  c->run = run.prev;
  return --c->ipstDepth;
}

}  // extern "C"
