// Plain-row sections: the row store and its row operations (veq/pse.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/pse.h"
#include "veq/slh.h"
#include "pse_int.h"

namespace {

constexpr int kRowOverflow = 3;  // status-line indicator "_overflow"

std::string rowName(int row) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", row);
  return name;
}

bool rowDisplayed(const SSM_SD *sd) { return sd->state == SSM_SHOWN && sd->pd != nullptr; }
// Lines change only for a section on a page.
bool rowOnPage(const SSM_SD *sd) { return sd->pd != nullptr; }

}  // namespace

TLV_ADM *pse_store(SSM_SD *sd) {
  auto *sr = sd != nullptr ? static_cast<PSE_SR *>(sd->editor_data) : nullptr;
  return sr != nullptr ? sr->store : nullptr;
}

bool pse_rrow(TLV_ADM *store, int row, std::string *text) {
  if (store == nullptr || row < 0) return false;
  const TLV_ITEMREF *ref = tlv_sitem(store, TLV_TEXT, rowName(row).c_str());
  if (ref == nullptr || ref->value == nullptr) return false;
  if (text != nullptr) {
    // The value ends with the row's newline (and its zero).
    const uint16_t length = tlv_length(ref->item);
    const auto room = static_cast<size_t>(ref->item + length - ref->value);
    const auto *v = reinterpret_cast<const char *>(ref->value);
    text->assign(v, strnlen(v, room));
    if (!text->empty() && text->back() == '\n') text->pop_back();
  }
  return true;
}

bool pse_wrrow(TLV_ADM *store, int row, const std::string &text) {
  if (store == nullptr || row < 0) return false;
  const std::string value = text + '\n';
  return tlv_witem(store, TLV_TEXT, rowName(row).c_str(), static_cast<int32_t>(value.size() + 1), value.c_str()) !=
         nullptr;
}

int pse_rowno(const char *name) {
  if (name == nullptr || name[0] == '\0') return -1;
  int n = 0;
  for (const char *p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || n > 99999) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

int pse_storeMax(TLV_ADM *store) {
  if (store == nullptr) return -1;
  int high = -1;
  for (const TLV_ITEMREF *r = tlv_sstart(store); r != nullptr; r = tlv_snext(store)) {
    if ((r->item[0] & 0x08) == 0) continue;  // unnamed: no row
    high = std::max(high, pse_rowno(reinterpret_cast<const char *>(r->item + 4)));
  }
  return high;
}

// Renames row from as row to (the row to must not exist).
static bool moveRow(TLV_ADM *store, int from, int to) {
  std::string text;
  if (!pse_rrow(store, from, &text)) return true;
  if (!pse_wrrow(store, to, text)) return false;
  tlv_ditem(store, TLV_TEXT, rowName(from).c_str());
  return true;
}

extern "C" {

int pse_mxrow(SSM_SD *sd) { return pse_storeMax(pse_store(sd)); }

int pse_wrow(SSM_SD *sd, int row) {
  if (sd == nullptr || !rowOnPage(sd) || row < 0 || row >= sd->max_rows) return 0;
  std::string text;
  if (!pse_rrow(pse_store(sd), row, &text) || text.empty()) return 0;
  ssm_geds(sd, row, 0, text.c_str(), static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF)));
  return 0;
}

int pse_irow(SSM_SD *sd, int row) {
  TLV_ADM *store = pse_store(sd);
  if (store == nullptr || row < 0) return 51;
  const int high = pse_storeMax(store);
  if (rowDisplayed(sd)) {
    ssm_szh(sd, 1, row);
    if (high >= sd->max_rows - 1) slh_switch(SLH_ON, kRowOverflow);
  }
  for (int r = high; r >= row; --r)
    if (!moveRow(store, r, r + 1)) return 51;
  return pse_wrrow(store, row, "") ? 0 : 51;
}

int pse_drow(SSM_SD *sd, int row) {
  TLV_ADM *store = pse_store(sd);
  if (store == nullptr || row < 0) return 0;
  const int high = pse_storeMax(store);
  tlv_ditem(store, TLV_TEXT, rowName(row).c_str());
  for (int r = row + 1; r <= high; ++r) moveRow(store, r, r - 1);
  if (!rowOnPage(sd)) {
    // No lines to move.
  } else if (sd->rows - 1 < high) {
    // More rows than lines: the lines below scroll up and the last line
    // shows the row that comes up.
    if (row < sd->rows) ssm_blsc(sd, 0, 1, row, 0, sd->rows - 1, sd->cols - 1);
    if (rowDisplayed(sd) && sd->rows > 0) pse_wrow(sd, sd->rows - 1);
  } else if (row < sd->rows) {
    ssm_szh(sd, -1, row);
  }
  if (sd->max_rows >= high) slh_switch(SLH_OFF, kRowOverflow);
  if (pse_cur != nullptr && sd->rows > 0 && pse_cur->cur_row > sd->rows - 1)
    pse_cur->cur_row = static_cast<int16_t>(sd->rows - 1);
  return 0;
}

int pse_fempty(SSM_SD *sd, int row) {
  TLV_ADM *store = pse_store(sd);
  for (int r = 0; r <= row; ++r)
    if (!pse_rrow(store, r, nullptr) && !pse_wrrow(store, r, "")) return 51;
  return 0;
}

int pse_prow(SSM_SD *sd, int row, TLV_ADM *buf) {
  if (sd == nullptr || buf == nullptr) return 51;
  if (row >= sd->max_rows) return 0;
  std::string piece;
  pse_rrow(pse_store(sd), row, &piece);  // a missing row counts as empty
  piece.append(pse_hel, sizeof pse_hel);
  return tlv_wad(buf, static_cast<int32_t>(piece.size() + 1), piece.c_str()) != nullptr ? 0 : 51;
}

int pse_urow(SSM_SD *sd, int row, const char *start, const char *end) {
  if (start == nullptr || end == nullptr || end < start) return 51;
  return pse_wrrow(pse_store(sd), row, std::string(start, end)) ? 0 : 51;
}

int pse_utunit(SSM_SD *sd, const char *text) {
  if (text == nullptr) return 0;
  const char *p = text;
  for (int row = 0;; ++row) {
    const char *hel = std::strstr(p, "\x1f" "5\n");
    if (hel == nullptr) return 0;  // text behind the last line end is left out
    if (pse_urow(sd, row, p, hel) != 0) return 51;
    p = hel + sizeof pse_hel;
  }
}

int pse_tabpos(int x, int kind) {
  if (x < 0) x = 0;
  if (kind == 3) return x - x % 5 + 5;
  if (kind == 4) {
    const int stop = x % 5 == 0 ? x - 5 : x - x % 5;
    return std::max(stop, 0);
  }
  return 0;
}

}  // extern "C"
