// Item bytes built by hand, for tests anywhere in the tree that hand TLV
// buffers and objects to the code under test (layout in veq/tlv.h):
// independent of the writers being tested, and of the library's internals.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tlvbytes {

using Bytes = std::vector<uint8_t>;

// One item: type, then the name (named types: with its NUL, and one more
// zero byte for a constructor whose name length is even), then the value;
// pad: the zero byte behind an odd length, as items lie in buffers.
inline Bytes item(uint16_t type, const std::string &name, const Bytes &value, bool pad = true) {
  Bytes b = {uint8_t(type >> 8), uint8_t(type), 0, 0};
  if (type & 0x0800) {
    for (const char c : name) b.push_back(uint8_t(c));
    b.push_back(0);
    if ((type & 0x1000) && name.size() % 2 == 0) b.push_back(0);
  }
  b.insert(b.end(), value.begin(), value.end());
  b[2] = uint8_t(b.size() >> 8);
  b[3] = uint8_t(b.size());
  if (pad && b.size() % 2) b.push_back(0);
  return b;
}

// A text value: its characters and the NUL.
inline Bytes text(const std::string &s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace tlvbytes
