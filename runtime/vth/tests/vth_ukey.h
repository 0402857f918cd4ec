// The tests' writer of user key tables: objects of type 'U' whose buffer
// type is 0xD409, holding 0xC4xx items (each: type, length counting its
// 4-byte head, the data, a pad byte to an even length; numbers high byte
// first), as the key-table server writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "veq/bind_fih.h"

namespace vthtest {

struct UserKeys {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> items;
  UserKeys(std::initializer_list<std::pair<uint16_t, std::vector<uint8_t>>> list) : items(list) {}

  // The object's image: buffer type 0xD409, its length, the items.
  std::vector<uint8_t> image() const {
    std::vector<uint8_t> out{0xD4, 0x09, 0, 0};
    for (const auto &[type, data] : items) {
      const size_t len = data.size() + 4;
      out.insert(out.end(), {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type & 0xFF),
                             static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len & 0xFF)});
      out.insert(out.end(), data.begin(), data.end());
      if (len % 2 != 0) out.push_back(0);
    }
    out[2] = static_cast<uint8_t>(out.size() >> 8);
    out[3] = static_cast<uint8_t>(out.size() & 0xFF);
    return out;
  }
};

// Writes the bytes as the object of type 'U' named name in directory dir:
// the object file's result.
inline int writeUserKeys(const char *dir, const char *name, const std::vector<uint8_t> &bytes) {
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(static_cast<uint16_t>(bytes.size()), &buf) != 0) return 51;
  std::memcpy(buf, bytes.data(), bytes.size());
  int32_t *st = nullptr;
  const int rc = fih_Write(&st, 'U', name, dir, &buf);
  fih_BufFree(&buf);
  return rc;
}

}  // namespace vthtest
