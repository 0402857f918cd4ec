// The exact fast path of the evaluator's + - * /: operands of at most 36
// significant digits are read as a magnitude (an unsigned 128-bit integer)
// and a count of decimals, the result is computed exactly in those integers,
// cut (never rounded) to the "ba2" decimals and written in the canonical
// form bs_nedi gives. It serves only where every step fits; anything else
// (a longer operand, a result or shift that could pass 38 digits, a zero
// divisor, a text that is not sign, digits and one separator) is left to the
// digit-by-digit arithmetic of bas_xari.cpp, which gives the same bytes.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "bas_int.h"
#include "bas_xint.h"

namespace {

using U128 = unsigned __int128;

constexpr int32_t kMaxOperand = 36;  // significant digits read
constexpr int32_t kMaxValue = 38;    // digits an intermediate may have (10^38 < 2^128)

// 10^n for n up to kMaxValue.
constexpr auto kPow10 = [] {
  std::array<U128, kMaxValue + 1> t{};
  t[0] = 1;
  for (int32_t i = 1; i <= kMaxValue; ++i) t[i] = t[i - 1] * 10;
  return t;
}();
U128 pow10(int32_t n) { return kPow10[static_cast<size_t>(n)]; }

// m / 10^n for n up to 38: by the 64-bit divisor while 10^n has 64 bits.
U128 dropDigits(U128 m, int32_t n) {
  return n <= 19 ? basx::divideBy64(m, static_cast<uint64_t>(pow10(n))) : m / pow10(n);
}

using basx::Fix;
using basx::FixOut;

// Whether ten divides m, without a division: m is even and five divides
// it. 2^64 leaves 1 when divided by five, so m leaves what its two words
// added leave (a carry out of the sum counted as 1: 2^64 - 1 is a multiple
// of five, and the sum plus the carry stays within 64 bits); a word is a
// multiple of five when times the inverse of five modulo 2^64 it is at most
// (2^64 - 1) / 5.
[[gnu::always_inline]] inline bool tenDivides(U128 m) {
  const auto low = static_cast<uint64_t>(m), high = static_cast<uint64_t>(m >> 64);
  if ((low & 1) != 0) return false;  // odd: most results end here
  uint64_t sum = 0;
  const bool carry = __builtin_add_overflow(high, low, &sum);
  return (sum + (carry ? 1u : 0u)) * 0xCCCCCCCCCCCCCCCDu <= 0x3333333333333333u;
}

// The decimal digits of m (not 0): from its bit length, 1233 / 4096
// being just above log10(2), corrected by one comparison.
int32_t digitCount(uint64_t m) { return basx::digitsOf(m); }
[[gnu::always_inline]] inline int32_t digitCount(U128 m) {
  const uint64_t high = static_cast<uint64_t>(m >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(m));
  const int32_t t = (bits * 1233) >> 12;
  return t + (m >= pow10(t) ? 1 : 0);
}

// Reads the digits from p on, at most max of them, into v (v * 10 + digit
// each; only exact while v holds at most 19 digits); returns the first byte
// not read.
[[gnu::always_inline]] inline const char *readDigits(const char *p, const char *end, uint64_t &v,
                                                     ptrdiff_t max = PTRDIFF_MAX) {
  if (end - p > max) end = p + max;
  uint64_t eight = 0;
  while (end - p >= 8 && basx::eightDigits(p, eight)) {
    v = v * 100000000u + eight;
    p += 8;
  }
  if (end - p >= 4 && basx::fourDigits(p, eight)) {
    v = v * 10000 + eight;
    p += 4;
  }
  while (p < end && basx::isDigit(*p)) v = v * 10 + static_cast<unsigned>(*p++ - '0');
  return p;
}

// The integer digits [ip, ie) and the decimals [dp, de) (all digits, at
// most kMaxOperand of them) as one magnitude, eight digits at a time; out
// of line, for operands longer than the 64-bit reads take.
[[gnu::noinline]] U128 magnitudeOf(const char *ip, const char *ie, const char *dp, const char *de) {
  U128 m = 0;
  auto take = [&m](const char *from, const char *to) {
    uint64_t eight = 0;
    for (; to - from >= 8; from += 8) {
      basx::eightDigits(from, eight);
      m = m * 100000000u + eight;
    }
    for (; from < to; ++from) m = m * 10 + static_cast<unsigned>(*from - '0');
  };
  take(ip, ie);
  take(dp, de);
  return m;
}

// Reads a number text of len bytes: sign, digits, at most one separator
// and nothing else (the texts bs_dnpop leaves as they are). False when it
// is not such a text or has more than kMaxOperand significant digits.
bool readFix(const char *text, size_t len, Fix &f) {
  const char *p = text, *end = text + len;
  if (p == end || (*p != '+' && *p != '-')) return false;
  f.sign = *p++;
  while (p < end && *p == '0') ++p;  // leading zeros
  const char *ip = p;
  uint64_t v = 0;  // the integer digits; exact up to 19 of them
  p = readDigits(p, end, v);
  if (p == end && p - ip <= 19) {  // most operands: an integer
    f.mag = v;
    f.dec = 0;
    f.digits = static_cast<int32_t>(p - ip);
    return true;
  }
  const char *ie = p, *dp = p, *mid = p, *de = p;
  uint64_t d1 = 0, d2 = 0;  // the first 19 decimals and the others
  if (p < end && basx::isSep(*p)) {
    dp = ++p;
    mid = p = readDigits(p, end, d1, 19);
    p = readDigits(p, end, d2);
    de = p;
    while (de > dp && de[-1] == '0') --de;  // trailing decimal zeros
  }
  if (p != end) return false;
  const auto il = static_cast<int32_t>(ie - ip), dl = static_cast<int32_t>(de - dp);
  if (il + dl > kMaxOperand) return false;
  f.digits = il + dl;
  f.dec = dl;
  if (il <= 19 && p - mid <= 19) {  // v, d1 and d2 are exact
    auto cut = [](uint64_t n, ptrdiff_t zeros) {  // n without its last zeros
      return zeros == 0 ? n : n / static_cast<uint64_t>(pow10(static_cast<int32_t>(zeros)));
    };
    if (de <= mid)
      f.mag = U128{v} * pow10(dl) + cut(d1, mid - de);
    else
      f.mag = (U128{v} * pow10(static_cast<int32_t>(mid - dp)) + d1) * pow10(static_cast<int32_t>(de - mid)) +
              cut(d2, p - de);
    return true;
  }
  f.mag = magnitudeOf(ip, ie, dp, de);
  return true;
}

bool read(const BAS_VALUE &v, Fix &f) { return readFix(v.text, v.length, f); }

// Drops the trailing zeros of mag (not 0) among its dec decimals, ten
// dividing mag and dec not 0. Most such results have one zero: it goes by
// the exact tenth, and one check of the next digit ends there. More go in
// steps of 16, 8, 4 and 2 zeros, each one division by 64 bits (a quotient
// by 7 of a multiple of 7 has all its decimals zero), tried only where the
// last k bits are zero (10^k is a multiple of 2^k), and the last zero by
// the exact tenth.
[[gnu::always_inline]] inline void dropKnownZeros(U128 &mag, int32_t &dec) {
  mag = basx::exactTenth(mag);
  if (--dec == 0 || !tenDivides(mag)) return;
  for (int32_t k = 16; k >= 2; k /= 2) {
    while (dec >= k && (static_cast<uint64_t>(mag) & ((uint64_t{1} << k) - 1)) == 0) {
      uint64_t rem = 0;
      const U128 q = basx::divideBy64(mag, static_cast<uint64_t>(pow10(k)), rem);
      if (rem != 0) break;
      mag = q;
      dec -= k;
    }
  }
  if (dec > 0 && tenDivides(mag)) {
    mag = basx::exactTenth(mag);
    --dec;
  }
}

// Drops the trailing zeros of mag (not 0) among its dec decimals. Most
// results have none: one check of the last digit.
[[gnu::always_inline]] inline void dropZeros(U128 &mag, int32_t &dec) {
  if (dec == 0 || !tenDivides(mag)) return;
  dropKnownZeros(mag, dec);
}

// sign, mag and dec as the number the canonical text reads as: cut to
// maxDecimals, no trailing decimal zeros, zero as "+0".
[[gnu::always_inline]] inline Fix normalFix(char sign, U128 mag, int32_t dec, int32_t maxDecimals) {
  if (dec > maxDecimals) {
    const int32_t cut = dec - maxDecimals;
    mag = cut > kMaxValue ? 0 : dropDigits(mag, cut);
    dec = maxDecimals;
  }
  if (mag == 0) return Fix{0, 0, 0, '+'};
  dropZeros(mag, dec);
  const int32_t n = digitCount(mag);
  return Fix{mag, dec, n > dec ? n : dec, sign};
}

#if defined(__SSE2__)
// The sixteen digit characters of v (below 10^16, leading zeros included),
// the first in the lowest byte: both halves of eight digits at once, as
// eightDigitLanes makes one. Each half in a 64-bit lane split into its two
// halves of four digits (x / 10^4 as x * 0xD1B71759 >> 45), the four of
// them in 16-bit lanes (times 4), each copied into four lanes, divided
// there by 10^3, 10^2, 10 and 1 (two high multiplications, exact below
// 10^4), and each lane less ten times the lane before it.
[[gnu::always_inline]] inline __m128i sixteenDigitsText(uint64_t v) {
  constexpr uint64_t kEight = 100000000u;
  const uint64_t high = v / kEight, low = v - high * kEight;
  const __m128i x = _mm_set_epi64x(static_cast<int64_t>(low), static_cast<int64_t>(high));
  const __m128i firstFour = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i lastFour = _mm_sub_epi32(x, _mm_mul_epu32(firstFour, _mm_set1_epi32(10000)));
  // 16-bit lanes: the high half's two fours in 0 and 1, the low half's in 4
  // and 5; each times 4.
  const __m128i fours = _mm_slli_epi16(_mm_or_si128(firstFour, _mm_slli_epi64(lastFour, 16)), 2);
  const __m128i highPairs = _mm_unpacklo_epi16(fours, fours), lowPairs = _mm_unpackhi_epi16(fours, fours);
  const __m128i divisors = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i shifts = _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  // Ten in every lane, hidden from the compiler: it would make each
  // multiplication by it three shifts and additions.
  __m128i ten = _mm_set1_epi16(10);
  __asm__("" : "+x"(ten));
  auto digitLanes = [&](__m128i pairs) {
    const __m128i lanes = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i divided = _mm_mulhi_epu16(_mm_mulhi_epu16(lanes, divisors), shifts);
    return _mm_sub_epi16(divided, _mm_slli_epi64(_mm_mullo_epi16(divided, ten), 16));
  };
  return _mm_add_epi8(_mm_packus_epi16(digitLanes(highPairs), digitLanes(lowPairs)), _mm_set1_epi8('0'));
}
#endif

// Writes the sixteen digits of v (below 10^16, leading zeros included) at
// d: with SSE2 in one store (sixteenDigitsText).
[[gnu::always_inline]] inline void sixteenDigitsAt(char *d, uint64_t v) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i *>(d), sixteenDigitsText(v));
#else
  constexpr uint64_t kEight = 100000000u;
  const uint64_t high = v / kEight, low = v - high * kEight;
  basx::lastDigitsAt(d, high, 8);
  basx::lastDigitsAt(d + 8, low, 8);
#endif
}

// Copies k bytes (0 to 48) from `from` to `to` in pieces of sixteen: reads
// and writes up to 15 bytes past the k.
[[gnu::always_inline]] inline void copyPieces(char *to, const char *from, int32_t k) {
  std::memcpy(to, from, 16);
  if (k > 16) {
    std::memcpy(to + 16, from + 16, 16);
    if (k > 32) std::memcpy(to + 32, from + 32, 16);
  }
}

// Writes the number f of normalFix (no leading zeros, no trailing decimal
// zeros, below 10^38) in the canonical form into out, which has room for 56
// bytes (the longest text and the bytes the last pieces write past it); its
// length. The magnitude's last f.digits digits (its digits, and the zeros
// in front of them when the decimals outnumber them) are made in pieces of
// sixteen with their leading zeros, ending at the same place of a buffer:
// as many pieces as those digits need (the magnitude is below 10^digits);
// the integer digits (or "0"), the separator and the decimals are copied
// from there.
size_t writeNormal(const Fix &f, char *out) {
  if (f.mag == 0) {
    std::memcpy(out, "+0", 3);
    return 2;
  }
  constexpr int32_t kEnd = 48;  // where the digits end in the buffer
  constexpr uint64_t kTen16 = 10000000000000000u;
  // The digits to make: f.digits, the decimals when they outnumber the digits.
  const int32_t dec = f.dec, n = f.digits > dec ? f.digits : dec;
  // Three pieces of sixteen, and sixteen bytes the copies read past them.
  char digits[kEnd + 16];
  std::memset(digits + kEnd, 0, 16);
  const U128 mag = f.mag;
  if (n <= 16) {
    sixteenDigitsAt(digits + 32, static_cast<uint64_t>(mag));
  } else if (n <= 32) {
    // Below 10^32: the part above the last sixteen digits has 64 bits, one
    // division.
    uint64_t last = 0;
    const uint64_t first = basx::divideWithin64(mag, kTen16, last);
    sixteenDigitsAt(digits + 32, last);
    sixteenDigitsAt(digits + 16, first);
  } else {
    // The last sixteen digits and the part above them (below 10^22, its
    // high word below 10^16: one division more).
    uint64_t last = 0, middle = 0;
    const U128 high = basx::divideBy64(mag, kTen16, last);
    const uint64_t first = basx::divideWithin64(high, kTen16, middle);
    sixteenDigitsAt(digits + 32, last);
    sixteenDigitsAt(digits + 16, middle);
    sixteenDigitsAt(digits, first);
  }
  // Each form written from where its parts lie, its length known: the
  // integer digits (or "0"), the separator, the decimals, the terminator.
  out[0] = f.sign;
  const char *from = digits + kEnd - n;
  if (dec == 0) {
    copyPieces(out + 1, from, n);
    out[n + 1] = '\0';
    return static_cast<size_t>(n) + 1;
  }
  const int32_t whole = n - dec;
  if (whole == 0) {
    std::memcpy(out + 1, "0.", 2);
    copyPieces(out + 3, from, dec);
    out[dec + 3] = '\0';
    return static_cast<size_t>(dec) + 3;
  }
  copyPieces(out + 1, from, whole);
  out[whole + 1] = '.';
  copyPieces(out + whole + 2, from + whole, dec);
  out[n + 2] = '\0';
  return static_cast<size_t>(n) + 2;
}

// Writes sign, mag and dec in the canonical form (cut to maxDecimals, no
// trailing decimal zeros, no leading zeros, zero as "+0") into out, which
// has room for 56 bytes; its length.
size_t writeFix(char sign, U128 mag, int32_t dec, int32_t maxDecimals, char *out) {
  return writeNormal(normalFix(sign, mag, dec, maxDecimals), out);
}

// Room for a canonical result: sign, 38 digits, "0." and up to 38 zeros in
// front of them when the decimals exceed the digits.
static_assert(basx::kFixText >= 2 * kMaxValue + 8);
static_assert(basx::kFixText >= 56);

// An outcome with maxDecimals as the decimals kept; more than any result
// has stands for all of them.
FixOut outcome(char sign, U128 mag, int32_t dec, int32_t maxDecimals) {
  if (maxDecimals > kMaxValue) maxDecimals = kMaxValue + 1;
  return FixOut{sign, mag, dec, maxDecimals, false};
}
// The zero a product or quotient gives without computing: the static "+0".
FixOut staticZero() { return FixOut{'+', 0, 0, 0, true}; }

// Each sets the outcome of its operation on a and b; false when a step
// would not fit.
[[gnu::always_inline]] inline bool add(const Fix &a, const Fix &b, char signB, FixOut &r) {
  const int32_t dec = a.dec > b.dec ? a.dec : b.dec;
  // Aligned, each stays below 10^37: the sum below 2 * 10^37.
  if (a.digits + dec - a.dec > kMaxValue - 1 || b.digits + dec - b.dec > kMaxValue - 1) return false;
  // Operands with the same decimals (a sum kept at "ba2" decimals and a
  // quotient) need no alignment.
  const U128 ma = a.dec == dec ? a.mag : a.mag * pow10(dec - a.dec);
  const U128 mb = b.dec == dec ? b.mag : b.mag * pow10(dec - b.dec);
  const int16_t keep = basx::xc().decimals;
  if (a.sign == signB)
    r = outcome(a.sign, ma + mb, dec, keep);
  else if (ma >= mb)  // the smaller magnitude from the larger; the larger gives the sign
    r = outcome(a.sign, ma - mb, dec, keep);
  else
    r = outcome(signB, mb - ma, dec, keep);
  return true;
}

[[gnu::always_inline]] inline bool mul(const Fix &a, const Fix &b, FixOut &r) {
  if (a.digits + b.digits > kMaxValue) return false;
  if (a.digits == 0 || b.digits == 0) {
    r = staticZero();
    return true;
  }
  r = outcome(a.sign == b.sign ? '+' : '-', a.mag * b.mag, a.dec + b.dec, basx::xc().decimals);
  return true;
}

[[gnu::always_inline]] inline bool div(const Fix &a, const Fix &b, FixOut &r) {
  const int32_t n = basx::xc().decimals;
  if (b.digits == 0 || n > kMaxValue) return false;  // the slow path reports the zero divisor
  if (a.digits == 0) {
    r = staticZero();
    return true;
  }
  // The quotient is a * 10^e / b cut to an integer, read with "ba2"
  // decimals; e < 0 drops dividend digits first.
  const int32_t e = b.dec + n - a.dec;
  U128 dividend = a.mag;
  if (e < 0) {
    dividend = -e > kMaxValue ? 0 : dropDigits(a.mag, -e);
    if (dividend == 0) {
      r = staticZero();
      return true;
    }
  } else {
    if (a.digits + e > kMaxValue) return false;
    dividend *= pow10(e);
  }
  const U128 q =
      b.mag != 0 && (b.mag >> 64) == 0 ? basx::divideBy64(dividend, static_cast<uint64_t>(b.mag)) : dividend / b.mag;
  r = outcome(a.sign == b.sign ? '+' : '-', q, n, n);
  return true;
}

// The numeric comparison of bs_numcmp; false when the aligned magnitudes
// would not fit.
bool compare(const Fix &a, const Fix &b, int *c) {
  if (a.sign != b.sign) {
    *c = a.sign == '+' ? 1 : -1;
    return true;
  }
  const int32_t dec = a.dec > b.dec ? a.dec : b.dec;
  if (a.digits + dec - a.dec > kMaxValue || b.digits + dec - b.dec > kMaxValue) return false;
  const U128 ma = a.mag * pow10(dec - a.dec), mb = b.mag * pow10(dec - b.dec);
  const int m = ma == mb ? 0 : (ma < mb ? -1 : 1);
  *c = a.sign == '-' ? -m : m;
  return true;
}

// The rest of bs_dnpop: both slots made numbers. kFixNone, or -1 with the
// error set. A text the exact numbers read is a number already and stays as it is.
int convert() {
  BAS_XCTX &x = basx::xc();
  if (basx::toNumber(x.right) != 0 || basx::toNumber(x.left) != 0) return -1;
  return basx::kFixNone;
}

}  // namespace

namespace basx {

bool g_fastArithmetic = true;

void setFastArithmetic(bool on) { g_fastArithmetic = on; }

bool fixRead(const char *text, size_t len, Fix &f) { return readFix(text, len, f); }

bool fixCompute(char op, const Fix &a, const Fix &b, FixOut &r) {
  switch (op) {
    case '+': return add(a, b, b.sign, r);
    case '-': return add(a, b, b.sign == '-' ? '+' : '-', r);
    case '*': return mul(a, b, r);
    default: return div(a, b, r);
  }
}

bool fixCompareOf(const Fix &a, const Fix &b, int *c) { return compare(a, b, c); }

size_t fixWrite(const FixOut &r, char *out) {
  if (r.staticZero) {
    std::memcpy(out, kFalse, sizeof kFalse);
    return 2;
  }
  return writeFix(r.sign, r.mag, r.dec, r.keep, out);
}

bool fixNormal(const FixOut &r, Fix &f) {
  if (r.dec == 0 && (r.mag >> 64) == 0) {  // most results: an integer within 64 bits
    const auto m = static_cast<uint64_t>(r.mag);
    f = m == 0 ? Fix{0, 0, 0, '+'} : Fix{m, 0, digitCount(m), r.sign};
    return true;
  }
  // The decimals alone, when the digits are fewer, are the digits read
  // ("0.05": two).
  f = normalFix(r.sign, r.mag, r.dec, r.keep);
  return f.digits <= kMaxOperand;
}

size_t fixWriteNormal(const Fix &f, char *out) { return writeNormal(f, out); }

namespace {

// The number fixNormal gives for the outcome r, and whether fixRead reads
// its text; inline in each operation, where the compiler knows more of r
// (a quotient is never cut, a whole outcome has no decimals to drop).
[[gnu::always_inline]] inline bool normalInto(const FixOut &r, Fix &f) {
  if (r.dec == 0 && (r.mag >> 64) == 0) {
    const auto m = static_cast<uint64_t>(r.mag);
    f = m == 0 ? Fix{0, 0, 0, '+'} : Fix{m, 0, digitCount(m), r.sign};
    return true;
  }
  f = normalFix(r.sign, r.mag, r.dec, r.keep);
  return f.digits <= kMaxOperand;
}

// The steps fixStep takes on its own path: all but the commonest.
[[gnu::noinline]] bool generalStep(char op, const Fix &a, const Fix &b, Fix &f, bool &held) {
  FixOut r;
  switch (op) {
    case '+':
      if (!add(a, b, b.sign, r)) return false;
      held = normalInto(r, f);
      return true;
    case '-':
      if (!add(a, b, b.sign == '-' ? '+' : '-', r)) return false;
      held = normalInto(r, f);
      return true;
    case '*':
      if (!mul(a, b, r)) return false;
      held = normalInto(r, f);
      return true;
    default:
      if (!div(a, b, r)) return false;
      held = normalInto(r, f);
      return true;
  }
}

// Sets f to the number normalFix gives for sign, mag (not 0) and dec
// decimals (not 0) where ten divides mag, its trailing decimal zeros
// dropped, and held to whether fixRead reads its text; true. Out of line,
// for the fast steps, which seldom have them, and called last (nothing is
// kept across the call).
[[gnu::noinline]] bool withoutZeros(char sign, U128 mag, int32_t dec, Fix &f, bool &held) {
  dropKnownZeros(mag, dec);
  const int32_t n = digitCount(mag);
  f = Fix{mag, dec, n > dec ? n : dec, sign};
  held = f.digits <= kMaxOperand;
  return true;
}

// Sets f to what normalFix gives for sign, mag and dec decimals at or
// within those kept, and held to whether fixRead reads its text; true.
[[gnu::always_inline]] inline bool uncutNormal(char sign, U128 mag, int32_t dec, Fix &f, bool &held) {
  if (mag == 0) {
    f = Fix{0, 0, 0, '+'};
    held = true;
    return true;
  }
  if (dec != 0 && tenDivides(mag)) return withoutZeros(sign, mag, dec, f, held);
  const int32_t n = digitCount(mag);
  f = Fix{mag, dec, n > dec ? n : dec, sign};
  held = f.digits <= kMaxOperand;
  return true;
}

}  // namespace

bool fixStep(char op, const Fix &a, const Fix &b, Fix &f, bool &held) {
  // Every call below is the last thing done: nothing is kept across it. A
  // context not yet set up is left to the general step (xc sets it up).
  if (basx::g_xctx.cur == nullptr) return generalStep(op, a, b, f, held);
  const int32_t keep = basx::g_xctx.decimals;
  if (op == '/') {
    // A whole number of 64 bits by another (a counter by a constant): the
    // dividend a * 10^keep, the quotient read with keep decimals, as div.
    const auto divisor = static_cast<uint64_t>(b.mag);
    if ((a.dec | b.dec) == 0 && ((a.mag | b.mag) >> 64) == 0 && a.digits != 0 && divisor != 0 && keep >= 0 &&
        a.digits + keep <= kMaxValue)
      return uncutNormal(a.sign == b.sign ? '+' : '-', basx::divideBy64(a.mag * pow10(keep), divisor), keep, f,
                         held);
  } else if (op == '+' || op == '-') {
    // Operands with decimals within those kept (a sum kept at "ba2"
    // decimals and a quotient, most often with the same decimals): as add,
    // nothing cut.
    const char signB = op == '+' ? b.sign : (b.sign == '-' ? '+' : '-');
    const int32_t dec = a.dec > b.dec ? a.dec : b.dec;
    if (dec <= keep && a.digits + dec - a.dec <= kMaxValue - 1 && b.digits + dec - b.dec <= kMaxValue - 1) {
      const U128 ma = a.dec == dec ? a.mag : a.mag * pow10(dec - a.dec);
      const U128 mb = b.dec == dec ? b.mag : b.mag * pow10(dec - b.dec);
      if (a.sign == signB) return uncutNormal(a.sign, ma + mb, dec, f, held);
      if (ma >= mb) return uncutNormal(a.sign, ma - mb, dec, f, held);
      return uncutNormal(signB, mb - ma, dec, f, held);
    }
  }
  return generalStep(op, a, b, f, held);
}

namespace {

// fixStepPair's own path: the inner step and then the outer one. Out of
// line, so that the one step needs none of the registers these calls keep.
[[gnu::noinline]] bool stepPairApart(char outer, const Fix &x, char inner, const Fix &y, const Fix &k, Fix &f,
                                     bool &held) {
  Fix t{};
  bool inHeld = false;
  return fixStep(inner, y, k, t, inHeld) && inHeld && fixStep(outer, x, t, f, held);
}

}  // namespace

bool fixStepPair(char outer, const Fix &x, char inner, const Fix &y, const Fix &k, Fix &f, bool &held) {
  // A whole number of 64 bits by another (as fixStep divides it) added to
  // or taken from x with at most the decimals kept: the sum of x and the
  // quotient as it comes, aligned at the kept decimals. Its value is the
  // one the normalised quotient gives, and nothing is cut either way, so
  // the normal form of the sum is the same. The dividend's digits with the
  // kept decimals at most 36: the quotient is below 10^36 with at most 36
  // decimals, its normal form has no more digits, and fixRead takes that.
  // A longer one, or a sum that might not fit, takes the two steps.
  if (basx::g_xctx.cur != nullptr && inner == '/' && (outer == '+' || outer == '-')) {
    // The kept decimals as an unsigned count: a negative one is too many.
    const auto keep = static_cast<int32_t>(static_cast<uint16_t>(basx::g_xctx.decimals));
    const auto divisor = static_cast<uint64_t>(k.mag), dividend = static_cast<uint64_t>(y.mag);
    // Whole numbers of 64 bits: no decimals, no high words. A zero
    // dividend gives the zero quotient, which leaves x as it is either
    // way. x aligned at keep decimals (keep - x.dec at least 0, here as an
    // unsigned count) within 37 digits.
    const uint64_t notWhole = static_cast<uint64_t>((y.mag | k.mag) >> 64) | static_cast<uint32_t>(y.dec | k.dec);
    const uint64_t shift = static_cast<uint32_t>(keep - x.dec);
    if (notWhole == 0 && divisor != 0 && y.digits + keep <= kMaxOperand &&
        shift + static_cast<uint32_t>(x.digits) <= kMaxValue - 1) {
      // The quotient's sign, turned for a difference: '+' and '-' differ in
      // two bits, each of y's and k's sign and the operator that is '-'
      // turns them once ('+' ^ '+' ^ '+' is '+').
      static_assert(('+' ^ '-') == 6);
      const char signB = static_cast<char>(y.sign ^ k.sign ^ outer);
      const U128 ma = shift == 0 ? x.mag : x.mag * pow10(static_cast<int32_t>(shift));
      const U128 q = basx::divideBy64(U128{dividend} * pow10(keep), divisor);
      if (x.sign == signB) return uncutNormal(x.sign, ma + q, keep, f, held);
      if (ma >= q) return uncutNormal(x.sign, ma - q, keep, f, held);
      return uncutNormal(signB, q - ma, keep, f, held);
    }
  }
  return stepPairApart(outer, x, inner, y, k, f, held);
}

namespace {

// wholeWrite, inline where the arithmetic pushes its whole results.
[[gnu::always_inline]] inline size_t writeWhole(int64_t v, char *out) {
  if (v == 0) {
    std::memcpy(out, "+0", 3);
    return 2;
  }
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  out[0] = v < 0 ? '-' : '+';
  if constexpr (std::endian::native == std::endian::little) {
    if (m < 100000000u) {
      // Up to 8 digits: one word of eight with its leading zeros, shifted
      // past them. The length comes from m itself (digitsOf32), not from the
      // word: what the push does with it need not wait for the digits.
      const uint64_t text = basx::eightDigitsText(m);
      const auto n = static_cast<size_t>(basx::digitsOf32(static_cast<uint32_t>(m)));
      const uint64_t word = text >> (8 * (8 - n));
      std::memcpy(out + 1, &word, sizeof word);
      out[n + 1] = '\0';
      return n + 1;
    }
  }
#if defined(__SSE2__)
  if (m < 10000000000000000u) {
    // 9 to 16 digits: the sixteen with their leading zeros in one
    // register (sixteenDigitsText); the count of those zeros gives the
    // length, and the digits shifted past them are stored at once (16
    // bytes, within the 21 of out).
    const __m128i text = sixteenDigitsText(m);
    const auto digits = static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))));
    const int zeros = std::countr_zero(digits);
    // m has at least 9 digits: at most 7 zeros.
    if (zeros > 7) __builtin_unreachable();
    const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(text));
    const uint64_t last = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
    const U128 word = (static_cast<U128>(last) << 64 | first) >> (8 * zeros);
    std::memcpy(out + 1, &word, sizeof word);
    const auto n = static_cast<size_t>(16 - zeros);
    out[n + 1] = '\0';
    return n + 1;
  }
#endif
  const auto n = static_cast<size_t>(digitCount(m));
  // At most 19 digits, and no more than the 21 bytes of out written.
  basx::digitsAt(out + 1, m, static_cast<int>(n));
  out[n + 1] = '\0';
  return n + 1;
}

}  // namespace

size_t wholeWrite(int64_t v, char *out) { return writeWhole(v, out); }

namespace {

// Pushes a written outcome: into the heap where it goes when there is room
// for the longest text, else through a copy (which grows the block).
template <size_t Room, typename Write>
int pushOutcome(Write write) {
  if (char *room = basx::heapRoom(static_cast<int32_t>(Room)))
    return basx::pushWrittenInline(BAS_VT_NUMBER, write(room));
  char out[Room];
  const size_t n = write(out);
  return basx::pushCopy(BAS_VT_NUMBER, out, n);
}

// Both operands as whole numbers (wholeRead); false when either is not one.
[[gnu::always_inline]] inline bool wholeOperands(const BAS_XCTX &x, int64_t &a, int64_t &b) {
  return basx::wholeRead(x.left->text, x.left->length, a) && basx::wholeRead(x.right->text, x.right->length, b);
}

}  // namespace

namespace {

// Pushes the whole result v as its canonical text: written straight into
// the heap where it goes when there is room for the longest (the context's
// fields read here, once), else through a copy (which grows the block).
[[gnu::always_inline]] inline int pushWhole(BAS_XCTX &x, int64_t v) {
  constexpr int32_t kRoom = 24;
  if (x.base == nullptr || !heapFits(x, kRoom)) [[unlikely]] {
    char out[kRoom];
    const size_t n = wholeWrite(v, out);
    return pushCopy(BAS_VT_NUMBER, out, n);
  }
  const size_t n = writeWhole(v, reinterpret_cast<char *>(x.base + align2(x.heapEnd + 4)));
  // A sign and 1 to 19 digits: never an empty text.
  if (n < 2 || n > 20) __builtin_unreachable();
  return pushHeapText(x, BAS_VT_NUMBER, static_cast<int32_t>(n), 0);
}

// fixArith past the whole numbers, the operands popped: the exact numbers,
// else the digit-by-digit arithmetic. Out of line, so that the whole
// numbers' path keeps none of its registers.
[[gnu::noinline]] int exactArith(char op) {
  BAS_XCTX &x = xc();
  if (!g_fastArithmetic) return convert();
  Fix a{}, b{};
  if (!read(*x.left, a) || !read(*x.right, b)) return convert();
  FixOut r{};
  if (!fixCompute(op, a, b, r)) return convert();
  if (r.staticZero) return pushText(BAS_VT_NUMBER, kFalse, 2);
  return pushOutcome<kFixText>([&r](char *out) { return writeFix(r.sign, r.mag, r.dec, r.keep, out); });
}

// fixCompare past the whole numbers, the operands popped: as exactArith.
[[gnu::noinline]] int exactCompare(int *c) {
  BAS_XCTX &x = xc();
  Fix a{}, b{};
  if (!read(*x.left, a) || !read(*x.right, b) || !compare(a, b, c)) return convert();
  return 0;
}

// A quotient, out of line with its pop: none of the whole numbers' work.
[[gnu::noinline]] int exactQuotient() {
  popTwo(xc());
  return exactArith('/');
}

}  // namespace

int fixArith(char op) {
  if (op == '/') return exactQuotient();
  BAS_XCTX &x = xc();
  popTwo(x);
  // Whole numbers first: + - * of two of them is what the exact numbers give
  // (a product with a zero factor their static zero) unless it overflows.
  int64_t wa = 0, wb = 0, wr = 0;
  if (g_fastArithmetic && wholeOperands(x, wa, wb)) {
    if (op == '*' && (wa == 0 || wb == 0)) return pushText(BAS_VT_NUMBER, kFalse, 2);
    if (wholeCompute(op, wa, wb, wr)) return pushWhole(x, wr);
  }
  return exactArith(op);
}

int fixCompare(int *c) {
  BAS_XCTX &x = xc();
  popTwo(x);
  if (!g_fastArithmetic || ((x.left->flags | x.right->flags) & BAS_VF_EMPTY) != 0) return convert();
  int64_t wa = 0, wb = 0;
  if (wholeOperands(x, wa, wb)) {
    *c = wa == wb ? 0 : (wa < wb ? -1 : 1);
    return 0;
  }
  return exactCompare(c);
}

}  // namespace basx
