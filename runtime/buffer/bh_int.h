// Helpers shared by the buffer handlers' modules (not exported).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "veq/bh.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/tlv.h"

namespace bh {

// One item taken apart without trusting it: type, name (null when
// unnamed), value and value length. Items from a peer may be malformed, so
// the name must end inside the item.
struct Item {
  uint16_t type = 0;
  const char *name = nullptr;
  const uint8_t *value = nullptr;
  int32_t length = 0;
};

inline bool parseItem(const TLV_ITEM *item, Item *out) {
  const uint16_t total = tlv_length(item);
  if (total < 4) return false;
  const uint8_t *end = item + total;
  const uint8_t *p = item + 4;
  out->type = tlv_typeGet(item);
  out->name = nullptr;
  if ((out->type & TLV_T_FID) != 0) {
    const void *nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (nul == nullptr) return false;
    const auto n = static_cast<size_t>(static_cast<const uint8_t *>(nul) - p);
    out->name = reinterpret_cast<const char *>(p);
    p += n + 1;
    if ((out->type & TLV_T_CONSTR) != 0 && (n & 1u) == 0) ++p;  // name pad
    if (p > end) return false;
  }
  out->value = p;
  out->length = static_cast<int32_t>(end - p);
  return true;
}

inline bool isText(uint16_t type) {
  const int dataType = (type & TLV_T_DATA) >> 8;
  return (type & TLV_T_CONSTR) == 0 && (dataType == TLV_DT_TEXT || dataType == TLV_DT_NUMTEXT);
}

// Bytes of the value worth copying: a text up to and with its NUL (the room
// behind it is left), anything else whole.
inline int32_t dataLength(const Item &it) {
  if (!isText(it.type)) return it.length;
  const void *nul = std::memchr(it.value, 0, static_cast<size_t>(it.length));
  return nul != nullptr ? static_cast<int32_t>(static_cast<const uint8_t *>(nul) - it.value) + 1
                        : it.length;
}

// The live items of h in buffer order whose 16-bit type is exactly type
// (0: every live item). Collected first, so that lookups made while they
// are handled cannot disturb the walk; valid while h is not written. The
// walk stops at a malformed item (data from a peer); *bad then becomes true.
inline std::vector<TLV_ITEM *> itemsOf(TLV_ADM *h, uint16_t type, bool *bad = nullptr) {
  std::vector<TLV_ITEM *> items;
  tlv_cerrno();
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    if (type == 0 || tlv_typeGet(r->item) == type) items.push_back(r->item);
  }
  if (bad != nullptr) *bad = tlv_gerrno() == TLV_ECORRUPT;
  return items;
}

// The names of a name list value (length bytes, each name ending with its
// NUL; a last name without NUL counts too). Empty names are skipped.
inline std::vector<std::string_view> splitNames(const char *names, int32_t length) {
  std::vector<std::string_view> out;
  if (names == nullptr || length <= 0) return out;
  const std::string_view all(names, static_cast<size_t>(length));
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nul = all.find('\0', pos);
    if (nul == std::string_view::npos) nul = all.size();
    if (nul > pos) out.push_back(all.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return out;
}

// The block's cf_id (at most its 31 bytes, NUL or not).
inline std::string cfId(const KOZ_PB *pb) {
  const auto *p = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
  const void *nul = std::memchr(p, 0, HOI_CF_ID_SIZE);
  const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - p) : size_t{HOI_CF_ID_SIZE};
  return std::string(p, n);
}

// sub_fun as flags: 0x1000 stands for 0x1.
inline uint32_t flagsOf(const KOZ_PB *pb) {
  uint32_t flags = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((flags & BH_NAMED_ALT) != 0) flags = (flags & ~BH_NAMED_ALT) | BH_NAMED;
  return flags;
}

}  // namespace bh
