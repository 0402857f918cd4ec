// Reading values of TLV buffers. A text value (data types 6 and 7) reads as
// its text and NUL; a text that holds no NUL inside its item reads as the
// whole value, terminated in the destination. Other values read as the bytes
// between the value address and the item's end.
#include <cstdio>
#include <cstring>

#include "tlv_int.h"

namespace {

struct Value {
  const uint8_t *bytes;
  uint32_t count;  // bytes taken from the item
  bool text;       // a NUL follows in the destination
};

Value valueOf(const TLV_ITEMREF *ref) {
  const uint8_t *item = ref->item;
  const uint32_t len = tlv_be16(item + 2);
  const uint32_t room = static_cast<uint32_t>(item + len - ref->value);
  if (tlv_isText(tlv_be16(item))) return {ref->value, tlv_textLen(item, len, ref->value), true};
  return {ref->value, room, false};
}

}  // namespace

extern "C" {

int32_t tlv_ritem(TLV_ADM *h, uint16_t type, const char *name, int32_t room, void *dest) {
  TLV_ITEMREF *ref = tlv_sitem(h, type, name);
  if (!ref) return -1;
  const Value v = valueOf(ref);
  const uint32_t n = v.count + (v.text ? 1 : 0);
  auto *d = static_cast<uint8_t *>(dest);
  if (room < 0 || static_cast<uint32_t>(room) < n) {
    if (room > 0 && d) {
      std::memcpy(d, v.bytes, static_cast<uint32_t>(room) - 1);
      d[room - 1] = 0;
    }
    tlv_err(h, TLV_ETRUNC);
    return -1;
  }
  if (!d) return static_cast<int32_t>(n);
  std::memcpy(d, v.bytes, v.count);
  if (v.text) d[v.count] = 0;
  return static_cast<int32_t>(n);
}

int32_t tlv_rnid(TLV_ADM *h, uint16_t type, int32_t room, void *dest) {
  return tlv_ritem(h, static_cast<uint16_t>(type & ~TLV_T_FID), nullptr, room, dest);
}

int32_t tlv_rfid(TLV_ADM *h, const char *name, int32_t room, void *dest) {
  return tlv_ritem(h, TLV_BYTES, name, room, dest);
}

uint8_t *tlv_sfval(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, name);
  return ref ? ref->value : nullptr;
}

uint8_t *tlv_snval(TLV_ADM *h, uint16_t type) {
  TLV_ITEMREF *ref = tlv_sitem(h, static_cast<uint16_t>(type & ~TLV_T_FID), nullptr);
  return ref ? ref->value : nullptr;
}

// A copy of a value in new context memory; the caller frees it.
int32_t tlv_copy(TLV_ADM *h, uint16_t type, const char *name, void **result) {
  if (result) *result = nullptr;
  if (!h || !result) return 0;
  TLV_ITEMREF *ref = name ? tlv_sitem(h, TLV_BYTES, name)
                          : tlv_sitem(h, static_cast<uint16_t>(type & ~TLV_T_FID), nullptr);
  if (!ref || (!name && tlv_be16(ref->item + 2) < 5)) return 0;
  const Value v = valueOf(ref);
  const uint32_t n = v.count + (v.text ? 1 : 0);
  if (n == 0) return 0;
  auto *p = static_cast<uint8_t *>(commem(h->ctx, n));
  if (!p) {
    tlv_err(h, TLV_ENOMEM);
    return 0;
  }
  std::memcpy(p, v.bytes, v.count);
  if (v.text) p[v.count] = 0;
  *result = p;
  return static_cast<int32_t>(n);
}

int32_t tlv_admItemEffSize(TLV_ADM *h) {
  if (!h || !h->ref.item) return 0;
  return static_cast<int32_t>(tlv_textLen(h->ref.item, tlv_be16(h->ref.item + 2), h->ref.value));
}

// Room for text of the current item in the fixed area, where compaction
// never cuts it.
int32_t tlv_admItemMaxSize(TLV_ADM *h) {
  if (!h || !h->ref.item || h->ref.item < h->start || h->ref.item >= h->dynamic) return 0;
  const uint8_t *end = h->ref.item + tlv_be16(h->ref.item + 2);
  return end > h->ref.value ? static_cast<int32_t>(end - h->ref.value - 1) : 0;
}

// "name [text length(room)]" of the current item; "(-)" outside the fixed
// area. The destination must hold the name and 26 more bytes.
char *tlv_gfidnm(TLV_ADM *h, char *dest) {
  if (!h || !h->ref.item || !dest) return nullptr;
  const uint8_t *item = h->ref.item;
  const char *name = (item[0] & 0x08) ? reinterpret_cast<const char *>(item + 4) : "";
  const int32_t eff = tlv_admItemEffSize(h);
  if (item >= h->start && item < h->dynamic)
    std::sprintf(dest, "%s [%d(%d)]", name, eff, tlv_admItemMaxSize(h));
  else
    std::sprintf(dest, "%s [%d(-)]", name, eff);
  return dest;
}

}  // extern "C"
