// Fuzz target: the profile's option records from any bytes. The first
// byte picks the key, the rest is its value; a value that is taken must
// leave the face name a closed string, and an encoded record must decode
// to the same bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "veq/prvw2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const char *const keys[] = {"COLORS", "REFRESH", "FONTINFO", "CENTERING", "WINDOWPOS", "OTHER"};
  const std::string key = keys[data[0] % 6];
  const std::string_view value(reinterpret_cast<const char *>(data + 1), size - 1);
  prvw2::prv_options o;
  if (prvw2::prv_apply_option(key, value, o) && std::memchr(o.face, 0, sizeof o.face) == nullptr) __builtin_trap();
  std::vector<uint8_t> b;
  if (prvw2::prv_decode_hex(value, prvw2::prv_winpos_size, b)) {
    const prvw2::prv_winpos p = prvw2::prv_unpack_winpos(b);
    if (prvw2::prv_pack_winpos(p) != b) __builtin_trap();
  }
  std::vector<uint8_t> raw(data + 1, data + size), back;
  if (!prvw2::prv_decode_hex(prvw2::prv_encode_hex(raw), raw.size(), back) || back != raw) __builtin_trap();
  return 0;
}
