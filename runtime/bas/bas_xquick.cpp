// The quick path of numeric statements. An assignment, or the condition of
// an if-then, whose expression holds only plain item names, numeric
// constants, + - * / and the numeric comparisons is computed in the exact
// numbers of the fast path (bas_xfix.cpp) without the value stack: the
// operands are read in place, the intermediate results are never written
// as texts, and only the value to store is written, in the canonical form
// the general path gives it.
//
// The general path takes the whole statement over, from its start, where
// anything could differ: an operator of the table replaced (test doubles,
// hooks), the stack-trace hook, a field buffer (its hooks), a name with
// '%', '#', '!' or '$', an operand that is empty or not a number the fast
// path reads, a step that does not fit, a value stack short of room (the
// general path would grow it). Until the store nothing changes but the
// current item of the buffers read, which the general path sets again in
// the same order, so handing over late gives the same end state.
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"
#include "veq/bas_ip.h"
#include "veq/tlv.h"

namespace {

constexpr int kMaxSteps = 32;    // opcodes of an expression taken
constexpr int kDepth = 8;        // values held at once
constexpr size_t kMaxText = 64;  // longest operand text taken
// Free bytes of the value stack the general path needs at most for such an
// expression (kDepth items, heap copies of up to kFixText bytes, the 256
// bytes it keeps clear): with them it never grows the block.
constexpr int32_t kRoom = 2048;

bool g_on = true;
long g_runs = 0;  // statements run on the quick path

// Text of the last value stored.
char g_text[basx::kFixText];

enum class Kind : uint8_t { Item, Number, Arith, Compare };

struct Step {
  Kind kind;
  uint8_t op;
  const char *text;  // Item, Number: the name or number
  size_t len;
};

// A plain item reference: one of the operand forms "name NUL" the item
// operators read from the default buffer, in its built-in operator.
bool plainItemOp(uint8_t op) {
  switch (op) {
    case 37: case 38: case 42: case 63: case 70: case 71: return bas_bo_tab[op] == bo_ua_df;
    default: return false;
  }
}

// The name (or number) behind the opcode at p, within end; null when its
// NUL is missing.
const char *operandAt(const uint8_t *p, const uint8_t *end, size_t *len) {
  if (end - p < 2) return nullptr;
  const void *nul = std::memchr(p + 1, 0, static_cast<size_t>(end - p - 1));
  if (nul == nullptr) return nullptr;
  *len = static_cast<size_t>(static_cast<const uint8_t *>(nul) - (p + 1));
  return reinterpret_cast<const char *>(p + 1);
}

bool plainName(const char *name, size_t len) { return len > 0 && std::strchr("%#!$", name[0]) == nullptr; }

struct Expr {
  Step steps[kMaxSteps];
  int count = 0;
  bool items = false;      // reads an item
  bool ended = false;      // ends with opcode 1
  const uint8_t *after = nullptr;  // behind the expression
};

// The steps of the expression code from p to end; false when an opcode is
// one the quick path leaves to the general one.
bool scan(const uint8_t *p, const uint8_t *end, Expr &e) {
  while (p < end) {
    const uint8_t op = *p;
    if (op >= BAS_OPCOUNT) return false;
    const BAS_OPER fn = bas_bo_tab[op];
    if (op == 1 && fn == bo_end) {
      e.ended = true;
      ++p;
      break;
    }
    if ((op == 17 || op == 34 || op == 36 || op == 41) && fn == bo_skip) {
      ++p;
      continue;
    }
    if (e.count == kMaxSteps) return false;
    Step &s = e.steps[e.count++];
    s.op = op;
    if ((op >= 19 && op <= 22 && fn == (op == 19 ? bo_add : op == 20 ? bo_sub : op == 21 ? bo_div : bo_mul))) {
      s.kind = Kind::Arith;
      ++p;
    } else if (op >= 8 && op <= 13 && fn == bo_ncmp) {
      s.kind = Kind::Compare;
      ++p;
    } else if ((op == 40 && fn == bo_const) || plainItemOp(op)) {
      s.text = operandAt(p, end, &s.len);
      if (s.text == nullptr || s.len == 0 || s.len > kMaxText) return false;
      s.kind = op == 40 ? Kind::Number : Kind::Item;
      if (s.kind == Kind::Item) {
        if (!plainName(s.text, s.len)) return false;
        e.items = true;
      }
      p += s.len + 2;
    } else {
      return false;
    }
  }
  e.after = p;
  return true;
}

// A value of the evaluation: the number as the next operator reads it
// (held), and for a result of an operator the outcome it is written from.
struct Value {
  basx::Fix f;
  basx::FixOut out;
  bool held;
  bool result;
};

// The comparison of opcode op (= >= > <= < <>, from 8) on the outcome c.
bool compareHolds(int op, int c) {
  switch (op - 8) {
    case 0: return c == 0;
    case 1: return c >= 0;
    case 2: return c > 0;
    case 3: return c <= 0;
    case 4: return c < 0;
    default: return c != 0;
  }
}

// Whether the general path would run this expression just as the quick
// one: its hooks and tables as built in, room on the value stack.
bool usable(const BAS_STATE *state) {
  if (!g_on || !basx::fastArithmetic() || state->kind != BAS_KIND_EVAL) return false;
  if (bas_root != nullptr && bas_root->hook[5] != nullptr) return false;  // the stack trace sees every push
  const BAS_XCTX &x = basx::xc();
  return x.base != nullptr && x.sp - x.heapEnd >= kRoom;
}

// Evaluates the steps into v, the one value they leave, which an operator
// gave. False to leave the statement to the general path.
bool evaluate(const Expr &e, const basx::Buffers &b, Value &v) {
  if (e.items && basx::fieldBufferOf(b.deflt)) return false;  // its data hook may answer
  Value stack[kDepth];
  int n = 0;
  for (int i = 0; i < e.count; ++i) {
    const Step &s = e.steps[i];
    switch (s.kind) {
      case Kind::Item:
      case Kind::Number: {
        if (n == kDepth) return false;
        const char *text = s.text;
        size_t len = s.len;
        if (s.kind == Kind::Item) {
          uint16_t type = 0;
          text = basx::plainData(s.text, b, &len, &type);
          if (text == nullptr || len > kMaxText) return false;
        }
        Value &t = stack[n++];
        if (!basx::fixRead(text, len, t.f)) return false;
        t.held = true;
        t.result = false;
        break;
      }
      case Kind::Arith:
      case Kind::Compare: {
        if (n < 2 || !stack[n - 2].held || !stack[n - 1].held) return false;
        const basx::Fix &l = stack[n - 2].f, &r = stack[n - 1].f;
        Value &t = stack[n - 2];
        if (s.kind == Kind::Arith) {
          static constexpr char kOps[] = {'+', '-', '/', '*'};
          basx::FixOut out{};
          if (!basx::fixCompute(kOps[s.op - 19], l, r, out)) return false;
          t.out = out;
        } else {
          int c = 0;
          if (!basx::fixCompareOf(l, r, &c)) return false;
          t.out = basx::FixOut{'+', compareHolds(s.op, c) ? 1u : 0u, 0, 0, false};
        }
        t.held = basx::fixNormal(t.out, t.f);
        t.result = true;
        --n;
        break;
      }
    }
  }
  if (n != 1 || !stack[0].result) return false;
  v = stack[0];
  return true;
}

// What the general path leaves behind an expression whose last operator
// took the values below it: the work area over the free room.
void settle(BAS_STATE *state) {
  bs_wa();
  state->error = 0;
}

}  // namespace

namespace basx {

void setQuickStatements(bool on) { g_on = on; }
long quickRuns() { return g_runs; }

bool quickAssign(BAS_STATE *state, int *err) {
  if (!usable(state)) return false;
  Expr e;
  if (!scan(state->cursor, state->end, e) || !e.ended) return false;
  const uint8_t *target = e.after;
  if (target >= state->end || !plainItemOp(*target)) return false;
  size_t nameLen = 0;
  const char *name = operandAt(target, state->end, &nameLen);
  if (name == nullptr || !plainName(name, nameLen)) return false;
  const Buffers b = buffers(state);
  if (b.deflt != nullptr && fieldBufferOf(b.deflt)) return false;  // stored through the field-write hook
  Value v{};
  if (!evaluate(e, b, v)) return false;
  BAS_XCTX &x = xc();
  const size_t n = fixWrite(v.out, g_text);
  *x.left = BAS_VALUE{0, BAS_VT_NUMBER, static_cast<uint16_t>(n), g_text};
  state->result = x.left;
  x.endSeen = 1;
  settle(state);
  if (b.deflt != nullptr)
    tlv_witem(b.deflt, static_cast<uint16_t>(BAS_VT_NUMBER << 8), name, static_cast<int32_t>(n + 1), g_text);
  state->cursor = target + nameLen + 2;
  *err = 0;
  ++g_runs;
  return true;
}

bool quickCondition(BAS_STATE *state, bool *holds) {
  if (!usable(state)) return false;
  Expr e;
  if (!scan(state->cursor, state->end, e)) return false;
  Value v{};
  if (!evaluate(e, buffers(state), v)) return false;
  if (e.ended) xc().endSeen = 1;
  settle(state);
  state->cursor = e.after;
  // Only "+0" is false: a written outcome is that exactly when its
  // magnitude, cut to the decimals kept, is zero.
  basx::Fix f{};
  basx::fixNormal(v.out, f);
  *holds = f.mag != 0;
  ++g_runs;
  return true;
}

}  // namespace basx
