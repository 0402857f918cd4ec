// The Basic editor exchange (veq/wcu_bed.h).
#include "veq/wcu_bed.h"

#include <cstdlib>
#include <cstring>

#include "veq/bind_tlv.h"
#include "veq/sdp.h"
#include "veq/wcu.h"

namespace {

// A parameter block of the creator's own and a TLV buffer, both freed at
// the end.
struct Exchange {
  KOZ_PB *pb = nullptr;
  TLV_ADM *buf = nullptr;
  ~Exchange() {
    if (buf != nullptr) tlv_close(buf);
    if (pb != nullptr) koz_sr(2, 0, &pb);
  }
};

// The buffer's items as list 0xD401 to the named runtime buffer.
int sendTo(Exchange &x, const char *name, uint32_t sub) {
  if (wcu_write_kozpbb(&x.pb, x.buf) != 0) return 51;
  koz_puts(x.pb, HOI_CF_ID, HOI_CF_ID_SIZE, name);
  if (koz_func(0x4805, sub, &x.pb) != 0) return koz_s16(x.pb, HOI_RC) != 0 ? koz_s16(x.pb, HOI_RC) : 90;
  return koz_s16(x.pb, HOI_RC);
}

int readNumber(Exchange &x, const char *name, int &value) {
  char text[16] = {};
  const int rc = wcu_g_nb("veqcomm", name, text, sizeof text, &x.pb);
  value = std::atoi(text);
  return rc;
}

}  // namespace

int bed_exec(const char *title, int syntax, const std::string &fieldTable, int fieldKind, int *formatNo,
             std::vector<uint8_t> &code, const char *itemName) {
  Exchange x;
  const std::string item = itemName != nullptr && *itemName != '\0' ? itemName : "basiccode";
  if (koz_sr(1, 0, &x.pb, 512) != 0 || x.pb == nullptr) return 51;
  x.buf = tlv_open(nullptr, 8192, 0, nullptr, 0, nullptr);
  if (x.buf == nullptr) return 51;
  if (!code.empty()) {
    if (tlv_witem(x.buf, TLV_BYTES, item.c_str(), int32_t(code.size()), code.data()) == nullptr) return 51;
    if (const int rc = sendTo(x, "veqbasic", 1)) return rc;
  }
  tlv_dall(x.buf);
  const std::string ref = "veqbasic." + item;
  const std::string numbers[3] = {std::to_string(syntax), std::to_string(formatNo != nullptr ? *formatNo : 1),
                                  std::to_string(fieldKind)};
  const std::pair<const char *, const std::string *> texts[] = {
      {"title", nullptr}, {"refname", &ref},      {"syntax", &numbers[0]},
      {"formatno", &numbers[1]}, {"fieldtype", &numbers[2]}, {"fieldtable", &fieldTable}};
  for (const auto &[name, value] : texts) {
    const char *t = value != nullptr ? value->c_str() : (title != nullptr ? title : "");
    if (tlv_witem(x.buf, TLV_TEXT, name, int32_t(std::strlen(t) + 1), t) == nullptr) return 51;
  }
  if (const int rc = sendTo(x, "veqcomm", 1)) return rc;
  if (const int rc = wcu_dmod("start", "veqnusk", &x.pb)) return rc;
  int cancel = 0, exit = 0;
  readNumber(x, "cancel", cancel);
  readNumber(x, "exit", exit);
  int result = 0;
  if (cancel != 0 && exit == 0) result = 3;
  else if (exit != 0 && cancel == 0) result = 4;
  if (cancel == 0 && exit == 0) {
    int format = 0;
    readNumber(x, "formatno", format);
    if (formatNo != nullptr) *formatNo = format < 7 ? 7 : format;
    // The editor's code: a graph program of at least 9 bytes replaces the
    // caller's; less (or none) removes it.
    koz_sr(9, 16, &x.pb);
    std::string list = item;
    list += '\0';
    list += '\0';
    koz_sr(5, 0x80, &x.pb, reinterpret_cast<intptr_t>(list.data()));
    koz_puts(x.pb, HOI_CF_ID, HOI_CF_ID_SIZE, "veqbasic");
    koz_func(0x4804, 1, &x.pb);
    tlv_dall(x.buf);
    std::vector<uint8_t> got;
    // The list's items land in the buffer itself.
    if (wcu_read_kozpbb(&x.pb, x.buf) == 0) {
      if (TLV_ITEMREF *r = tlv_sitem(x.buf, TLV_BYTES, item.c_str()); r != nullptr) {
        const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
        if (len > 0) got.assign(r->value, r->value + len);
      }
    }
    if (got.size() >= 9 && sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(got.data())) != 0) {
      code = std::move(got);
    } else {
      code.clear();
    }
  }
  // The editor's buffer is left empty: a send of nothing that replaces it.
  koz_sr(9, 16, &x.pb);
  koz_puts(x.pb, HOI_CF_ID, HOI_CF_ID_SIZE, "veqbasic");
  koz_func(0x4805, 257, &x.pb);
  return result;
}
