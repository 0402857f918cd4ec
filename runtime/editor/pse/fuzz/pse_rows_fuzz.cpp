// Plain-row texts from random bytes: the first bytes choose a sub-function,
// a cursor row and column and the section's size; the rest is sent as text
// into a section's row store (not shown), written as a text unit, read back
// into a second section, and read as an older-form constructor. Rows must
// stay within 1,024 characters and the store within its buffer; the codes
// are the operations' own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/pse.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace {

struct Section {
  PSE_SR sr{};
  SSM_SD sd{};
  explicit Section(uint16_t rows, uint16_t maxRows, uint8_t exp) {
    sr.store = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    sd.type = SSM_PLAIN;
    sd.rows = rows;
    sd.cols = 78;
    sd.max_rows = maxRows;
    sd.exp = exp;
    sd.editor_data = &sr;
  }
  ~Section() { tlv_close(sr.store); }
};

void checkRows(SSM_SD *sd) {
  const int high = pse_mxrow(sd);
  for (int r = 0; r <= high && r < 10000; ++r) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", r);
    const TLV_ITEMREF *ref = tlv_sitem(static_cast<PSE_SR *>(sd->editor_data)->store, TLV_TEXT, name);
    if (ref != nullptr && std::strlen(reinterpret_cast<const char *>(ref->value)) > 1025) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static KOZ_PB *pb = [] {
    comOpenDll();
    KOZ_PB *p = nullptr;
    hoi_pball(&p, 0);
    return p;
  }();
  if (pb == nullptr || size < 8) return 0;
  static const uint32_t kSubs[] = {1, 2, 3, 4, 0x100, 0x104, 0x40000000u, 0x40000002u, 7};
  const uint32_t sub = kSubs[data[0] % (sizeof kSubs / sizeof kSubs[0])];
  const auto curRow = static_cast<uint16_t>(data[1] << 8 | data[2]);
  const auto curCol = static_cast<uint16_t>(data[3] << 8 | data[4]);
  Section s(static_cast<uint16_t>(data[5] % 12), static_cast<uint16_t>(1 + data[6] % 40), static_cast<uint8_t>(data[7] % 3));
  const std::string text(reinterpret_cast<const char *>(data + 8), size - 8);
  TLV_ADM *db = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  if (db == nullptr) return 0;
  // The text item holds the input up to its first zero byte.
  const std::string sent(text.c_str());
  for (int pass = 0; pass < 2; ++pass) {
    tlv_wall(db, 0, nullptr);
    tlv_wnid(db, 0xC715, static_cast<int32_t>(sent.size() + 1), sent.c_str());
    hoi_pbput32(pb, HOI_SUB_FUN, sub);
    hoi_pbput16(pb, HOI_CUR_ROW, curRow);
    hoi_pbput16(pb, HOI_CUR_COL, curCol);
    pse_send(pb, db, &s.sd, nullptr);
    checkRows(&s.sd);
  }
  // The text unit and its reload into another section; the raw input as a
  // text unit and as an older-form constructor.
  TLV_ADM *unit = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  Section back(2, 100, 0);
  if (unit != nullptr && pse_ptunit(&s.sd, unit, TLV_TEXT, "tu", 0) == 0) pse_uded(&back.sd, unit);
  checkRows(&back.sd);
  if (unit != nullptr) {
    tlv_wall(unit, 0, nullptr);
    tlv_witem(unit, TLV_TEXT, "tu", static_cast<int32_t>(sent.size() + 1), sent.c_str());
    pse_uded(&back.sd, unit);
    checkRows(&back.sd);
    tlv_wall(unit, 0, nullptr);
    if (size > 12) {
      TLV_ADM *i = tlv_loa(unit, TLV_NAMEDCONS, "i", nullptr);
      if (i != nullptr) {
        tlv_wall(i, static_cast<int32_t>(size - 8) & ~1, data + 8);
        tlv_lcl(i);
      }
      pse_ue1_3(&back.sd, unit);
    }
    tlv_close(unit);
  }
  pse_tabpos(curCol, data[0] % 6);
  tlv_close(db);
  return 0;
}
