// Operands of the data statements: each is an expression that ends with
// opcode 1, read one after the other from the statement's cursor. A value
// is copied out of the value stack at once, so the next evaluation cannot
// move it.
#pragma once

#include <cstdint>
#include <string>

#include "veq/bas.h"
#include "veq/bas_expr.h"

namespace basst {

struct Value {
  std::string text;
  uint8_t type = BAS_VT_TEXT;
  bool present = false;
  const char *c_str() const { return text.c_str(); }
  bool bufferRef() const { return type == BAS_VT_BUFREF; }
};

class Operands {
 public:
  explicit Operands(BAS_STATE *state) : state_(state) {}
  // True while code is left behind the cursor.
  bool more() const { return state_->cursor < state_->end; }
  // Evaluates the next operand into v; an operand that is not there leaves
  // v empty (present false). False when the evaluation failed: err() holds
  // the evaluator's error.
  bool next(Value &v) {
    v = Value{};
    if (!more()) return true;
    if (const int e = bas_expr(state_)) {
      err_ = e;
      return false;
    }
    const BAS_VALUE *r = state_->result;
    v.text.assign(r->text != nullptr ? r->text : "", r->length);
    v.type = r->type;
    v.present = true;
    return true;
  }
  int err() const { return err_; }
  BAS_STATE *state() const { return state_; }

 private:
  BAS_STATE *state_;
  int err_ = 0;
};

// Reads the sub-operation byte at the cursor: false (malformed code) when
// the statement has none.
inline bool subOperation(BAS_STATE *state, int *code) {
  if (state->cursor >= state->end) return false;
  *code = *state->cursor++;
  return true;
}

}  // namespace basst
