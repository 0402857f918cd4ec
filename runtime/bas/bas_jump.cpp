// Jumps: goto, if-then (line and statement), on-goto and the line jump they
// share (veq/bas_stmt.h).
#include <climits>
#include <cstring>

#include "bas_int.h"
#include "veq/bas_stmt.h"

namespace {

uint16_t target(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A condition holds unless its value is empty or "+0".
bool holds(const BAS_VALUE *v) {
  return v != nullptr && v->length != 0 && !(v->length == 2 && std::memcmp(v->text, "+0", 2) == 0);
}

bool g_jumps = true;

}  // namespace

namespace basx {
void setKeptJumps(bool on) { g_jumps = on; }

int gotoLine(BAS_FRAME *f, uint16_t line) {
  if (f == nullptr) return 0;
  const uint8_t *p = f->loaded != 0 && line >= bas_lineNo(f->line) ? f->line : f->codeStart;
  // The walk from p for this line number is the one taken before: the
  // frame's code is the same.
  const uint8_t *from = p == f->codeStart ? nullptr : p;
  BAS_JUMP &j = f->jumps[line % BAS_JUMPS];
  if (g_jumps && j.at != nullptr && j.line == line && j.from == from) {
    f->line = j.at;
    f->loaded = 0;
    return 0;
  }
  while (p < f->codeEnd) {
    const ptrdiff_t room = f->codeEnd - p;
    if (room < 4 || p[0] < 4 || p[0] > room) return BAS_E_CODE;
    if (bas_lineNo(p) >= line) {
      f->line = p;
      f->loaded = 0;
      j = BAS_JUMP{from, p, line};
      return 0;
    }
    const ptrdiff_t step = (p[0] + 1) & ~1;
    p = step < room ? p + step : f->codeEnd;
  }
  // Past the last line: a called program returns, the run's first ends.
  BAS_RUN *run = bas_root->run;
  if (f != run->base) return bas_return(nullptr, nullptr, 0);
  bas_endCode(f);
  run->state = BAS_CS_STOP;
  return 0;
}

int gotoStatement(BAS_FRAME *f, const uint8_t *s) {
  if (s[1] < 4) return BAS_E_CODE;
  return gotoLine(f, target(s + 2));
}

int passThen(BAS_FRAME *f, const uint8_t *s) {
  const uint8_t *next = s + s[1];
  const ptrdiff_t room = f->lineEnd - next;
  if (room <= 0) {
    f->stmt = f->lineEnd;
    return 0;
  }
  if (room < 2 || next[1] < 2 || next[1] > room) return BAS_E_CODE;
  f->stmt = next + next[1];
  return 0;
}
}  // namespace basx

extern "C" {

int32_t bas_intValue(const char *text, uint16_t length) {
  if (text == nullptr) return 0;
  size_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

int bas_sgoto(uint16_t line) { return basx::gotoLine(bas_frame(), line); }

int bas_goto(BAS_STATE *state, const uint8_t *, int) {
  if (state->end - state->cursor < 2) return BAS_E_CODE;
  return bas_sgoto(target(state->cursor));
}

int bas_lift(BAS_STATE *state, const uint8_t *, int) {
  if (state->end - state->cursor < 2) return BAS_E_CODE;
  const uint8_t *end = state->end;
  state->end = end - 2;
  bool quick = false;
  const bool done = basx::quickCondition(state, &quick);
  const int err = done ? 0 : bas_expr(state);
  state->end = end;
  if (err != 0) return err;
  return (done ? quick : holds(state->result)) ? bas_sgoto(target(end - 2)) : 0;
}

int bas_sift(BAS_STATE *state, const uint8_t *stmt, int) {
  bool quick = false;
  if (basx::quickCondition(state, &quick)) {
    if (quick) {
      int rc = 0;
      return basx::thenGoto(state, stmt, &rc) ? rc : 0;
    }
  } else {
    if (const int err = bas_expr(state)) return err;
    if (holds(state->result)) return 0;
  }
  // The statement behind "then" is passed over.
  return basx::passThen(bas_frame(), stmt);
}

int bas_ongoto(BAS_STATE *state, const uint8_t *, int) {
  if (const int err = bas_expr(state)) return err;
  const int32_t n = bas_intValue(state->result->text, state->result->length);
  if (n < 1 || (state->end - state->cursor) / 2 < n) return 0;
  return bas_sgoto(target(state->cursor + 2 * (n - 1)));
}

}  // extern "C"
