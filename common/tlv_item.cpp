// TLV items: the header fields of one item and the name hash.
//
// Layout of an item (offsets from its first byte):
//   0    type byte: bit 7 unprotect, bits 6-5 data class, bit 4 constructor,
//        bit 3 named, bits 2-0 data type (5 deleted, 6 numeric text, 7 text)
//   1    number of an unnamed item
//   2-3  length, big-endian: header + name field + value, not the pad byte
//   4    name and NUL when named; a named constructor whose name length is
//        even adds one zero byte so that its value starts on an even offset
//   ...  value
// The exported accessors work on an item address and never check it; the
// checked forms used by the walks (tlv_valOf, tlv_textLen) never read past
// the item's length.
#include <cstring>

#include "tlv_int.h"

namespace {
TLV_ITEM *putBits(TLV_ITEM *item, int shift, int width, int v) {
  const int mask = ((1 << width) - 1) << shift;
  item[0] = static_cast<uint8_t>((item[0] & ~mask) | ((v << shift) & mask));
  return item;
}
}  // namespace

uint8_t *tlv_valOf(uint8_t *item, uint32_t len) {
  if (!(item[0] & 0x08)) return item + 4;
  // Names are mostly short: a byte loop finds their NUL sooner than a call.
  const uint32_t room = len - 4;
  uint32_t n = 0;
  while (n < room && n < 16 && item[4 + n] != 0) ++n;
  if (n == room) return nullptr;
  if (n == 16) {
    const void *nul = std::memchr(item + 4 + n, 0, room - n);
    if (!nul) return nullptr;
    n = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - (item + 4));
  }
  uint32_t off = 4 + n + 1;
  if ((item[0] & 0x10) && !(n & 1)) ++off;  // name pad of a constructor
  return off <= len ? item + off : nullptr;
}

uint32_t tlv_textLen(const uint8_t *item, uint32_t len, const uint8_t *value) {
  return static_cast<uint32_t>(strnlen(reinterpret_cast<const char *>(value), item + len - value));
}

extern "C" {

int tlv_typeUnprotect(const TLV_ITEM *item) { return item[0] >> 7 & 1; }
int tlv_typeDataClass(const TLV_ITEM *item) { return item[0] >> 5 & 3; }
int tlv_typeConstructor(const TLV_ITEM *item) { return item[0] >> 4 & 1; }
int tlv_typeFid(const TLV_ITEM *item) { return item[0] >> 3 & 1; }
int tlv_typeData(const TLV_ITEM *item) { return item[0] & 7; }
int tlv_typeNid(const TLV_ITEM *item) { return item[1]; }
uint16_t tlv_typeGet(const TLV_ITEM *item) { return tlv_be16(item); }

TLV_ITEM *tlv_typePUnprotect(TLV_ITEM *item, int bit) { return putBits(item, 7, 1, bit); }
TLV_ITEM *tlv_typePDataClass(TLV_ITEM *item, int cls) { return putBits(item, 5, 2, cls); }
TLV_ITEM *tlv_typePConstructor(TLV_ITEM *item, int bit) { return putBits(item, 4, 1, bit); }
TLV_ITEM *tlv_typePFid(TLV_ITEM *item, int bit) { return putBits(item, 3, 1, bit); }
TLV_ITEM *tlv_typePData(TLV_ITEM *item, int dataType) { return putBits(item, 0, 3, dataType); }

TLV_ITEM *tlv_typePNid(TLV_ITEM *item, int nid) {
  item[1] = static_cast<uint8_t>(nid);
  return item;
}

TLV_ITEM *tlv_typePut(TLV_ITEM *item, uint16_t type) {
  tlv_pbe16(item, type);
  return item;
}

uint16_t tlv_typget(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

uint16_t tlv_length(const TLV_ITEM *item) { return tlv_be16(item + 2); }

uint8_t *tlv_pLength(TLV_ITEM *item, uint16_t length) {
  tlv_pbe16(item + 2, length);
  return item + 2;
}

char *tlv_dataFid(TLV_ITEM *item) { return reinterpret_cast<char *>(item + 4); }

uint8_t *tlv_dataValue(TLV_ITEM *item) {
  if (!(item[0] & 0x08)) return item + 4;
  size_t n = std::strlen(reinterpret_cast<const char *>(item + 4));
  uint8_t *v = item + 4 + n + 1;
  if ((item[0] & 0x10) && !(n & 1)) ++v;
  return v;
}

// Sum of the squares of the bytes before the terminator, squared, all in
// 16-bit unsigned arithmetic, modulo n. Shared by the registry of named
// buffers (n 257) and the front index of a buffer (n = its slot count).
int tlv_csgn(const char *text, int term, int n) {
  if (!text || n <= 0) return 0;
  uint16_t sum = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
       *p != static_cast<unsigned char>(term) && *p; ++p)
    sum = static_cast<uint16_t>(sum + *p * *p);
  uint16_t sq = static_cast<uint16_t>(static_cast<uint32_t>(sum) * sum);
  return sq % n;
}

}  // extern "C"
