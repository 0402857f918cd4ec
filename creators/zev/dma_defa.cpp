// Step attributes: the defaults a new step of each type gets (the
// non-empty initial values of the type's attribute form).
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tlv.h"
#include "veq/wcu.h"
#include "veq/zev.h"

namespace {

struct Default {
  int required;
  TLV_ADM *buffer;
};

Default g_defaults[DMM_TYPES] = {};

int rcOf(KOZ_PB *pb) { return koz_s16(pb, HOI_RC); }

// A runtime call; 0 or the block's rc.
int run(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  const int r = koz_func(mainFun, subFun, pb);
  if (r == 90 || r == 99) return r;
  return rcOf(*pb);
}

int displayTexts(KOZ_PB **pb) {
  TLV_ADM *cat = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (cat == nullptr) return 51;
  int rc = wcu_read_kozpbb(pb, cat);
  std::vector<std::string> keys{"YES", "NO", "FREF"};
  for (const DMA_ROW &r : dma_rows) {
    if (r.value == nullptr) continue;
    const std::string k = dma::displayKey(r.value);
    keys.push_back(k);
    keys.push_back("G" + k);
  }
  for (const std::string &k : keys) {
    if (rc == 0 && tlv_sitem(cat, TLV_BYTES, k.c_str()) != nullptr) rc = wcu_p_db(k.c_str(), zev::text(cat, k.c_str()).c_str(), pb);
  }
  tlv_close(cat);
  return rc;
}

}  // namespace

namespace zev {
void closeDefaults(void) {
  for (Default &d : g_defaults) {
    if (d.buffer != nullptr) tlv_close(d.buffer);
    d.buffer = nullptr;
  }
}
}  // namespace zev

extern "C" {

uint16_t dma_defa(KOZ_PB **pb) {
  if (pb == nullptr || *pb == nullptr) return 90;
  koz_puts(*pb, HOI_SEC, HOI_SEC_SIZE, "DMCCAT");
  (*pb)->bytes[HOI_SEC_PLACE] = 18;
  if (int rc = run(pb, 0x4007, 0x40000001u)) return uint16_t(rc);
  if (int rc = run(pb, 4, 0x4000)) return uint16_t(rc);
  // Its display texts (the upper-case choice values, "FREF", "YES", "NO")
  // go into the dialogue buffer, where the attribute forms read them.
  if (int rc = displayTexts(pb)) return uint16_t(rc);
  // Buffers of an earlier start are forgotten, not closed.
  for (int i = 0; i < DMM_TYPES; ++i) g_defaults[i] = {dmm_types[i].req, nullptr};
  return 0;
}

uint16_t dma_getde(int type, KOZ_PB **pb) {
  if (type < 0 || type >= DMM_TYPES || pb == nullptr || *pb == nullptr) return 90;
  Default &d = g_defaults[type];
  d.required = dmm_types[type].req;
  const char *form = dmm_types[type].section;
  if (form == nullptr) {
    d.buffer = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    return d.buffer == nullptr ? 51 : 0;
  }
  koz_puts(*pb, HOI_SEC, HOI_SEC_SIZE, form);
  (*pb)->bytes[HOI_SEC_PLACE] = 18;
  if (int rc = run(pb, 0x4007, 0x40000001u)) return uint16_t(rc);
  if (int rc = run(pb, 4, 0x4001)) return uint16_t(rc);
  TLV_ADM *buf = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (buf == nullptr) return 51;
  if (int rc = wcu_read_kozpbb(pb, buf)) {
    tlv_close(buf);
    return uint16_t(rc);
  }
  if (int rc = run(pb, 0x4008, 0x4000)) {
    tlv_close(buf);
    return uint16_t(rc);
  }
  tlv_dempty(buf);
  if (tlv_opt(buf) < 0) {
    tlv_close(buf);
    return 51;
  }
  d.buffer = buf;
  return 0;
}

TLV_ADM *dma_default(int type) { return type >= 0 && type < DMM_TYPES ? g_defaults[type].buffer : nullptr; }

}  // extern "C"
