// attr, color, var_op and field_op (veq/bas_data.h): statements on single
// variables and on the attributes of section fields.
#include <cstring>
#include <string>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/stk_veq.h"

namespace {

using basst::Operands;
using basst::publish;
using basst::Value;

constexpr uint8_t kValueFollows = 0x80;

// attr and color: the target's operator gets kind, flags and the bytes
// behind the flag byte in field mode.
int fieldAttribute(BAS_STATE *state, int opcode) {
  const uint8_t *p = state->cursor;
  if (state->end - p < 3) return BAS_E_CODE;
  const uint8_t kind = p[0], flags = p[1];
  const uint8_t *bytes = p + 2;
  p += 2;
  if ((flags & kValueFollows) != 0) {
    if (state->end - p < 5) return BAS_E_CODE;
    p += 4;
  }
  if (*p >= BAS_OPCOUNT) return BAS_E_CODE;
  BAS_STATE *prev = bas_xpbSetErr(state);
  state->kind = static_cast<int16_t>(opcode);
  bas_bo_tab[*p](&p, nullptr, kind, flags, bytes);
  state->cursor = p;
  state->kind = BAS_KIND_EVAL;
  const int err = state->error;
  bas_xpbSetPB(prev);
  return err;
}

// A variable reference with a leading '%' followed.
std::string resolved(BAS_STATE *state, const std::string &ref) {
  if (ref.empty() || ref[0] != '%') return ref;
  return basx::resolve(ref.c_str(), basx::buffers(state));
}

// The item a reference names, for copy and move: a qualified reference in
// its buffer, #name in the local buffer, !name in "curr", else the current
// default buffer. Null when the buffer or the item is missing.
TLV_ITEMREF *sourceItem(BAS_STATE *state, const std::string &ref) {
  const basx::Buffers b = basx::buffers(state);
  TLV_ADM *h = nullptr;
  std::string name = ref;
  if (ref.empty()) return nullptr;
  if (ref[0] == '#') {
    h = b.local;
  } else if (ref[0] == '!') {
    h = com_gbid("curr", 0, nullptr);
  } else if (ref[0] != '$' && ref.find('.') != std::string::npos) {
    char *rest = nullptr;
    h = com_gbid(ref.c_str(), '.', &rest);
    if (rest == nullptr) return nullptr;
    name = rest;
  } else {
    h = stk_veq_currDefaultId(nullptr);
    if (h == nullptr) h = b.deflt;
  }
  if (h == nullptr) return nullptr;
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name.c_str(), 0);
  if (r == nullptr || tlv_typeData(r->item) == TLV_DT_DELETED) return nullptr;
  return r;
}

// Writes the source's item into the destination with the source's kind.
bool copyVariable(BAS_STATE *state, const std::string &to, const std::string &from) {
  TLV_ITEMREF *r = sourceItem(state, from);
  if (r == nullptr) return false;
  const int dt = tlv_typeData(r->item);
  const ptrdiff_t room = r->item + tlv_length(r->item) - r->value;
  const size_t length = room > 0 ? static_cast<size_t>(room) : 0;
  // Copied before writing: the destination may live in the same buffer.
  std::string data(reinterpret_cast<const char *>(r->value), length);
  const basx::Buffers b = basx::buffers(state);
  TLV_ADM *deflt = stk_veq_currDefaultId(nullptr);
  if (deflt == nullptr) deflt = b.deflt;
  int done;
  if (dt == TLV_DT_TEXT)
    done = bassputText(to.c_str(), b.local, deflt, b.dial, data.c_str());
  else if (dt == TLV_DT_NUMTEXT)
    done = bassputNumeric(to.c_str(), b.local, deflt, b.dial, data.c_str());
  else
    done = bassputOctet(to.c_str(), b.local, deflt, b.dial, static_cast<int32_t>(data.size()), data.data());
  return done != 0;
}

}  // namespace

extern "C" {

int bas_attr(BAS_STATE *state, const uint8_t *, int opcode) { return fieldAttribute(state, opcode); }

int bas_colr(BAS_STATE *state, const uint8_t *, int opcode) { return fieldAttribute(state, opcode); }

int bas_varop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  Operands ops(state);
  Value first, second;
  if (!ops.next(first)) return ops.err();
  if ((code == 2 || code == 3) && !ops.next(second)) return ops.err();
  state->kind = BAS_KIND_EVAL;
  const std::string ref = resolved(state, first.text);
  const basx::Buffers b = basx::buffers(state);
  TLV_ADM *deflt = stk_veq_currDefaultId(nullptr);
  if (deflt == nullptr) deflt = b.deflt;
  switch (code) {
    case 0: bas_v00_votest(state, ref.c_str()); return 0;
    case 1: return publish(bassremoveField(ref.c_str(), b.local, deflt, b.dial) != 0 ? 0 : 3);
    case 2:
    case 3: {
      const std::string from = resolved(state, second.text);
      if (from.empty() || from[0] == '%' || ref.empty() || ref[0] == '%') return publish(3);
      if (!copyVariable(state, ref, from)) return publish(3);
      if (code == 3 && bassremoveField(from.c_str(), b.local, deflt, b.dial) == 0) return publish(3);
      return publish(0);
    }
    case 4: return publish(bassclearField(ref.c_str(), b.local, deflt, b.dial) != 0 ? 0 : 3);
    default: return BAS_E_NOTIMPL;
  }
}

int bas_fop(BAS_STATE *state, const uint8_t *, int opcode) {
  auto hook = basx::hookAs<BAS_FIELDOP>(bas_hook(8));
  if (hook == nullptr) return 0;
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  if (code < 1 || code > 3) return BAS_E_NOTIMPL;
  Operands ops(state);
  Value field, attribute, third;
  bool omitted = false;
  if (state->cursor < state->end && *state->cursor == 0) {
    if (state->end - state->cursor < 3) return BAS_E_CODE;
    state->cursor += 3;  // the current field
    omitted = true;
  } else if (!ops.next(field)) {
    return ops.err();
  }
  if (!ops.next(attribute)) return ops.err();
  if (code != 3 && !ops.next(third)) return ops.err();
  state->kind = BAS_KIND_EVAL;
  const std::string name = omitted ? std::string() : resolved(state, field.text);
  const char *f = omitted ? nullptr : name.c_str();
  switch (code) {
    case 1: hook(1, f, attribute.c_str(), third.c_str()); return 0;
    case 2: {
      const char *text = hook(2, f, attribute.c_str(), nullptr);
      const basx::Buffers b = basx::buffers(state);
      bs_ua_df(BAS_IT_TEXT, resolved(state, third.text).c_str(), text != nullptr ? text : "", b.local, b.deflt,
               b.dial, state->hook[1]);
      return 0;
    }
    default: hook(3, f, attribute.c_str(), nullptr); return 0;
  }
}

}  // extern "C"
