// Calls of declared functions: the call statement (op 12) and the
// function-call operator of expressions (op 69), and the automation
// entry points, which this runtime does not support.
//
//   12 call   sub-operation byte (0 ups, 1 func, 2 tups, 3 a declared
//             function, 4 an object method, 5 a multi-dot call); for 3 the
//             name ([62] name NUL [1]) and the arguments, each ending with
//             opcode 1
//   69        [62] name NUL [1] [70] { argument [1] } [71]
//
// An argument is a structure operand ('?' ...), a field reference alone
// (an item reference whose code is the whole argument: passed by
// reference, written back when the parameter passes out) or any other
// expression (its value passed as a constant).
#include <cstring>
#include <string>

#include "bas_int.h"
#include "veq/bas_data.h"
#include "veq/bas_expr.h"
#include "veq/bas_func.h"
#include "veq/bas_scope.h"
#include "veq/bas_srv.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/dci.h"
#include "veq/stk_except.h"

namespace {

constexpr uint8_t kEnd = 1, kArgsOpen = 70, kArgsClose = 71, kStructMark = '?';

bool isFieldOp(uint8_t op) { return op == 37 || op == 42 || op == 51; }

// The argument at the cursor when it is a field reference alone: its name.
bool fieldArgument(const BAS_STATE *st, std::string &name, const uint8_t **behind) {
  const uint8_t *p = st->cursor;
  if (p >= st->end || !isFieldOp(*p)) return false;
  const void *nul = std::memchr(p + 1, 0, static_cast<size_t>(st->end - p - 1));
  if (nul == nullptr) return false;
  const auto *z = static_cast<const uint8_t *>(nul);
  if (z + 1 >= st->end || z[1] != kEnd) return false;
  name.assign(reinterpret_cast<const char *>(p + 1), static_cast<size_t>(z - p - 1));
  *behind = z + 2;
  return true;
}

struct Outcome {
  int retc;
  const char *name;
  int number;
  const char *comment;
};

Outcome outcomeOf(int state) {
  if (state >= 9) return {0, nullptr, 0, nullptr};
  switch (state) {
    case 2: return {-3, "dll", 1002, "Declaration missing"};
    case 3: return {-5, "dll", 1003, "Declaration mismatch"};
    case 4:
    case 8: return {-6, "veqsys", state, nullptr};
    case 6: return {-1, "dll", 2000, "DLL not found"};
    case 7: return {-2, "dll", 2001, "DLL procedure not found"};
    default: return {-4, "veqsys", 1100, "Memory cannot be allocated"};
  }
}

// Publishes the call's state: "!retc" and, on failure, a fatal exception.
void funcPublish(int state) {
  const Outcome o = outcomeOf(state);
  bas_sretc(o.retc, 0, 0);
  if (o.name != nullptr)
    stk_except_pushExceptRetc(nullptr, o.name, STK_EXC_FATAL, static_cast<int16_t>(o.number),
                              o.comment != nullptr ? o.comment : "", o.retc, nullptr);
}

// Reads the arguments up to the end of the statement or the marker 'G' and
// adds them to the call. False on an evaluator error.
bool addArguments(BAS_STATE *st, DCI_FUCALL *call, bool operatorForm) {
  while (st->cursor < st->end) {
    if (operatorForm && *st->cursor == kArgsClose) {
      ++st->cursor;
      return true;
    }
    std::string name;
    const uint8_t *behind = nullptr;
    if (*st->cursor == kStructMark) {
      // A structure operand: type name and buffer name expressions.
      ++st->cursor;
      if (st->cursor < st->end) ++st->cursor;
      if (bas_expr(st) != 0) return false;
      const std::string type(st->result->text != nullptr ? st->result->text : "", st->result->length);
      TLV_ADM *buffer = nullptr;
      if (st->cursor < st->end && *st->cursor == kArgsClose) {
        ++st->cursor;
      } else {
        if (bas_expr(st) != 0) return false;
        const std::string b(st->result->text != nullptr ? st->result->text : "", st->result->length);
        buffer = b.empty() ? nullptr : com_gbid(b.c_str(), 0, nullptr);
        if (st->cursor < st->end && *st->cursor == kArgsClose) ++st->cursor;
      }
      if (st->cursor < st->end && *st->cursor == kEnd) ++st->cursor;
      dci_fuCall_apStruct(call, type.c_str(), buffer);
    } else if (fieldArgument(st, name, &behind)) {
      st->cursor = behind;
      const char *resolved = basx::resolve(name.c_str(), basx::buffers(st));
      dci_fuCall_apField(call, resolved != nullptr && resolved[0] != '%' ? resolved : "");
    } else {
      if (bas_expr(st) != 0) return false;
      const std::string v(st->result->text != nullptr ? st->result->text : "", st->result->length);
      dci_fuCall_apConst(call, v.c_str());
    }
  }
  return true;
}

// The external call; the result text in *ret (operator form).
void external(BAS_STATE *st, DCI_FUDECL *decl, bool operatorForm, std::string *ret, bool *hasRet) {
  const basx::Buffers b = basx::buffers(st);
  DCI_FUCALL *call = dci_fuCall_new(decl, bas_scope_getCStruct, nullptr, b.local, b.deflt, b.dial);
  if (call != nullptr) {
    const bool ok = addArguments(st, call, operatorForm);
    if (ok || operatorForm) {
      const int saved = st->error;
      dci_fuCall_call(call);
      st->error = saved;
    }
    if (const char *r = dci_fuCall_retStr(call)) {
      *ret = r;
      *hasRet = true;
    }
  }
  funcPublish(dci_fuCall_state(call));
  dci_fuCall_delete(call);
}

// Reads the name expression at the cursor.
bool funcNameAt(BAS_STATE *st, std::string &name) {
  if (bas_expr(st) != 0) return false;
  name.assign(st->result->text != nullptr ? st->result->text : "", st->result->length);
  return true;
}

}  // namespace

extern "C" {

int bas_func(BAS_STATE *state) {
  std::string name;
  if (!funcNameAt(state, name)) {
    bas_sretc(-4, 0, 0);
    return 0;
  }
  if (DCI_FUDECL *decl = bas_scope_getCFunc(name.c_str())) {
    std::string ret;
    bool has = false;
    external(state, decl, false, &ret, &has);
    return 0;
  }
  return bas_gu_c_call(state, bas_scope_get_nusk_ups(name.c_str()));
}

int bo_func(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  BAS_STATE *st = basx::xc().cur;
  st->cursor = *cursor + 1;
  std::string name;
  if (!funcNameAt(st, name)) return -1;
  if (st->cursor < st->end && *st->cursor == kArgsOpen) ++st->cursor;
  std::string ret;
  bool has = false;
  if (DCI_FUDECL *decl = bas_scope_getCFunc(name.c_str())) {
    external(st, decl, true, &ret, &has);
  } else {
    // A graph-program function pushes its own result.
    bas_gu_c_func(st, bas_scope_get_nusk_ups(name.c_str()));
    *cursor = st->cursor;
    return st->error != 0 ? -1 : 0;
  }
  *cursor = st->cursor;
  if (st->error != 0) return -1;
  return bs_push(1, BAS_VT_TEXT, ret.c_str(), static_cast<int>(ret.size())) != 0 ? -1 : 0;
}

int bas_call(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (state->cursor >= state->end) return BAS_E_CODE;
  sub = *state->cursor++;
  switch (sub) {
    case 0:
    case 2: return bas_ups(state, sub == 2);
    case 3: return bas_func(state);
    case 4: return bas_obi_methodCall(state);
    case 5: return bas_obi_multiDotCall(state);
    default: return 0;
  }
}

int bas_obi_methodCall(BAS_STATE *) { return BAS_E_NOTIMPL; }
int bas_obi_multiDotCall(BAS_STATE *) { return BAS_E_NOTIMPL; }
int bas_obi_getObjectInfo(const char *) { return 0; }
int bas_obi_initCollectionLoop(void) { return 0; }
int bas_obi_nextCollectionItem(void) { return 0; }
int bas_obi_exitCollectionLoop(void) { return 0; }
int bas_obi_delete(void) { return 0; }

}  // extern "C"
