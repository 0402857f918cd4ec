// The evaluation loop, the operator table and the operators without a
// family of their own: end of expression, markers, constants, dots and the
// opcodes that have no operator here.
#include <array>
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"
#include "bas_xnul.h"
#include "veq/bas_func.h"
#include "veq/bas_ip.h"

namespace {

// operandName, inline for the constants here.
[[gnu::always_inline]] inline const char *nameAt(const uint8_t *p, size_t *len) {
  const uint8_t *end = basx::xc().cur->end;
  if (end == nullptr || p >= end) return nullptr;
  const auto room = static_cast<size_t>(end - p);
  const size_t n = basx::nulWithin(p, room);
  if (n == room) return nullptr;
  *len = n;
  return reinterpret_cast<const char *>(p);
}

}  // namespace

int bo_end(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  basx::xc().endSeen = 1;
  return 1;
}

// Unary plus, closing parenthesis, index and parameter markers.
int bo_skip(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  return 0;
}

namespace {

// A dot ends the evaluation and leaves the cursor on it.
int opDot(const uint8_t **, BAS_VALUE *, int, int, const uint8_t *) { return 1; }

// Operators that are not there (also the automation calls, which answer
// the Basic error 7).
int opNone(const uint8_t **, BAS_VALUE *, int, int, const uint8_t *) { return basx::fail(BAS_XE_NOTIMPL); }

}  // namespace

// Text (39, 62) and numeric (40) constants: pushed in place; an empty one
// is an empty text.
namespace {

// The constant at p (*cursor), of opcode op (39 text, 40 number, 62 text:
// its text up to a NUL within the code), pushed as it stands in the code,
// the cursor behind it; bo_const, and the evaluation loop in place. The
// context is set up (its current state is there).
[[gnu::always_inline]] inline int pushConstant(const uint8_t *p, uint8_t op, const uint8_t **cursor) {
  BAS_XCTX &x = basx::g_xctx;
  const uint8_t *end = x.cur->end;
  const uint8_t *text = p + 1;
  // As addresses: a null end lies below every text.
  if (reinterpret_cast<uintptr_t>(text) >= reinterpret_cast<uintptr_t>(end)) [[unlikely]]
    return basx::fail(BAS_XE_CODE);
  const auto room = static_cast<size_t>(end - text);
  const size_t len = basx::nulWithin(text, room);
  if (len == room) [[unlikely]]
    return basx::fail(BAS_XE_CODE);
  const uint8_t type = op == 40 ? BAS_VT_NUMBER : BAS_VT_TEXT;
  *cursor = p + len + 2;
  if (len == 0) return basx::pushEmpty();
  // pushTextRead for a text that is there in a context that is set up.
  uint8_t *const base = x.base;
  const int32_t sp = x.sp;
  const auto *chars = reinterpret_cast<const char *>(text);
  if (base == nullptr || len > 0xFFFF) [[unlikely]]
    return basx::pushTextSlow(type, chars, len, 0);
  basx::storeItem(base + sp, 0, type, static_cast<uint16_t>(len), chars);
  x.sp = sp - BAS_ITEM;
  if (bas_root != nullptr && bas_root->hook[5] != nullptr) [[unlikely]]
    return basx::tracedPush(BAS_VALUE{0, type, static_cast<uint16_t>(len), const_cast<char *>(chars)});
  if (sp - BAS_ITEM - x.heapEnd >= basx::kHeapReserve) [[likely]]
    return 0;
  return basx::growForReserve();
}

}  // namespace

int bo_const(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  basx::xc();  // sets the context up
  const uint8_t *p = *cursor;
  return pushConstant(p, *p, cursor);
}

namespace {

// The operators of the table that keep the evaluation's buffer set
// (evaluationBuffers): they run no other code and leave the object stack
// as it is, or forget the set themselves where they may (the item
// operator); null for every other opcode. An entry of the operator table
// replaced by another operator forgets it after every call. The constants
// and the end of expression keep it too: the loop runs them in place
// (kInPlace) while their entries are bo_const and bo_end.
constexpr auto kKeeping = [] {
  std::array<BAS_OPER, BAS_OPCOUNT> t{};
  for (int op : {37, 38, 42, 48, 51, 52, 63, 65, 66, 67, 68, 70, 71}) t[op] = bo_ua_df;
  for (int op : {17, 34, 36, 41}) t[op] = bo_skip;
  for (int op = 8; op <= 13; ++op) t[op] = bo_ncmp;
  t[19] = bo_add;
  t[20] = bo_sub;
  t[21] = bo_div;
  t[22] = bo_mul;
  return t;
}();
constexpr auto kInPlace = [] {
  std::array<BAS_OPER, BAS_OPCOUNT> t{};
  for (int op : {39, 40, 62}) t[op] = bo_const;
  t[1] = bo_end;
  return t;
}();

// The evaluation loop of bas_expr and of the assignment (kStore: the
// evaluation's state stays current for the store without an error, *prevOut
// the state to make current again after it).
template <bool kStore>
[[gnu::always_inline]] inline int evaluationLoop(BAS_STATE *state, BAS_STATE **prevOut) {
  using basx::fail;
  BAS_XCTX &x = basx::xc();
  // bas_xpbSetErr for a state that is there, without the call.
  BAS_STATE *prev = x.cur;
  x.cur = state;
  state->error = 0;
  // An evaluation with none open around it: what the operand slots hold is
  // left from earlier ones and dead. Emptied, so that the work area's low
  // mark (lowMark) keeps no room for it: when the block grows then does not
  // depend on how the statements before filled the slots (the quick path
  // fills them otherwise than the operators do).
  if (prev == &basx::g_noState) {
    const BAS_VALUE empty{BAS_VF_EMPTY, BAS_VT_TEXT, 0, basx::kEmptyText};
    x.slot[0] = x.slot[1] = x.slot[2] = empty;
  }
  if (x.base == nullptr) {
    fail(BAS_XE_STACK);
  } else {
    const uint8_t *start = state->cursor;
    while (state->cursor < state->end) {
      const uint8_t *p = state->cursor;
      const uint8_t op = *p;
      if (op >= BAS_OPCOUNT) {
        fail(BAS_XE_CODE);
        break;
      }
      const BAS_OPER oper = bas_bo_tab[op];
      int rc;
      if (oper == kKeeping[op]) [[likely]] {
        rc = oper(&state->cursor, nullptr, 0, 0, nullptr);
      } else if (oper == kInPlace[op] && op != 1) {
        rc = pushConstant(p, op, &state->cursor);  // bo_const
      } else if (oper == kInPlace[op]) {
        // bo_end.
        state->cursor = p + 1;
        x.endSeen = 1;
        break;
      } else {
        basx::OtherCode other;
        rc = oper(&state->cursor, nullptr, 0, 0, nullptr);
      }
      if ((rc | state->error) != 0) break;
    }
    // Code that evaluates to nothing (it starts with a dot, which ends an
    // evaluation where it stands) is malformed: a caller reading operands
    // or arguments until the end would read it again and again.
    if (state->error == 0 && state->cursor == start && start < state->end) fail(BAS_XE_CODE);
  }
  if (state->error == 0) {
    basx::popResult(x, x.left);
    state->result = x.left;
  }
  if constexpr (kStore) {
    if (state->error == 0) {
      *prevOut = prev;
      return 0;
    }
  }
  x.cur = prev;
  return state->error;
}

}  // namespace

namespace {

// Operators that name an item and can take a value: the system variable
// (0), the data field by number (35) and the item references of the
// evaluator.
constexpr auto kTarget = [] {
  std::array<bool, 256> t{};
  for (int op : {0, 35, 37, 38, 42, 48, 51, 52, 63, 65, 66, 67, 68, 70, 71}) t[op] = true;
  return t;
}();

}  // namespace

namespace basx {

const char *operandName(const uint8_t *p, size_t *len) { return nameAt(p, len); }

int generalAssign(BAS_STATE *state, int opcode) {
  // The value and its store in one evaluation: the store finds the buffer
  // set the value's item references read.
  EvaluationScope scope;
  // The evaluation leaves this state current for the store (bas_xpbSetErr
  // and bas_xpbSetPB for it, without the calls); prev is the one to restore.
  BAS_STATE *prev = nullptr;
  if (const int err = evaluationLoop<true>(state, &prev)) return err;
  BAS_XCTX &x = g_xctx;
  if (state->cursor >= state->end || !kTarget[*state->cursor]) {
    x.cur = prev;
    return BAS_E_CODE;
  }
  state->kind = static_cast<int16_t>(opcode);
  const uint8_t *p = state->cursor;
  if (bas_bo_tab[*p] == bo_ua_df) {
    bo_ua_df(&p, state->result, 0, 0, nullptr);
  } else {
    OtherCode other;
    bas_bo_tab[*p](&p, state->result, 0, 0, nullptr);
  }
  state->cursor = p;
  state->kind = BAS_KIND_EVAL;
  const int err = state->error;
  x.cur = prev;
  return err;
}

}  // namespace basx

extern "C" {

BAS_OPER bas_bo_tab[BAS_OPCOUNT] = {
    bo_var,    bo_end,     bo_acmp,   bo_acmp,   bo_acmp,   bo_acmp,   bo_acmp,   bo_acmp,    // 0-7
    bo_ncmp,   bo_ncmp,   bo_ncmp,   bo_ncmp,   bo_ncmp,   bo_ncmp,   bo_concat, bo_substr,  // 8-15
    bo_str,    bo_skip,    bo_neg,    bo_add,    bo_sub,    bo_div,    bo_mul,    bo_abs,     // 16-23
    bo_int,    bo_sgn,    bo_tim,    bo_day,    bo_sys,    bo_len,    bo_num,    bo_dat,     // 24-31
    bo_cdv,    bo_pos,    bo_skip,    bo_df,     bo_skip,    bo_ua_df,  bo_ua_df,  bo_const,    // 32-39
    bo_const,   bo_skip,    bo_ua_df,  bo_cdc,    bo_logic,  bo_logic,  bo_logic,  bo_logic,   // 40-47
    bo_ua_df,  opNone,    opNone,    bo_ua_df,  bo_ua_df,  bo_veqdir, bo_veqfile, bo_isclass, // 48-55
    bo_tocase, bo_ustr,   bo_bufref, bo_expand, bo_itref,  bo_hex,    bo_const,   bo_ua_df,   // 56-63
    opNone,    bo_ua_df,  bo_ua_df,  bo_ua_df,  bo_ua_df,  bo_func,   bo_ua_df,  bo_ua_df,   // 64-71
    opNone,    opNone,    opNone,    opNone,    opDot,     opDot,     opNone,    opNone,     // 72-79
    bo_pos,    bo_rpos,                                                                      // 80-81
};

int bas_expr(BAS_STATE *state) {
  basx::EvaluationScope scope;
  return evaluationLoop<false>(state, nullptr);
}

}  // extern "C"
