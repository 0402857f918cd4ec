// Plain-row sections: the editor operations of row 1 of the section-editor
// table (veq/pse.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/pse.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"
#include "pse_int.h"

PSE_CUR *pse_cur = nullptr;
const char pse_hel[3] = {31, '5', 10};

namespace {

constexpr int kOpsOverflow = 3;          // status-line indicator "_overflow"
constexpr int kRowMax = 1023;         // characters of a row
constexpr uint16_t kOpsText = 0xC715;    // text exchange item
constexpr uint16_t kSection = 0xD401 + SSM_PLAIN;
constexpr int32_t kStoreSize = 1024;
constexpr uint16_t kMaxRows = 9999;
constexpr uint32_t kInCol = 0x40000000u;

PSE_SR *opsRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<PSE_SR *>(sd->editor_data) : nullptr; }

bool displayed(const SSM_SD *sd) { return sd->state == SSM_SHOWN && sd->pd != nullptr; }

// "!modified" of the current dialogue's "curr".
void opsModifiedMark(const char *value) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) tlv_witem(root->curr, TLV_TEXT, "!modified", 3, value);
}

// Text attribute 1 in the section's list window.
void plainAttr(SSM_SD *sd) {
  VTH_LS *ls = sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin : nullptr;
  if (ls != nullptr) vth_puat(ls, 0, 1);
}

// The last row that is drawn and written: max_rows - 1 for a fixed section,
// else the highest row.
int lastRow(SSM_SD *sd) { return sd->exp == 2 ? sd->max_rows - 1 : pse_mxrow(sd); }

// A section that may change height becomes as high as it has rows.
void fitHeight(SSM_SD *sd) {
  if (sd->exp != 1 || sd->pd == nullptr) return;
  const int diff = pse_mxrow(sd) + 1 - sd->rows;
  if (diff != 0) ssm_szh(sd, static_cast<int16_t>(std::clamp(diff, -32768, 32767)), -1);
}

int32_t rowBufferSize() {
  const char *v = hoi_custom("ps1");
  if (v == nullptr) return 100;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (end == v || n <= 100) return 100;
  return static_cast<int32_t>(std::min<long>(n, 65535));
}

}  // namespace

std::string pse_rowText(const char *line, size_t length) {
  std::string row;
  const size_t n = std::min<size_t>(length, kRowMax);
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == 9) {
      const size_t stop = std::min<size_t>(static_cast<size_t>(pse_tabpos(static_cast<int>(row.size()), 3)), kRowMax + 1);
      while (row.size() < stop) row.push_back(' ');
    } else if ((c >= 32 && c <= 126) || c >= 160) {
      if (row.size() <= kRowMax) row.push_back(static_cast<char>(c));
    } else {
      if (row.size() <= kRowMax) row.push_back('?');
    }
  }
  if (row.size() > kRowMax + 1) row.resize(kRowMax + 1);
  return row;
}

extern "C" {

const SSM_EOPS pse_ftab = {pse_init,   pse_kill, pse_open,   pse_close, pse_newsec, pse_deatt, pse_oldsec, pse_displ,
                           pse_receiv, pse_send, pse_delete, pse_pded,  pse_uded,   pse_ptunit, pse_ue1_3};

int pse_init(void) {
  if (pse_cur != nullptr) return 0;
  auto *cur = new (std::nothrow) PSE_CUR{};
  if (cur == nullptr) return 51;
  cur->rowbuf_size = rowBufferSize();
  cur->rowbuf = new (std::nothrow) char[static_cast<size_t>(cur->rowbuf_size) + 1]{};
  if (cur->rowbuf == nullptr) {
    delete cur;
    return 51;
  }
  pse_cur = cur;
  return 0;
}

int pse_kill(void) {
  if (pse_cur == nullptr) return 0;
  delete[] pse_cur->rowbuf;
  delete pse_cur;
  pse_cur = nullptr;
  return 0;
}

int pse_open(void) { return 0; }
int pse_close(void) { return 0; }

int pse_newsec(KOZ_PB *pb, TLV_ADM *, SSM_SD *sd, const char *) {
  if (sd == nullptr || pb == nullptr) return 51;
  if (pse_cur == nullptr && pse_init() != 0) return 51;
  auto *sr = new (std::nothrow) PSE_SR{};
  if (sr == nullptr) return 51;
  sr->store = tlv_open(nullptr, kStoreSize, 0, nullptr, 0, nullptr);
  if (sr->store == nullptr) {
    delete sr;
    return 51;
  }
  pse_cur->store = sr->store;
  pse_cur->modified = 0;
  opsModifiedMark("+0");
  sd->editor_data = sr;
  const uint16_t mlen = hoi_pbu16(pb, HOI_SEC_MLEN);
  if (mlen == 0 || mlen > kMaxRows) sd->max_rows = kMaxRows;
  if (const uint16_t len = hoi_pbu16(pb, HOI_SEC_LEN); len != 0) sd->rows = len;
  const uint16_t width = hoi_pbu16(pb, HOI_SEC_WIDTH);
  sd->cols = width == 0 ? 78 : static_cast<uint16_t>(std::min<int32_t>(width, pse_cur->rowbuf_size));
  sr->att_rows = sd->rows;
  hoi_pbput16(pb, HOI_CUR_ROW, 1);
  hoi_pbput16(pb, HOI_CUR_COL, 1);
  return 0;
}

int pse_oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd) {
  PSE_SR *sr = opsRecord(sd);
  if (sr == nullptr) return 51;
  if (pse_cur == nullptr && pse_init() != 0) return 51;
  pse_cur->store = sr->store;
  pse_cur->modified = 0;
  opsModifiedMark("+0");
  if (displayed(sd)) plainAttr(sd);
  sr->att_rows = sd->rows;
  return 0;
}

int pse_deatt(SSM_SD *sd, TLV_ADM *) {
  if (pse_cur == nullptr || pse_cur->store == nullptr || sd == nullptr) return 0;
  TLV_ADM *store = pse_store(sd);
  if (store != nullptr) {
    // Rows beyond the maximum are lost at detach.
    for (int h = pse_storeMax(store); h >= sd->max_rows && h >= 0; --h) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d", h);
      tlv_ditem(store, TLV_TEXT, name);
    }
    if (sd->exp == 1 && sd->pd != nullptr) {
      const int h = pse_storeMax(store);
      if (h >= 0 && h < sd->rows - 1) ssm_szh(sd, static_cast<int16_t>(-(sd->rows - 1 - h)), -1);
    }
    tlv_admResizeToOrg(store);
  }
  slh_switch(SLH_OFF, kOpsOverflow);
  pse_cur->store = nullptr;
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->skey != nullptr) {
    for (const char *item : {"_edit1", "_edit2", "_edit3", "_edit4"}) tlv_ditem(root->skey, TLV_TEXT, item);
  }
  return 0;
}

int pse_displ(SSM_SD *sd, int first, int count) {
  if (sd == nullptr) return 0;
  plainAttr(sd);
  const int last = lastRow(sd);
  for (int r = std::max(first, 0), n = 0; r <= last && n < count; ++r, ++n) pse_wrow(sd, r);
  return 0;
}

int pse_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  PSE_SR *sr = opsRecord(sd);
  if (pb == nullptr || sr == nullptr) return 90;
  if (pse_cur != nullptr) {
    pse_cur->pb = pb;
    pse_cur->data = db;
    pse_cur->sect = sd;
  }
  TLV_ADM *store = sr->store;
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & kInCol) != 0) {
    const int col = static_cast<int>(hoi_pbu16(pb, HOI_CUR_COL)) - 1;
    sr->in_col = static_cast<uint16_t>(col < 0 || col >= sd->cols ? 0 : col);
    if (sub == kInCol) return 0;
    sub &= ~kInCol;
    hoi_pbput32(pb, HOI_SUB_FUN, sub);
  }
  const int high = pse_storeMax(store);
  int t = 0;
  if ((sub & 0x100u) != 0) {
    if ((sub & 4u) != 0) {
      // Clear: every row goes.
      if (displayed(sd) && sd->rows > 0) ssm_blcl(sd, 0, 0, sd->rows - 1, sd->cols - 1);
      for (int r = high; r >= 0; --r) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", r);
        tlv_ditem(store, TLV_TEXT, name);
      }
      fitHeight(sd);
      hoi_pbput16(pb, HOI_SEC_LEN, 0);
      return 0;
    }
    if (high < 0) return 90;
    int row = hoi_pbu16(pb, HOI_CUR_ROW);
    if (row == 0) row = 1;
    if (row > high + 1) row = high + 1;
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(row));
    pse_drow(sd, row - 1);
    hoi_pbput16(pb, HOI_SEC_LEN, static_cast<uint16_t>(pse_storeMax(store) + 1));
    return 0;
  }
  switch (sub) {
    case 1:
      t = high + 1;
      break;
    case 2:
    case 3: {
      int row = hoi_pbu16(pb, HOI_CUR_ROW);
      if (row == 0) {
        row = 1;
        hoi_pbput16(pb, HOI_CUR_ROW, 1);
      }
      if (row > high + 1) {
        // Past the rows: an append.
        sub = 1;
        hoi_pbput32(pb, HOI_SUB_FUN, 1);
        t = high + 1;
      } else {
        t = row - 1;
      }
      break;
    }
    case 4:
      for (int r = high; r >= 0; --r) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", r);
        tlv_ditem(store, TLV_TEXT, name);
      }
      if (displayed(sd) && sd->rows > 0) ssm_blcl(sd, 0, 0, sd->rows - 1, sd->cols - 1);
      t = 0;
      break;
    default:
      return 90;
  }
  const TLV_ITEMREF *item = db != nullptr ? tlv_sitem(db, kOpsText, nullptr) : nullptr;
  if (item == nullptr) return 95;
  std::string text;
  {
    const uint16_t length = tlv_length(item->item);
    const auto room = static_cast<size_t>(item->item + length - item->value);
    const auto *v = reinterpret_cast<const char *>(item->value);
    text.assign(v, strnlen(v, room));
  }
  int r = t;
  size_t at = 0;
  int rc = 0;
  do {
    const size_t nl = text.find('\n', at);
    const size_t end = nl == std::string::npos ? text.size() : nl;
    if (sub == 3 && (rc = pse_irow(sd, r)) != 0) break;
    if (!pse_wrrow(store, r, pse_rowText(text.data() + at, end - at))) {
      rc = 51;
      break;
    }
    ++r;
    at = end + 1;
    if (nl == std::string::npos || at >= text.size()) break;
  } while (true);
  if (rc != 0) return rc;
  const int written = r - 1;
  fitHeight(sd);
  if (displayed(sd)) {
    for (int row = t; row <= written; ++row) {
      if (sub == 2 && row < sd->rows) ssm_blcl(sd, row, 0, row, sd->cols - 1);
      pse_wrow(sd, row);
    }
  }
  hoi_pbput16(pb, HOI_SEC_LEN, static_cast<uint16_t>(pse_storeMax(store) + 1));
  tlv_ditem(db, kOpsText, nullptr);
  return 0;
}

int pse_delete(SSM_SD *sd) {
  PSE_SR *sr = opsRecord(sd);
  if (sr == nullptr) return 0;
  if (pse_cur != nullptr && pse_cur->store == sr->store) pse_cur->store = nullptr;
  if (sr->store != nullptr) tlv_close(sr->store);
  delete sr;
  sd->editor_data = nullptr;
  return 0;
}

int pse_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int) {
  if (sd == nullptr || buf == nullptr) return 51;
  const TLV_ITEMREF *ref = (type & TLV_T_FID) != 0 && name != nullptr ? tlv_witem(buf, type, name, 1, "")
                                                                      : tlv_wnid(buf, type, 1, "");
  if (ref == nullptr) return 51;
  const int last = lastRow(sd);
  for (int r = 0; r <= last; ++r)
    if (pse_prow(sd, r, buf) != 0) return 51;
  return 0;
}

int pse_pded(SSM_SD *sd, TLV_ADM *buf) {
  if (sd == nullptr || buf == nullptr) return 51;
  TLV_ADM *section = tlv_loa(buf, kSection, nullptr, nullptr);
  if (section == nullptr) return 51;
  TLV_ADM *d = tlv_loa(section, TLV_NAMEDCONS, "d", nullptr);
  if (d == nullptr) {
    tlv_lcl(section);
    return 51;
  }
  const int attrs = com_psattr(sd, d);
  const bool closed = tlv_lcl(d) >= 0;
  int rc = attrs == 0 && closed ? 0 : 51;
  TLV_ADM *store = pse_store(sd);
  if (rc == 0 && ((store != nullptr && tlv_opt(store) > 0) || sd->exp == 2)) rc = pse_ptunit(sd, section, TLV_TEXT, "tu", 0);
  if (tlv_lcl(section) < 0 && rc == 0) rc = 51;
  return rc;
}

int pse_uded(SSM_SD *sd, TLV_ADM *buf) {
  if (sd == nullptr || buf == nullptr) return 0;
  const TLV_ITEMREF *ref = tlv_sitem(buf, TLV_TEXT, "tu");
  if (ref == nullptr) return 0;
  const uint16_t length = tlv_length(ref->item);
  const auto room = static_cast<size_t>(ref->item + length - ref->value);
  const auto *v = reinterpret_cast<const char *>(ref->value);
  const std::string unit(v, strnlen(v, room));
  return pse_utunit(sd, unit.c_str());
}

int pse_ue1_3(SSM_SD *sd, TLV_ADM *buf) {
  TLV_ADM *store = pse_store(sd);
  if (store == nullptr || buf == nullptr) return 0;
  TLV_ADM *old = tlv_lor(buf, TLV_NAMEDCONS, "i", nullptr);
  if (old == nullptr) return 0;
  const int rc = tlv_cprepl(old, store) == 0 ? 0 : 51;
  tlv_close(old);
  return rc;
}

}  // extern "C"
