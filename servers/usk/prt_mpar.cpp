// prt_mpar and the decimal readers: arguments of a server function.
#include <cctype>
#include <climits>

#include "veq/usk.h"

namespace {

bool blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

extern "C" {

int32_t usk_atol(const char *text) {
  if (!text) return 0;
  const char *p = text;
  while (blank(*p)) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    v = v * 10 + (*p - '0');
    if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

bool usk_decimal(const char *text, size_t length, long *value) {
  if (!text) return false;
  size_t i = 0;
  while (i < length && blank(text[i])) ++i;
  bool neg = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  const size_t first = i;
  long v = 0;
  for (; i < length && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (v > (LONG_MAX - 9) / 10) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (i == first) return false;
  while (i < length && blank(text[i])) ++i;
  if (i != length) return false;
  *value = neg ? -v : v;
  return true;
}

int prt_mpar(int kind, const char *text, USK_VALUE *out) {
  switch (kind) {
    case USK_A_NUMBER: *out = usk_atol(text); return 0;
    case USK_A_TEXT: *out = reinterpret_cast<USK_VALUE>(text); return 0;
    default: return 90;
  }
}

}  // extern "C"
