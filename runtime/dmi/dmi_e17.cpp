// The document input step (type 17): a filed document retrieved through
// the filing handler (veq/srh.h), inserted into the dialogue, and the
// dialogue handed to the operator in update mode when the model asks for
// it ("ct" "vi", "in" "al").
#include <cstring>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/srh.h"

namespace {

bool e17Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

}  // namespace

extern "C" {

int dmi_e17_in(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  auto done = [&](int rc) {
    dmi::setRc(dd, rc);
    return rc;
  };
  if (f->phase == DMI_PH_CONT) {
    st->stop = 0;
    f->phase = DMI_PH_EXIT;
    return done(0);
  }
  st->stop = 1;
  f->phase = DMI_PH_CONT;
  f->status = 4;
  if (const int rc = dmi_udref(dd, 1); rc != 0) return done(rc);
  int rc = srh_func(SRH_CONT, 3, &dmi_global->filing);
  if (rc != 0) {
    uint8_t *block = dmi_global->filing;
    int32_t ext = -1;
    if (rc == 2) ext = 23;
    else if (rc == 1) ext = 16;
    else if (rc == 11) ext = srh_s32(block, SRH_XC);
    if (ext >= 0) {
      rc = 81;
      hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(ext));
      char doc[SRH_DO_SIZE + 1];
      srh_text(block, SRH_DO, doc, sizeof doc);
      dmi::currText("!doc", doc);
    }
    return done(rc);
  }
  TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr);
  if (doc == nullptr) return done(DMI_RC_NOMEM);
  const bool fill = !e17Is(st->attr, "iu", "nf"), input = !e17Is(st->attr, "in", "no");
  // Inserted behind the current section; filled unless "iu" says not; a
  // document taking no input comes back fully protected.
  rc = dmi_idoc(dd, doc, 1, fill ? 1 : 0, input ? 1 : 0);
  if (rc == 0 || rc == 20) {
    if (!e17Is(st->attr, "ct", "vi") && !e17Is(st->attr, "in", "al")) {
      st->stop = 0;
      f->phase = DMI_PH_EXIT;
      tlv_lcl(doc);
      return done(rc);
    }
    st->pmode = static_cast<char>(dmi_switch(dd, 1, 'U'));
    f->status = 2;
    st->stop = 5;
  }
  tlv_lcl(doc);
  return done(rc);
}

}  // extern "C"
