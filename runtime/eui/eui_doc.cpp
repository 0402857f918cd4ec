// Document editing commands: inserting and deleting page breaks and
// deleting the current section (veq/eui.h).
#include <string>

#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/ssm_rec.h"

namespace {

// The model's view position: in view mode the section there is attached
// first. false when that fails (the command then ends with 0).
bool position(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || st->mode != 'V') return true;
  KOZ_PB *pb = dd->pb;
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(st->curRow + 1));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->curCol + 1));
  return hoi_func(0x4007, 0x805, &pb) == 0;
}

int restore(HOI_DD *dd, int rc) {
  DMI_STATE *st = dmi::state(dd);
  if (st != nullptr && st->pmode != 0) dmi_switch(dd, 1, st->pmode);
  if (dd != nullptr && dd->pb != nullptr) hoi_pbput32(dd->pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

SSM_SD *current(HOI_DD *dd) {
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, nullptr, nullptr, &sd);
  return sd;
}

int error(HOI_DD *dd, const char *key) {
  const std::string text = hoi_custom(key);
  return eui_msg(text.c_str(), dd->pb, nullptr, "VEQ_SK", 31, 8);
}

}  // namespace

extern "C" {

int eui_ipbrk(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  if (!position(dd)) return restore(dd, 0);
  KOZ_PB *pb = dd->pb;
  SSM_SD *sd = current(dd);
  const int row = hoi_pbu16(pb, HOI_CUR_ROW);
  if (sd != nullptr && sd->type == SSM_TEXT && sd->growable && sd->exp == 1 && !sd->fixed_ruler) {
    // Splitting a text section at the cursor belongs to the interpreter's
    // section services; until they come the break goes before the section.
    hoi_pbput16(pb, HOI_CUR_COL, 1);
  } else if (row > 1) {
    return restore(dd, error(dd, "eu59"));
  }
  const int rc = hoi_func(0x4007, 0x504, &pb);  // a separator bar before the section
  return restore(dd, rc == 0 ? 0 : rc);
}

int eui_dpbrk(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  if (!position(dd)) return restore(dd, 0);
  SSM_SD *sd = current(dd);
  if (sd == nullptr || sd->type != SSM_BAR) return restore(dd, error(dd, "eu60"));
  KOZ_PB *pb = dd->pb;
  const int rc = hoi_func(0x4008, 0x4000, &pb);
  return restore(dd, rc == 0 ? 0 : rc);
}

int eui_dsec(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  DMI_STATE *st = dmi::state(dd);
  const bool view = st != nullptr && st->mode == 'V';
  if (!view && hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO) == 0 && current(dd) == nullptr) return restore(dd, 0);
  if (!position(dd)) return restore(dd, 0);
  SSM_SD *sd = current(dd);
  if (sd == nullptr) return restore(dd, 0);
  if (sd->type != SSM_DATA && sd->type != SSM_PLAIN && sd->type != SSM_TEXT) return restore(dd, error(dd, "eu82"));
  const std::string text = hoi_custom("eu81");
  KOZ_PB *pb = dd->pb;
  const int asked = eui_msg(text.c_str(), pb, nullptr, "VEQ_SK", 25, 16);
  if (asked != 0 || pb->bytes[HOI_KEY_TYPE] != 8 || (pb->bytes[HOI_KEY_VAL] & 0x7F) != 5) return restore(dd, asked);
  const int rc = hoi_func(0x4008, 0x5000, &pb);
  return restore(dd, rc);
}

}  // extern "C"
