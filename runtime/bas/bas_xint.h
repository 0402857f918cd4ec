// Whole numbers of the quick path: the texts the exact numbers of
// bas_xfix.cpp read as integers below 10^18 held in 64-bit integers, + - *
// and the comparisons computed with overflow checks, results written in the
// canonical form fixWrite gives them. Anything else (a separator, more
// digits, a negative zero, an overflow) is left to the exact numbers, which
// give the same bytes: the results here are those of fixCompute and
// fixCompareOf for every operand these functions take. The digit readers
// serve the exact numbers' reading too.
#ifndef VEQ_BAS_XINT_H
#define VEQ_BAS_XINT_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace basx {

// n digit characters at p as their value, one at a time; false when one
// is not a digit.
inline bool digitsOneByOne(const char *p, int n, uint64_t &value) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(p[i] - '0');
  }
  value = v;
  return true;
}

// Eight digit characters at p as their value (0 to 99,999,999); false when
// one of the eight bytes is not a digit. All eight are read at once: the
// bytes as one little-endian word, checked and combined pairwise.
[[gnu::always_inline]] inline bool eightDigits(const char *p, uint64_t &value) {
  if constexpr (std::endian::native != std::endian::little) return digitsOneByOne(p, 8, value);
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if (((x & 0xF0F0F0F0F0F0F0F0u) | (((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
      0x3333333333333333u)
    return false;
  x -= 0x3030303030303030u;
  x = x * 10 + (x >> 8);  // pairs of digits
  constexpr uint64_t kMask = 0x000000FF000000FFu;
  x = ((x & kMask) * (100 + (1000000ull << 32)) + ((x >> 16) & kMask) * (1 + (10000ull << 32))) >> 32;
  value = static_cast<uint32_t>(x);
  return true;
}

// Four digit characters at p as their value (0 to 9,999), as eightDigits.
[[gnu::always_inline]] inline bool fourDigits(const char *p, uint64_t &value) {
  if constexpr (std::endian::native != std::endian::little) return digitsOneByOne(p, 4, value);
  uint32_t x;
  std::memcpy(&x, p, sizeof x);
  if (((x & 0xF0F0F0F0u) | (((x + 0x06060606u) & 0xF0F0F0F0u) >> 4)) != 0x33333333u) return false;
  x -= 0x30303030u;
  x = x * 10 + (x >> 8);  // pairs of digits in bytes 0 and 2
  value = (x & 0xFF) * 100 + ((x >> 16) & 0xFF);
  return true;
}

// Digits a whole number text may have (leading zeros included): below
// 10^18, so that every such value is exact in 64 bits.
inline constexpr size_t kWholeDigits = 18;

// The N digit characters at p as their value added to v times 10^N; false
// when one is not a digit. Unrolled for the count: pieces of eight, then
// four, then single digits.
template <size_t N>
[[gnu::always_inline]] inline bool digitsOfCount(const char *p, uint64_t &v) {
  if constexpr (N >= 8) {
    uint64_t eight = 0;
    if (!eightDigits(p, eight)) return false;
    v = v * 100000000u + eight;
    return digitsOfCount<N - 8>(p + 8, v);
  } else if constexpr (N >= 4) {
    uint64_t four = 0;
    if (!fourDigits(p, four)) return false;
    v = v * 10000 + four;
    return digitsOfCount<N - 4>(p + 4, v);
  } else if constexpr (N >= 1) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
    if (d > 9) return false;
    v = v * 10 + d;
    return digitsOfCount<N - 1>(p + 1, v);
  } else {
    return true;
  }
}

// Reads "+digits" or "-digits" (1 to kWholeDigits digits, nothing else) as
// v; false for any other text and for a negative zero, which the exact
// numbers keep apart from "+0" in comparisons. Each count of digits has its
// own unrolled reading (digitsOfCount), chosen by the length at once.
[[gnu::always_inline]] inline bool wholeRead(const char *text, size_t len, int64_t &v) {
  static_assert(kWholeDigits == 18, "one case for each count of digits");
  // The digits first (the length alone tells whether there are any), then
  // the sign.
  const char *p = text + 1;
  uint64_t m = 0;
  bool digits = false;
  switch (len) {
    case 2: digits = digitsOfCount<1>(p, m); break;
    case 3: digits = digitsOfCount<2>(p, m); break;
    case 4: digits = digitsOfCount<3>(p, m); break;
    case 5: digits = digitsOfCount<4>(p, m); break;
    case 6: digits = digitsOfCount<5>(p, m); break;
    case 7: digits = digitsOfCount<6>(p, m); break;
    case 8: digits = digitsOfCount<7>(p, m); break;
    case 9: digits = digitsOfCount<8>(p, m); break;
    case 10: digits = digitsOfCount<9>(p, m); break;
    case 11: digits = digitsOfCount<10>(p, m); break;
    case 12: digits = digitsOfCount<11>(p, m); break;
    case 13: digits = digitsOfCount<12>(p, m); break;
    case 14: digits = digitsOfCount<13>(p, m); break;
    case 15: digits = digitsOfCount<14>(p, m); break;
    case 16: digits = digitsOfCount<15>(p, m); break;
    case 17: digits = digitsOfCount<16>(p, m); break;
    case 18: digits = digitsOfCount<17>(p, m); break;
    case 19: digits = digitsOfCount<18>(p, m); break;
    default: return false;
  }
  if (!digits) return false;
  const char sign = text[0];
  if (sign == '+') {
    v = static_cast<int64_t>(m);
    return true;
  }
  if (sign != '-' || m == 0) return false;
  v = -static_cast<int64_t>(m);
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

// m / 10 for a multiple m of 10, without a division: half of it is a
// multiple of 5, and times the inverse of 5 modulo 2^128 it gives its fifth
// exactly (a 128-bit division by 10 is a library call).
[[gnu::always_inline]] inline unsigned __int128 exactTenth(unsigned __int128 m) {
  constexpr unsigned __int128 kInverse5 =
      (static_cast<unsigned __int128>(0xCCCCCCCCCCCCCCCCu) << 64) | 0xCCCCCCCCCCCCCCCDu;
  return (m >> 1) * kInverse5;
}

// n / d for a divisor d of 64 bits (not 0): two hardware divisions of 128
// by 64 bits, each with a quotient within 64 bits (the high half first, its
// remainder then leads the low half), in place of the library's division
// of 128 by 128 bits; rem is n % d.
[[gnu::always_inline]] inline unsigned __int128 divideBy64(unsigned __int128 n, uint64_t d, uint64_t &rem) {
#if defined(__x86_64__)
  const auto high = static_cast<uint64_t>(n >> 64), low = static_cast<uint64_t>(n);
  uint64_t q0, r0;
  __asm__("divq %[d]" : "=a"(q0), "=d"(r0) : [d] "rm"(d), "a"(low), "d"(high % d) : "cc");
  rem = r0;
  return static_cast<unsigned __int128>(high / d) << 64 | q0;
#else
  rem = static_cast<uint64_t>(n % d);
  return n / d;
#endif
}
// n / d for a divisor d of 64 bits above the high half of n (so the
// quotient has 64 bits): one hardware division of 128 by 64 bits; rem is
// n % d.
[[gnu::always_inline]] inline uint64_t divideWithin64(unsigned __int128 n, uint64_t d, uint64_t &rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %[d]"
          : "=a"(q), "=d"(r)
          : [d] "rm"(d), "a"(static_cast<uint64_t>(n)), "d"(static_cast<uint64_t>(n >> 64))
          : "cc");
  rem = r;
  return q;
#else
  rem = static_cast<uint64_t>(n % d);
  return static_cast<uint64_t>(n / d);
#endif
}

[[gnu::always_inline]] inline unsigned __int128 divideBy64(unsigned __int128 n, uint64_t d) {
  uint64_t rem = 0;
  return divideBy64(n, d, rem);
}

// The decimal digits of m (0 for 0): from its bit length, 1233 / 4096
// being just above log10(2), corrected by one comparison.
[[gnu::always_inline]] inline int32_t digitsOf(uint64_t m) {
  static constexpr uint64_t kTens[20] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};
  const int32_t t = ((64 - std::countl_zero(m)) * 1233) >> 12;
  return t + (m >= kTens[t] ? 1 : 0);
}

// The decimal digits of m (1 to 10; m not 0) in one addition: for m of
// bit length k + 1, kDigits32[k] holds the digits d of 2^k in its upper
// word and 2^32 - 10^d in its lower one, so that the sum carries into the
// upper word exactly when m has reached 10^d.
namespace digitsOf32Table {
constexpr uint64_t entry(int k) {
  uint64_t ten = 1;
  uint64_t d = 0;
  while (ten <= (uint64_t{1} << k)) {
    ten *= 10;
    ++d;
  }
  return (d << 32) + (ten <= (uint64_t{1} << 32) ? (uint64_t{1} << 32) - ten : 0);
}
constexpr auto make() {
  std::array<uint64_t, 32> t{};
  for (int k = 0; k < 32; ++k) t[static_cast<std::size_t>(k)] = entry(k);
  return t;
}
inline constexpr std::array<uint64_t, 32> kDigits32 = make();
}  // namespace digitsOf32Table
[[gnu::always_inline]] inline int32_t digitsOf32(uint32_t m) {
  const int k = 31 - std::countl_zero(m);
  return static_cast<int32_t>((m + digitsOf32Table::kDigits32[static_cast<std::size_t>(k)]) >> 32);
}

#if defined(__SSE2__)
// The eight digits of v (below 10^8) as values in the eight 16-bit lanes,
// the first in the lowest: v split into two halves of four digits (x / 10^4
// as x * 0xD1B71759 >> 45), each half copied into four lanes and divided
// there by 10^3, 10^2, 10 and 1 (two high multiplications by 2^k / 10^j and
// 2^m, together exact for x below 10^4), and each lane less ten times the
// lane before it.
[[gnu::always_inline]] inline __m128i eightDigitLanes(uint32_t v) {
  const __m128i x = _mm_cvtsi32_si128(static_cast<int>(v));
  const __m128i high = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i low = _mm_sub_epi32(x, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  const __m128i both = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);  // each times 4
  const __m128i pairs = _mm_unpacklo_epi16(both, both);
  const __m128i lanes = _mm_unpacklo_epi32(pairs, pairs);
  const __m128i divided = _mm_mulhi_epu16(
      _mm_mulhi_epu16(lanes, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(divided, _mm_set1_epi16(10)), 16);
  return _mm_sub_epi16(divided, tens);
}
#endif

// The eight digit characters of v (below 10^8, leading zeros included),
// the first in the lowest byte of the word. With SSE2 every digit in a lane
// of its own (eightDigitLanes); else v split into two halves of four
// digits, each into two pairs, each pair into its two digits, every lane
// of the word at once (x / 100 as x * 10486 >> 20 for x below 10^4, y / 10
// as y * 103 >> 10 for y below 100).
[[gnu::always_inline]] inline uint64_t eightDigitsText(uint64_t v) {
#if defined(__SSE2__)
  const __m128i digits = eightDigitLanes(static_cast<uint32_t>(v));
  const __m128i text = _mm_add_epi8(_mm_packus_epi16(digits, digits), _mm_set1_epi8('0'));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(text));
#else
  const uint64_t halves = (v / 10000) | ((v % 10000) << 32);
  const uint64_t high = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;
  const uint64_t pairs = ((halves - 100 * high) << 16) + high;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
  return (tens + ((pairs - 10 * tens) << 8)) | 0x3030303030303030u;
#endif
}

// Writes the last k (1 to 8) of the eight digits of v (below 10^8) at d,
// and up to 8 - k bytes behind them (which the caller writes over or does
// not count).
[[gnu::always_inline]] inline void lastDigitsAt(char *d, uint64_t v, int k) {
  if constexpr (std::endian::native != std::endian::little) {
    for (int i = k - 1; i >= 0; --i, v /= 10) d[i] = static_cast<char>('0' + v % 10);
  } else {
    const uint64_t w = eightDigitsText(v) >> (8 * (8 - k));
    std::memcpy(d, &w, sizeof w);
  }
}

// Writes the n digits of m (not 0; n its digit count) from d on, the first
// at d; writes up to max(n, 8) bytes.
[[gnu::always_inline]] inline void digitsAt(char *d, uint64_t m, int n) {
  constexpr uint64_t kEight = 100000000u;
  uint64_t blocks[2];  // 2^64 has 20 digits: two blocks of eight and four
  int b = 0;
  for (; m >= kEight; m /= kEight) blocks[b++] = m % kEight;
  const int k = n - 8 * b;
  lastDigitsAt(d, m, k);
  d += k;
  while (b > 0) {
    lastDigitsAt(d, blocks[--b], 8);
    d += 8;
  }
}

// Copies the n bytes at src to dst (which do not overlap): texts here are
// short, and a call of memcpy costs more than the copy. From 16 bytes on
// pieces of sixteen, the last one overlapping the one before; from 8 bytes
// two (overlapping) words of eight, from 4 two half words.
[[gnu::always_inline]] inline void shortCopy(void *dst, const void *src, size_t n) {
  auto *o = static_cast<uint8_t *>(dst);
  const auto *i = static_cast<const uint8_t *>(src);
  if (n >= 8) {
    if (n >= 16) {
      size_t at = 0;
      for (; n - at > 32; at += 16) std::memcpy(o + at, i + at, 16);
      std::memcpy(o + at, i + at, 16);
      std::memcpy(o + n - 16, i + n - 16, 16);
      return;
    }
    std::memcpy(o, i, 8);
    std::memcpy(o + n - 8, i + n - 8, 8);
    return;
  }
  if (n >= 4) {
    std::memcpy(o, i, 4);
    std::memcpy(o + n - 4, i + n - 4, 4);
    return;
  }
  for (size_t j = 0; j < n; ++j) o[j] = i[j];
}

// Writes v in the canonical form ("+0", "+7", "-120") into out,
// which has room for 21 bytes; its length.
size_t wholeWrite(int64_t v, char *out);

}  // namespace basx

#endif
