// Number conversions: atoo (octal), atox (hexadecimal), com_abs.
//
// The conversions check no character: each one adds its low bits, so the
// callers' texts convert as they always did. Values are accumulated
// unsigned and kept modulo 2^32, so long texts wrap instead of overflowing.
#include <climits>
#include <cstring>

#include "veq/str.h"

extern "C" {

int32_t atoo(const char *text) {
  uint32_t v = 0;
  for (auto *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) v = v * 8 + (*p & 7u);
  return static_cast<int32_t>(v);
}

int32_t atox(const char *text) {
  const char *p = std::strstr(text, "0x");
  if (!p) p = std::strstr(text, "0X");
  p = p ? p + 2 : text;
  uint32_t v = 0;
  for (auto *q = reinterpret_cast<const unsigned char *>(p); *q; ++q) {
    const unsigned c = *q >= 58 ? *q - 7u : *q;  // 'A'..'F' and 'a'..'f' land on 10..15
    v = v * 16 + (c & 15u);
  }
  return static_cast<int32_t>(v);
}

int32_t com_abs(int32_t value) {
  if (value == INT32_MIN) return INT32_MAX;
  return value < 0 ? -value : value;
}

}  // extern "C"
