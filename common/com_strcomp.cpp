// Text comparison: strcomp (per-text terminators), streql, strlcomp (bit fold).
#include <cstring>

#include "veq/str.h"

extern "C" {

// A text also ends at its zero byte, so that a terminator missing from the
// text never lets the walk run past it.
int strcomp(const char *t1, int term1, const char *t2, int term2) {
  auto *a = reinterpret_cast<const unsigned char *>(t1);
  auto *b = reinterpret_cast<const unsigned char *>(t2);
  const auto e1 = static_cast<unsigned char>(term1);
  const auto e2 = static_cast<unsigned char>(term2);
  if (*a == 0) return *b == 0 ? 0 : -3;
  if (*b == 0) return 3;
  auto ended1 = [&] { return *a == e1 || *a == 0; };
  auto ended2 = [&] { return *b == e2 || *b == 0; };
  while (!ended1() && !ended2() && *a == *b) ++a, ++b;
  if (ended1() && ended2()) return 0;
  if (ended1()) return -1;
  if (ended2()) return 1;
  return *a < *b ? -2 : 2;
}

int streql(const char *t1, const char *t2) { return std::strcmp(t1, t2) == 0 ? 1 : 0; }

// A terminating zero folds to a blank, so "ab" and "ab " agree up to the
// third position; the walk never reads past the zero of either text.
int strlcomp(const char *t1, const char *t2, int length) {
  auto *a = reinterpret_cast<const unsigned char *>(t1);
  auto *b = reinterpret_cast<const unsigned char *>(t2);
  if (length == 0) {
    const size_t n = std::strlen(t1);
    if (n != std::strlen(t2)) return -1;
    length = static_cast<int>(n);
  }
  for (int i = 0; i <= length; ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return -1;
    if (a[i] == 0 || b[i] == 0)  // one text ends here; nothing to read behind it
      return (a[i] == b[i] || i == length) ? 0 : -1;
  }
  return 0;
}

}  // extern "C"
