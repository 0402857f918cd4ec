// The key reader: one reader record per active read (nested reads stack
// them), the runtime keys it acts on itself, soft keys, the exit, help and
// cancel subroutines, and the function-key tables that decide which key
// events end an input. Interface: veq/vth_key.h.
//
// Function-key table: TLV items 0xC400 + key type (below 32) whose data is
// a list of key values, one byte each, compared on the low seven bits; an
// empty list admits every value of its type. The locked-key table (the
// user key table) has the same form and refuses what it lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/bind_tbid.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "veq/tdb.h"
#include "veq/vth_pm.h"
#include "veq/vth_tdeb.h"
#include "vth_keys.h"

namespace {

enum : int {
  kIndAuto = 0, kIndGuid = 1, kKrIndInsert = 2, kIndBasDeb = 8, kIndUpsDeb = 13, kIndFrame = 14,
  kIndScutPb = 15, kIndDrop = 17,
};

// A key list of a table: found, with its data.
struct KeyList {
  bool found = false;
  const uint8_t *data = nullptr;
  int32_t length = 0;
};

// The unnamed item 0xC400 + type of a block of TLV items.
KeyList listInBytes(const uint8_t *p, int32_t n, int type) {
  KeyList l;
  for (int32_t at = 0; p != nullptr && at + 4 <= n;) {
    const int32_t len = p[at + 2] << 8 | p[at + 3];
    if (len < 4 || len > n - at) break;
    if (p[at] == 0xC4 && p[at + 1] == type) {
      l.found = true;
      l.data = p + at + 4;
      l.length = len - 4;
      return l;
    }
    at += len + (len & 1);
  }
  return l;
}

KeyList listInBuffer(TLV_ADM *h, int type) {
  KeyList l;
  if (h == nullptr) return l;
  // A walk from the start: a search goes on from the buffer's current item.
  TLV_ITEMREF *ref = tlv_sstart(h);
  while (ref != nullptr && tlv_typeGet(ref->item) != (0xC400 | type)) ref = tlv_snext(h);
  if (ref == nullptr) return l;
  l.found = true;
  l.data = ref->value;
  l.length = tlv_length(ref->item) - 4;
  if (l.length < 0) l.length = 0;
  return l;
}

// The caller's function-key table of the current read.
struct CallerTable {
  const uint8_t *bytes = nullptr;
  int32_t length = 0;
};
CallerTable g_caller;

KeyList functionList(int type) {
  if (g_caller.bytes != nullptr && g_caller.length > 0) return listInBytes(g_caller.bytes, g_caller.length, type);
  return listInBuffer(vth_keys().ufkt, type);
}

void publish(VTH_READER *r) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  std::string t;
  if (r->field != nullptr && r->field->text != nullptr)
    t.assign(r->field->text, strnlen(r->field->text, r->field->bufSize));
  tlv_witem(root->curr, TLV_TEXT, "!keybuf", static_cast<int32_t>(t.size() + 1), t.c_str());
  char n[16];
  std::snprintf(n, sizeof n, "+%d", r->keyType);
  tlv_witem(root->curr, TLV_NUMBER, "!keytype", static_cast<int32_t>(std::strlen(n) + 1), n);
  std::snprintf(n, sizeof n, "+%d", r->keyValue);
  tlv_witem(root->curr, TLV_NUMBER, "!keyval", static_cast<int32_t>(std::strlen(n) + 1), n);
}

// Item of "curr" not empty.
bool currHas(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return false;
  char text[8] = {};
  return tlv_ritem(root->curr, TLV_BYTES, name, sizeof text - 1, text) > 1 && text[0] != '\0';
}

// Runs the exit (8, 15), help (8, 8) or cancel (3, 24) subroutine for the
// reader's key; a key event it returns replaces the key. true when the key
// was replaced.
bool runKeySub(VTH_READER *r) {
  publish(r);
  int type = 0, value = 0, rc = 0;
  const char *item = nullptr;
  if (r->keyType == 8 && r->keyValue == 15) {
    rc = evt_exit(0, &type, &value);
    item = "EXITSUB";
  } else if (r->keyType == 8 && r->keyValue == 8) {
    if (VTH_TDEBPROC hook = vth_tdebHook(8); hook != nullptr) hook(8);
    rc = evt_help(&type, &value);
    item = "HELPSUB";
  } else if (r->keyType == 3 && r->keyValue == 24) {
    rc = evt_cancel(&type, &value);
    item = "CANCELSUB";
  } else {
    return false;
  }
  if (rc == 0 && !currHas(item)) {
    // No subroutine of the application: the soft keys' standard one.
    skh_gosub("%skey.STDSUB", r->keyType == 3 ? 1 : 0, &type, &value, nullptr);
  }
  if (rc == 2) type = 8, value = 7;
  if (type != 0) {
    r->keyType = static_cast<uint8_t>(type);
    r->keyValue = static_cast<uint8_t>(value);
    if (r->field != nullptr && r->ls != nullptr) vth_cufu(r->ls, 0, r->field->row, r->field->col);
    return true;
  }
  return false;
}

// Cell frames of every grid window on or off (runtime keys 54, 93, 94).
void cellFrames(bool on) {
  VTH_GLOB *g = vth_glob();
  for (VTH_LS *w = g->head.next; w != &g->head; w = w->next) {
    const int32_t kind = w->kind & 0xFF;
    if (kind != VTH_KIND_TEXT && kind != VTH_KIND_DEBUG && kind != VTH_KIND_PRIMARY) continue;
    if (on && w->frameOn == 0) {
      w->frameOn = 1;
      w->frameWidth = 3;
      w->cellCy += 3;
    } else if (!on && w->frameOn != 0) {
      w->cellCy -= w->frameWidth;
      w->frameOn = 0;
      w->frameWidth = 0;
    }
    pm_invalidateRect(w->client, nullptr, 0);
  }
}

// Acts on runtime key value; true when the key ends the read.
bool runtimeKey(VTH_READER *r, int value, bool standalone) {
  VTH_KEYS &k = vth_keys();
  const int savedDB = k.dbActive;
  auto withDB = [&](auto fn) {
    k.dbActive = r->savedDB;
    fn();
    k.dbActive = savedDB;
  };
  int kt = 0, kv = 0;
  switch (value) {
    case 7: slh_switch(SLH_TOGGLE, kKrIndInsert); return true;
    case 15: slh_switch(SLH_TOGGLE, kIndAuto); return true;
    case 16: slh_switch(SLH_TOGGLE, kIndGuid); return true;
    case 18:
      k.sizeToggle = !k.sizeToggle;
      if (r->ls != nullptr) vth_siwi(r->ls, k.sizeToggle ? 2 : 1);
      return standalone;
    case 42: {
      const char *sub = com_genv("VEQ_KSUB");
      const char *mod = com_genv("VEQ_KMOD");
      if ((sub == nullptr || sub[0] == '\0') && (mod == nullptr || mod[0] == '\0')) {
        vth_bekb(1);
        return standalone;
      }
      if (sub != nullptr && sub[0] != '\0') {
        publish(r);
        skh_gosub(sub, 0, &kt, &kv, nullptr);
        if (kt != 0) {
          r->keyType = static_cast<uint8_t>(kt);
          r->keyValue = static_cast<uint8_t>(kv);
          r->replaced = 1;
        }
        return true;
      }
      skh_model('M', mod, &kt, &kv);
      r->keyType = static_cast<uint8_t>(kt);
      r->keyValue = static_cast<uint8_t>(kv);
      r->replaced = 1;
      return true;
    }
    case 54:
    case 93:
    case 94: {
      const int was = slh_switch(value == 54 ? SLH_TOGGLE : value == 93 ? SLH_OFF : SLH_ON, kIndFrame);
      cellFrames(value == 94 || (value == 54 && was == 0));
      return standalone;
    }
    case 55: slh_switch(SLH_TOGGLE, kIndScutPb); return standalone;
    case 56: vth_focus(); return standalone;
    case 57: {
      const int was = slh_switch(SLH_TOGGLE, kIndDrop);
      if (r->field != nullptr && (r->field->flags & VTH_FLD_DRAGDROP) != 0) vth_acdd(r->ls, was == 0);
      return standalone;
    }
    case 58: vth_acpb(r->ls); return standalone;
    case 59:
      if (r->field != nullptr && (r->field->flags & VTH_FLD_DRAGDROP) != 0) vth_acdd(r->ls, 1);
      return standalone;
    case 68:
    case 69:
    case 70:
    case 71: {
      static const int codes[] = {3, 4, 1, 2};
      if (r->ls != nullptr) vth_scroll(r->ls, WM_VSCROLL, 0, codes[value - 68]);
      return standalone;
    }
    case 84:
    case 85:
    case 86:
    case 87: {
      static const int codes[] = {3, 4, 1, 2};
      if (r->ls != nullptr) vth_scroll(r->ls, WM_HSCROLL, 0, codes[value - 84]);
      return standalone;
    }
    case 20: return k.key20 != 0 || standalone;
    case 21:
    case 22:
    case 23:
    case 31: {
      if (value == 21) slh_switch(SLH_ON, kIndBasDeb);
      if (value == 22) slh_switch(SLH_TOGGLE, kIndBasDeb);
      VTH_TDEBPROC hook = vth_tdebHook(value <= 22 ? 21 : 23);
      if (hook != nullptr && hook(value) != 0) return true;
      skh_displ();
      return standalone;
    }
    case 28:
    case 37: {
      VTH_TDEBPROC hook = vth_tdebHook(28);
      const int row = hook != nullptr ? hook(value) : -1;
      if (row >= 0 && r->field != nullptr) r->field->row = row;
      return standalone;
    }
    case 29:
    case 30:
    case 33:
    case 34:
      if (VTH_TDEBPROC hook = vth_tdebHook(29); hook != nullptr) hook(value);
      return standalone;
    case 10:
    case 26:
    case 38:
    case 39:
    case 40:
    case 41:
    case 32: {
      static const char *const names[] = {"sect", "dial", "step", "curr", "retd", "stat"};
      const char *name = value == 10 ? names[0] : value == 26 ? names[1] : value == 32 ? nullptr : names[value - 36];
      withDB([&] { tdb_sctlv(nullptr, name, nullptr, r->object, &kt, &kv, nullptr); });
      return standalone;
    }
    case 90:
    case 91:
    case 92: {
      auto *stack = static_cast<STK_VEQ *>(comGetVeqStack());
      TLV_ADM *id = stack == nullptr       ? nullptr
                    : value == 90          ? stk_veq_currDefaultId(stack)
                    : value == 91          ? stk_veq_currLocalId(stack)
                                           : stk_veq_paramId(stack);
      withDB([&] { tdb_sctlv(id, nullptr, nullptr, r->object, &kt, &kv, nullptr); });
      return standalone;
    }
    case 27: withDB([&] { vth_kblay("keyboard test", nullptr); }); return standalone;
    case 35: slh_switch(SLH_ON, kIndUpsDeb); return standalone;
    case 36: slh_switch(SLH_TOGGLE, kIndUpsDeb); return standalone;
    case 43: withDB([] { tdb_tools(); }); return standalone;
    case 44: withDB([] { tdb_lbids(2, 0); }); return standalone;
    default:
      if (value >= 101 && value <= 109) {
        withDB([&] { tdb_sctl_fast(r->object, &kt, &kv); });
        return standalone;
      }
      return true;
  }
}

VTH_READER *pushReader() {
  VTH_KEYS &k = vth_keys();
  auto *r = new (std::nothrow) VTH_READER{};
  if (r == nullptr) return nullptr;
  if (k.reader != nullptr) k.saved.push_back(k.reader);
  k.reader = r;
  ++k.nesting;
  return r;
}

void popReader(VTH_READER *r) {
  VTH_KEYS &k = vth_keys();
  if (k.reader != r) return;
  k.lastType = r->keyType;
  k.lastValue = r->keyValue;
  if (k.editing == r) k.editing = nullptr;
  delete r;
  k.reader = nullptr;
  if (!k.saved.empty()) {
    k.reader = k.saved.back();
    k.saved.pop_back();
  }
  --k.nesting;
}

// Runs fn with the caller's table in force, restoring the outer one.
template <typename Fn>
int withTable(const uint8_t *table, int32_t length, Fn fn) {
  const CallerTable saved = g_caller;
  g_caller = CallerTable{table, table != nullptr ? length : 0};
  const int rc = fn();
  g_caller = saved;
  return rc;
}

// Debugger reads: type-ahead that starts with a character is set aside
// (whole, however long the key buffer is) and put back afterwards.
template <typename Fn>
int debugRead(Fn fn) {
  VTH_KEYS &k = vth_keys();
  const int was = k.debugReading;
  std::string held;
  if (was == 0 && vth_keybufCount() > 0) {
    VTH_GLOB *g = vth_glob();
    if (g->keyBuf[k.kbRead] >= 32) {
      held = vth_keybufTakeAll();
      vth_kbclr();
    }
  }
  k.debugReading = 1;
  const int rc = fn();
  k.debugReading = was;
  if (!held.empty()) vth_keybuf(held.c_str(), 0, 0);
  return rc;
}

}  // namespace

extern "C" {

VTH_READER *vth_krBegin(VTH_LS *ls, VTH_FIELD *field, int32_t mask, TLV_ADM *object) {
  VTH_READER *r = pushReader();
  if (r == nullptr) return nullptr;
  r->ls = ls;
  r->field = field;
  r->mask = mask;
  r->object = object;
  r->state = VTH_READING;
  return r;
}

void vth_krEnd(VTH_READER *r) { popReader(r); }

bool vth_krRunKeySub(VTH_READER *r) { return runKeySub(r); }

void vth_readerKey(uint8_t *type, uint8_t *value) {
  const VTH_KEYS &k = vth_keys();
  const uint8_t t = k.reader != nullptr ? k.reader->keyType : k.lastType;
  const uint8_t v = k.reader != nullptr ? k.reader->keyValue : k.lastValue;
  if (type != nullptr) *type = t;
  if (value != nullptr) *value = v;
}

void vth_setKey20(int on) { vth_keys().key20 = on; }

int vth_kfkt(void) {
  VTH_KEYS &k = vth_keys();
  VTH_READER *r = k.reader;
  if (r == nullptr) return 0;
  const int type = r->keyType;
  const int bit = type < 31 ? type : 31;
  bool ok = (static_cast<uint32_t>(r->mask) >> bit & 1u) != 0;
  uint8_t value = r->keyValue;
  if (ok) {
    const KeyList l = functionList(type);
    ok = l.found;
    if (ok && l.length == 0) {
      if (type == 24 || type == 29 || type == 31) value |= 0x80;
    } else if (ok) {
      ok = false;
      for (int32_t i = 0; i < l.length; ++i) {
        if ((l.data[i] & 0x7F) == (r->keyValue & 0x7F)) {
          value = l.data[i];
          ok = true;
          break;
        }
      }
    }
  }
  if (ok && vth_buinhGet() == 0 && vth_kfktDB(type, value) == 0) return 0;
  if (!ok) {
    vth_bekb(1);
    return 0;
  }
  r->keyValue = value;
  r->ended = 1;
  r->state = VTH_ENDED;
  return 1;
}

int vth_kfktDB(int type, int value) {
  VTH_GLOB *g = vth_glob();
  const KeyList l = listInBuffer(g != nullptr ? g->userKeys : nullptr, type & 0xFF);
  if (!l.found) return 1;
  bool locked = l.length == 0;
  for (int32_t i = 0; i < l.length && !locked; ++i) locked = (l.data[i] & 0x7F) == (value & 0x7F);
  if (!locked) return 1;
  vth_bekb(1);
  return 0;
}

int vth_kskh(TLV_ADM *, int32_t, int32_t, const uint8_t *) {
  VTH_KEYS &k = vth_keys();
  VTH_READER *r = k.reader;
  if (r == nullptr) return -1;
  if (r->keyValue == 96) {
    if (vth_tbar_issoftkey() != 0) skh_switch();
    return 0;
  }
  VTH_FIELD *f = r->field;
  const uint32_t savedFlags = f != nullptr ? f->flags : 0;
  if (f != nullptr) f->flags &= ~VTH_FLD_SKTEXT;
  char text[256] = {};
  int type = 0, value = 0;
  if (skh_getkey(4, r->keyValue, text, sizeof text, &type, &value) != 0) {
    if (f != nullptr) f->flags = savedFlags;
    return -1;
  }
  r->skAccepted = 1;
  if (f != nullptr) {
    if ((f->flags & VTH_FLD_SKERASE) != 0 && text[0] != '\0') {
      r->cur = f->text;
      vth_kaEraseToEnd(r);
    }
    if ((f->flags & VTH_FLD_SKTEXT) != 0) {
      f->flags |= VTH_FLD_CHANGED | VTH_FLD_SHOWEND;
      f->flags &= ~(VTH_FLD_SUPPRESSED | VTH_FLD_SKTEXT);
      f->displayOffset = 0;
      vth_kaShowFromStart(r);
    } else {
      f->flags = (f->flags & ~VTH_FLD_SKTEXT) | (savedFlags & VTH_FLD_SKTEXT);
    }
  }
  if (type == 3 && value == 99) {
    if (f != nullptr) f->skip = 1;
    else type = 8, value = 17;
  }
  const int64_t rc = vth_buinhGet() != 0 ? vth_altbuf(text, type, value) : vth_keybuf(text, type, value);
  return static_cast<int>(rc & 0x7FFFFFFF);
}

int vth_kfkr(VTH_FIELD *field, TLV_ADM *object, int32_t mask, int32_t tableLength, const uint8_t *table,
             int standalone) {
  VTH_KEYS &k = vth_keys();
  VTH_READER *r = nullptr;
  if (standalone != 0) {
    VTH_GLOB *g = vth_glob();
    r = vth_krBegin(g != nullptr ? g->primary : nullptr, field, mask, object);
    if (r == nullptr) return 0;
  } else {
    r = k.reader;
    if (r == nullptr || r->state != VTH_READING) return 0;
    r->field = field;
    r->mask = mask;
    r->object = object;
  }
  r->savedDB = k.dbActive;
  k.dbActive = 0;
  k.sizeToggle = 0;
  const int rc = withTable(table, tableLength, [&] {
    for (;;) {
      const int b = vth_kbr();
      if (b >= 32) {
        vth_delb(r->ls);
        return b;
      }
      r->keyType = static_cast<uint8_t>(b < 0 ? 3 : b);
      const int v = vth_kbr();
      r->keyValue = static_cast<uint8_t>(v < 0 ? 0 : v);
      for (bool again = true; again;) {
        again = false;
        if (r->keyType == 4) {
          if (vth_kskh(object, mask, tableLength, table) == -1) vth_bekb(1);
          if (field != nullptr && (field->flags & VTH_FLD_DRAGDROP) != 0 && slh_switch(SLH_QUERY, kIndDrop) == 1)
            vth_acdd(r->ls, 1);
          break;
        }
        if (r->keyType == 3 && r->keyValue == 99) {
          r->keyType = 8;
          r->keyValue = 3;
          if (field != nullptr) field->skip = 0;
        }
        if (r->keyType != 3) {
          if (r->skAccepted != 0 && (field == nullptr || (field->flags & VTH_FLD_SKUNCHECKED) != 0)) {
            r->ended = 1;
            r->state = VTH_ENDED;
          } else {
            vth_kfkt();
          }
          r->skAccepted = 0;
          if (r->ended != 0) return 0;
          break;
        }
        // Runtime key.
        if (r->keyValue == 24) {
          if (skh_kexit() == 0) break;
          const bool suppressed = field != nullptr && (field->flags & VTH_FLD_NOCANCEL) != 0;
          if (vth_buinhGet() == 0 && k.debugReading == 0 && !suppressed && runKeySub(r)) {
            again = true;  // the subroutine's key is handled anew
            continue;
          }
          r->ended = 1;
          r->state = VTH_ENDED;
          return 0;
        }
        r->replaced = 0;
        const bool ends = runtimeKey(r, r->keyValue, standalone != 0);
        if (r->replaced != 0 && r->keyType != 3) {
          again = true;
          continue;
        }
        if (ends) {
          r->ended = 1;
          r->state = VTH_ENDED;
          return 0;
        }
        skh_displ();
      }
    }
  });
  vth_delb(r->ls);
  k.dbActive = r->savedDB;
  if (standalone != 0) vth_krEnd(r);
  return rc;
}

int vth_kgchar(VTH_LS *ls, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
               uint8_t *type, uint8_t *value) {
  VTH_READER *r = vth_krBegin(ls, nullptr, mask, object);
  if (r == nullptr) {
    if (type != nullptr) *type = 3;
    if (value != nullptr) *value = 0;
    return 0;
  }
  skh_displ();
  int rc = 0;
  for (;;) {
    rc = vth_kfkr(nullptr, object, mask, tableLength, table, 0);
    if (rc != 0) break;
    if (r->keyType == 8 && vth_buinhGet() == 0 && (r->keyValue == 15 || r->keyValue == 8)) runKeySub(r);
    break;
  }
  if (type != nullptr) *type = rc != 0 ? 0 : r->keyType;
  if (value != nullptr) *value = rc != 0 ? 0 : static_cast<uint8_t>(r->keyValue & 0x7F);
  vth_krEnd(r);
  return rc;
}

int vth_ufkt(int op, uint16_t itemType, int32_t length, const uint8_t *data) {
  VTH_KEYS &k = vth_keys();
  if (op < 0 || op > 3) return 0;
  if (k.ufkt == nullptr && (op == 1 || op == 2)) {
    k.ufkt = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    if (k.ufkt == nullptr) return 51;
  }
  if (k.ufkt == nullptr) return 0;
  if (op == 3) {
    tlv_opt(k.ufkt);
    return 0;
  }
  // The item of that type goes (found by a walk: the buffer's searches
  // start at its current item).
  for (TLV_ITEMREF *ref = tlv_sstart(k.ufkt); ref != nullptr; ref = tlv_snext(k.ufkt)) {
    if (tlv_typeGet(ref->item) == itemType) {
      tlv_dcur(k.ufkt);
      break;
    }
  }
  if (op == 0) return 0;
  // An empty list is written without data (a length 0 with data would be
  // taken as a text).
  if (tlv_wapp(k.ufkt, itemType, nullptr, length, length > 0 ? data : nullptr) == nullptr) return 51;
  return 0;
}

int vth_xfkt(const uint8_t *buffer, int32_t length, int lowest) {
  if (buffer == nullptr || length < 0) return '3';
  for (int32_t at = 0; at + 4 <= length;) {
    const int32_t len = buffer[at + 2] << 8 | buffer[at + 3];
    if (len < 4 || len > length - at) return 'Z';
    const int type = buffer[at + 1];
    if (buffer[at] != 0xC4 || type < lowest || type > 31 || len - 4 >= 256 || len - 4 >= length) return 'Z';
    const int rc = vth_ufkt(2, static_cast<uint16_t>(0xC400 | type), len - 4, buffer + at + 4);
    if (rc != 0) return rc;
    at += len + (len & 1);
  }
  return 0;
}

TLV_ADM *vth_ufktTable(void) { return vth_keys().ufkt; }

void vth_ufktClose(void) {
  VTH_KEYS &k = vth_keys();
  if (k.ufkt == nullptr) return;
  tlv_close(k.ufkt);
  k.ufkt = nullptr;
}

int vth_tkgchar(VTH_LS *ls, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
                uint8_t *type, uint8_t *value) {
  return debugRead([&] { return vth_kgchar(ls, mask, tableLength, table, object, type, value); });
}

int vth_tkack(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength, const uint8_t *table,
              uint8_t *type, uint8_t *value, TLV_ADM *object) {
  return debugRead([&] { return vth_kack(ls, row, col, mask, tableLength, table, type, value, object); });
}

int vth_tkadr(VTH_LS *ls, VTH_FIELD *field, int32_t mask, int32_t tableLength, const uint8_t *table,
              TLV_ADM *object) {
  return debugRead([&] { return vth_kadr(ls, field, mask, tableLength, table, object); });
}

}  // extern "C"
