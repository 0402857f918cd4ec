// Data section editor: field values and buffers (veq/dse.h): storing,
// loading, defaults, clearing, the dialogue buffer, the stored copy, name
// lists, the hand-out to the caller, the saved value and formatting.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bas_ip.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/fet.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/ssm_rec.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint32_t kValuesHead = 42, kValuesEntry = 24;
constexpr uint16_t kValuesNameList = 0xC402, kValuesHandOut = 0xD401;

uint32_t valuesRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *valuesRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }
uint32_t fieldCount(const DSE_SR *sr) { return sr != nullptr && sr->obj != nullptr ? valuesRd16(sr->obj, 30) : 0; }
uint32_t entry(uint32_t i) { return kValuesHead + (i - 1) * kValuesEntry; }
const char *fieldName(const DSE_SR *sr, uint32_t fd) {
  return reinterpret_cast<const char *>(sr->obj + valuesRd16(sr->obj, fd));
}
bool numeric(const DSE_SR *sr, uint32_t fd) { return (sr->obj[fd + 8] & 3) == 0; }
uint16_t valueType(const DSE_SR *sr, uint32_t fd) { return numeric(sr, fd) ? TLV_NUMBER : TLV_TEXT; }

// Item parts: its header's length, its name (named items), its value.
uint32_t itemLen(const TLV_ITEM *item) { return uint32_t(item[2]) << 8 | item[3]; }
bool named(const TLV_ITEM *item) { return (item[0] & 0x08) != 0; }
const char *itemName(const TLV_ITEM *item) { return reinterpret_cast<const char *>(item + 4); }

// The value of a named data item: its address and length (the length its
// text runs to, for data types 6 and 7 without spare room).
struct Value {
  const uint8_t *data = nullptr;
  int32_t len = 0;
};
Value valueOf(const TLV_ITEMREF *ref) {
  Value v;
  if (ref == nullptr) return v;
  v.data = ref->value;
  const int32_t total = static_cast<int32_t>(itemLen(ref->item)) - static_cast<int32_t>(ref->value - ref->item);
  v.len = total > 0 ? total : 0;
  const int type = ref->item[0] & 7;
  if (type == TLV_DT_TEXT || type == TLV_DT_NUMTEXT) {
    const void *nul = std::memchr(v.data, 0, static_cast<size_t>(v.len));
    if (nul != nullptr) v.len = static_cast<int32_t>(static_cast<const uint8_t *>(nul) - v.data);
  }
  return v;
}

FET_TEMPLATE g_tmpl;
bool g_tmplReady = false;

TLV_ADM *customizing() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->customizing : nullptr;
}

// Writes an item copied from another (type, name, value as it stands).
bool copyItem(TLV_ADM *to, const TLV_ITEMREF *ref) {
  const uint16_t type = static_cast<uint16_t>(ref->item[0] << 8 | ref->item[1]);
  const Value v = valueOf(ref);
  const int type7 = ref->item[0] & 7;
  std::string text(reinterpret_cast<const char *>(v.data), static_cast<size_t>(v.len));
  const int32_t len = v.len + (type7 == TLV_DT_TEXT || type7 == TLV_DT_NUMTEXT ? 1 : 0);
  return tlv_witem(to, type, named(ref->item) ? itemName(ref->item) : nullptr, len, text.c_str()) != nullptr;
}

}  // namespace

extern "C" {

uint8_t *dse_refa(void) {
  if (dse_cur == nullptr || dse_cur->values == nullptr) return nullptr;
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, DSE_FATYPE, DSE_FANAME);
  dse_cur->fa_tab = r != nullptr ? r->value : nullptr;
  return dse_cur->fa_tab;
}

char fet_decsep(void) { return fet_dsep(customizing()); }

char *fet_gttv(const char *name, int *status) {
  int st = 1;
  char *out = nullptr;
  HOI_ROOT *root = hoi_cddr();
  const TLV_ITEMREF *r = root != nullptr && root->dial != nullptr && name != nullptr
                             ? tlv_sitem(root->dial, TLV_BYTES, name)
                             : nullptr;
  const Value v = valueOf(r);
  std::string text(v.data != nullptr ? reinterpret_cast<const char *>(v.data) : "", static_cast<size_t>(v.len));
  text.resize(std::strlen(text.c_str()));
  if (r != nullptr && text.empty()) st = 0;
  if (r != nullptr && !text.empty()) {
    st = 2;
    // The variable's picture: item "pic" of the sub-buffer of its name in
    // the text variable data.
    std::string pic;
    if (TLV_ADM *level = root->form != nullptr ? tlv_lor(root->form, TLV_NAMEDCONS, name, nullptr) : nullptr) {
      const Value p = valueOf(tlv_sitem(level, TLV_BYTES, "pic"));
      if (p.data != nullptr) pic.assign(reinterpret_cast<const char *>(p.data), strnlen(reinterpret_cast<const char *>(p.data), static_cast<size_t>(p.len)));
      tlv_close(level);
    }
    if (!pic.empty()) {
      static FET_TEMPLATE t;
      static bool ready = false;
      if (!ready) {
        fet_ifd(&t, customizing());
        ready = true;
      }
      t.mode = 1;
      fet_mfd(&t, pic.c_str(), 0);
      try {
        const size_t room = std::max<size_t>({t.workLen, t.picLen, text.size() + 4}) + 1;
        std::string work(room, '\0'), edited(room, '\0');
        fet_fcopy(static_cast<int>(text.size()), text.c_str(), t.kind, t.workLen, work.data(), t.hasDec, t.varDec,
                  t.decimals, t.dsep);
        if (FET_EDRES *e = fet_edfld(&t, work.data(), pic.c_str(), edited.data()); e != nullptr) {
          text.assign(edited.data(), static_cast<size_t>(e->end - edited.data()));
          if (text.find_first_not_of(' ') == std::string::npos) st = 0;
        }
      } catch (...) {
        // Short of memory: the raw value.
      }
    }
    if (st == 2) {
      out = strdup(text.c_str());
      if (out == nullptr) st = 1;
    }
  }
  if (status != nullptr) *status = st;
  return out;
}

TLV_ITEMREF *dse_icopy(SSM_SD *sd, uint32_t fd, uint8_t **fa, TLV_ADM *buf, uint8_t nbyte, int len,
                       const char *text, const char *name) {
  const DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || buf == nullptr || name == nullptr) return nullptr;
  const int vlen = static_cast<int>(valuesRd16(sr->obj, fd + 12));
  const uint32_t word = valuesRd16(sr->obj, fd + 10);
  const int entryKind = static_cast<int>(word >> 4 & 3);
  std::vector<char> work;
  try {
    work.assign(static_cast<size_t>(vlen) + 10, 0);
  } catch (...) {
    return nullptr;
  }
  const int copied = fet_fcopy(len, text, numeric(sr, fd) ? 2 : 1, vlen, work.data(), entryKind != 0,
                               entryKind == 2, static_cast<int>(word & 0x0F), '.');
  nbyte = static_cast<uint8_t>(copied < 2 ? nbyte | DSE_V_EMPTY : nbyte & ~DSE_V_EMPTY);
  nbyte |= DSE_V_CHANGED;
  const uint16_t type = static_cast<uint16_t>(valueType(sr, fd) | nbyte);
  TLV_ITEMREF *ref = tlv_witem(buf, type, name, copied < 1 ? 1 : copied, work.data());
  if (buf == dse_cur->values) {
    // The write may have moved the buffer: the table and the caller's entry
    // pointer follow it.
    const uint8_t *old = dse_cur->fa_tab;
    uint8_t *now = dse_refa();
    if (fa != nullptr && *fa != nullptr && old != nullptr && now != nullptr) *fa = now + (*fa - old);
    if (ref != nullptr) ref = tlv_sitem(buf, valueType(sr, fd), name);
  }
  return ref;
}

int dse_defval(SSM_SD *sd) {
  DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || dse_cur == nullptr) return 0;
  dse_cur->in_defval = 1;
  const uint32_t n = fieldCount(sr);
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t fd = entry(i);
    dse_cur->cur_no = static_cast<uint16_t>(i);
    const uint16_t type = static_cast<uint16_t>(valueType(sr, fd) | DSE_V_PREDEF | DSE_V_EMPTY);
    tlv_witem(dse_cur->values, type, fieldName(sr, fd), 1, "");
    if (dse_cur->sect == sd && dse_dfo_g(sd, fd, 6) != nullptr) {
      // The field's default-value code runs with the dialogue buffer of the
      // dialogue in hand; it reaches the fields only as items of the values
      // buffer, so they stay empty until the field-code hooks assign them.
      TLV_ADM *const dial = dse_cur->dial_buf;
      dse_cur->dial_buf = ssm_dial();
      BasicParamBlock bp{};
      dse_basic(&bp, 2, 6, nullptr);
      dse_cur->dial_buf = dial;
    }
  }
  dse_cur->cur_no = 0;
  dse_cur->in_defval = 0;
  dse_refa();
  return 0;
}

int dse_erase(SSM_SD *sd) {
  DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || dse_cur == nullptr) return 0;
  const uint32_t n = fieldCount(sr);
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t fd = entry(i);
    const TLV_ITEMREF *old = tlv_sitem(dse_cur->values, valueType(sr, fd), fieldName(sr, fd));
    const uint8_t keep = old != nullptr ? (old->item[1] & 0x0F) : 0;
    tlv_witem(dse_cur->values, static_cast<uint16_t>(valueType(sr, fd) | DSE_V_EMPTY | keep), fieldName(sr, fd), 1,
              "");
  }
  dse_refa();
  return 0;
}

int dse_dbuf(SSM_SD *sd, TLV_ADM *src) {
  DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || dse_cur == nullptr) return 51;
  TLV_ADM *stored = nullptr;
  if (src == nullptr) {
    if (sr->saved == nullptr || sr->saved_len == 0) return dse_defval(sd);
    stored = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
    if (stored == nullptr) return 51;
    src = stored;
  }
  int rc = 0;
  const uint32_t n = fieldCount(sr);
  for (uint32_t i = 1; i <= n && rc == 0; ++i) {
    const uint32_t fd = entry(i);
    const TLV_ITEMREF *ref = tlv_sitem(src, TLV_BYTES, fieldName(sr, fd));
    if (ref == nullptr) continue;
    const uint8_t nbyte = static_cast<uint8_t>(ref->item[1] & ~(DSE_V_EMPTY | DSE_V_CHANGED));
    const Value v = valueOf(ref);
    std::string text(reinterpret_cast<const char *>(v.data), static_cast<size_t>(v.len));
    if (dse_icopy(sd, fd, nullptr, dse_cur->values, nbyte, static_cast<int>(text.size()), text.c_str(),
                  fieldName(sr, fd)) == nullptr) {
      rc = 51;
    }
  }
  if (stored != nullptr) tlv_close(stored);
  return rc;
}

int dse_todb(SSM_SD *sd, TLV_ADM *dial) {
  DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || dse_cur == nullptr || dial == nullptr) return 0;
  std::vector<std::string> names;
  try {
    for (const TLV_ITEMREF *r = tlv_sstart(dse_cur->values); r != nullptr; r = tlv_snext(dse_cur->values)) {
      const int type = r->item[0] & 7;
      if (!named(r->item) || (type != TLV_DT_TEXT && type != TLV_DT_NUMTEXT) || itemName(r->item)[0] == '#') continue;
      names.emplace_back(itemName(r->item));
    }
  } catch (...) {
    return 51;
  }
  int rc = 0;
  for (const std::string &name : names) {
    const int no = dse_dfi_g(sd, name.c_str());
    const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, name.c_str());
    if (r == nullptr) continue;
    if (no < 0) {
      if (!copyItem(dial, r)) {
        rc = 51;
        continue;
      }
      tlv_ditem(dse_cur->values, TLV_BYTES, name.c_str());
      continue;
    }
    const uint8_t flags = dse_cur->fa_tab != nullptr ? dse_refa()[4 + (no - 1) * kValuesEntry + DSE_FA_FLAGS] : 0;
    r = tlv_sitem(dse_cur->values, TLV_BYTES, name.c_str());
    if ((flags & (DSE_FAF_COMMON | DSE_FAF_LOCAL)) == DSE_FAF_COMMON && r != nullptr && !copyItem(dial, r)) rc = 51;
  }
  dse_refa();
  return rc;
}

int dse_tosb(SSM_SD *sd) {
  DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || dse_cur == nullptr || (sr->flags & DSE_SRF_INHAND) == 0) return 0;
  const int32_t used = tlv_admEffSize(dse_cur->values);
  const uint8_t *start = tlv_admBufStart(dse_cur->values);
  const uint32_t need = static_cast<uint32_t>(used > 0 ? used : 0) + 4;
  if (need > 0xFFFF) return 51;
  if ((sr->flags & (DSE_SRF_INTR | DSE_SRF_PREVKEPT)) == DSE_SRF_INTR) {
    // Input is interrupted: the copy of the pass before becomes the
    // previous one. Only once per interruption: a page description or a
    // second detach while input waits would otherwise push it out with a
    // copy of the same unfinished pass.
    std::free(sr->prev);
    sr->prev = sr->saved;
    sr->prev_size = sr->saved_size;
    sr->prev_len = sr->saved_len;
    sr->saved = nullptr;
    sr->saved_size = sr->saved_len = 0;
    sr->flags |= DSE_SRF_PREVKEPT;
  }
  if (sr->saved != nullptr && sr->saved_size < need) {
    std::free(sr->saved);
    sr->saved = nullptr;
    sr->saved_size = sr->saved_len = 0;
  }
  if (sr->saved == nullptr) {
    sr->saved = static_cast<uint8_t *>(std::calloc(need, 1));
    if (sr->saved == nullptr) return 51;
    sr->saved_size = static_cast<uint16_t>(need);
  }
  if (used > 0) std::memcpy(sr->saved, start, static_cast<size_t>(used));
  sr->saved_len = static_cast<uint16_t>(used > 0 ? used : 0);
  sr->fast_size = static_cast<uint16_t>(tlv_admFastSize(dse_cur->values));
  return 0;
}

int dse_rfid(TLV_ADM *buf, SSM_SD *sd) {
  DSE_SR *sr = valuesRecord(sd);
  const uint32_t n = fieldCount(sr);
  if (n == 0) return 11;
  if (buf == nullptr) return 51;
  std::string list;
  try {
    for (uint32_t i = 1; i <= n; ++i) {
      list += fieldName(sr, entry(i));
      list.push_back('\0');
    }
  } catch (...) {
    return 51;
  }
  tlv_dall(buf);
  return tlv_wnid(buf, kValuesNameList, static_cast<int32_t>(list.size()), list.data()) != nullptr ? 0 : 51;
}

int dse_rminp(void) {
  if (dse_cur == nullptr || dse_cur->pb == nullptr || dse_cur->pb_buf == nullptr) return 51;
  KOZ_PB *pb = dse_cur->pb;
  SSM_SD *sd = dse_cur->sect;
  DSE_SR *sr = valuesRecord(sd);
  TLV_ADM *db = dse_cur->pb_buf;
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  const bool all = (sub & 0x4000) != 0, changedOnly = (sub & 0x2000) != 0, formatted = (sub & 0x8000) != 0;
  std::string names;
  bool haveList = false;
  if (!all) {
    if (const TLV_ITEMREF *r = tlv_sitem(db, kValuesNameList, nullptr); r != nullptr) {
      const int32_t len = static_cast<int32_t>(itemLen(r->item)) - static_cast<int32_t>(r->value - r->item);
      // A list without its closing zero ends at the item's end.
      try {
        names.assign(reinterpret_cast<const char *>(r->value), static_cast<size_t>(len > 0 ? len : 0));
      } catch (...) {
        hoi_pbput32(pb, HOI_RC, 51);
        return 51;
      }
      haveList = true;
    }
  }
  tlv_dall(db);
  TLV_ADM *list = tlv_loa(db, kValuesHandOut, nullptr, nullptr);
  int rc = 11;
  if (list == nullptr) rc = 51;
  const int width = sd != nullptr ? sd->cols : 0;
  std::vector<char> work;
  auto write = [&](const TLV_ITEMREF *r, int no) -> bool {
    if (changedOnly && (r->item[1] & DSE_V_CHANGED) == 0) return true;
    if (formatted && no > 0 && sr != nullptr) {
      const uint32_t fd = entry(static_cast<uint32_t>(no));
      const uint8_t *fa = dse_cur->fa_tab != nullptr ? dse_cur->fa_tab + 4 + (no - 1) * kValuesEntry : nullptr;
      try {
        work.assign(static_cast<size_t>(width) + 10 + valuesRd16(sr->obj, fd + 14), 0);
      } catch (...) {
        return false;
      }
      const int len = dse_efld(work.data(), sd, fd, r->item, fa);
      const uint16_t type = static_cast<uint16_t>(r->item[0] << 8 | r->item[1]);
      return tlv_witem(list, type, itemName(r->item), len > 0 ? len : 1, work.data()) != nullptr;
    }
    return copyItem(list, r);
  };
  if (list != nullptr && all) {
    const uint32_t n = fieldCount(sr);
    for (uint32_t i = 1; i <= n && rc != 51; ++i) {
      const uint32_t fd = entry(i);
      if ((dse_cur->fa_tab[4 + (i - 1) * kValuesEntry + DSE_FA_FLAGS] & DSE_FAF_COMMON) == 0) continue;
      const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, valueType(sr, fd), fieldName(sr, fd));
      if (r == nullptr) continue;
      rc = write(r, static_cast<int>(i)) ? 0 : 51;
    }
  } else if (list != nullptr) {
    sub |= 0x1000;
    hoi_pbput32(pb, HOI_SUB_FUN, sub);
    if (!haveList || names.empty() || names[0] == '\0') rc = 95;
    for (size_t at = 0; rc != 95 && rc != 51 && at < names.size();) {
      size_t end = names.find('\0', at);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(at, end - at);
      at = end + 1;
      if (name.empty()) break;
      const int no = dse_dfi_g(sd, name.c_str());
      const TLV_ITEMREF *r = nullptr;
      if (no > 0) {
        if ((dse_cur->fa_tab[4 + (no - 1) * kValuesEntry + DSE_FA_FLAGS] & DSE_FAF_COMMON) == 0) continue;
        r = tlv_sitem(dse_cur->values, valueType(sr, entry(static_cast<uint32_t>(no))), name.c_str());
      } else if (!dse_internal(name.c_str())) {
        r = tlv_sitem(dse_cur->values, TLV_BYTES, name.c_str());
      }
      if (r == nullptr) continue;
      if (changedOnly && (r->item[1] & DSE_V_CHANGED) == 0) continue;
      rc = write(r, no) ? 0 : 51;
    }
  }
  if (list != nullptr && tlv_lcl(list) < 0) rc = 51;
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

void dse_resdat(void) {
  if (dse_cur == nullptr || dse_cur->sect == nullptr || dse_cur->cur_no == 0) return;
  DSE_SR *sr = valuesRecord(dse_cur->sect);
  if (sr == nullptr) return;
  const uint32_t fd = entry(dse_cur->cur_no);
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, valueType(sr, fd), fieldName(sr, fd));
  if (r == nullptr) return;
  const uint16_t type = static_cast<uint16_t>(r->item[0] << 8 | r->item[1]);
  const Value v = valueOf(r);
  std::string text(reinterpret_cast<const char *>(v.data), static_cast<size_t>(v.len));
  tlv_witem(dse_cur->values, type, DSE_SAVENAME, static_cast<int32_t>(text.size() + 1), text.c_str());
  dse_refa();
}

int dse_rerdat(int mode) {
  if (mode != 4 || dse_cur == nullptr || dse_cur->sect == nullptr || dse_cur->cur_no == 0) return 0;
  DSE_SR *sr = valuesRecord(dse_cur->sect);
  if (sr == nullptr) return 0;
  const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, TLV_BYTES, DSE_SAVENAME);
  if (r == nullptr) return 0;
  const uint16_t type = static_cast<uint16_t>(r->item[0] << 8 | r->item[1]);
  const Value v = valueOf(r);
  std::string text(reinterpret_cast<const char *>(v.data), static_cast<size_t>(v.len));
  tlv_witem(dse_cur->values, type, fieldName(sr, entry(dse_cur->cur_no)), static_cast<int32_t>(text.size() + 1),
            text.c_str());
  dse_refa();
  return 0;
}

int dse_edfld(char *target, SSM_SD *sd, uint32_t fd, const TLV_ITEM *value, const uint8_t *,
              const char *text, const char *mask, int objDot) {
  const DSE_SR *sr = valuesRecord(sd);
  if (target == nullptr || sr == nullptr || sr->obj == nullptr) return 0;
  if (!g_tmplReady) {
    fet_ifd(&g_tmpl, customizing());
    g_tmplReady = true;
  }
  const uint8_t *obj = sr->obj;
  const uint8_t kind = obj[fd + 8], input = obj[fd + 9];
  const uint32_t word = valuesRd16(obj, fd + 10);
  const int vlen = static_cast<int>(valuesRd16(obj, fd + 12)), width = static_cast<int>(valuesRd16(obj, fd + 14));
  const bool isNum = (kind & 3) == 0;
  const bool empty = value == nullptr || (value[1] & DSE_V_EMPTY) != 0;
  FET_TEMPLATE t = g_tmpl;
  t.valid = (kind & 0x20) != 0 ? 1 : 0;
  t.kind = empty ? 0 : (isNum ? 2 : 1);
  t.mode = (input & 1) != 0 ? 3 : 2;
  t.mask = (kind & 0x10) != 0 ? 1 : 0;
  const int entryKind = static_cast<int>(word >> 4 & 3);
  t.hasDec = entryKind != 0;
  t.varDec = entryKind == 2;
  t.decimals = static_cast<int16_t>(word & 0x0F);
  t.workLen = static_cast<uint16_t>(vlen);
  t.picLen = static_cast<uint16_t>(width);
  const char objSep = objDot != 0 ? '.' : ',';
  const char sep = dse_cur != nullptr && dse_cur->decsep_rule == 1 ? objSep : fet_decsep();
  t.dsep = sep;
  std::string picture;
  try {
    if (isNum && mask != nullptr) {
      picture.assign(mask, static_cast<size_t>(width));
      if (sep != objSep) {
        for (char &c : picture) c = c == '.' ? ',' : c == ',' ? '.' : c;
      }
    } else {
      picture.assign(static_cast<size_t>(width), 'X');
    }
  } catch (...) {
    return 0;
  }
  std::vector<char> work(static_cast<size_t>(vlen) + 10, 0);
  const int textLen = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  fet_fcopy(textLen, text, isNum ? 2 : 1, vlen, work.data(), t.hasDec, t.varDec, t.decimals, sep);
  if (empty) std::memset(work.data(), 0, work.size());
  const FET_EDRES *res = fet_edfld(&t, work.data(), picture.c_str(), target);
  return res != nullptr ? res->length : 0;
}

int dse_efld(char *target, SSM_SD *sd, uint32_t fd, const TLV_ITEM *value, const uint8_t *fa) {
  const DSE_SR *sr = valuesRecord(sd);
  if (sr == nullptr || value == nullptr) return 0;
  const char *mask = nullptr;
  if (fa != nullptr && valuesRd16(fa, DSE_FA_MASK) != 0) mask = reinterpret_cast<const char *>(fa + valuesRd16(fa, DSE_FA_MASK));
  // The value's text follows the header and the name.
  const uint32_t len = itemLen(value);
  const uint8_t *data = tlv_dataValue(const_cast<TLV_ITEM *>(value));
  std::string text;
  if (data != nullptr && data > value && static_cast<uint32_t>(data - value) < len) {
    const char *p = reinterpret_cast<const char *>(data);
    text.assign(p, strnlen(p, len - static_cast<uint32_t>(data - value)));
  }
  return dse_edfld(target, sd, fd, value, fa, text.c_str(), mask, (sr->flags & DSE_SRF_DOT) != 0 ? 1 : 0);
}

}  // extern "C"
