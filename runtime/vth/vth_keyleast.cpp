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
  if (op == 0) {
    if (g->ufkt != nullptr) tlv_close(g->ufkt);
    g->ufkt = nullptr;
    return 0;
  }
  if (op != 1 && op != 2) return 0;
  if (g->ufkt == nullptr && (g->ufkt = tlv_open(nullptr, 512, 0, "vthufkt", 0, nullptr)) == nullptr) return 51;
  return tlv_wnid(g->ufkt, itemType, length, data) != nullptr ? 0 : 51;
}

}  // extern "C"
