// Assignments: the value expression is evaluated, then the target
// reference's operator stores it (veq/bas_stmt.h).
#include "bas_int.h"
#include "veq/bas_stmt.h"

namespace {

// Operators that name an item and can take a value: the system variable
// (0), the data field by number (35) and the item references of the
// evaluator.
bool isTarget(uint8_t op) {
  switch (op) {
    case 0: case 35: case 37: case 38: case 42: case 48: case 51: case 52: case 63:
    case 65: case 66: case 67: case 68: case 70: case 71: return true;
    default: return false;
  }
}

// The assignment on the general path, out of line: the quick path's
// statements pay nothing for the evaluation it opens.
[[gnu::noinline]] int generalAssign(BAS_STATE *state, int opcode) {
  // The value and its store in one evaluation: the store finds the buffer
  // set the value's item references read.
  basx::EvaluationScope scope;
  // The evaluation leaves this state current for the store (bas_xpbSetErr
  // and bas_xpbSetPB for it, without the calls); prev is the one to restore.
  BAS_STATE *prev = nullptr;
  if (const int err = basx::evaluateOpen(state, &prev)) return err;
  BAS_XCTX &x = basx::g_xctx;
  if (state->cursor >= state->end || !isTarget(*state->cursor)) {
    x.cur = prev;
    return BAS_E_CODE;
  }
  state->kind = static_cast<int16_t>(opcode);
  const uint8_t *p = state->cursor;
  if (bas_bo_tab[*p] == bo_ua_df) {
    bo_ua_df(&p, state->result, 0, 0, nullptr);
  } else {
    basx::OtherCode other;
    bas_bo_tab[*p](&p, state->result, 0, 0, nullptr);
  }
  state->cursor = p;
  state->kind = BAS_KIND_EVAL;
  const int err = state->error;
  x.cur = prev;
  return err;
}

int assign(BAS_STATE *state, int opcode) {
  if (int err = 0; basx::quickAssign(state, &err)) return err;
  return generalAssign(state, opcode);
}

}  // namespace

extern "C" {

int bas_aass(BAS_STATE *state, const uint8_t *, int opcode) { return assign(state, opcode); }

int bas_nass(BAS_STATE *state, const uint8_t *, int opcode) { return assign(state, opcode); }

}  // extern "C"
