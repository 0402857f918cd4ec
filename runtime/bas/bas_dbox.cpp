// dbox_op (op 37): a VEQ-Basic program, usually a dialog-box procedure,
// reads and changes the running dialog boxes and their controls through the
// operations of the dialog-box runtime (veq/dbr.h). Boxes are found by the
// name of their data buffer through hook slot 11 (no name: the box whose
// procedure runs, the default box). The out-code of the operation is
// published as "!basrc"; without hook 11 there is no box to act on: 99.
//
//   sub-operation byte, operands each ending with opcode 1:
//   0 setfocus, 2 refresh, 8 continue   control
//   1 reset                             (a control operand, not used)
//   3 getattr                           control, attribute, variable
//   4 getallattr, 6 setallattr          control, buffer
//   5 setattr                           control, attribute, value
//   7 getboxattr                        [control,] buffer
//   9 refreshBox                        optional box name
//   10 InsertLines                      control, line, sub-line, type, data
//   11 DeleteLine, 12 DeleteSubLine     control, line
//   13 SetItemContents                  control, line, sub-line, type, text
//   14 GetItemContents                  control, line, sub-line, type, variable
//   15 SetProperty                      control, line, sub-line, type, value
//   16 GetProperty                      control, line, sub-line, type, target
//   17 GetGraphContents                 control, type, variable
//
// A control operand is "!controlID" (the control of the current box event),
// BOX.CONTROL (a control of the box BOX) or CONTROL (of the default box).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_ip.h"
#include "veq/bas_screen.h"
#include "veq/bas_var.h"
#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dbr.h"
#include "veq/tlv_bid.h"

namespace {

using basst::Operands;
using basst::Value;

constexpr size_t kTextMax = 127;  // control, attribute and type operands
constexpr int kLitName = 62;      // expression operator: a name taken as written

// Out-codes of the statement itself.
constexpr int kNoBuffer = 5;  // a buffer or variable operand names nothing
constexpr int kNoItem = 3;    // an "SDP" operand names no typed octet-string item
// The runtime's result when it could not write a result item; its out-code
// then says nothing, the statement reports "no memory".
constexpr int kWriteFailed = 51, kNoMemory = 5;
int outOf(int result, int out) { return out == 0 && result == kWriteFailed ? kNoMemory : out; }

// Hook 11: the running box of a buffer name (null: the default box).
using GetDbId = void *(*)(const char *name, BAS_STATE *state);
// Hook 10: the buffer that serves as local buffer for '%' references.
using GetDbBuf = const char *(*)(BAS_STATE *state);

std::string cut(const std::string &s, size_t n = kTextMax) { return s.substr(0, n); }

DbrBox *boxNamed(BAS_STATE *state, const std::string &name) {
  auto hook = basx::hookAs<GetDbId>(bas_hook(11));
  if (hook == nullptr) return nullptr;
  if (name.empty()) return static_cast<DbrBox *>(hook(nullptr, state));
  // An alias stands for its target: the box runs under the target's name.
  std::string use = name;
  if (TLV_ADM *b = com_gbid(name.c_str(), 0, nullptr)) {
    if (b->aliasMark == 1 && b->aliasTarget != nullptr) b = b->aliasTarget;
    if (const char *n = tlv_admBufName(b)) use = n;
  }
  return static_cast<DbrBox *>(hook(use.c_str(), state));
}

// The box and control name a control operand gives; false with *rc when
// "!controlID" finds no current control (the out-code of dbr_gname).
bool control(BAS_STATE *state, const Value &v, DbrBox **box, std::string *name, int *rc) {
  const std::string text = cut(v.text);
  if (text == "!controlID") {
    *box = boxNamed(state, "");
    int out = 0;
    const char *n = dbr_gname(*box, &out);
    if (n == nullptr) {
      *rc = out != 0 ? out : 2;
      return false;
    }
    *name = n;
    return true;
  }
  const size_t dot = text.find('.');
  if (dot == std::string::npos) {
    *box = boxNamed(state, "");
    *name = text;
  } else {
    *box = boxNamed(state, text.substr(0, dot));
    *name = text.substr(dot + 1);
  }
  return true;
}

TLV_ADM *bufferNamed(const std::string &name) {
  return name.empty() ? nullptr : com_gbid(name.c_str(), 0, nullptr);
}

// A buffer and item named by a variable operand of getattr: '%' resolved
// with hook 10's buffer as local buffer, BUF.ITEM, or an item of the
// current default buffer.
bool variable(BAS_STATE *state, std::string ref, TLV_ADM **buffer, std::string *item) {
  const basx::Buffers b = basx::buffers(state);
  if (!ref.empty() && ref[0] == '%') {
    TLV_ADM *local = b.local;
    if (auto hook = basx::hookAs<GetDbBuf>(bas_hook(10))) {
      const char *n = hook(state);
      if (TLV_ADM *h = n != nullptr ? bufferNamed(n) : nullptr) local = h;
    }
    const char *r = com_gfid(ref.c_str(), local, b.deflt, b.dial);
    ref = r != nullptr ? r : "";
    if (!ref.empty() && ref[0] == '%') return false;
  }
  const size_t dot = ref.find('.');
  if (dot != std::string::npos) {
    *buffer = bufferNamed(ref.substr(0, dot));
    *item = ref.substr(dot + 1);
  } else {
    *buffer = b.deflt;
    *item = ref;
  }
  return *buffer != nullptr && !item->empty();
}

// The typed octet-string item an "SDP" operand names: '%' resolved against
// local, default and dialogue buffer; BUF.ITEM or an item of the current
// default buffer. Null when there is none.
const uint8_t *sdpItem(BAS_STATE *state, std::string ref, int32_t *length) {
  const basx::Buffers b = basx::buffers(state);
  if (!ref.empty() && ref[0] == '%') {
    const char *r = com_gfid(ref.c_str(), b.local, b.deflt, b.dial);
    ref = r != nullptr ? r : "";
  }
  TLV_ADM *h = b.deflt;
  const size_t dot = ref.find('.');
  if (dot != std::string::npos) {
    h = bufferNamed(ref.substr(0, dot));
    ref.erase(0, dot + 1);
  }
  if (h == nullptr || ref.empty()) return nullptr;
  TLV_ITEMREF *r = tlv_sitem(h, BAS_IT_TOCTETS, ref.c_str());
  if (r == nullptr || tlv_typeGet(r->item) != BAS_IT_TOCTETS) return nullptr;
  *length = static_cast<int32_t>(r->item + tlv_length(r->item) - r->value);
  return r->value;
}

// The next operand taken as written: an operand that is a single name
// (variable, field or constant form: operator, name, NUL, end) gives the
// name itself, as if its operator were the literal-name operator; any
// other operand is evaluated. The code is never written to.
bool literalOperand(Operands &ops, Value &v) {
  BAS_STATE *state = ops.state();
  const uint8_t *p = state->cursor;
  if (p < state->end) {
    const int op = *p;
    if (op == '%' || op == '&' || op == '\'' || op == '*' || op == '3' || op == kLitName) {
      const void *nul = std::memchr(p + 1, 0, static_cast<size_t>(state->end - p - 1));
      const uint8_t *z = static_cast<const uint8_t *>(nul);
      if (z != nullptr && z + 1 < state->end && z[1] == 1) {
        v = Value{};
        v.text.assign(reinterpret_cast<const char *>(p + 1), static_cast<size_t>(z - p - 1));
        v.present = true;
        state->cursor = z + 2;
        return true;
      }
    }
  }
  return ops.next(v);
}

int32_t longOf(const Value &v) { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); }

// Data handed out by a Get operation, freed when it goes.
struct Owned {
  void *p = nullptr;
  ~Owned() { std::free(p); }
};

int dboxStoreText(BAS_STATE *state, const std::string &ref, const char *text) {
  const basx::Buffers b = basx::buffers(state);
  return bassputText(ref.c_str(), b.local, b.deflt, b.dial, text != nullptr ? text : "") != 0 ? 0 : kNoBuffer;
}

int storeOctets(BAS_STATE *state, const std::string &ref, const void *data, int32_t size) {
  const basx::Buffers b = basx::buffers(state);
  return bassputTOctet(ref.c_str(), b.local, b.deflt, b.dial, size, data) != 0 ? 0 : kNoBuffer;
}

// The bytes of a buffer's items become the whole contents of the buffer.
int storeBuffer(BAS_STATE *state, const std::string &name, const void *data, int32_t size) {
  TLV_ADM *target = bufferNamed(name);
  if (target == nullptr) return kNoBuffer;
  std::vector<uint8_t> copy(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  TLV_ADM *source = copy.empty() ? tlv_open(nullptr, 0, 0, nullptr, 0, nullptr)
                                 : tlv_open(copy.data(), size, size, nullptr, 0, nullptr);
  if (source == nullptr) return kNoBuffer;
  tlv_dall(target);
  bs_cpbuf(state, source, target, nullptr, nullptr);
  tlv_close(source);
  return 0;
}

// The line operations: control, line, sub-line, type and their last operand.
struct LineOp {
  Value ctl, line, sub, type, last;
};

bool lineOperands(Operands &ops, LineOp &o, bool subLine, bool literalLast(const std::string &type)) {
  if (!ops.next(o.ctl) || !ops.next(o.line)) return false;
  if (subLine && !ops.next(o.sub)) return false;
  if (!ops.next(o.type)) return false;
  o.type.text = cut(o.type.text);
  return literalLast(o.type.text) ? literalOperand(ops, o.last) : ops.next(o.last);
}

bool isSdp(const std::string &t) { return t == "SDP"; }
bool notBuffer(const std::string &t) { return t != "VEQ-buffer"; }
bool never(const std::string &) { return false; }

int run(BAS_STATE *state, int sub) {
  Operands ops(state);
  Value ctl, a, b;
  DbrBox *box = nullptr;
  std::string name;
  int rc = 0, out = 0;
  // Reads the control operand into box and name; false when the statement
  // ends here (evaluation error or no current control).
  auto target = [&](const Value &c) { return control(state, c, &box, &name, &rc); };
  switch (sub) {
    case 0:
    case 2:
    case 8:
      if (!ops.next(ctl)) return -ops.err();
      if (!target(ctl)) return rc;
      if (sub == 0) dbr_op_setFocus(box, name.c_str(), &out);
      if (sub == 2) dbr_op_refresh(box, name.c_str(), &out);
      if (sub == 8) dbr_op_continue(box, name.c_str(), &out);
      return out;
    case 1:
      while (ops.more())
        if (!ops.next(ctl)) return -ops.err();
      dbr_op_reset(boxNamed(state, ""), &out);
      return out;
    case 3: {
      Value var;
      if (!ops.next(ctl) || !ops.next(a) || !ops.next(var)) return -ops.err();
      TLV_ADM *buffer = nullptr;
      std::string item;
      if (!variable(state, var.text, &buffer, &item)) return kNoBuffer;
      if (!target(ctl)) return rc;
      return outOf(dbr_op_getAttr(box, name.c_str(), cut(a.text).c_str(), buffer, item.c_str(), &out), out);
    }
    case 4:
    case 6: {
      if (!ops.next(ctl) || !ops.next(b)) return -ops.err();
      TLV_ADM *buffer = bufferNamed(b.text);
      if (buffer == nullptr) return kNoBuffer;
      if (!target(ctl)) return rc;
      if (sub == 4) return outOf(dbr_op_getAllAttr(box, name.c_str(), buffer, &out), out);
      dbr_op_setAllAttr(box, name.c_str(), buffer, &out);
      return out;
    }
    case 5:
      if (!ops.next(ctl) || !ops.next(a) || !ops.next(b)) return -ops.err();
      if (!target(ctl)) return rc;
      dbr_op_setAttr(box, name.c_str(), cut(a.text).c_str(), b.c_str(), &out);
      return out;
    case 7: {
      // A buffer alone (the default box), or a control naming the box first.
      if (!ops.next(a)) return -ops.err();
      if (ops.more() && !ops.next(b)) return -ops.err();
      const Value &bufOp = b.present ? b : a;
      TLV_ADM *buffer = bufferNamed(bufOp.text);
      if (buffer == nullptr) return kNoBuffer;
      if (b.present) {
        if (!target(a)) return rc;
      } else {
        box = boxNamed(state, "");
      }
      return outOf(dbr_op_getBoxAttr(box, buffer, &out), out);
    }
    case 9:
      if (!ops.next(a)) return -ops.err();
      dbr_op_refreshBox(boxNamed(state, cut(a.text)), &out);
      return out;
    case 10:
    case 13:
    case 15: {
      LineOp o;
      if (!lineOperands(ops, o, true, sub == 13 ? never : isSdp)) return -ops.err();
      const int32_t line = longOf(o.line);
      std::vector<uint8_t> bytes;
      const void *data = o.last.c_str();
      int32_t size = static_cast<int32_t>(o.last.text.size()) + 1;
      if (sub != 13 && isSdp(o.type.text)) {
        const uint8_t *d = sdpItem(state, o.last.text, &size);
        if (d == nullptr) return kNoItem;
        bytes.assign(d, d + size);  // the operation may write into the buffer
        data = bytes.data();
      } else if (sub == 15 && o.type.text == "VEQ-buffer") {
        TLV_ADM *h = bufferNamed(o.last.text);
        if (h == nullptr) return kNoBuffer;
        size = tlv_admEffSize(h);
        bytes.assign(tlv_admBufStart(h), tlv_admBufStart(h) + size);
        data = bytes.data();
      }
      if (!target(o.ctl)) return rc;
      if (sub == 10)
        dbr_op_InsertLines(box, name.c_str(), line, static_cast<int16_t>(longOf(o.sub)), o.type.c_str(), data, &out);
      if (sub == 13)
        dbr_op_SetItemContents(box, name.c_str(), line, static_cast<int16_t>(longOf(o.sub)), o.type.c_str(),
                               o.last.c_str(), &out);
      if (sub == 15)
        dbr_op_SetProperty(box, name.c_str(), line, static_cast<int16_t>(longOf(o.sub)), o.type.c_str(), data, size,
                           &out);
      return out;
    }
    case 11:
    case 12:
      if (!ops.next(ctl) || !ops.next(a)) return -ops.err();
      if (!target(ctl)) return rc;
      if (sub == 11) dbr_op_DeleteLine(box, name.c_str(), longOf(a), &out);
      if (sub == 12) dbr_op_DeleteSubLine(box, name.c_str(), longOf(a), &out);
      return out;
    case 14: {
      LineOp o;
      if (!lineOperands(ops, o, true, never)) return -ops.err();
      if (!target(o.ctl)) return rc;
      char *text = nullptr;
      dbr_op_GetItemContents(box, name.c_str(), longOf(o.line), static_cast<int16_t>(longOf(o.sub)),
                             o.type.c_str(), &text, &out);
      Owned held{text};
      if (out == 0 && text != nullptr) return dboxStoreText(state, o.last.text, text);
      return out;
    }
    case 16: {
      LineOp o;
      if (!lineOperands(ops, o, true, notBuffer)) return -ops.err();
      if (!target(o.ctl)) return rc;
      void *data = nullptr;
      int32_t size = 0;
      dbr_op_GetProperty(box, name.c_str(), longOf(o.line), static_cast<int16_t>(longOf(o.sub)), o.type.c_str(),
                         &data, &size, &out);
      Owned held{data};
      if (out != 0 || data == nullptr) return out;
      if (o.type.text == "VEQ-buffer") return storeBuffer(state, o.last.text, data, size);
      if (isSdp(o.type.text)) return storeOctets(state, o.last.text, data, size);
      return dboxStoreText(state, o.last.text, std::string(static_cast<const char *>(data), size > 0 ? size : 0).c_str());
    }
    case 17: {
      Value var;
      if (!ops.next(ctl) || !ops.next(a) || !ops.next(var)) return -ops.err();
      const std::string type = cut(a.text);
      if (!target(ctl)) return rc;
      void *data = nullptr;
      int32_t size = 0;
      dbr_op_GetGraphContents(box, name.c_str(), type.c_str(), &data, &size, &out);
      Owned held{data};
      if (out != 0 || data == nullptr) return out;
      if (type == "ASCII-SDP")
        return dboxStoreText(state, var.text, std::string(static_cast<const char *>(data), size > 0 ? size : 0).c_str());
      return storeOctets(state, var.text, data, size);
    }
    default: return -BAS_E_NOTIMPL;
  }
}

}  // namespace

extern "C" {

int bas_dboxop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  if (bas_hook(11) == nullptr) {
    state->cursor = state->end;
    return basst::publish(99);
  }
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  const int rc = run(state, sub);
  if (rc < 0) return -rc;  // an evaluator error or an unknown sub-operation stops the program
  state->cursor = state->end;
  return basst::publish(rc);
}

}  // extern "C"
