// The statements through which a program talks to the teller's screen:
// msg_op (message line and message boxes), sts_op (status line), mode (its
// indicators), key_op (keys, key conversion, soft keys), screencopy,
// gtc_op (plug-in controls, through hook slot 9) and tool_op (tool-bar
// elements that show dialog boxes). They reach the handlers through the
// screen table (veq/bas_screen.h).
//
//   29 msg_op  sub-op, attribute byte (bit 7: 4 bytes of drawing flags
//              follow), operands
//   30 sts_op  sub-op, attribute byte, text
//   17 mode    action byte (1 on, 2 or 4 off, 3 toggle), indicator byte
//              (1 "au", 2 "gu", 3 "dropdown")
//   19 key_op, 48 tool_op  sub-op, operands ending with opcode 1
//   36 screencopy  path
//   41 gtc_op  whatever the plug-in control operation reads
#include <cstdio>
#include <cstring>
#include <string>

#include "bas_files.h"
#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_ip.h"
#include "veq/bas_screen.h"
#include "veq/bas_stmt.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"

namespace {

using basst::Operands;
using basst::Value;

// ---------------------------------------------------------------------------
// The least forms of the screen services.

int none0() { return 0; }
int noWrite(uint32_t, const char *, int) { return 0; }
int noAck(int, TLV_ADM *, uint8_t *, uint8_t *, int, const char *, const char *) { return 0; }
int noBox(const char *, int, int, int, int) { return 0; }
int noErase(int) { return 0; }
int noWrappl(uint32_t, const char *) { return 0; }
int noBar(char *, size_t, char *, size_t, int *, char *, size_t) { return 0; }
int noSsk(const char *, const char *, int) { return 0; }
int noExecute(void *) { return 0; }
int noAttach(uintptr_t, uintptr_t, int, int, BAS_TBARDELETE, int32_t, void *, TLV_ADM *) { return 0; }
int noReplace(uintptr_t, uintptr_t, BAS_TBARDELETE, int32_t, void *, TLV_ADM *) { return 0; }
int noElement(uintptr_t) { return 0; }
int noSet(uintptr_t, int, const char *) { return 0; }
uintptr_t noWindow(void *) { return 0; }

const BAS_SCREEN kLeast = {none0,   noWrite,     noAck,    noBox,     noErase,    noWrappl, noBar,
                           noSsk,   noExecute,   noAttach, noReplace, noElement,  noElement, noElement,
                           noSet,   none0,       noWindow};
const BAS_SCREEN *g_screen = &kLeast;

const BAS_SCREEN &scr() { return *g_screen; }

// ---------------------------------------------------------------------------
// Operands.

// The attribute operand: drawing flags.
bool attribute(BAS_STATE *state, uint32_t *flags, bool *alarm) {
  if (state->cursor >= state->end) return false;
  const uint8_t a = *state->cursor++;
  if (alarm != nullptr) *alarm = (a & 0x40) != 0;
  if ((a & 0x80) != 0) {
    if (state->end - state->cursor < 4) return false;
    const uint8_t *p = state->cursor;
    *flags = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
    state->cursor += 4;
  } else {
    *flags = vth_xtat(a);
  }
  return true;
}

// Splits "directory.object.number" (number 1 when not given).
void objectReference(const std::string &ref, std::string &dir, std::string &obj, int *number) {
  const size_t first = ref.find('.');
  const size_t second = first == std::string::npos ? std::string::npos : ref.find('.', first + 1);
  dir = first == std::string::npos ? std::string() : ref.substr(0, first);
  obj = first == std::string::npos ? ref : ref.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  *number = second == std::string::npos ? 1 : std::atoi(ref.c_str() + second + 1);
  if (*number == 0) *number = 1;
  dir = dir.substr(0, 80);
  obj = obj.substr(0, 32);
}

// The built-in list of acknowledgement keys: unnamed items 0xC4nn, nn the
// key type, holding the accepted key values.
TLV_ADM *ackKeys() {
  static TLV_ADM *keys = nullptr;
  if (keys != nullptr) return keys;
  keys = tlv_openUsr(nullptr, 0, 256);
  if (keys == nullptr) return nullptr;
  const uint8_t three[] = {24}, eight[] = {5, 15, 7, 8, 18, 9, 26};
  tlv_wnid(keys, 0xC403, sizeof three, three);
  tlv_wnid(keys, 0xC408, sizeof eight, eight);
  for (uint16_t t : {28, 29, 30, 31, 26, 27, 23, 25, 24}) tlv_wnid(keys, static_cast<uint16_t>(0xC400 | t), 0, nullptr);
  return keys;
}

void putCurr(const char *name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%+d", value);
  if (TLV_ADM *curr = com_gbid("curr", 0, nullptr)) tlv_witem(curr, BAS_IT_NUMBER, name, 0, text);
}

// A base name: path up to the last '/' or '\' removed, extension from the
// first '.' removed, trailing blanks removed.
std::string baseName(const char *text) {
  std::string s = text != nullptr ? text : "";
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.erase(dot);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The part of the program name before its first '.'.
std::string programPart(const BAS_STATE *state) {
  std::string p = state->progName != nullptr ? state->progName : "";
  const size_t dot = p.find('.');
  return dot == std::string::npos ? p : p.substr(0, dot);
}

int afterConversion() {
  if (vth_pool_isExitInMissingObject() != 0) {
    if (BAS_FRAME *f = bas_frame()) {
      f->pb->exitCode = 0;
      f->pb->state = BAS_ST_EXIT;
      bas_endCode(f);
      bas_setRunState(BAS_CS_END);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// tool_op.

constexpr int kSides = 4;
const char *const kSideWords[kSides] = {"Upper", "Left", "Right", "Lower"};

TLV_ADM *named(const std::string &name) { return name.empty() ? nullptr : com_gbid(name.c_str(), 0, nullptr); }

// The element of a buffer: its box's window; 0 for none.
uintptr_t elementOf(TLV_ADM *h) {
  if (h == nullptr || tlv_admBoxId(h) == 0) return 0;
  return static_cast<uintptr_t>(tlv_admBoxId(h));
}

int attach(BAS_STATE *state, int sub, Operands &ops) {
  Value ref, name, box, side;
  if (sub == 2 || sub == 3) {
    if (!ops.next(ref)) return ops.err();
  }
  if (!ops.next(name)) return ops.err();
  const bool replace = sub == 4;
  TLV_ADM *h = named(name.text);
  bool opened = false;
  if (replace && (h == nullptr || elementOf(h) == 0)) {
    Value rest;
    while (ops.more())
      if (!ops.next(rest)) return ops.err();
    return basst::publish(1);
  }
  if (h == nullptr) {
    h = tlv_openUsr(name.c_str(), 0, 1024);
    if (h == nullptr) return BAS_E_MEMORY;
    opened = true;
  }
  // The box reference: byte 1 alone means omitted.
  std::string dir, obj;
  if (ops.more() && *state->cursor == 1) {
    ++state->cursor;
  } else if (ops.more()) {
    if (!ops.next(box)) {
      if (opened) tlv_close(h);
      return ops.err();
    }
    std::string r = box.text;
    if (r.find('.') == std::string::npos) {
      BAS_FRAME *f = bas_frame();
      const std::string d = f != nullptr && f->dir != nullptr ? f->dir : programPart(state);
      r = d + "." + r.substr(0, 32);
    }
    const size_t dot = r.find('.');
    dir = r.substr(0, dot);
    obj = r.substr(dot + 1, 32);
  }
  int sideNo = 0;
  if (ops.more()) {
    if (!ops.next(side)) {
      if (opened) tlv_close(h);
      return ops.err();
    }
    sideNo = -1;
    for (int i = 0; i < kSides; ++i)
      if (side.text == kSideWords[i]) sideNo = i;
    if (sideNo < 0) {
      if (opened) tlv_close(h);
      return basst::publish(4);
    }
  }
  auto newBox = basx::hookAs<void *(*)(TLV_ADM *, const char *, const char *)>(bas_hook(13));
  void *made = newBox != nullptr ? newBox(h, dir.c_str(), obj.c_str()) : nullptr;
  if (made == nullptr) {
    // Only a buffer this statement opened is closed: an existing one may
    // be the program's own or the old element's data.
    if (opened) tlv_close(h);
    return basst::publish(2);
  }
  const uintptr_t window = scr().boxWindow(made);
  static const int kinds[] = {0, 3, 2, 1};
  if (replace) {
    scr().tbarReplace(elementOf(h), window, tbarDelete, tlv_admBoxId(h), made, h);
  } else {
    const uintptr_t reference = (sub == 2 || sub == 3) ? elementOf(named(ref.text)) : 0;
    scr().tbarAttach(window, reference, sideNo, kinds[sub], tbarDelete, static_cast<int32_t>(window), made, h);
  }
  tlv_admSetBoxId(h, static_cast<int32_t>(window));
  scr().tbarRefresh();
  scr().skhDboxExecute(made);
  return basst::publish(0);
}

}  // namespace

extern "C" {

const BAS_SCREEN *bas_screen(void) { return g_screen; }

const BAS_SCREEN *bas_screen_set(const BAS_SCREEN *table) {
  const BAS_SCREEN *old = g_screen;
  g_screen = table != nullptr ? table : &kLeast;
  return old == &kLeast ? nullptr : old;
}

int bas_msgop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  uint32_t flags = 0;
  bool alarm = false;
  if (!attribute(state, &flags, &alarm)) return BAS_E_CODE;
  Operands ops(state);
  Value text;
  switch (sub) {
    case 1: scr().mlhErase(); return 0;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: {
      if (!ops.next(text)) return ops.err();
      static const int kinds[] = {0, 0, 0, 0, 0, 8, 16, 2};
      if (alarm) vth_bekb(1);
      if (!text.text.empty()) scr().mlhWrite(flags, text.c_str(), sub == 2 ? 0 : kinds[sub]);
      return 0;
    }
    case 3: {
      Value ref;
      if (!ops.next(ref)) return ops.err();
      std::string dir, obj;
      int number = 1;
      if (ref.present) objectReference(ref.text, dir, obj, &number);
      const int before = bas_basdeb();
      BAS_HOOK saved[5];
      std::memcpy(saved, state->hook, sizeof saved);
      uint8_t type = 0, value = 0;
      if (vth_gsig() != 0) {
        // A pending dialogue signal does not end the wait.
      }
      scr().mlhAck(54, ackKeys(), &type, &value, number, obj.c_str(), dir.c_str());
      std::memcpy(state->hook, saved, sizeof saved);
      if (before == 0 && bas_basdeb() != 0) bas_setRunState(BAS_CS_DEBUG);
      putCurr("!keytype", type);
      putCurr("!keyval", value & 0x7F);
      return 0;
    }
    case 8: {
      Value title, n[4];
      if (!ops.next(title)) return ops.err();
      int v[4] = {-1, -1, -1, -1};
      for (int i = 0; i < 4; ++i) {
        if (!ops.next(n[i])) return ops.err();
        if (n[i].present) v[i] = bas_intValue(n[i].c_str(), static_cast<uint16_t>(n[i].text.size()));
      }
      const std::string t = title.text.substr(0, 127);
      scr().mlhBox(t.c_str(), v[0], v[1], v[2], v[3]);
      return 0;
    }
    default: return 0;
  }
}

int bas_stsop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  uint32_t flags = 0;
  if (!attribute(state, &flags, nullptr)) return BAS_E_CODE;
  if (sub == 1) {
    scr().slhErase(1);
    return 0;
  }
  if (sub != 2) return 0;
  Operands ops(state);
  Value text;
  if (!ops.next(text)) return ops.err();
  scr().slhWrappl(flags, text.c_str());
  return 0;
}

int bas_mode(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  if (state->end - state->cursor < 2) return BAS_E_CODE;
  const int action = state->cursor[0], which = state->cursor[1];
  state->cursor += 2;
  static const int indicators[] = {-1, 0, 1, 17};
  if (which < 1 || which > 3) return 0;
  const int a = action == 1 ? SLH_ON : (action == 2 || action == 4) ? SLH_OFF : action == 3 ? SLH_TOGGLE : 0;
  if (a != 0) slh_switch(a, indicators[which]);
  return 0;
}

int bas_keyop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  Operands ops(state);
  Value a, b, c;
  switch (sub) {
    case 1: {
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      BasicParamBlock *pb = bas_block();
      if (pb != nullptr && pb->keyType != nullptr && pb->keyValue != nullptr) {
        *pb->keyType = static_cast<uint8_t>(bas_intValue(a.c_str(), static_cast<uint16_t>(a.text.size())));
        *pb->keyValue = static_cast<uint8_t>(bas_intValue(b.c_str(), static_cast<uint16_t>(b.text.size())));
      }
      return 0;
    }
    case 2: {
      if (!ops.next(a)) return ops.err();
      if (auto hook = basx::hookAs<int (*)(const char *)>(state->hook[4])) hook(a.c_str());
      return 0;
    }
    case 3: {
      if (!ops.next(a) || !ops.next(b)) return ops.err();
      auto qualify = [&](const std::string &n) { return n.find('.') != std::string::npos ? n : programPart(state) + "." + n; };
      std::string list = qualify(a.text);
      if (b.present && !b.text.empty()) list += "," + qualify(b.text);
      list = list.substr(0, 511);
      vth_ctget(list.c_str(), nullptr);
      return afterConversion();
    }
    case 4:
      vth_ctget(nullptr, nullptr);
      return afterConversion();
    case 5: {
      if (!ops.next(a)) return ops.err();
      std::string dir, obj;
      int number = 1;
      objectReference(a.text, dir, obj, &number);
      vth_ptget(obj.c_str(), dir.c_str());
      return 0;
    }
    case 6: vth_ptget(nullptr, nullptr); return 0;
    case 7: vth_kbclr(); return 0;
    case 8: {
      if (!ops.next(a)) return ops.err();
      char dir[128] = {}, obj[128] = {}, subObj[128] = {};
      int key = 0;
      std::string text;
      if (scr().skhGcsk(dir, sizeof dir, obj, sizeof obj, &key, subObj, sizeof subObj) != 0) {
        text = baseName(dir) + "." + baseName(obj) + "." + std::to_string(key);
        if (subObj[0] != '\0') text += ">" + std::string(subObj);
      }
      if (!a.text.empty()) basst::storeText(state, a.text, text);
      return 0;
    }
    case 9: {
      while (ops.more())
        if (!ops.next(a)) return ops.err();
      return 0;
    }
    case 10: {
      if (!ops.next(a)) return ops.err();
      while (ops.more())
        if (!ops.next(b)) return ops.err();
      std::string dir, obj;
      int number = 1;
      objectReference(a.text, dir, obj, &number);
      scr().skhSsk(dir.c_str(), obj.c_str(), number);
      return 0;
    }
    case 11: {
      if (!ops.next(a)) return ops.err();
      char path[96];
      std::snprintf(path, sizeof path, "%.80s", a.c_str());
      com_clpath(path);
      vth_scpy(path);
      return 0;
    }
    default: return 0;
  }
}

int bas_sccp(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  Operands ops(state);
  Value path;
  if (!ops.next(path)) return ops.err();
  char p[96];
  std::snprintf(p, sizeof p, "%.80s", path.c_str());
  com_clpath(p);
  const int rc = vth_sccp(p) & 0xFF;
  if (rc == 0) return basst::publish(0);
  if (rc <= 2) return basst::publish(2);
  bas_sbasrc(-4);
  return 4;
}

int bas_gtcop(BAS_STATE *state, const uint8_t *stmt, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  auto hook = basx::hookAs<int (*)(BAS_STATE *, const uint8_t *, int)>(bas_hook(9));
  if (hook == nullptr) return BAS_E_NOTIMPL;
  return hook(state, stmt, opcode);
}

int bas_toolop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  bas_sbasrc(0);
  int sub = 0;
  if (!basst::subOperation(state, &sub)) return BAS_E_CODE;
  Operands ops(state);
  if (sub <= 4) return attach(state, sub, ops);
  if (sub > 11) return BAS_E_NOTIMPL;
  Value name;
  if (!ops.next(name)) return ops.err();
  const uintptr_t element = elementOf(named(name.text));
  if (element == 0) return basst::publish(1);
  switch (sub) {
    case 5: scr().tbarDetach(element); break;
    case 6: scr().tbarHide(element); break;
    case 7: scr().tbarShow(element); break;
    case 8: scr().tbarSet(element, 0, name.c_str()); break;
    case 9: scr().tbarSet(element, 2, name.c_str()); break;
    case 10: scr().tbarSet(element, 1, name.c_str()); break;
    case 11: scr().tbarSet(element, 3, name.c_str()); break;
    default: break;
  }
  scr().tbarRefresh();
  return 0;
}

void tbarDelete(void *element) {
  if (auto hook = basx::hookAs<int (*)(void *)>(bas_hook(14))) hook(element);
}

}  // extern "C"
