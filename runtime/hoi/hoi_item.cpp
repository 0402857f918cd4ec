// Reading named items of the runtime's buffers.
#include "veq/hoi_item.h"

#include <cstring>

extern "C" {

const char *hoi_itext(TLV_ADM *h, const char *name) {
  if (h == nullptr) return nullptr;
  TLV_ITEMREF *ref = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (ref == nullptr) return nullptr;
  const uint8_t *end = ref->item + tlv_length(ref->item);
  if (ref->value > end || std::memchr(ref->value, 0, static_cast<size_t>(end - ref->value)) == nullptr)
    return nullptr;
  return reinterpret_cast<const char *>(ref->value);
}

}  // extern "C"
