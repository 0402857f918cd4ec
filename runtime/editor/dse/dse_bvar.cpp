// Data section editor: the operand routines of field code (veq/dse_bvar.h).
// Value programs (default values) and field code read and assign fields
// through them: a field by number or name (operator 35) and the field in
// hand by selector (operator 0).
#include "veq/dse_bvar.h"

#include <cstring>
#include <string>

#include "veq/bas.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

extern "C" int dse_editval(SSM_SD *sd, int no, std::string *text, int *numeric);
extern "C" int dse_scopy(SSM_SD *sd, int no, const char *text, int len);
extern "C" void dse_wfld(SSM_SD *sd, int no);

namespace {

constexpr uint8_t kText = 0xCF, kNumber = 0xCE;
constexpr int kNoField = 4;  // the interpreter's error for a missing field

uint32_t bvarRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
uint32_t rd32(const uint8_t *o) { return bvarRd16(o, 0) | bvarRd16(o, 2) << 16; }
void wr16(uint8_t *o, uint32_t off, uint32_t v) {
  o[off] = static_cast<uint8_t>(v);
  o[off + 1] = static_cast<uint8_t>(v >> 8);
}
DSE_SR *bvarRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// The state running the operator (the interpreter keeps it current).
BAS_STATE *running() {
  BAS_STATE *cur = bas_xpbSetPB(nullptr);
  bas_xpbSetPB(cur);
  return cur;
}
bool assigning(const BAS_STATE *st, const BAS_VALUE *value) {
  return value != nullptr && st != nullptr && st->kind >= 0 && st->kind <= 3;
}
bool attributeStatement(const BAS_STATE *st) {
  return st != nullptr && (st->kind == BAS_KIND_ATTR || st->kind == BAS_KIND_COLOR);
}

int pushEmpty() { return bs_push(0x11, kText, "", 0); }
int pushText(bool numeric, const std::string &text) {
  if (text.empty()) return pushEmpty();
  return bs_push(1, numeric ? kNumber : kText, text.c_str(), static_cast<int>(text.size()));
}

bool bvarIsData(SSM_SD *sd) {
  const DSE_SR *sr = bvarRecord(sd);
  return sd != nullptr && sd->type == SSM_DATA && sr != nullptr && sr->obj != nullptr;
}

struct Field {
  uint32_t fd = 0;
  const char *name = nullptr;
  bool numeric = false;
};
bool fieldOf(SSM_SD *sd, int no, Field *f) {
  const DSE_SR *sr = bvarRecord(sd);
  if (!bvarIsData(sd) || no <= 0 || dse_dfp_g(sd, no, &f->fd, nullptr, nullptr) != 0) return false;
  f->name = reinterpret_cast<const char *>(sr->obj + bvarRd16(sr->obj, f->fd));
  f->numeric = (sr->obj[f->fd + 8] & 3) == 0;
  return true;
}

std::string bvarItemText(const TLV_ITEMREF *r) {
  if (r == nullptr || r->value == nullptr) return {};
  const uint32_t len = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
  const char *p = reinterpret_cast<const char *>(r->value);
  return std::string(p, strnlen(p, len));
}

// The stored value of a field of the section in hand (empty when it is
// marked empty or missing).
std::string stored(const Field &f) {
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, f.numeric ? TLV_NUMBER : TLV_TEXT, f.name);
  if (r == nullptr || (r->item[1] & 0x10) != 0) return {};
  return bvarItemText(r);
}

// The value an assignment brings, or none for an empty one.
bool assigned(const BAS_VALUE *v, std::string *text) {
  if (v == nullptr || (v->flags & BAS_VF_EMPTY) != 0 || v->length == 0 || v->text == nullptr) return false;
  text->assign(v->text, v->length);
  return true;
}

void store(SSM_SD *sd, int no, const BAS_VALUE *value) {
  std::string text;
  const bool given = assigned(value, &text);
  Field f;
  if (dse_cur != nullptr && dse_cur->in_defval != 0 && fieldOf(sd, no, &f)) {
    // A default value: only the value item, keeping its marks (the default
    // mark among them); the edit buffer is not touched.
    const TLV_ITEMREF *old = tlv_sitem(dse_cur->values, f.numeric ? TLV_NUMBER : TLV_TEXT, f.name);
    const uint8_t keep = old != nullptr ? static_cast<uint8_t>(old->item[1] & ~(DSE_V_EMPTY | DSE_V_CHANGED)) : 0;
    dse_icopy(sd, f.fd, nullptr, dse_cur->values, keep, given ? static_cast<int>(text.size()) : 0,
              given ? text.c_str() : "", f.name);
    return;
  }
  if (given) dse_bsvar(sd, no, text.c_str(), static_cast<int>(text.size()));
  else dse_bsvar(sd, no, nullptr, 0);
}

void attribute(SSM_SD *sd, int no, int mode, int flags, const uint8_t *bytes) {
  const uint32_t v = bytes != nullptr && (flags & 0x80) != 0 ? rd32(bytes) : 0;
  dse_battr(sd, no, mode, flags, v);
}

// Whether a section is linked into its page (a section being attached
// hangs on a provisional page whose list is not made yet).
bool linked(const SSM_SD *sd) {
  return sd->pd != nullptr && sd->pd->sects.next != nullptr && sd->link.next != nullptr && sd->pd->fd != nullptr;
}

// The value of name in an earlier data section of the dialogue: the stored
// copies of the sections before it on its page and the pages before; a
// section not linked into a page yet reads the dialogue buffer, where the
// sections left before handed their common fields.
std::string earlier(SSM_SD *sd, const char *name, bool *found) {
  *found = false;
  if (sd == nullptr || name == nullptr) return {};
  if (!linked(sd)) {
    const TLV_ITEMREF *r = ssm_dial() != nullptr ? tlv_sitem(ssm_dial(), TLV_BYTES, name) : nullptr;
    *found = r != nullptr;
    return r != nullptr && (r->item[1] & 0x10) == 0 ? bvarItemText(r) : std::string();
  }
  SSM_SD *s = ssm_presec(2, nullptr, nullptr, sd);
  for (int guard = 0; s != nullptr && s != sd && guard < 10000; ++guard) {
    const DSE_SR *sr = bvarRecord(s);
    if (bvarIsData(s) && sr->saved != nullptr && sr->saved_len > 0) {
      TLV_ADM *h = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
      const TLV_ITEMREF *r = h != nullptr ? tlv_sitem(h, TLV_BYTES, name) : nullptr;
      std::string text;
      if (r != nullptr) {
        *found = true;
        if ((r->item[1] & 0x10) == 0) text = bvarItemText(r);
      }
      if (h != nullptr) tlv_close(h);
      if (*found) return text;
    }
    if (!linked(s)) break;
    s = ssm_presec(2, nullptr, nullptr, s);
  }
  return {};
}

}  // namespace

extern "C" {

int dse_bsvar(SSM_SD *sd, int no, const char *text, int length) {
  if (!bvarIsData(sd) || dse_cur == nullptr) return 12;
  Field f;
  if (!fieldOf(sd, no, &f)) return 12;
  return dse_scopy(sd, no, text, text != nullptr ? length : 0);
}

int dse_battr(SSM_SD *sd, int no, int mode, int flags, uint32_t value) {
  if (!bvarIsData(sd) || dse_cur == nullptr || sd != dse_cur->sect) return 12;
  Field f;
  if (!fieldOf(sd, no, &f)) return 12;
  uint8_t *fa = nullptr;
  uint32_t fd = 0;
  if (dse_dfp_g(sd, no, &fd, nullptr, &fa) != 0 || fa == nullptr) return 12;
  const uint32_t old = bvarRd16(fa, DSE_FA_ATTR) | bvarRd16(fa, DSE_FA_ATTR + 2) << 16;
  const uint32_t given = (flags & 0x80) != 0 ? value : vth_xtat(static_cast<uint8_t>(flags & 0x0F));
  const bool protect = (flags & 0x20) != 0;
  uint32_t attr = old;
  uint8_t prot = fa[DSE_FA_PROT];
  switch (mode) {
    case 1: attr = given, prot = protect ? 1 : 0; break;
    case 2: attr = old & ~given, prot = protect ? 0 : prot; break;
    case 3: attr = old ^ given, prot = protect ? static_cast<uint8_t>(prot ^ 1) : prot; break;
    case 4: attr = dse_fattr(sd, f.fd); break;
    case 5: attr = (old & ~0x070500u) | given; break;
    case 6: attr = (old & ~0x380200u) | given; break;
    default: return 0;
  }
  wr16(fa, DSE_FA_ATTR, attr & 0xFFFF);
  wr16(fa, DSE_FA_ATTR + 2, attr >> 16);
  fa[DSE_FA_PROT] = prot;
  dse_wfld(sd, no);
  return 0;
}

int dse_bodf(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  BAS_STATE *st = running();
  const uint8_t *p = *cursor;
  if (st == nullptr || st->end - p < 2) {
    if (st != nullptr) st->error = 2;
    return 2;
  }
  int no = p[1];
  *cursor = p + 2;
  SSM_SD *sd = dse_cur != nullptr ? dse_cur->sect : nullptr;
  if (no == 0) {
    // The field named after the number, up to its zero byte.
    const auto *name = reinterpret_cast<const char *>(p + 2);
    const size_t room = static_cast<size_t>(st->end - (p + 2));
    const size_t n = strnlen(name, room);
    *cursor = p + 2 + (n < room ? n + 1 : n);
    no = sd != nullptr && n > 0 && n < room ? dse_dfi_g(sd, std::string(name, n).c_str()) : 0;
  }
  Field f;
  const bool exists = sd != nullptr && no > 0 && fieldOf(sd, no, &f);
  if (assigning(st, value)) {
    if (exists) store(sd, no, value);
    return 0;
  }
  if (attributeStatement(st)) {
    if (exists) attribute(sd, no, kind, flags, bytes);
    return 0;
  }
  if (!exists) {
    st->error = kNoField;
    return kNoField;
  }
  std::string text;
  int numeric = 0;
  if (dse_editval(sd, no, &text, &numeric) == 0) text = stored(f);
  pushText(f.numeric, text);
  return 0;
}

int dse_bovar(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes) {
  BAS_STATE *st = running();
  const uint8_t *p = *cursor;
  if (st == nullptr || st->end - p < 2) {
    if (st != nullptr) st->error = 2;
    return 2;
  }
  const int selector = p[1];
  *cursor = p + 2;
  SSM_SD *sd = dse_cur != nullptr ? dse_cur->sect : nullptr;
  const int no = dse_cur != nullptr ? dse_cur->cur_no : 0;
  Field f;
  const bool exists = sd != nullptr && no > 0 && fieldOf(sd, no, &f);
  if (assigning(st, value)) {
    if (exists) store(sd, no, value);
    return 0;
  }
  if (attributeStatement(st)) {
    if (exists && (selector == 0 || selector == 1)) attribute(sd, no, kind, flags, bytes);
    return 0;
  }
  if (!exists) {
    pushEmpty();
    return 0;
  }
  std::string text;
  int numeric = 0;
  switch (selector) {
    case 0:
      if (dse_editval(sd, no, &text, &numeric) == 0) text.clear();
      break;
    case 1: text = stored(f); break;
    case 2: {
      bool found = false;
      text = earlier(sd, f.name, &found);
      break;
    }
    default: break;
  }
  pushText(f.numeric, text);
  return 0;
}

}  // extern "C"
