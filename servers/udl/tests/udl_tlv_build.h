// Builds TLV items for the analysis cases: named texts, named bytes,
// named and unnamed constructors, each as its bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "udl_tlvr.h"

namespace utest {

using Bytes = std::vector<uint8_t>;

inline Bytes item(uint16_t type, const std::string &name, const Bytes &value) {
  Bytes b{uint8_t(type >> 8), uint8_t(type), 0, 0};
  if (type & 0x0800) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    if ((type & 0x1000) && name.size() % 2 == 0) b.push_back(0);
  }
  b.insert(b.end(), value.begin(), value.end());
  b[2] = uint8_t(b.size() >> 8);
  b[3] = uint8_t(b.size());
  if (b.size() & 1) b.push_back(0);
  return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto &p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes text(const std::string &name, const std::string &value) {
  Bytes v(value.begin(), value.end());
  v.push_back(0);
  return item(0xCF00, name, v);
}
inline Bytes raw(const std::string &name, const Bytes &value) { return item(0xCC00, name, value); }
inline Bytes raw(const std::string &name, const std::string &value) { return raw(name, Bytes(value.begin(), value.end())); }
inline Bytes cons(const std::string &name, int nid, std::initializer_list<Bytes> kids) {
  return item(uint16_t(0xDC00 | nid), name, cat(kids));
}
inline Bytes ucons(uint16_t type, std::initializer_list<Bytes> kids) { return item(type, "", cat(kids)); }
inline Bytes uitem(uint16_t type, const Bytes &value) { return item(type, "", value); }
inline Bytes utext(uint16_t type, const std::string &value) {
  Bytes v(value.begin(), value.end());
  v.push_back(0);
  return item(type, "", v);
}

inline std::vector<veq::udl::TlvItem> parse(const Bytes &b) {
  std::vector<veq::udl::TlvItem> items;
  veq::udl::udl_tlv_parse(b.data(), uint32_t(b.size()), items);
  return items;
}

}  // namespace utest
