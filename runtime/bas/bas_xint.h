// Whole numbers of the quick path: the texts the exact numbers of
// bas_xfix.cpp read as integers below 10^18 held in 64-bit integers, + - *
// and the comparisons computed with overflow checks, results written in the
// canonical form fixWrite gives them. Anything else (a separator, more
// digits, a negative zero, an overflow) is left to the exact numbers, which
// give the same bytes: the results here are those of fixCompute and
// fixCompareOf for every operand these functions take.
#ifndef VEQ_BAS_XINT_H
#define VEQ_BAS_XINT_H

#include <cstddef>
#include <cstdint>

namespace basx {

// Digits a whole number text may have (leading zeros included): below
// 10^18, so that every such value is exact in 64 bits.
inline constexpr size_t kWholeDigits = 18;

// Reads "+digits" or "-digits" (1 to kWholeDigits digits, nothing else) as
// v; false for any other text and for a negative zero, which the exact
// numbers keep apart from "+0" in comparisons.
[[gnu::always_inline]] inline bool wholeRead(const char *text, size_t len, int64_t &v) {
  if (len < 2 || len > kWholeDigits + 1) return false;
  const char sign = text[0];
  if (sign != '+' && sign != '-') return false;
  int64_t m = 0;
  for (size_t i = 1; i < len; ++i) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
    if (d > 9) return false;
    m = m * 10 + d;
  }
  if (sign == '-') {
    if (m == 0) return false;
    m = -m;
  }
  v = m;
  return true;
}

// a op b for op '+', '-' or '*'; false when the result would not fit in 64
// bits.
[[gnu::always_inline]] inline bool wholeCompute(char op, int64_t a, int64_t b, int64_t &r) {
  bool over;
  if (op == '+')
    over = __builtin_add_overflow(a, b, &r);
  else if (op == '-')
    over = __builtin_sub_overflow(a, b, &r);
  else
    over = __builtin_mul_overflow(a, b, &r);
  return !over;
}

// Writes v in the canonical form ("+0", "+7", "-120") into out,
// which has room for 21 bytes; its length.
size_t wholeWrite(int64_t v, char *out);

}  // namespace basx

#endif
