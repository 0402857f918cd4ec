// String functions that callers know under their non-standard names: case
// conversion and comparison (ASCII letters), filling, duplication, and
// number conversion in a radix.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "veq/osd.h"

namespace {

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Digits of value in radix 2..36 (lower-case letters); a sign only in
// radix 10, other radixes show the 32-bit pattern unsigned.
char *toText(int32_t value, char *buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) {
    buf[0] = '\0';
    return buf;
  }
  char tmp[34];
  int n = 0;
  bool neg = radix == 10 && value < 0;
  uint32_t u = neg ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    unsigned d = u % static_cast<unsigned>(radix);
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    u /= static_cast<unsigned>(radix);
  } while (u);
  char *p = buf;
  if (neg) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = '\0';
  return buf;
}

int digitOf(char c, int radix) {
  if (c >= '0' && c <= '9') return c - '0';
  if (radix == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

char *osd_str_strlwr(char *s) {
  for (char *p = s; p && *p; ++p) *p = static_cast<char>(lower(*p));
  return s;
}

char *osd_str_strupr(char *s) {
  for (char *p = s; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return s;
}

char *osd_str_strset(char *s, int c) {
  for (char *p = s; p && *p; ++p) *p = static_cast<char>(c);
  return s;
}

char *osd_str_strnset(char *s, int c, size_t n) {
  for (char *p = s; p && *p && n; ++p, --n) *p = static_cast<char>(c);
  return s;
}

int osd_str_stricmp(const char *a, const char *b) { return osd_str_strnicmp(a, b, SIZE_MAX); }

int osd_str_strnicmp(const char *a, const char *b, size_t n) {
  for (; n; ++a, ++b, --n) {
    int d = lower(*a) - lower(*b);
    if (d || !*a) return d;
  }
  return 0;
}

char *osd_str_strdup(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char *d = static_cast<char *>(std::malloc(n));
  if (d) std::memcpy(d, s, n);
  return d;
}

char *osd_str_itoa(int value, char *buf, int radix) { return toText(value, buf, radix); }

char *osd_str_ltoa(int32_t value, char *buf, int radix) { return toText(value, buf, radix); }

int osd_str_atoi(const char *text, int radix) {
  if (!text || (radix != 10 && radix != 16)) return 0;
  const char *p = text;
  while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-' && radix == 10;
  uint32_t n = 0;  // wraps like the 32-bit original instead of overflowing
  for (int d; (d = digitOf(*p, radix)) >= 0; ++p) n = n * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
  return static_cast<int>(neg ? 0u - n : n);
}

}  // extern "C"
