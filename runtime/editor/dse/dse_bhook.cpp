// Data section editor: the VEQ-Basic hooks that reach data sections
// (veq/dse_bhook.h): field attributes by name (hook slot 8), another field's
// code of the same kind (the gosub lookup of field code) and the advance
// fetch of a data section object (the section statement).
#include "veq/dse_bhook.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "veq/bas_expr.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/ssm.h"
#include "veq/vth.h"

namespace {

uint32_t bhookRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *bhookRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// The option whose code runs now (1 post-field, 2 pre-field, 3 duplicate,
// 6 default value), 0 while none runs.
int g_codeOpt = 0;

// A name with the least number of its characters that must be given.
struct Name {
  const char *text;
  int required;
};

// Attributes, in the order they are matched.
enum Attr { kOrigin, kMand, kScope, kHidden, kPostproc, kAutoEoi, kDecEnter, kProt, kName, kAll, kAttrCount };
const Name kAttrs[kAttrCount] = {
    {"origin", 1}, {"mand", 1},     {"scope", 1}, {"hidden", 1}, {"postproc", 2},
    {"auto-eoi", 1}, {"dec-enter", 1}, {"prot", 2},  {"name", 1},   {"*", 1},
};
// The value names of each attribute (index = code); "name" and "*" have
// none.
const Name kOrigins[] = {{"nokb", 1}, {"kb", 1},   {"func", 1},    {"event", 1},
                         {"bcr2", 5}, {"bcr2+kb", 5}, {"bcr3", 5}, {"bcr3+kb", 5}};
const Name kNoYes[] = {{"no", 1}, {"yes", 1}};
const Name kScopes[] = {{"local", 1}, {"common", 1}, {"external", 1}, {"invalid", 1}};
const Name kHiddens[] = {{"yes", 1}, {"no", 1}};
const Name kPostprocs[] = {{"when changed", 1}, {"always", 1}};
const Name kDecEntries[] = {{"integer", 1}, {"no", 1}, {"float", 1}, {"yes", 1}};

struct Values {
  const Name *names;
  int count;
};
Values bhookValuesOf(int attr) {
  switch (attr) {
    case kOrigin: return {kOrigins, 8};
    case kMand: case kAutoEoi: case kProt: return {kNoYes, 2};
    case kScope: return {kScopes, 4};
    case kHidden: return {kHiddens, 2};
    case kPostproc: return {kPostprocs, 2};
    case kDecEnter: return {kDecEntries, 4};
    default: return {nullptr, 0};
  }
}

// Whether a given name matches a row: its characters, lower-cased, agree
// with the row's from the first on for as many as the row requires (the
// rest of the given name is not looked at), or both end with exactly one
// required character left (so a name shorter than its requirement, such as
// "bcr2", must be given whole).
bool matches(const char *given, const Name &row) {
  const char *p = given, *q = row.text;
  int n = row.required;
  while (n > 0 && *p != 0 && static_cast<char>(*p | 0x20) == *q) {
    ++p;
    ++q;
    --n;
  }
  return n == 0 || (n == 1 && *p == 0 && *q == 0);
}

int lookup(const char *given, const Name *rows, int count) {
  if (given == nullptr) return -1;
  for (int i = 0; i < count; ++i)
    if (matches(given, rows[i])) return i;
  return -1;
}

// Scope code of the flag bits: 0 local (bit 2 only), 1 common (bit 1
// only), 2 external (both), 3 invalid (neither).
int scopeOf(uint8_t flags) {
  const bool common = (flags & DSE_FAF_COMMON) != 0, local = (flags & DSE_FAF_LOCAL) != 0;
  return common && local ? 2 : common ? 1 : local ? 0 : 3;
}

// The attribute table of a section: the values buffer's for the section in
// hand, else the one in its stored copy (changed in place).
uint8_t *attributeTable(SSM_SD *sd) {
  DSE_SR *sr = bhookRecord(sd);
  if (sr == nullptr || dse_cur == nullptr) return nullptr;
  if (sd == dse_cur->sect && (sr->flags & DSE_SRF_INHAND) != 0) return dse_refa();
  if (sr->saved == nullptr || sr->saved_len == 0) return nullptr;
  TLV_ADM *stored = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
  if (stored == nullptr) return nullptr;
  const TLV_ITEMREF *r = tlv_sitem(stored, DSE_FATYPE, DSE_FANAME);
  uint8_t *tab = r != nullptr ? r->value : nullptr;
  tlv_close(stored);
  return tab;
}

// Draws the field's frame again (its input bit or visibility changed).
void redrawFrame(SSM_SD *sd, const uint8_t *fa) {
  VTH_LS *ls = sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin : nullptr;
  if (ls == nullptr) return;
  const int row = static_cast<int>(bhookRd16(fa, DSE_FA_ROW));
  if (row < 0 || row >= sd->rows) return;
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  if (line < 0) return;
  vth_frame(ls, 2, line + (ls == vth_prls() ? vth_guir() : 0), static_cast<int32_t>(bhookRd16(fa, DSE_FA_COL)) + sd->col, 1,
            static_cast<int32_t>(bhookRd16(fa, DSE_FA_WIDTH)));
}

// The last index entry of field no in the navigation index, or none.
DSE_IE *indexEntry(SSM_SD *sd, int no) {
  if (dse_cur == nullptr || sd != dse_cur->sect || dse_cur->index.e == nullptr) return nullptr;
  DSE_IX &ix = dse_cur->index;
  for (int i = ix.last; i >= 0; --i)
    if (ix.e[i].field == no) return &ix.e[i];
  return nullptr;
}

// The descriptor's own value of an attribute (kind 3, reset).
int descriptorValue(SSM_SD *sd, uint32_t fd, int attr) {
  uint8_t flags = 0, prot = 0;
  dse_dfflags(sd, fd, &flags, &prot);
  switch (attr) {
    case kOrigin: return dse_dfm_g(sd, fd, nullptr);
    case kMand: return (flags & DSE_FAF_MAND) != 0;
    case kScope: return scopeOf(flags);
    case kHidden: return (flags & DSE_FAF_VISIBLE) != 0 ? 1 : 0;
    case kPostproc: return (flags & DSE_FAF_POSTALWAYS) != 0;
    case kAutoEoi: return (flags & DSE_FAF_AUTOEOI) != 0;
    case kDecEnter: return flags >> 6 & 3;
    case kProt: return prot & 1;
    default: return -1;
  }
}

void setBit(uint8_t *byte, uint8_t bit, bool on) { *byte = static_cast<uint8_t>(on ? (*byte | bit) : (*byte & ~bit)); }

// The text of a named item's value (up to its zero or its end).
std::string itemText(const TLV_ITEMREF *r) {
  const uint32_t len = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
  const char *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, len));
}

bool named(const TLV_ITEMREF *r) { return (r->item[0] & 0x08) != 0; }

// Stores a field, or a text item for a name that is no field.
int storeOne(SSM_SD *sd, const char *name, const char *value, bool textItems) {
  const int no = dse_dfi_g(sd, name);
  if (no > 0) return dse_scopy(sd, no, value, value != nullptr ? static_cast<int>(std::strlen(value)) : 0);
  if (!textItems) return 3;
  const char *v = value != nullptr ? value : "";
  return tlv_witem(dse_cur->values, TLV_TEXT, name, static_cast<int32_t>(std::strlen(v) + 1), v) != nullptr ? 0 : 51;
}

}  // namespace

extern "C" {

int dse_codeopt(void) { return g_codeOpt; }
void dse_setcodeopt(int option) { g_codeOpt = option; }

const char *dse_bfop(int kind, const char *field, const char *attribute, const char *value) {
  if (dse_cur == nullptr || attribute == nullptr) return nullptr;
  SSM_SD *sd = dse_cur->sect;
  int no = -1;
  if (field == nullptr || field[0] == 0) {
    no = dse_cur->cur_no != 0 ? dse_cur->cur_no : -1;
  } else if (const char *dot = std::strchr(field, '.'); dot != nullptr) {
    const std::string section(field, static_cast<size_t>(dot - field));
    HOI_ROOT *root = hoi_cddr();
    sd = root != nullptr && root->cur != nullptr ? ssm_sdname(root->cur, section.c_str(), SSM_DATA << 8) : nullptr;
    if (sd == nullptr || sd->type != SSM_DATA) return nullptr;
    no = dse_dfi_g(sd, dot + 1);
  } else {
    no = dse_dfi_g(sd, field);
  }
  DSE_SR *sr = bhookRecord(sd);
  uint32_t fd = 0;
  if (sr == nullptr || no <= 0 || dse_dfp_g(sd, no, &fd, nullptr, nullptr) != 0) return nullptr;
  uint8_t *tab = attributeTable(sd);
  if (tab == nullptr) return nullptr;
  uint8_t *fa = tab + 4 + (no - 1) * DSE_FA_SIZE;
  DSE_IE *entry = indexEntry(sd, no);
  const int attr = lookup(attribute, kAttrs, kAttrCount);
  if (attr < 0) return nullptr;
  const Values vals = bhookValuesOf(attr);
  if (kind == 2) {
    int code = -1;
    switch (attr) {
      case kOrigin: code = fa[DSE_FA_ORIGIN] < 8 ? fa[DSE_FA_ORIGIN] : -1; break;
      case kMand: code = (fa[DSE_FA_FLAGS] & DSE_FAF_MAND) != 0; break;
      case kScope: code = scopeOf(fa[DSE_FA_FLAGS]); break;
      case kHidden: code = (fa[DSE_FA_FLAGS] & DSE_FAF_VISIBLE) != 0 ? 1 : 0; break;
      case kPostproc: code = (fa[DSE_FA_FLAGS] & DSE_FAF_POSTALWAYS) != 0; break;
      case kAutoEoi: code = (fa[DSE_FA_FLAGS] & DSE_FAF_AUTOEOI) != 0; break;
      case kDecEnter: code = fa[DSE_FA_FLAGS] >> 6 & 3; break;
      case kProt: code = fa[DSE_FA_PROT] & 1; break;
      case kName: return reinterpret_cast<const char *>(sr->obj + bhookRd16(sr->obj, fd));
      default: return nullptr;
    }
    return code >= 0 && code < vals.count ? vals.names[code].text : nullptr;
  }
  if (kind != 1 && kind != 3) return nullptr;
  if (vals.names == nullptr) return nullptr;  // "name" and "*" are never changed
  const int code = kind == 1 ? lookup(value, vals.names, vals.count) : descriptorValue(sd, fd, attr);
  if (code < 0 || code >= vals.count) return nullptr;
  uint8_t &flags = fa[DSE_FA_FLAGS];
  switch (attr) {
    case kOrigin: {
      fa[DSE_FA_ORIGIN] = static_cast<uint8_t>(code);
      if (entry != nullptr) {
        const bool was = (entry->flags & DSE_IEF_INPUT) != 0, now = code != DSE_O_NOKB;
        setBit(&entry->flags, DSE_IEF_INPUT, now);
        if (was != now) redrawFrame(sd, fa);
        dse_xbval(&dse_cur->index);
      }
      break;
    }
    case kMand: setBit(&flags, DSE_FAF_MAND, code == 1); break;
    case kPostproc: setBit(&flags, DSE_FAF_POSTALWAYS, code == 1); break;
    case kAutoEoi: setBit(&flags, DSE_FAF_AUTOEOI, code == 1); break;
    case kProt: setBit(&fa[DSE_FA_PROT], 1, code == 1); break;
    case kScope:
      setBit(&flags, DSE_FAF_LOCAL, code == 0 || code == 2);
      setBit(&flags, DSE_FAF_COMMON, code == 1 || code == 2);
      break;
    case kHidden: {
      const bool was = (flags & DSE_FAF_VISIBLE) != 0;
      setBit(&flags, DSE_FAF_VISIBLE, code == 1);
      if (was != (code == 1)) redrawFrame(sd, fa);
      break;
    }
    case kDecEnter: {
      // Only between "no" and "yes": the other kinds size the field's digits.
      const int now = flags >> 6 & 3;
      if ((now == 1 && code == 3) || (now == 3 && code == 1))
        flags = static_cast<uint8_t>((flags & ~DSE_FAF_DECENTRY) | code << 6);
      break;
    }
    default: break;
  }
  return nullptr;
}

int dse_bgos(const char *name, const uint8_t **start, int32_t *length) {
  if (start != nullptr) *start = nullptr;
  if (length != nullptr) *length = 0;
  if (dse_cur == nullptr || name == nullptr || g_codeOpt == 0) return 0;
  SSM_SD *sd = dse_cur->sect;
  uint32_t fd = 0;
  const int no = dse_dfi_g(sd, name);
  if (no <= 0 || dse_dfp_g(sd, no, &fd, nullptr, nullptr) != 0) return 0;
  const uint8_t *opt = dse_dfo_g(sd, fd, g_codeOpt);
  if (opt == nullptr) return 0;
  const uint32_t len = bhookRd16(opt, 0);
  if (len <= 4) return 0;
  if (start != nullptr) *start = opt + 4;
  if (length != nullptr) *length = static_cast<int32_t>(len - 4);
  return 0;
}

int dse_bdfi(const char *section, TLV_ADM *source, const char *field, const char *value) {
  if (dse_cur == nullptr) return 95;
  SSM_SD *sd = nullptr;
  if (section != nullptr && section[0] != 0) {
    HOI_ROOT *root = hoi_cddr();
    sd = root != nullptr && root->cur != nullptr ? ssm_sdname(root->cur, section, SSM_DATA << 8) : nullptr;
  } else {
    sd = dse_cur->sect;
    if (sd != nullptr && (sd->pd == nullptr || sd->pd->attached != sd)) sd = nullptr;
  }
  DSE_SR *sr = bhookRecord(sd);
  if (sd == nullptr || sd->type != SSM_DATA || sr == nullptr || sr->obj == nullptr) return 95;
  if (source == nullptr && (field == nullptr || field[0] == 0)) return 3;
  // A section not in hand: its stored values stand in for the values
  // buffer during the call.
  const bool inHand = sd == dse_cur->sect && (sr->flags & DSE_SRF_INHAND) != 0;
  TLV_ADM *own = dse_cur->values;
  SSM_SD *ownSect = dse_cur->sect;
  TLV_ADM *temp = nullptr;
  if (!inHand) {
    temp = tlv_open(nullptr, static_cast<int32_t>(sr->saved_len) + 100, 0, nullptr, 0, nullptr);
    if (temp == nullptr) return 51;
    if (sr->saved != nullptr && sr->saved_len > 0) tlv_wall(temp, sr->saved_len, sr->saved);
    dse_cur->values = temp;
    dse_cur->sect = sd;
    sr->flags |= DSE_SRF_INHAND;
    dse_refa();
    if (dse_cur->fa_tab == nullptr && dse_defatr(sd) == 0) dse_defval(sd);
  }
  int rc = 0;
  const bool hashName = field != nullptr && field[0] == '#';
  if (source != nullptr) {
    const bool every = hashName || bhookRd16(sr->obj, 30) == 0;
    std::vector<std::pair<std::string, std::string>> items;
    if (every) {
      for (const TLV_ITEMREF *r = tlv_sstart(source); r != nullptr; r = tlv_snext(source)) {
        if (named(r)) items.emplace_back(reinterpret_cast<const char *>(r->item + 4), itemText(r));
      }
    } else {
      // The fields the source holds.
      const uint32_t n = bhookRd16(sr->obj, 30);
      for (uint32_t i = 1; i <= n; ++i) {
        uint32_t fd = 0;
        if (dse_dfp_g(sd, static_cast<int>(i), &fd, nullptr, nullptr) != 0) continue;
        const char *name = reinterpret_cast<const char *>(sr->obj + bhookRd16(sr->obj, fd));
        if (const TLV_ITEMREF *r = tlv_sitem(source, TLV_BYTES, name); r != nullptr) items.emplace_back(name, itemText(r));
      }
    }
    for (const auto &[name, text] : items) {
      const int one = storeOne(sd, name.c_str(), value != nullptr ? text.c_str() : nullptr, every && hashName);
      if (one == 51) rc = 51;
    }
  } else {
    rc = storeOne(sd, field, value, hashName);
  }
  if (temp != nullptr) {
    const int saved = dse_tosb(sd);
    if (rc == 0) rc = saved;
    sr->flags &= static_cast<uint8_t>(~DSE_SRF_INHAND);
    dse_cur->values = own;
    dse_cur->sect = ownSect;
    if (sd == ownSect) {
      // The section of the editor, out of hand: its values follow.
      tlv_dall(own);
      for (const TLV_ITEMREF *r = tlv_sstart(temp); r != nullptr; r = tlv_snext(temp)) {
        const char *name = named(r) ? reinterpret_cast<const char *>(r->item + 4) : nullptr;
        const uint16_t type = static_cast<uint16_t>(r->item[0] << 8 | r->item[1]);
        const int32_t len = static_cast<int32_t>((uint32_t(r->item[2]) << 8 | r->item[3]) - (r->value - r->item));
        if (name != nullptr) tlv_witem(own, type, name, len, r->value);
      }
    }
    dse_refa();
    tlv_close(temp);
  }
  return rc;
}

int dse_bosys(int n) {
  uint8_t *type = nullptr, *value = nullptr;
  dse_rekeys(&type, &value);
  if (n == 1 && value != nullptr) return *value;
  if (n == 2 && type != nullptr) return *type & 0x7F;
  return 0;
}

int dse_bsect(BAS_STATE *state, const uint8_t *, int) {
  if (state == nullptr) return 0;
  if (const int err = bas_expr(state); err != 0) return err;
  const BAS_VALUE *v = state->result;
  if (v == nullptr || v->length <= 0 || dse_cur == nullptr) return 0;
  const std::string name(v->text, static_cast<size_t>(v->length));
  const DSE_SR *sr = bhookRecord(dse_cur->sect);
  int32_t *status = nullptr;
  fih_PreFetch(&status, 'S', name.c_str(), sr != nullptr ? sr->obj_file : nullptr);
  return 0;
}

}  // extern "C"
