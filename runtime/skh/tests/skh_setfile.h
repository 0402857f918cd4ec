// Soft-key set objects for tests: items, keys and levels as the soft-key
// set server writes them, and the object file "NAME.SK" of a directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace skhtest {

using Bytes = std::vector<uint8_t>;

inline Bytes item(uint16_t type, const Bytes &value) {
  const size_t len = value.size() + 4;
  Bytes out{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
            static_cast<uint8_t>(len)};
  out.insert(out.end(), value.begin(), value.end());
  if ((len & 1) != 0) out.push_back(0);
  return out;
}

inline Bytes text(const std::string &t) { return Bytes(t.c_str(), t.c_str() + t.size() + 1); }

// Key i with its label, primary and secondary action and argument (an empty
// action leaves both items out) and group mark.
inline Bytes key(int i, const std::string &label, const std::string &a0, const std::string &g0,
                 const std::string &a1 = "", const std::string &g1 = "", const std::string &group = "") {
  Bytes def = item(0xC700, text(label));
  auto add = [&def](uint16_t type, const std::string &t) {
    const Bytes it = item(type, text(t));
    def.insert(def.end(), it.begin(), it.end());
  };
  if (!group.empty()) add(0xC701, group);
  if (!a0.empty()) add(0xC702, a0), add(0xC704, g0);
  if (!a1.empty()) add(0xC703, a1), add(0xC705, g1);
  return item(static_cast<uint16_t>(0xD401 + i), def);
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A set object (version 3) of levels 1, 2, ..., each a run of keys.
inline Bytes levels(const std::vector<Bytes> &ls) {
  Bytes inner = item(0xC400, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0});
  for (size_t n = 0; n < ls.size(); ++n) {
    const Bytes level = item(static_cast<uint16_t>(0xD401 + n), ls[n]);
    inner.insert(inner.end(), level.begin(), level.end());
  }
  return item(0xB462, inner);
}

// Writes the set as dir/NAME.SK below base.
inline void writeSet(const std::filesystem::path &base, const std::string &dir, const std::string &name,
                     const Bytes &object) {
  std::filesystem::create_directories(base / dir);
  std::ofstream out(base / dir / (name + ".SK"), std::ios::binary);
  out.write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
}

}  // namespace skhtest
