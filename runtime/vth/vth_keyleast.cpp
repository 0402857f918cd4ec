// The key buffer and the user function-key table, least forms
// (veq/vth_keyleast.h).
#include "veq/vth_keyleast.h"

#include "veq/bind_tlv.h"
#include "veq/tlv.h"
#include "veq/vth.h"

extern "C" {

int64_t vth_keybuf(const char *, int, int) { return 0; }

int vth_ufkt(int op, uint16_t itemType, int32_t length, const uint8_t *data) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 51;
  if (op < 0 || op > 2) return 0;
  if (op == 0) {
    if (g->ufkt != nullptr && tlv_sitem(g->ufkt, itemType, nullptr) != nullptr) tlv_dcur(g->ufkt);
    return 0;
  }
  if (g->ufkt == nullptr && (g->ufkt = tlv_open(nullptr, 512, 0, "vthufkt", 0, nullptr)) == nullptr) return 51;
  return tlv_wnid(g->ufkt, itemType, length, data) != nullptr ? 0 : 51;
}

TLV_ADM *vth_ufktTable(void) { return vth_glob() != nullptr ? vth_glob()->ufkt : nullptr; }

void vth_ufktClose(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->ufkt == nullptr) return;
  tlv_close(g->ufkt);
  g->ufkt = nullptr;
}

}  // extern "C"
