// Data section editor: field values read from code (veq/dse_bfld.h). The
// field reader answers the interpreter's field-read hook (slot 2) and the
// common library's data hook (procedure 0) for the fields of data sections;
// the buffer finder answers the common library's buffer resolver
// (procedure 1) with a data section's values.
//
// A field read in progress is read from its edit buffer, so that code run
// while the field is read (its own post-field code, a key's code) sees what
// was typed, not the value stored before.
#include "veq/dse_bfld.h"

#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/ssm_rec.h"

extern "C" int dse_editval(SSM_SD *sd, int no, std::string *text, int *numeric);

namespace {

uint32_t bfldRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
DSE_SR *bfldRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// The text handed out: it stays valid until the next read.
std::string g_text;
// The stored copy of a section not in hand, opened for a lookup.
TLV_ADM *g_scratch = nullptr;

HOI_DD *current() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->cur : nullptr;
}

bool isData(SSM_SD *sd) {
  const DSE_SR *sr = bfldRecord(sd);
  return sd != nullptr && sd->type == SSM_DATA && sr != nullptr && sr->obj != nullptr;
}

// The section a name gives (a data section of the dialogue), or without a
// name the section in hand when it is its page's attached section.
SSM_SD *sectionOf(const char *name, HOI_DD *dd) {
  if (dse_cur == nullptr) return nullptr;
  SSM_SD *sd = nullptr;
  if (name != nullptr && name[0] != 0) {
    sd = dd != nullptr ? ssm_sdname(dd, name, SSM_DATA << 8) : nullptr;
  } else {
    sd = dse_cur->sect;
    if (sd != nullptr && (sd->pd == nullptr || sd->pd->attached != sd)) sd = nullptr;
  }
  return isData(sd) ? sd : nullptr;
}

bool inHand(SSM_SD *sd) {
  const DSE_SR *sr = bfldRecord(sd);
  return sd == dse_cur->sect && sr != nullptr && (sr->flags & DSE_SRF_INHAND) != 0;
}

// The buffer that holds a section's values: the values buffer of the
// section in hand, else its stored copy opened read-only (null when it has
// none).
TLV_ADM *valuesOf(SSM_SD *sd) {
  if (inHand(sd)) return dse_cur->values;
  const DSE_SR *sr = bfldRecord(sd);
  if (sr == nullptr || sr->saved == nullptr || sr->saved_len == 0) return nullptr;
  if (g_scratch != nullptr) tlv_close(g_scratch);
  g_scratch = tlv_open(sr->saved, sr->saved_size, sr->saved_len, nullptr, 0, nullptr);
  return g_scratch;
}

std::string valueText(const TLV_ITEMREF *r) {
  if (r == nullptr || r->value == nullptr) return {};
  const uint32_t len = (uint32_t(r->item[2]) << 8 | r->item[3]) - static_cast<uint32_t>(r->value - r->item);
  const char *p = reinterpret_cast<const char *>(r->value);
  return std::string(p, strnlen(p, len));
}

}  // namespace

extern "C" {

char *dse_bfdat(const char *section, const char *field, uint16_t *cls) {
  uint16_t dummy = 0;
  if (cls == nullptr) cls = &dummy;
  *cls = TLV_TEXT;
  if (dse_cur == nullptr || field == nullptr || field[0] == 0) return nullptr;
  SSM_SD *sd = sectionOf(section, current());
  if (sd == nullptr) return nullptr;
  const int no = dse_dfi_g(sd, field);
  uint32_t fd = 0;
  if (no <= 0 || dse_dfp_g(sd, no, &fd, nullptr, nullptr) != 0) return nullptr;
  const DSE_SR *sr = bfldRecord(sd);
  const bool numeric = (sr->obj[fd + 8] & 3) == 0;
  int editNumeric = 0;
  if (dse_editval(sd, no, &g_text, &editNumeric) != 0) {
    if (editNumeric != 0 && !g_text.empty()) *cls = TLV_NUMBER;
    return g_text.data();
  }
  TLV_ADM *values = valuesOf(sd);
  if (values == nullptr) return nullptr;
  const char *name = reinterpret_cast<const char *>(sr->obj + bfldRd16(sr->obj, fd));
  const TLV_ITEMREF *r = tlv_sitem(values, numeric ? TLV_NUMBER : TLV_TEXT, name);
  if (r == nullptr) r = tlv_sitem(values, TLV_BYTES, name);
  if (r == nullptr) return nullptr;
  g_text = valueText(r);
  if (!g_text.empty()) *cls = numeric ? TLV_NUMBER : static_cast<uint16_t>((r->item[0] << 8) & 0xFF00);
  return g_text.data();
}

char *dse_bfref(const char *reference, const char *field, uint16_t *type) {
  // "section.field" whose section is no named buffer, or a field of the
  // values buffer (no reference).
  if (reference == nullptr) return dse_bfdat(nullptr, field, type);
  const char *dot = std::strchr(reference, '.');
  if (dot == nullptr) return dse_bfdat(nullptr, field, type);
  const std::string section(reference, static_cast<size_t>(dot - reference));
  return dse_bfdat(section.c_str(), field != nullptr ? field : dot + 1, type);
}

TLV_ADM *dse_bfbid(const char *section, int dialNo) {
  if (dse_cur == nullptr) return nullptr;
  if (section == nullptr || section[0] == 0) {
    SSM_SD *sd = sectionOf(nullptr, nullptr);
    return sd != nullptr ? valuesOf(sd) : nullptr;
  }
  if (dialNo > 0) {
    SSM_SD *sd = sectionOf(section, hoi_ddget(dialNo, nullptr));
    return sd != nullptr ? valuesOf(sd) : nullptr;
  }
  // Number 0: the other dialogues in the order of the runtime's list.
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != nullptr && l != &root->ddList; l = l->next) {
    HOI_DD *dd = reinterpret_cast<HOI_DD *>(l);
    if (dd == root->cur) continue;
    if (SSM_SD *sd = sectionOf(section, dd)) return valuesOf(sd);
  }
  return nullptr;
}

void dse_bfclose(void) {
  if (g_scratch != nullptr) tlv_close(g_scratch);
  g_scratch = nullptr;
  g_text.clear();
}

}  // extern "C"
