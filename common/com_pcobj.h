// Opening a stored object (one TLV item) as a TLV buffer for the byte-order
// conversions of key conversion tables and kind-86 objects: a constructor
// object is opened on its value, any other item as a buffer of that item.
// The buffers use the library's own context. Internal to common/.
#pragma once

#include "com_pkg.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

inline TLV_ADM *com_pcopen(uint8_t *obj) {
  COM_DLL *ctx = comLibCtx();
  if (!obj) return nullptr;
  if (tlv_typeConstructor(obj)) return tlviopen(ctx, nullptr, obj, nullptr, 0, nullptr);
  uint32_t len = tlv_length(obj);
  if (len < 4) return nullptr;
  len += len & 1;
  return tlvopen(ctx, obj, int32_t(len), int32_t(len), nullptr, 0, nullptr);
}

// Data length of the item that ref names (its value up to the item's end).
inline uint32_t com_pcvlen(const TLV_ITEMREF *ref) {
  return uint32_t(ref->item + tlv_length(ref->item) - ref->value);
}
