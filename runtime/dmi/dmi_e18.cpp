// The document function step (type 18): save, delete or open a document
// through the document filing handler (veq/srh.h), print it, a hard copy or
// an electronic form (the printing dialogues); the filing handler's
// failures become one result for the model. Also the filing reference of
// the document parameters ("dc1", "dd1", "df1", "dn1", ...).
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_item.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"

namespace {

bool e18Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

// The step's attributes with their '%' references resolved, in place: 0,
// or 51 (the attributes left as they were).
int resolveAttributes(DMI_STATE *st) {
  TLV_ADM *copy = dmi_attrCopy(st);
  if (copy == nullptr) return DMI_RC_NOMEM;
  tlv_dall(st->attr);
  for (TLV_ITEMREF *ref = tlv_sstart(copy); ref != nullptr; ref = tlv_snext(copy)) {
    const uint16_t type = tlv_typeGet(ref->item);
    if (tlv_typeData(ref->item) == TLV_DT_DELETED) continue;
    const uint8_t *end = ref->item + tlv_length(ref->item);
    const char *name = tlv_typeFid(ref->item) != 0 ? tlv_dataFid(ref->item) : nullptr;
    const char *value = name != nullptr ? dmi_egref(copy, name, nullptr, 0) : nullptr;
    if (value != nullptr) {
      const std::string v = value;  // the copy may be read again by the next lookup
      tlv_wapp(st->attr, type, name, static_cast<int32_t>(v.size() + 1), v.c_str());
    } else {
      tlv_wapp(st->attr, type, name, static_cast<int32_t>(end - ref->value), ref->value);
    }
  }
  tlv_close(copy);
  return 0;
}

}  // namespace

extern "C" {

int dmi_filing(HOI_DD *) {
  if (dmi_global == nullptr) return DMI_RC_BADSUB;
  if (dmi_global->filing != nullptr) return 0;
  if (const int rc = srh_sr(1, nullptr, &dmi_global->filing); rc != 0) return rc;
  if (const int rc = srh_func(SRH_INIT, 0, &dmi_global->filing); rc != 0) {
    srh_sr(2, nullptr, &dmi_global->filing);
    dmi_global->filing = nullptr;
    return rc;
  }
  // The block starts with the filing names the operator last used, kept in
  // "curr" by the filing dialogue: docbase, cabinet, drawer, folder and
  // document.
  EUI_SRH names{};
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) eui_dfsrh(root->curr, &names);
  uint8_t *block = dmi_global->filing;
  srh_puttext(block, SRH_DB, names.bname);
  srh_puttext(block, SRH_CA, names.cname);
  srh_puttext(block, SRH_DR, names.drname);
  srh_puttext(block, SRH_FO, names.fname);
  srh_puttext(block, SRH_DO, names.dname);
  return 0;
}

int dmi_udref(HOI_DD *dd, int n) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_BADSUB;
  if (const int rc = dmi_filing(dd); rc != 0) return rc;
  uint8_t *block = dmi_global->filing;
  const int k = n < 0 ? 1 : n;
  char name[24];
  const struct {
    const char *prefix;
    int offset;
  } parts[] = {{"dc", SRH_CA}, {"dd", SRH_DR}, {"df", SRH_FO}};
  std::string values[3];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(name, sizeof name, "%s%d", parts[i].prefix, k);
    const char *v = dmi_egpar(st->attr, name, 0);
    if (v == nullptr) return 95;
    values[i] = v;
  }
  std::string doc;
  if (n >= 0) {
    std::snprintf(name, sizeof name, "dn%d", k);
    const char *v = dmi_egpar(st->attr, name, 0);
    if (v == nullptr) return 95;
    doc = v;
  }
  for (int i = 0; i < 3; ++i) srh_puttext(block, parts[i].offset, values[i].c_str());
  srh_puttext(block, SRH_DO, doc.c_str());
  return 0;
}

int dmi_fsr(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st->viewAllowed == 0) return 95;
  if (const int rc = dmi_udref(dd, 1); rc != 0) return rc;
  if (const int rc = dmi_pdoc(dd); rc != 0) return rc;
  return srh_func(SRH_CONT, e18Is(st->attr, "pc", "au") ? 5 : 1, &dmi_global->filing);
}

int dmi_fde(HOI_DD *dd) {
  if (const int rc = dmi_udref(dd, 1); rc != 0) return rc;
  return srh_func(SRH_CONT, 4, &dmi_global->filing);
}

int dmi_frt(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (const int rc = dmi_udref(dd, 1); rc != 0) return rc;
  if (const int rc = srh_func(SRH_CONT, 3, &dmi_global->filing); rc != 0) return rc;
  const int rc = dmi_udoc(dd);
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (fd != nullptr) {
    dmi_switch(dd, 1, 'V');
  } else {
    st->cmd = 28;
    dmi_switch(dd, 1, 'C');
  }
  if (f != nullptr) {
    f->phase = DMI_PH_CONT;
    f->status = 2;
  }
  st->stop = 5;
  return rc;
}

int dmi_fdp(HOI_DD *dd) { return eui_fdp(dd); }
int dmi_fef(HOI_DD *dd) { return eui_fef(dd); }

int dmi_fhc(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (e18Is(st->attr, "su", "fi")) return eui_fprfil(dd);
  if (e18Is(st->attr, "su", "me")) return eui_fpmem(dd);
  return eui_fhc(dd);
}

int dmi_e18_fu(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (const int rc = resolveAttributes(st); rc != 0) {
    dmi::setRc(dd, rc);
    return rc;
  }
  // The function by the first 18 characters of "fu".
  const char *fu = dmi_egpar(st->attr, "fu", 0);
  const std::string what = fu != nullptr ? std::string(fu).substr(0, 18) : "";
  int rc = 0;
  if (what == "sr") rc = dmi_fsr(dd);
  else if (what == "dl") rc = dmi_fde(dd);
  else if (what == "rt") rc = dmi_frt(dd, f);
  else if (what == "dp") rc = dmi_fdp(dd);
  else if (what == "hc") rc = dmi_fhc(dd);
  else if (what == "ef") rc = dmi_fef(dd);
  uint8_t *block = dmi_global != nullptr ? dmi_global->filing : nullptr;
  int32_t ext = -1;
  if (rc == 1) ext = 16;
  else if (rc == 2) ext = 23;
  else if (rc == 11 || rc == 90 || rc == 95) ext = block != nullptr ? srh_s32(block, SRH_XC) : 0;
  if (ext >= 0) {
    rc = 81;
    hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(ext));
    if (block != nullptr) {
      char doc[SRH_DO_SIZE + 1];
      srh_text(block, SRH_DO, doc, sizeof doc);
      dmi::currText("!doc", doc);
    }
  }
  if (what == "rt" && rc == 20) rc = 0;  // an open answering 20 is no failure
  f->phase = DMI_PH_EXIT;
  if (rc != 0) st->stop = 1;
  dmi::setRc(dd, rc);
  return rc;
}

}  // extern "C"
