// Sorting string vectors: com_sort_array (shell sort, letter fold).
#include <utility>

#include "veq/str.h"

namespace {

unsigned char letter_fold(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) c |= 0x20;
  return c;
}

int compare(const char *x, const char *y) {
  auto *a = reinterpret_cast<const unsigned char *>(x);
  auto *b = reinterpret_cast<const unsigned char *>(y);
  for (;; ++a, ++b) {
    const int d = letter_fold(*a) - letter_fold(*b);
    if (d != 0 || *a == 0) return d;
  }
}

}  // namespace

extern "C" {

// Gaps count/2, count/4, ..., 1; the order of texts that fold equal is
// whatever the gaps leave, as callers have always seen it.
void com_sort_array(char **vec, int count) {
  for (int gap = count / 2; gap > 0; gap /= 2)
    for (int i = gap; i < count; ++i)
      for (int j = i - gap; j >= 0 && compare(vec[j], vec[j + gap]) > 0; j -= gap)
        std::swap(vec[j], vec[j + gap]);
}

}  // extern "C"
