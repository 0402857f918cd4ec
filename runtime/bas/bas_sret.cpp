// Return codes published as numbers in buffer "curr": "!basrc", "!retc",
// "!extretc" and "!tretc".
#include <cstdio>

#include "veq/bas_var.h"
#include "veq/bind_tbid.h"

namespace {

void putCode(TLV_ADM *curr, const char *name, int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, code >= 0 ? "+%ld" : "%ld", static_cast<long>(code));
  tlv_witem(curr, BAS_IT_NUMBER, name, 0, text);
}

}  // namespace

extern "C" {

void bas_sbasrc(int32_t code) {
  if (TLV_ADM *curr = com_gbid("curr", 0, nullptr)) putCode(curr, "!basrc", code);
}

void bas_sretc(int32_t retc, int32_t extretc, int testMode) {
  TLV_ADM *curr = com_gbid("curr", 0, nullptr);
  if (curr == nullptr) return;
  if (testMode != 0) {
    putCode(curr, "!tretc", retc);
    return;
  }
  putCode(curr, "!retc", retc);
  putCode(curr, "!extretc", extretc);
}

}  // extern "C"
