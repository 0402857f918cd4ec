// dde_op (op 38): DDE conversations through the DDE client (veq/ddc_dde.h).
// The client's result is published as "!basrc".
//
//   sub-operation byte, then the operands, each ending with opcode 1:
//   0 initiate  variable, application, topic
//   1 advise    conversation, item, target, optional subroutine
//   2 unadvise  conversation, item
//   3 request   conversation, item, target
//   4 poke      conversation, item, value
//   5 terminate conversation
//   6 execute   conversation, command
// A target or poke value may be a structure operand: '?' [70] type name
// [1] [buffer name [1]] [71] [1].
#include <cstring>
#include <string>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_scope.h"
#include "veq/bas_srv.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/dci.h"
#include "veq/ddc_dde.h"

namespace {

using basst::Operands;
using basst::Value;

constexpr uint8_t kStructMark = '?', kArgsClose = 71, kEnd = 1;
constexpr size_t kConvLen = 49, kAppLen = 39;

// A target: a variable reference or a structure (type and instance name).
struct Target {
  bool structure = false;
  std::string name, instance;
};

std::string ddeopCut(const std::string &t, size_t n) { return t.substr(0, n); }

// A name with a leading '%' resolved.
std::string resolved(BAS_STATE *state, const std::string &name) {
  if (name.empty() || name[0] != '%') return name;
  const char *r = basx::resolve(name.c_str(), basx::buffers(state));
  return r != nullptr ? r : name;
}

// Reads a target operand: 0, or the evaluator's error.
int readTarget(BAS_STATE *state, Target &t) {
  if (state->cursor < state->end && *state->cursor == kStructMark) {
    t.structure = true;
    ++state->cursor;
    if (state->cursor < state->end && *state->cursor != kStructMark) ++state->cursor;  // the argument mark
    if (const int e = bas_expr(state)) return e;
    t.name.assign(state->result->text != nullptr ? state->result->text : "", state->result->length);
    if (state->cursor < state->end && *state->cursor != kArgsClose) {
      if (const int e = bas_expr(state)) return e;
      t.instance.assign(state->result->text != nullptr ? state->result->text : "", state->result->length);
    }
    if (state->cursor < state->end && *state->cursor == kArgsClose) ++state->cursor;
    if (state->cursor < state->end && *state->cursor == kEnd) ++state->cursor;
    t.name = resolved(state, ddeopCut(t.name, kConvLen));
    t.instance = resolved(state, ddeopCut(t.instance, kConvLen));
    return 0;
  }
  Value v;
  Operands ops(state);
  if (!ops.next(v)) return ops.err();
  t.name = resolved(state, ddeopCut(v.text, kConvLen));
  return 0;
}

void *lookup(const char *name) { return bas_scope_getCStruct(name); }

// The memory image of a structure target from its variables: the poke's
// result.
int pokeStruct(BAS_STATE *state, const std::string &conv, const std::string &item, const Target &t) {
  DCI_STDECL *decl = bas_scope_getCStruct(t.name.c_str());
  if (decl == nullptr) return -4;
  const basx::Buffers b = basx::buffers(state);
  TLV_ADM *instance = t.instance.empty() ? nullptr : com_gbid(t.instance.c_str(), 0, nullptr);
  DCI_STCALL *s = dci_stCall_new(decl, bas_scope_getCStruct, nullptr, 2, 0, instance, b.local, b.deflt, b.dial);
  int rc = -4;
  if (s != nullptr && dci_stCall_fillMem(s) == 10 && dci_stCall_getMem(s) != nullptr)
    rc = ddc_poke_struct(conv.c_str(), item.c_str(), dci_stCall_getMem(s), dci_stCall_memSize(s));
  dci_stCall_delete(s);
  return rc;
}

}  // namespace

extern "C" {

int bas_ddeop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  Operands ops(state);
  Value a, b, c;
  int rc = 0;
  const basx::Buffers bufs = basx::buffers(state);
  switch (sub) {
    case 0: {
      if (!ops.next(a) || !ops.next(b) || !ops.next(c)) return ops.err();
      char channel[kConvLen + 1] = {};
      rc = ddc_initiate(ddeopCut(b.text, kAppLen).c_str(), ddeopCut(c.text, kAppLen).c_str(), channel);
      const std::string var = resolved(state, a.text);
      if (rc == 0 && !var.empty()) basst::storeText(state, var, channel);
      break;
    }
    case 1:
    case 3: {
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      Target t;
      if (const int e = readTarget(state, t)) return e;
      const std::string conv = ddeopCut(a.text, kConvLen), item = ddeopCut(b.text, kConvLen);
      if (sub == 1) {
        if (!ops.next(c)) return ops.err();
        const std::string subr = resolved(state, ddeopCut(c.text, kConvLen));
        const char *sp = c.present && !subr.empty() ? subr.c_str() : nullptr;
        rc = t.structure ? ddc_advise_struct(conv.c_str(), item.c_str(), lookup, t.name.c_str(),
                                             t.instance.empty() ? nullptr : t.instance.c_str(), sp)
                         : ddc_advise(conv.c_str(), item.c_str(), t.name.empty() ? nullptr : t.name.c_str(), sp);
      } else {
        rc = t.structure ? ddc_request_struct(conv.c_str(), item.c_str(), lookup, t.name.c_str(),
                                              t.instance.empty() ? nullptr : t.instance.c_str(), bufs.local,
                                              bufs.deflt, bufs.dial)
                         : ddc_request(conv.c_str(), item.c_str(), t.name.c_str());
      }
      break;
    }
    case 2:
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      rc = ddc_unadvise(ddeopCut(a.text, kConvLen).c_str(), ddeopCut(b.text, kConvLen).c_str());
      break;
    case 4: {
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      const std::string conv = ddeopCut(a.text, kConvLen), item = ddeopCut(b.text, kConvLen);
      if (state->cursor < state->end && *state->cursor == kStructMark) {
        Target t;
        if (const int e = readTarget(state, t)) return e;
        rc = pokeStruct(state, conv, item, t);
      } else {
        if (!ops.next(c)) return ops.err();
        rc = ddc_poke(conv.c_str(), item.c_str(), c.c_str());
      }
      break;
    }
    case 5:
      if (!ops.next(a)) return ops.err();
      rc = ddc_trm(ddeopCut(a.text, kConvLen).c_str());
      break;
    case 6:
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      rc = ddc_execute(ddeopCut(a.text, kConvLen).c_str(), b.c_str());
      break;
    default: return 0;
  }
  return basst::publish(rc);
}

}  // extern "C"
