// Step attributes: the defaults a new step of each type gets (the
// non-empty initial values of the type's attribute form) and the entry of
// the step attribute dialogue (veq/zev.h).
#include <cstring>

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

DMA_RESULT dma_main(int mode, const char *path, TLV_ADM *attr, int32_t *undef) {
  (void)mode;
  (void)path;
  (void)undef;
  // The dialogue itself is not here yet: it answers as cancelled (3/24),
  // and the step keeps its attributes. A step without "d" is refused.
  if (attr == nullptr || tlv_sitem(attr, TLV_BYTES, "d") == nullptr) return {0, 0, 51, 0};
  return {3, 24, 0, 0};
}

}  // extern "C"
