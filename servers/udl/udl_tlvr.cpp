// The checked TLV view of objects (udl_tlvr.h).
#include "udl_tlvr.h"

#include <cstring>

namespace veq::udl {

std::string TlvItem::text() const {
  if (!data) return {};
  const void *nul = std::memchr(data, 0, size);
  const uint32_t n = nul ? uint32_t(static_cast<const uint8_t *>(nul) - data) : size;
  return std::string(reinterpret_cast<const char *>(data), n);
}

const TlvItem *TlvItem::child(std::string_view n) const {
  for (const auto &k : kids)
    if (k.named() && k.name == n) return &k;
  return nullptr;
}

const TlvItem *TlvItem::childType(uint16_t t) const {
  for (const auto &k : kids)
    if (k.type == t) return &k;
  return nullptr;
}

bool udl_tlv_parse(const uint8_t *p, uint32_t size, std::vector<TlvItem> &out, int depth) {
  uint32_t at = 0;
  while (at + 4 <= size) {
    const uint8_t *it = p + at;
    const uint32_t len = uint32_t(it[2]) << 8 | it[3];
    if (len < 4 || len > size - at) return false;
    TlvItem item;
    item.type = uint16_t(it[0] << 8 | it[1]);
    item.start = it;
    uint32_t off = 4;
    if (item.named()) {
      const void *nul = std::memchr(it + 4, 0, len - 4);
      if (!nul) return false;
      const uint32_t nlen = uint32_t(static_cast<const uint8_t *>(nul) - (it + 4));
      item.name.assign(reinterpret_cast<const char *>(it + 4), nlen);
      off = 4 + nlen + 1;
      if (item.constructor() && nlen % 2 == 0) ++off;
      if (off > len) off = len;
    }
    item.data = it + off;
    item.size = len - off;
    if (item.constructor() && item.dataType() != 5) {
      if (depth >= 32) return false;
      udl_tlv_parse(item.data, item.size, item.kids, depth + 1);
    }
    if (item.dataType() != 5) out.push_back(std::move(item));
    at += len + (len & 1);
  }
  return true;
}

bool udl_tlv_object(const uint8_t *p, uint32_t size, std::vector<TlvItem> &out) {
  std::vector<TlvItem> top;
  const bool ok = udl_tlv_parse(p, size, top);
  if (top.size() == 1 && top[0].constructor() && !top[0].named() && (top[0].type >> 8) == 0xB4) {
    out = std::move(top[0].kids);
    return ok;
  }
  out = std::move(top);
  return ok;
}

}  // namespace veq::udl
