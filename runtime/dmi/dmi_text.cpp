// Text sections of a document: one split in two at the cursor (a page
// break inside the text), two joined again, stored texts and documents
// inserted at the cursor, and the stored texts a text-section step names.
// The text moves between sections as the block's item 0xC715.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"

namespace {

constexpr uint16_t kTextText = 0xC715, kDocument = 0xB458;

int textHost(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

void setCursor(KOZ_PB *pb, int row, int col) {
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(row));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(col));
}

void dropText(KOZ_PB *pb) {
  if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) tlv_ditem(d->level, kTextText, nullptr);
}

SSM_SD *attached(HOI_DD *dd) {
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, nullptr, nullptr, &sd);
  return sd;
}

// After the section the manager attached last: the new one current when
// the one it continues was.
void follow(HOI_DD *dd, bool wasCurrent) {
  if (wasCurrent)
    if (SSM_SD *sd = attached(dd)) dmi::state(dd)->curSect = sd;
}

// While the send of the block's text answers 8 (the section is full), the
// rest goes on in a new text section: split at the cursor when the editor
// says so (ext_rc 3 or 4), else attached behind; the new section is told
// 0x800 when ext_rc was 2 or 4, and becomes current when the full one was.
// rc is the last send's result; false when a split or an attach failed.
bool goOn(HOI_DD *dd, DMI_STATE *st, int &rc) {
  KOZ_PB *pb = dd->pb;
  for (int guard = 0; rc == 8 && guard < 32767; ++guard) {
    const int ext = static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC));
    const bool tell = ext == 2 || ext == 4;
    const bool wasCurrent = st->curSect == attached(dd);
    uint32_t mode = 0x8303;
    if (ext == 3 || ext == 4) {
      if (dmi_ssplit(dd) > 9) return false;
      mode = 0x8304;
    } else {
      setCursor(pb, 1, 1);
      textHost(dd, 0x305, 0x10040);
      hoi_pbput16(pb, HOI_SEC_LEN, 1);
    }
    if (textHost(dd, 0x4007, mode) != 0) return false;
    rc = textHost(dd, 0x305, 0x83);
    follow(dd, wasCurrent);
    if (tell) textHost(dd, 0x305, 0x800);
  }
  return true;
}

// The text unit "tu" of a stored record: false when it has none.
bool unit(TLV_ITEM *record, std::string *out) {
  TLV_ADM *rec = tlv_iopen(nullptr, record, nullptr, 0, nullptr);
  if (rec == nullptr) return false;
  const TLV_ITEMREF *r = tlv_sitem(rec, TLV_BYTES, "tu");
  bool found = false;
  if (r != nullptr && (tlv_typeGet(r->item) & TLV_T_CONSTR) == 0) {
    const uint8_t *end = r->item + tlv_length(r->item);
    if (r->value <= end) {
      const auto *v = reinterpret_cast<const char *>(r->value);
      out->assign(v, strnlen(v, static_cast<size_t>(end - r->value)));
      found = true;
    }
  }
  tlv_close(rec);
  return found;
}

}  // namespace

extern "C" {

int dmi_ssplit(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  const int row = hoi_pbu16(pb, HOI_CUR_ROW), col = hoi_pbu16(pb, HOI_CUR_COL);
  if (row == 1 && col == 1) return 0;
  SSM_SD *sd = attached(dd);
  if (st == nullptr || sd == nullptr) return DMI_RC_NOSECT;
  const bool wasCurrent = st->curSect == sd;
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, sd->seq_no);
  if (const int rc = textHost(dd, 0x4007, 0x800); rc != 0) return rc;
  hoi_pbclr(pb, 0x10);
  setCursor(pb, row, col);
  if (const int rc = textHost(dd, 0x304, 0x10); rc > 9) return rc;
  hoi_pbput16(pb, HOI_SEC_LEN, 0);
  if (const int rc = textHost(dd, 0x4007, 0x8303); rc != 0) return rc;
  const int rc = textHost(dd, 0x305, 0x83);
  if (rc > 9) return rc;
  dropText(pb);
  follow(dd, wasCurrent);
  return rc;
}

int dmi_sjoin(HOI_DD *dd, int prev) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  SSM_SD *sd = attached(dd);
  if (st == nullptr || sd == nullptr) return DMI_RC_NOSECT;
  hoi_pbclr(pb, 0x10);
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, sd->seq_no);
  if (const int rc = textHost(dd, 0x4007, 0x800); rc != 0) return rc;
  if (const int rc = textHost(dd, 0x304, 0x4001); rc > 11) return rc;
  if (const int rc = textHost(dd, 0x4008, 0x4000); rc != 0) return rc;
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(prev));
  if (const int rc = textHost(dd, 0x4007, 0x800); rc != 0) return rc;
  st->curSect = attached(dd);
  setCursor(pb, 0xFFFF, 0xFFFF);  // behind the text
  int rc = textHost(dd, 0x305, 0x83);
  // The joined section is gone: what the previous one cannot hold goes on
  // in a new section rather than being lost.
  goOn(dd, st, rc);
  hoi_pbclr(pb, 0x10);
  --st->curRow;
  return rc;
}

int dmi_itxt(HOI_DD *dd, TLV_ADM *doc) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st == nullptr || doc == nullptr) return DMI_RC_BADSUB;
  int row = hoi_pbu16(pb, HOI_CUR_ROW), col = hoi_pbu16(pb, HOI_CUR_COL);
  HOI_ROOT *root = hoi_cddr();
  if (TLV_ADM *fb = tlv_lor(doc, TLV_NAMEDCONS, "fb", nullptr)) {
    const int copied = root != nullptr && root->form != nullptr ? tlv_cprepl(fb, root->form) : 0;
    tlv_close(fb);
    if (copied != 0) return DMI_RC_NOMEM;
  }
  // The units behind "do", in order.
  bool haveDo = false;
  std::vector<std::string> units;
  for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) {
    const uint16_t type = tlv_typeGet(r->item);
    if (!haveDo) {
      haveDo = type == TLV_NAMEDCONS && std::strcmp(tlv_dataFid(r->item), "do") == 0;
      continue;
    }
    std::string u;
    if ((type & TLV_T_CONSTR) != 0 && (type & TLV_T_FID) == 0 && unit(r->item, &u)) units.push_back(std::move(u));
  }
  if (!haveDo) return 95;
  int rc = 0;
  for (const std::string &u : units) {
    HOI_PBD *d = hoi_fpbd(pb);
    if (d == nullptr || d->level == nullptr) return DMI_RC_BADSUB;
    tlv_ditem(d->level, kTextText, nullptr);
    if (tlv_wnid(d->level, kTextText, static_cast<int32_t>(u.size() + 1), u.c_str()) == nullptr) return DMI_RC_NOMEM;
    rc = textHost(dd, 0x305, 0x83);
    if (rc == 8) row = col = 1;
    if (!goOn(dd, st, rc)) return rc;
    setCursor(pb, 0xFFFF, 0xFFFF);
    if (rc > 9) return rc;
  }
  setCursor(pb, 1, 1);
  textHost(dd, 0x305, 0x10040);
  setCursor(pb, row, col);
  return rc;
}

int dmi_itd(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st == nullptr) return DMI_RC_BADSUB;
  if (st->mode == 'V') {
    setCursor(pb, st->curRow + 1, st->curCol + 1);
    auto *cur = static_cast<SSM_SD *>(st->curSect);
    if (cur != nullptr) hoi_pbput16(pb, HOI_SEC_SEQ_NO, cur->seq_no);
    if (textHost(dd, 0x4007, 0x805) != 0) return 0;
  }
  TLV_ADM *doc = tlv_lor(srh_level(), kDocument, nullptr, nullptr);
  if (doc == nullptr) return DMI_RC_NOMEM;
  // The stored sections behind "do": how many, the first one's kind.
  bool haveDo = false;
  int records = 0;
  bool plainText = false;
  for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) {
    const uint16_t type = tlv_typeGet(r->item);
    if (!haveDo) {
      haveDo = type == TLV_NAMEDCONS && std::strcmp(tlv_dataFid(r->item), "do") == 0;
      continue;
    }
    if ((type & TLV_T_CONSTR) == 0 || (type & TLV_T_FID) != 0) continue;
    if (++records == 1) {
      TLV_ADM *rec = tlv_iopen(nullptr, r->item, nullptr, 0, nullptr);
      TLV_ADM *d = rec != nullptr ? tlv_lor(rec, TLV_NAMEDCONS, "d", nullptr) : nullptr;
      if (d != nullptr) {
        const char *va = hoi_itext(d, "va"), *pt = hoi_itext(d, "pt");
        plainText = (type & 0xFF) - 1 == SSM_TEXT && (va == nullptr || std::strcmp(va, "fx") != 0) &&
                    (pt == nullptr || std::strcmp(pt, "pr") != 0);
        tlv_close(d);
      }
      if (rec != nullptr) tlv_close(rec);
    }
  }
  if (!haveDo || records == 0) {
    tlv_close(doc);
    return 95;
  }
  SSM_SD *cur = attached(dd);
  const bool intoText = cur != nullptr && cur->type == SSM_TEXT && cur->input_prot == 0;
  int rc = 0;
  if (intoText && plainText && records == 1) {
    rc = dmi_itxt(dd, doc);
  } else {
    if (cur != nullptr && cur->type == SSM_TEXT && cur->exp == 1 && cur->input_prot == 0) dmi_ssplit(dd);
    rc = dmi_idoc(dd, doc, 4, 1, 0);
    if (st->mode != 'V') dmi_displ(dd, 1);
  }
  tlv_close(doc);
  return rc;
}

int dmi_istxts(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st == nullptr || dmi_egpar(st->attr, "dc1", 0) == nullptr) return 0;
  int rc = 0;
  for (int n = 1; n <= 9 && dmi_udref(dd, n) == 0; ++n) {
    if (srh_func(SRH_CONT, 3, &dmi_global->filing) != 0) continue;
    TLV_ADM *doc = tlv_lor(srh_level(), kDocument, nullptr, nullptr);
    if (doc == nullptr) return DMI_RC_NOMEM;
    rc = dmi_itxt(dd, doc);
    tlv_close(doc);
    if (rc > 9) return rc;
    setCursor(pb, 0xFFFF, 0xFFFF);
  }
  setCursor(pb, 0xFFFF, 0xFFFF);
  return rc;
}

}  // extern "C"
