// Document editing commands: inserting and deleting page breaks (a text
// section split at the break, two texts of one ruler joined when the break
// between them goes) and deleting the current section (veq/eui.h).
#include <algorithm>
#include <string>

#include "veq/dmi_dbox.h"

#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/ssm_rec.h"
#include "eui_view.h"

namespace {

using eui::inView;
using eui::position;

SSM_SD *current(HOI_DD *dd) {
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, nullptr, nullptr, &sd);
  return sd;
}

}  // namespace

namespace eui {

bool inView(HOI_DD *dd) {
  const DMI_STATE *st = dmi::state(dd);
  return st != nullptr && st->pmode == 'V';
}

// The cursor is set to the view position inside the attached section (its
// editor may have put the block's cursor on a field of its own when it was
// attached).
bool positionAt(HOI_DD *dd, int row) {
  if (!inView(dd)) return true;
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(row));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->curCol + 1));
  if (hoi_func(0x4007, 0x805, &pb) != 0) return false;
  if (const SSM_SD *sd = current(dd)) {
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(std::max(row - 1 - sd->row, 0) + 1));
    hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(std::max(st->curCol - sd->col, 0) + 1));
  }
  return true;
}

bool position(HOI_DD *dd) {
  const DMI_STATE *st = dmi::state(dd);
  return positionAt(dd, st != nullptr ? st->curRow + 1 : 1);
}

}  // namespace eui

namespace {

int restore(HOI_DD *dd, int rc) {
  DMI_STATE *st = dmi::state(dd);
  if (st != nullptr && st->pmode != 0) dmi_switch(dd, 1, st->pmode);
  if (dd != nullptr && dd->pb != nullptr) hoi_pbput32(dd->pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

int docError(HOI_DD *dd, const char *key) {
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
    // A growing text section is split at the start of the cursor's row; the
    // break then goes before its second part.
    hoi_pbput16(pb, HOI_CUR_COL, 1);
    if (row == hoi_pbu16(pb, HOI_SEC_MLEN)) hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(row + 1));
    if (const int rc = dmi_ssplit(dd); rc > 9) return restore(dd, rc);
  } else if (row > 1) {
    return restore(dd, docError(dd, "eu59"));
  }
  const int rc = hoi_func(0x4007, 0x504, &pb);  // a separator bar before the section
  if (rc != 0) return restore(dd, rc);
  restore(dd, 0);
  if (SSM_SD *bar = current(dd)) {
    dmi_displ(dd, bar->row);
    if (DMI_STATE *st = dmi::state(dd); st != nullptr && st->mode == 'V') {
      st->curRow = bar->row;
      st->curCol = bar->col;
    }
  }
  return 0;
}

int eui_dpbrk(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  if (!position(dd)) return restore(dd, 0);
  SSM_SD *sd = current(dd);
  if (sd == nullptr || sd->type != SSM_BAR) return restore(dd, docError(dd, "eu60"));
  // Two text sections of one ruler on either side become one again.
  SSM_SD *before = ssm_prev(sd), *after = ssm_next(sd);
  const bool join = before != nullptr && after != nullptr && before->type == SSM_TEXT && after->type == SSM_TEXT &&
                    before->rul_no == after->rul_no;
  const uint16_t first = join ? before->seq_no : 0, second = join ? after->seq_no : 0;
  KOZ_PB *pb = dd->pb;
  const uint8_t deleting = dd->deleting;
  dd->deleting = 1;
  int rc = hoi_func(0x4008, 0x4000, &pb);
  dd->deleting = deleting;
  if (rc == 0 && join) {
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, second);
    rc = hoi_func(0x4007, 0x800, &pb);
    if (rc == 0) rc = dmi_sjoin(dd, first);
    if (rc <= 9) rc = 0;
  }
  return restore(dd, rc);
}

int eui_dsec(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  if (!inView(dd) && hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO) == 0 && current(dd) == nullptr) return restore(dd, 0);
  if (!position(dd)) return restore(dd, 0);
  SSM_SD *sd = current(dd);
  if (sd == nullptr) return restore(dd, 0);
  if (sd->type != SSM_DATA && sd->type != SSM_PLAIN && sd->type != SSM_TEXT) return restore(dd, docError(dd, "eu82"));
  const std::string text = hoi_custom("eu81");
  KOZ_PB *pb = dd->pb;
  const int asked = eui_msg(text.c_str(), pb, nullptr, "VEQ_SK", 25, 16);
  if (asked != 0 || pb->bytes[HOI_KEY_TYPE] != 8 || (pb->bytes[HOI_KEY_VAL] & 0x7F) != 5) return restore(dd, asked);
  const int rc = hoi_func(0x4008, 0x5000, &pb);
  return restore(dd, rc);
}

}  // extern "C"
