// The quick path of numeric statements against the general path: the same
// items, types, end state, error line and current item for every pair of
// edge operands (carries, signs and zeros, cuts at the "ba2" decimals,
// operands at and past the digits the exact numbers hold, texts that are
// no canonical numbers, empty and missing items), each statement form, at
// several "ba2"; the number the quick path computes for an intermediate
// result against the one read back from its text; the hand-overs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "../bas_oper.h"
#include "../bas_xint.h"
#include "bas_seed.h"
#include "bas_run.h"
#include "veq/bas_expr.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/com.h"
#include "veq/tlv.h"

namespace {

using namespace bastest;

// The name of h's current item, or "-".
std::string currentName(TLV_ADM *h) {
  TLV_ITEM *cur = tlv_cur(h);
  return cur != nullptr && (cur[0] & 0x08) != 0 ? std::string(reinterpret_cast<const char *>(cur + 4)) : "-";
}

// Every item of h's used part byte for byte, headers included (bytes
// outside the printable ones as '~').
std::string usedBytes(TLV_ADM *h) {
  std::string out;
  uint8_t *p = tlv_admBufStart(h);
  for (uint8_t *end = p + tlv_admEffSize(h); p + 4 <= end;) {
    const uint32_t len = (p[2] << 8) | p[3];
    if (len < 4 || p + len > end) break;
    for (uint32_t i = 0; i < len; ++i) out += p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : '~';
    out += " ";
    p += len + (len & 1);
  }
  return out;
}

class Quick : public Interp {
 protected:
  void TearDown() override {
    basx::setQuickStatements(true);
    basx::setFastArithmetic(true);
    Interp::TearDown();
  }

  // Runs code from a fresh default buffer holding a and b (none for null):
  // the items, the end state and the error place, and the current item.
  std::string outcome(const Bytes &code, const char *a, const char *b, bool quick) {
    tlv_dall(env.sect);
    if (a != nullptr) set("a", a);
    if (b != nullptr) set("b", b);
    basx::setQuickStatements(quick);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    return items() + ending(state);
  }
};

// Every statement form the quick path takes, each pair of operands, the
// quick path against the general one.
TEST_F(Quick, StatementsGiveTheGeneralPathsItemsAndEndState) {
  const Bytes program = lines(
      "10 r1 = a + b\n"
      "20 r2 = a - b\n"
      "30 r3 = a * b\n"
      "40 r5 = (a + b) * (a - b)\n"
      "50 r6 = a * 7 + b * 3 - 1\n"
      "60 r7 = (a + 0) - (b - 0)\n"
      "70 if a < b then c1 = 1\n"
      "80 if a + b then c2 = a - 1\n"
      "90 if a - b then 110\n"
      "100 c3 = b + 1\n"
      "110 if a >= b then c4 = 1\n"
      "120 if a <> b then c5 = 1\n"
      "130 if a * 1 = b * 1 then c6 = 1\n"
      "140 r8 = 1 - 1 * 1\n"
      "150 r4 = a / b\n"
      "160 r9 = (a * a) / 7 + b / 3\n"
      "170 if a > 2 then c7 = 1\n"
      "180 if 3 <= b then c8 = 1\n"
      "190 r10 = 2 * 3 - a * (2 + 3) - (b - 1)\n");
  const char *operands[] = {
      nullptr, "", "0", "+0", "-0", "+1", "-1", "+7", "7", "+0.5", "-0,25", "+007", "+0.050", "-0.000", "+.5", "+3.",
      "12-", "abc", "+9999999999999999999", "+10000000000000000000", "-18446744073709551616",
      "-99999999999999999999.99", "+0.00000000000000000001", "+0.000000000000000000001", "-0.33333333333333333333",
      "+123456789012345678901234567890123456", "+1234567890123456789012345678901234567",
      "+99999999999999999999999999999999999999", "+0.99999999999999999999999999999999999",
      "+100000000000000000.000000000000000001", "+999999999999999999", "-999999999999999999", "+3037000500",
      "+9223372036854775807", "+0000000000000000001", "-00", " +5", "+5 "};
  int compared = 0;
  const long before = basx::quickRuns();
  for (const char *ba2 : {"20", "2", "38", "40"}) {
    env.custom("ba2", ba2);
    for (const char *a : operands) {
      for (const char *b : operands) {
        const std::string general = outcome(program, a, b, false);
        const std::string quick = outcome(program, a, b, true);
        ASSERT_EQ(quick, general) << "a=" << (a ? a : "(none)") << " b=" << (b ? b : "(none)") << " ba2 " << ba2;
        ++compared;
      }
    }
  }
  env.custom("ba2", nullptr);
  EXPECT_GT(compared, 0);
  EXPECT_GT(basx::quickRuns(), before) << "the quick path took none of the statements";
}

// The loops of the benchmark: the known sums, on the quick path.
TEST_F(Quick, LoopsGiveTheirKnownSums) {
  struct Case {
    const char *step, *ba2, *s;
  };
  const Case cases[] = {{"i * 7", "20", "+3503500"},
                        {"i / 7", "20", "+71499.99999999999999999571"},
                        {"i / 7", "3", "+71499.571"},
                        {"i - 1000", "20", "-499500"}};
  for (const Case &c : cases) {
    env.custom("ba2", c.ba2);
    tlv_dall(env.sect);
    const std::string src = std::string("  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + ") + c.step +
                            "\n  if i < 1000 then goto top\n";
    const long before = basx::quickRuns();
    resetBlock();
    EXPECT_EQ(run(routine(src.c_str())), BAS_ST_END) << c.step;
    EXPECT_EQ(var("i"), "+1000") << c.step;
    EXPECT_EQ(var("s"), c.s) << c.step << " ba2 " << c.ba2;
    EXPECT_GE(basx::quickRuns() - before, 3000) << c.step;
  }
  env.custom("ba2", nullptr);
}

// The quick path computes the number the next operator would read from an
// intermediate result's text without writing it: the same magnitude,
// decimals, digits and sign, and no number where the text has more digits
// than the exact numbers take.
TEST_F(Quick, IntermediateNumbersAreThoseReadBackFromTheirTexts) {
  const char *operands[] = {"+0",   "-0",         "+1",  "-1",    "+7",     "+0.5",  "-0.25",  "+0.05",
                            "+100", "-100.00100", "+10", "+0.001", "+3.",   "-0.000", "+999999999999999999",
                            "+99999999999999999999999999999999999", "-0.00000000000000000001",
                            "+123456789012345678.123456789012345678"};
  int compared = 0;
  for (const char *ba2 : {"20", "2", "0", "38", "40"}) {
    env.custom("ba2", ba2);
    for (const char *a : operands) {
      for (const char *b : operands) {
        basx::Fix fa{}, fb{};
        ASSERT_TRUE(basx::fixRead(a, std::strlen(a), fa)) << a;
        ASSERT_TRUE(basx::fixRead(b, std::strlen(b), fb)) << b;
        for (char op : {'+', '-', '*', '/'}) {
          basx::FixOut out{};
          if (!basx::fixCompute(op, fa, fb, out)) continue;
          char text[basx::kFixText];
          const size_t n = basx::fixWrite(out, text);
          ASSERT_EQ(n, std::strlen(text));
          basx::Fix read{}, normal{};
          const bool readable = basx::fixRead(text, n, read);
          const bool held = basx::fixNormal(out, normal);
          ASSERT_EQ(held, readable) << a << op << b << " = " << text;
          const std::string where = std::string(a) + op + b + " = " + text + " ba2 " + ba2;
          if (readable) {
            EXPECT_TRUE(read.mag == normal.mag) << where;
            EXPECT_EQ(read.dec, normal.dec) << where;
            EXPECT_EQ(read.digits, normal.digits) << where;
            EXPECT_EQ(read.sign, normal.sign) << where;
          }
          EXPECT_EQ(normal.mag == 0, std::string(text) == "+0") << where;
          ++compared;
        }
      }
    }
  }
  env.custom("ba2", nullptr);
  EXPECT_GT(compared, 0);
}

// The exact numbers' reading of a text, and their outcome of a op b
// written, or "-" where they leave it to the digit-by-digit arithmetic.
std::string exactRead(const std::string &t) {
  basx::Fix f{};
  if (!basx::fixRead(t.data(), t.size(), f)) return "-";
  char text[basx::kFixText];
  basx::FixOut same{f.sign, f.mag, f.dec, 40, false};
  basx::fixWrite(same, text);
  return text;
}
std::string exactOutcome(const std::string &a, char op, const std::string &b) {
  basx::Fix fa{}, fb{};
  basx::FixOut out{};
  if (!basx::fixRead(a.data(), a.size(), fa) || !basx::fixRead(b.data(), b.size(), fb) ||
      !basx::fixCompute(op, fa, fb, out))
    return "-";
  char text[basx::kFixText];
  basx::fixWrite(out, text);
  return text;
}
int exactCompare(const std::string &a, const std::string &b) {
  basx::Fix fa{}, fb{};
  int c = 2;
  if (basx::fixRead(a.data(), a.size(), fa) && basx::fixRead(b.data(), b.size(), fb)) basx::fixCompareOf(fa, fb, &c);
  return c;
}
// The whole numbers against the exact numbers for a and b: the same value
// read, the same bytes for + - * wherever the whole numbers compute it
// (and, where they do not, a result past 64 bits), the same comparison.
void expectWholeAgrees(const std::string &a, const std::string &b, const std::string &where) {
  int64_t wa = 0, wb = 0;
  if (!basx::wholeRead(a.data(), a.size(), wa) || !basx::wholeRead(b.data(), b.size(), wb)) return;
  char text[32];
  basx::wholeWrite(wa, text);
  ASSERT_EQ(text, exactRead(a)) << where;
  for (char op : {'+', '-', '*'}) {
    int64_t r = 0;
    const std::string exact = exactOutcome(a, op, b);
    if (basx::wholeCompute(op, wa, wb, r)) {
      const size_t n = basx::wholeWrite(r, text);
      ASSERT_EQ(n, std::strlen(text));
      ASSERT_EQ(text, exact) << a << op << b << where;
    } else {
      // Left to the exact numbers only when it does not fit: 19 digits
      // at least, and not a 19-digit value below 2^63 - 1.
      const std::string digits = exact.substr(1);
      ASSERT_GE(digits.size(), 19u) << a << op << b << " = " << exact << where;
      if (digits.size() == 19) {
        EXPECT_GE(digits, "9223372036854775807") << a << op << b << where;
      }
    }
  }
  const int c = (wa > wb) - (wa < wb);
  EXPECT_EQ(c, exactCompare(a, b)) << a << " <> " << b << where;
}

// The whole numbers the quick path computes with first: which texts they
// take (anything else goes to the exact numbers), and their results
// against the exact numbers' for every pair of edge operands and for
// random ones, at several "ba2".
TEST_F(Quick, WholeNumbersGiveTheExactNumbersBytes) {
  struct Read {
    const char *text;
    bool taken;
    int64_t value;
  };
  const Read reads[] = {{"+0", true, 0},
                        {"+7", true, 7},
                        {"-7", true, -7},
                        {"+007", true, 7},
                        {"-000120", true, -120},
                        {"+999999999999999999", true, 999999999999999999},
                        {"-999999999999999999", true, -999999999999999999},
                        {"+000000000000000001", true, 1},
                        {"+2147483648", true, 2147483648},
                        {"-2147483649", true, -2147483649},
                        {"-0", false, 0},
                        {"-000", false, 0},
                        {"+", false, 0},
                        {"-", false, 0},
                        {"", false, 0},
                        {"7", false, 0},
                        {" +5", false, 0},
                        {"+5 ", false, 0},
                        {"+1.0", false, 0},
                        {"+1,5", false, 0},
                        {"+.5", false, 0},
                        {"+3.", false, 0},
                        {"+12a", false, 0},
                        {"+12345678", true, 12345678},
                        {"-123456789012345678", true, -123456789012345678},
                        {"+1234:678", false, 0},
                        {"+1234/678", false, 0},
                        {"+1234567a", false, 0},
                        {"+12345678a", false, 0},
                        {"+123456789012345/78", false, 0},
                        {"+12345678 ", false, 0},
                        {"+1234", true, 1234},
                        {"-98765", true, -98765},
                        {"+1234567", true, 1234567},
                        {"+123456789012", true, 123456789012},
                        {"+123:", false, 0},
                        {"+/234", false, 0},
                        {"+12345:7", false, 0},
                        {"+12345678901:", false, 0},
                        {"+-1", false, 0},
                        {"++1", false, 0},
                        {"+1e5", false, 0},
                        {"+1000000000000000000", false, 0},
                        {"+0000000000000000001", false, 0},
                        {"+9223372036854775807", false, 0},
                        {"-9223372036854775808", false, 0},
                        {"+18446744073709551616", false, 0}};
  for (const Read &r : reads) {
    int64_t v = 42;
    EXPECT_EQ(basx::wholeRead(r.text, std::strlen(r.text), v), r.taken) << '"' << r.text << '"';
    if (r.taken) {
      EXPECT_EQ(v, r.value) << r.text;
      EXPECT_NE(exactRead(r.text), "-") << r.text << " is a number of the exact ones too";
    }
  }
  const char *operands[] = {"+0",
                            "+1",
                            "-1",
                            "+7",
                            "-7",
                            "+007",
                            "+10",
                            "-99",
                            "+2147483647",
                            "+2147483648",
                            "-2147483648",
                            "+3037000499",
                            "+3037000500",
                            "-3037000500",
                            "+4294967296",
                            "+999999999",
                            "+1000000000",
                            "+999999999999999999",
                            "-999999999999999999",
                            "+500000000000000000",
                            "+461168601842738790",
                            "-922337203685477580"};
  for (const char *ba2 : {"20", "2", "40"}) {
    env.custom("ba2", ba2);
    const std::string where = std::string(" ba2 ") + ba2;
    for (const char *a : operands)
      for (const char *b : operands) expectWholeAgrees(a, b, where);
    // Random operands: any number of digits a whole number takes, leading
    // zeros, both signs; the same seed every run.
    std::mt19937_64 rng(18);
    auto randomWhole = [&rng] {
      const auto digits = static_cast<int>(rng() % basx::kWholeDigits) + 1;
      std::string t(1, rng() % 2 != 0 ? '-' : '+');
      for (int i = 0; i < digits; ++i) t += static_cast<char>('0' + rng() % 10);
      return t;
    };
    for (int i = 0; i < 20000; ++i) expectWholeAgrees(randomWhole(), randomWhole(), where);
    // One byte of a whole number text changed to any other: taken exactly
    // when the text is still a sign and digits only (and no negative
    // zero), and then read as the exact numbers read it.
    for (int i = 0; i < 20000; ++i) {
      std::string t = randomWhole();
      t[rng() % t.size()] = static_cast<char>(rng() % 256);
      bool digits = t.size() >= 2 && (t[0] == '+' || t[0] == '-');
      for (size_t j = 1; j < t.size(); ++j) digits = digits && t[j] >= '0' && t[j] <= '9';
      const bool negativeZero = digits && t[0] == '-' && t.find_first_not_of('0', 1) == std::string::npos;
      int64_t v = 0;
      ASSERT_EQ(basx::wholeRead(t.data(), t.size(), v), digits && !negativeZero) << '"' << t << '"';
      expectWholeAgrees(t, "+1", where);
    }
  }
  env.custom("ba2", nullptr);
}

// A random number text: a sign (now and then none or a wrong one),
// leading zeros, integer digits, a separator and decimals with trailing
// zeros, as many digits as the exact numbers take and some more.
std::string quickRandomNumber(std::mt19937_64 &rng) {
  static const char *signs[] = {"+", "-", "+", "-", "", "x"};
  std::string t = signs[rng() % 6];
  t.append(rng() % 3, '0');
  const auto digit = [&rng] { return static_cast<char>('0' + rng() % 10); };
  for (auto n = rng() % 24; n > 0; --n) t += digit();
  if (rng() % 3 != 0) {
    t += rng() % 4 != 0 ? '.' : ',';
    for (auto n = rng() % 24; n > 0; --n) t += digit();
    t.append(rng() % 4 == 0 ? rng() % 22 : 0, '0');
  }
  if (rng() % 50 == 0 && !t.empty()) t[rng() % t.size()] = "x 9-."[rng() % 5];
  return t;
}

// The exact numbers read a text as one reads it digit by digit: sign,
// leading zeros passed over, the significant digits into the magnitude, the
// decimals without their trailing zeros, no more than 36 digits, nothing
// else in the text.
bool quickPlainRead(const std::string &t, basx::Fix &f) {
  if (t.empty() || (t[0] != '+' && t[0] != '-')) return false;
  size_t i = 1;
  while (i < t.size() && t[i] == '0') ++i;
  std::string intDigits, decDigits;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) intDigits += t[i];
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) decDigits += t[i];
    while (!decDigits.empty() && decDigits.back() == '0') decDigits.pop_back();
  }
  if (i != t.size() || intDigits.size() + decDigits.size() > 36) return false;
  unsigned __int128 m = 0;
  for (char c : intDigits + decDigits) m = m * 10 + static_cast<unsigned>(c - '0');
  f = basx::Fix{m, static_cast<int32_t>(decDigits.size()), static_cast<int32_t>(intDigits.size() + decDigits.size()),
                t[0]};
  return true;
}

// Reading number texts (digits taken eight and four at a time) against the
// reading digit by digit; divisions of 128 by 64 bits and exact divisions
// by ten against the compiler's; an intermediate result's number against
// its text read back; for a table and random values of a printed seed.
TEST_F(Quick, NumbersAreReadAsDigitByDigitAndNormalisedAsTheirTexts) {
  std::vector<std::string> texts = {"+",      "-0",        "+1234",      "+12345678",  "+123456789012",
                                    "+0.1234", "+1.000010", "-00012.34500", "+1234567890123456789",
                                    "+12345678901234567890", "+0.12345678901234567890123", "+1234.5678x", "+12 34",
                                    "+123456789012345678901234567890123456", "+1234567890123456789012345678901234567"};
  std::mt19937_64 rng(bastest::testSeed());
  for (int i = 0; i < 100000; ++i) texts.push_back(quickRandomNumber(rng));
  for (const std::string &t : texts) {
    basx::Fix plain{}, fast{};
    const bool ok = quickPlainRead(t, plain);
    ASSERT_EQ(basx::fixRead(t.data(), t.size(), fast), ok) << '"' << t << '"';
    if (!ok) continue;
    ASSERT_TRUE(fast.mag == plain.mag) << '"' << t << '"';
    ASSERT_EQ(fast.dec, plain.dec) << '"' << t << '"';
    ASSERT_EQ(fast.digits, plain.digits) << '"' << t << '"';
    ASSERT_EQ(fast.sign, plain.sign) << '"' << t << '"';
  }
  // Division by ten of multiples of ten over the whole 128 bits.
  const unsigned __int128 tens[] = {0, 10, 100, 1000000, static_cast<unsigned __int128>(10000000000000000000u) * 10,
                                    ~static_cast<unsigned __int128>(0) / 10 * 10};
  for (unsigned __int128 m : tens) ASSERT_TRUE(basx::exactTenth(m) == m / 10);
  for (int i = 0; i < 100000; ++i) {
    const unsigned __int128 m = ((static_cast<unsigned __int128>(rng()) << 64 | rng()) >> (rng() % 128)) / 10 * 10;
    ASSERT_TRUE(basx::exactTenth(m) == m / 10);
  }
  // Division by divisors of 64 bits: edges of both halves, and random
  // dividends and divisors of any size.
  const uint64_t divisors[] = {1, 2, 7, 10, 10000000000000000000u, ~0ull, 1ull << 63};
  for (uint64_t d : divisors)
    for (unsigned __int128 m : tens) {
      for (const unsigned __int128 n : {m, m + 1, ~m, m >> 64, static_cast<unsigned __int128>(d) << 64 | (d - 1)})
        ASSERT_TRUE(basx::divideBy64(n, d) == n / d);
    }
  for (int i = 0; i < 100000; ++i) {
    const unsigned __int128 n = (static_cast<unsigned __int128>(rng()) << 64 | rng()) >> (rng() % 128);
    const uint64_t d = rng() >> (rng() % 64);
    if (d != 0) {
      ASSERT_TRUE(basx::divideBy64(n, d) == n / d);
    }
  }
  // One division where the divisor is above the dividend's high half: at
  // the edge (the high half one below the divisor) and random.
  for (uint64_t d : divisors)
    for (const unsigned __int128 n : {static_cast<unsigned __int128>(d - 1) << 64 | ~0ull,
                                      static_cast<unsigned __int128>(d - 1) << 64, static_cast<unsigned __int128>(d),
                                      static_cast<unsigned __int128>(d - 1), static_cast<unsigned __int128>(0)}) {
      uint64_t rem = 1;
      ASSERT_TRUE(basx::divideWithin64(n, d, rem) == n / d);
      ASSERT_TRUE(rem == n % d);
    }
  for (int i = 0; i < 100000; ++i) {
    const uint64_t d = rng() >> (rng() % 64);
    if (d == 0) continue;
    const unsigned __int128 n = static_cast<unsigned __int128>(rng() % d) << 64 | rng();
    uint64_t rem = 1;
    ASSERT_TRUE(basx::divideWithin64(n, d, rem) == n / d);
    ASSERT_TRUE(rem == n % d);
  }
  // Results with trailing zeros to drop, at and past 64 bits, against their
  // written text read back.
  for (int i = 0; i < 100000; ++i) {
    unsigned __int128 mag = rng() >> (rng() % 64);
    if (rng() % 2 != 0) mag = mag * 10000000000000000000u + rng() % 10000000000000000000u;
    for (auto z = rng() % 20; z > 0 && mag < static_cast<unsigned __int128>(1) << 120; --z) mag *= 10;
    const auto dec = static_cast<int32_t>(rng() % 40);
    const basx::FixOut out{rng() % 2 != 0 ? '+' : '-', mag, dec, static_cast<int32_t>(rng() % 41), false};
    char text[basx::kFixText];
    const size_t n = basx::fixWrite(out, text);
    basx::Fix read{}, normal{};
    const bool readable = basx::fixRead(text, n, read);
    ASSERT_EQ(basx::fixNormal(out, normal), readable) << text;
    if (!readable) continue;
    ASSERT_TRUE(read.mag == normal.mag) << text;
    ASSERT_EQ(read.dec, normal.dec) << text;
    ASSERT_EQ(read.digits, normal.digits) << text;
  }
}

// The canonical text of sign, mag and dec written one digit at a time: cut
// to keep decimals, no trailing decimal zeros, no leading zeros, "0." in
// front of decimals without an integer part, zero as "+0".
std::string plainFixText(char sign, unsigned __int128 mag, int32_t dec, int32_t keep) {
  if (dec > keep) {
    for (int32_t cut = dec - keep; cut > 0 && mag != 0; --cut) mag /= 10;
    dec = keep;
  }
  if (mag == 0) return "+0";
  std::string digits;
  for (; mag != 0; mag /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
  while (dec > 0 && digits.back() == '0') digits.pop_back(), --dec;
  const auto n = static_cast<int32_t>(digits.size());
  if (dec == 0) return sign + digits;
  if (n > dec) return sign + digits.substr(0, static_cast<size_t>(n - dec)) + "." + digits.substr(static_cast<size_t>(n - dec));
  return sign + std::string("0.") + std::string(static_cast<size_t>(dec - n), '0') + digits;
}

// The number writers (digits made eight at a time) against the writers
// digit by digit: every digit count and its edges, signs, decimals cut and
// dropped, for a table and random values of a printed seed; nothing
// written past the text's NUL beyond the room the writers are given.
TEST_F(Quick, NumbersAreWrittenAsDigitByDigit) {
  // The digit count of 32-bit numbers by their bit length, at each edge.
  std::vector<uint32_t> counted = {1, 2, 0xFFFFFFFFu};
  for (uint64_t p = 10; p <= 0xFFFFFFFFu; p *= 10)
    for (uint64_t v : {p - 1, p, p + 1}) counted.push_back(static_cast<uint32_t>(v));
  for (int k = 0; k < 32; ++k)
    for (uint64_t v : {uint64_t{1} << k, (uint64_t{2} << k) - 1}) counted.push_back(static_cast<uint32_t>(v));
  for (uint32_t v : counted) ASSERT_EQ(basx::digitsOf32(v), static_cast<int32_t>(std::to_string(v).size())) << v;
  std::vector<int64_t> wholes = {0, 1, -1, 9, 10, 99, 100, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
    for (int64_t v : {p - 1, p, p + 1, 10 * p - 1, 5 * p + 3}) wholes.push_back(v), wholes.push_back(-v);
  std::mt19937_64 rng(bastest::testSeed());
  for (int i = 0; i < 200000; ++i) wholes.push_back(static_cast<int64_t>(rng() >> (rng() % 64)) * (rng() % 2 != 0 ? 1 : -1));
  for (int64_t v : wholes) {
    char text[21 + 8];
    std::memset(text, 'x', sizeof text);
    const size_t n = basx::wholeWrite(v, text);
    char plain[32];
    std::snprintf(plain, sizeof plain, "%+lld", static_cast<long long>(v));
    ASSERT_EQ(std::string(text, n), plain) << v;
    ASSERT_EQ(text[n], '\0') << v;
    for (size_t i = 21; i < sizeof text; ++i) ASSERT_EQ(text[i], 'x') << v << " wrote past its room";
  }
  struct Case {
    unsigned __int128 mag;
    int32_t dec, keep;
  };
  std::vector<Case> fixes;
  unsigned __int128 kTen38 = 1;
  for (int d = 0; d < 38; ++d) kTen38 *= 10;
  unsigned __int128 p = 1;
  for (int d = 0; d <= 38; ++d, p = d <= 38 ? p * 10 : p)
    for (unsigned __int128 m : {p - 1, p, p + 1, p * 3 + 7})
      for (int32_t dec : {0, 1, 8, 19, 20, 38})
        for (int32_t keep : {0, 2, 20, 39}) fixes.push_back(Case{m, dec, keep});
  // Where the part above the last sixteen digits stops fitting in 64 bits
  // (10^16 * 2^64).
  const unsigned __int128 ten16 = 10000000000000000u, edge = ten16 << 64;
  for (unsigned __int128 m : {edge - 1, edge, edge + 1, edge - ten16, edge + ten16 - 1})
    for (int32_t dec : {0, 16, 20, 36})
      for (int32_t keep : {20, 39}) fixes.push_back(Case{m, dec, keep});
  for (int i = 0; i < 200000; ++i) {
    unsigned __int128 m = (static_cast<unsigned __int128>(rng()) << 64 | rng()) >> (rng() % 128);
    if (m >= kTen38) m %= kTen38;
    for (auto z = rng() % 12; z > 0 && m < kTen38 / 10; --z) m *= 10;  // trailing zeros to drop
    fixes.push_back(Case{m, static_cast<int32_t>(rng() % 39), static_cast<int32_t>(rng() % 41)});
  }
  for (const Case &c : fixes) {
    if (c.mag >= kTen38) continue;
    for (char sign : {'+', '-'}) {
      const basx::FixOut out{sign, c.mag, c.dec, c.keep, false};
      char text[basx::kFixText];
      const size_t n = basx::fixWrite(out, text);
      const std::string plain = plainFixText(sign, c.mag, c.dec, c.keep);
      ASSERT_EQ(std::string(text, n), plain) << " dec " << c.dec << " keep " << c.keep;
      ASSERT_EQ(text[n], '\0');
    }
  }
}

// The text written from the number fixNormal gives, as an assignment of
// the quick path writes its value, against the outcome written and the
// writer digit by digit: results with up to 38 trailing zeros to drop (all
// decimals zero, as a quotient of a multiple), cut decimals, zero, and
// numbers with more digits than fixRead takes (printed seed).
TEST_F(Quick, NormalisedNumbersAreWrittenAsTheirOutcome) {
  unsigned __int128 kTen38 = 1;
  for (int d = 0; d < 38; ++d) kTen38 *= 10;
  std::mt19937_64 rng(bastest::testSeed());
  std::vector<basx::FixOut> outs;
  for (int32_t zeros = 0; zeros <= 38; ++zeros) {
    unsigned __int128 m = 7;
    for (int32_t z = 0; z < zeros; ++z) m *= 10;
    for (int32_t dec : {0, zeros - 1, zeros, zeros + 1, 38})
      for (int32_t keep : {0, zeros, 20, 39})
        if (dec >= 0) outs.push_back(basx::FixOut{'-', m, dec, keep, false});
  }
  outs.push_back(basx::FixOut{'-', 0, 5, 20, false});
  outs.push_back(basx::FixOut{'+', kTen38 - 1, 38, 39, false});
  for (int i = 0; i < 200000; ++i) {
    unsigned __int128 m = (static_cast<unsigned __int128>(rng()) << 64 | rng()) >> (rng() % 128);
    if (m >= kTen38) m %= kTen38;
    for (auto z = rng() % 40; z > 0 && m < kTen38 / 10; --z) m *= 10;
    outs.push_back(basx::FixOut{rng() % 2 != 0 ? '+' : '-', m, static_cast<int32_t>(rng() % 39),
                                static_cast<int32_t>(rng() % 41), false});
  }
  for (const basx::FixOut &out : outs) {
    char text[basx::kFixText], again[basx::kFixText];
    const size_t n = basx::fixWrite(out, text);
    basx::Fix normal{};
    basx::fixNormal(out, normal);
    const size_t m = basx::fixWriteNormal(normal, again);
    ASSERT_EQ(std::string(again, m), std::string(text, n)) << " dec " << out.dec << " keep " << out.keep;
    ASSERT_EQ(std::string(text, n), plainFixText(out.sign, out.mag, out.dec, out.keep));
    ASSERT_EQ(again[m], '\0');
  }
}

// Random operands through statements of every operator, the quick path and
// the exact numbers against the general path with digit-by-digit
// arithmetic: the same items, end state and current item (printed seed).
TEST_F(Quick, RandomOperandsGiveThePlainPathsItems) {
  const Bytes program = lines(
      "10 r1 = a + b\n"
      "20 r2 = a - b * 3\n"
      "30 r3 = a / 7 + b\n"
      "40 r4 = (a * b) / 3\n"
      "50 if a < b then c1 = a / b\n"
      "60 s = s + a / 7\n");
  std::mt19937_64 rng(bastest::testSeed());
  const long before = basx::quickRuns();
  for (const char *ba2 : {"20", "3", "38"}) {
    env.custom("ba2", ba2);
    for (int i = 0; i < 400; ++i) {
      const std::string a = quickRandomNumber(rng), b = quickRandomNumber(rng);
      basx::setFastArithmetic(false);
      const std::string plain = outcome(program, a.c_str(), b.c_str(), false);
      basx::setFastArithmetic(true);
      const std::string quick = outcome(program, a.c_str(), b.c_str(), true);
      ASSERT_EQ(quick, plain) << "a=" << a << " b=" << b << " ba2 " << ba2;
    }
  }
  env.custom("ba2", nullptr);
  EXPECT_GT(basx::quickRuns(), before) << "the quick path took none of the statements";
}

// What the quick path leaves to the general one: texts that are no
// canonical numbers, a zero divisor (error 5 at its line and statement),
// a '#' name, an operator it does not take, the stack-trace hook, the
// data hook and the field-write hook of the default buffer, a replaced
// operator.
int g_traced = 0;
void traceHook(int, int, int, const char *, int) { ++g_traced; }

TEST_F(Quick, TheGeneralPathTakesOverWhereItWouldActDifferently) {
  // Runs numbered lines from a default buffer holding only a, with the
  // buffer-type bits given set for the run: the end state; quick tells
  // whether the quick path ran a statement.
  bool quick = false;
  auto runWith = [&](const char *source, const char *a, uint16_t bufType = 0) {
    tlv_dall(env.sect);
    set("a", a);
    tlv_admSetBufType(env.sect, bufType);
    resetBlock();
    const long before = basx::quickRuns();
    const int state = runLines(source);
    quick = basx::quickRuns() != before;
    tlv_admResetBufType(env.sect, bufType);
    return state;
  };
  struct Case {
    const char *source, *a, *item, *value;
    int state;
  };
  const Case cases[] = {
      {"10 r = a + 1", "7", "r", "+8", BAS_ST_END},
      {"10 r = a + 1", "", "r", "+1", BAS_ST_END},
      {"10 r = a + 1", "12-", "r", "-11", BAS_ST_END},
      {"10 r = a / 0\n20 r = 1", "+7", "r", "(none)", BAS_ST_ERROR},
      {"10 #r = a + 1", "+7", "r", "(none)", BAS_ST_END},
      {"10 r = abs(a) + 1", "-7", "r", "+8", BAS_ST_END},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(runWith(c.source, c.a), c.state) << c.source;
    EXPECT_EQ(var(c.item), c.value) << c.source << " a=" << c.a;
    EXPECT_FALSE(quick) << c.source << " a=" << c.a;
    if (c.state == BAS_ST_ERROR) {
      EXPECT_EQ(pb.basicErr, BAS_XE_ZERODIV);
      EXPECT_EQ(pb.errLine, 10);
      EXPECT_EQ(pb.errStmt, 1);
    }
  }
  // The stack trace sees each push and pop of the general path.
  g_traced = 0;
  bas_proc(5, hook(traceHook));
  EXPECT_EQ(runWith("10 r = a + 1", "+7"), BAS_ST_END);
  bas_proc(5, nullptr);
  EXPECT_EQ(var("r"), "+8");
  EXPECT_GT(g_traced, 0);
  EXPECT_FALSE(quick);
  // A default buffer whose items the data hook is asked for first: asked
  // once per read, as on the general path.
  static int asked = 0;
  auto dataHook = [](const char *, const char *, uint16_t *) -> char * {
    ++asked;
    return nullptr;
  };
  comproc(comGetDllHandle(), 0, reinterpret_cast<COM_HOOK>(+dataHook));
  EXPECT_EQ(runWith("10 r = a + a", "+7", 0x0008), BAS_ST_END);
  comproc(comGetDllHandle(), 0, nullptr);
  EXPECT_EQ(var("r"), "+14");
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(quick);
  asked = 0;
  comproc(comGetDllHandle(), 0, reinterpret_cast<COM_HOOK>(+dataHook));
  EXPECT_EQ(runWith("10 if a > 6 then 30\n20 r = 2\n30 q = a + 1", "+7", 0x0008), BAS_ST_END);
  comproc(comGetDllHandle(), 0, nullptr);
  EXPECT_EQ(var("r"), "(none)");
  EXPECT_EQ(var("q"), "+8");
  EXPECT_EQ(asked, 2) << "the condition's read and the assignment's";
  EXPECT_FALSE(quick);
  // A default buffer that shows section fields takes values through the
  // field-write hook: without one nothing is stored.
  EXPECT_EQ(runWith("10 r = a + 1", "+7", 0x0100), BAS_ST_END);
  EXPECT_EQ(var("r"), "(none)");
  EXPECT_FALSE(quick);
  // A replaced operator is called.
  static int added = 0;
  const BAS_OPER saved = bas_bo_tab[19];
  bas_bo_tab[19] = [](const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
    ++added;
    return bo_add(cursor, v, k, f, b);
  };
  EXPECT_EQ(runWith("10 r = a + 1", "+7"), BAS_ST_END);
  bas_bo_tab[19] = saved;
  EXPECT_EQ(added, 1);
  EXPECT_EQ(var("r"), "+8");
  // And with everything as built in, the same statement runs on the quick
  // path.
  EXPECT_EQ(runWith("10 r = a + 1", "+7"), BAS_ST_END);
  EXPECT_EQ(var("r"), "+8");
  EXPECT_TRUE(quick);
}

// Decoded statements are kept by their place in the code: code changed in
// place (one byte anywhere in a short or a long statement: a digit, a
// name, an operator) is decoded again, and gives what the general path
// gives for it.
TEST_F(Quick, CodeChangedInPlaceIsDecodedAgain) {
  struct Case {
    const char *before, *after;
  };
  const Case cases[] = {
      {"10 r = a + 1", "10 r = a + 2"},
      {"10 r = a + b", "10 r = b + b"},
      {"10 r = a + 5", "10 r = a - 5"},
      {"10 r = a + 1234567", "10 r = a + 1234568"},
      {"10 r = a * 7 + a * 3 - 1 + a * 11 + 22", "10 r = a * 7 + a * 3 - 1 + a * 11 + 23"},
      {"10 r = a * 7 + a * 3 - 1 + a * 11 + 22", "10 r = a * 8 + a * 3 - 1 + a * 11 + 22"},
      {"10 r = a * 7 + a * 3 - 1 + a * 11 + 22", "10 r = a * 7 + a * 3 - 1 + a / 11 + 22"},
      {"10 if a < 5 then r = 1", "10 if a > 5 then r = 1"},
      {"10 if a < 5 then r = 1", "10 if b < 5 then r = 1"},
      {"10 r = a + 55", "10 r = a - 55"},
      {"10 if a * b then r = 1", "10 if a - a then r = 1"},
      {"10 r = a + 1", "10 q = a + 1"},
      {"10 r = a * 7 + a * 3 - 1 + a * 11 + 22", "10 q = a * 7 + a * 3 - 1 + a * 11 + 22"},
      {"10 r = a * 7 + a * 3 - 1 + a * 11 + 2222", "10 r = a * 7 + a * 3 - 1 + a * 11 + 2223"},
  };
  auto outcomeOf = [&](const Bytes &code, bool quick) {
    tlv_dall(env.sect);
    set("a", "+3");
    set("b", "+40");
    basx::setQuickStatements(quick);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    return std::to_string(state) + " " + items();
  };
  for (const Case &c : cases) {
    const Bytes before = lines(c.before), after = lines(c.after);
    ASSERT_EQ(before.size(), after.size()) << c.after;
    outcomeOf(before, true);
    const uint8_t *place = held.data();
    const std::string changed = outcomeOf(after, true);
    ASSERT_EQ(held.data(), place) << "the changed code runs at the same place";
    Bytes fresh = after;
    EXPECT_EQ(changed, outcomeOf(fresh, false)) << c.before << " -> " << c.after;
  }
}

// A loop of source lines: i counted from 1 to passes, the body's lines
// between, numbered from 30 on.
std::string quickLoop(const std::vector<std::string> &body, int passes) {
  std::string src = "10 i = 0\n20 i = i + 1\n";
  int no = 30;
  for (const std::string &b : body) src += std::to_string(no++) + " " + b + "\n";
  return src + std::to_string(no) + " if i < " + std::to_string(passes) + " then goto 20\n";
}

// The decodings of a loop's statements are kept with their code: in up to
// 1 KB of code each statement is decoded once, however many passes the
// loop makes, and the loop gives what the general path gives.
TEST_F(Quick, StatementsOfLongerLoopsAreDecodedOnce) {
  for (const int count : {3, 12, 30}) {
    std::vector<std::string> body;
    for (int k = 0; k < count; ++k) {
      const std::string n = std::to_string(k);
      body.push_back(k % 3 == 2 ? "if i < " + n + " then r = r + " + n : "s = s + i * " + n);
    }
    const Bytes code = lines(quickLoop(body, 6).c_str());
    ASSERT_LT(code.size(), 1024u);
    // i = 0, i = i + 1, the body (an if-then is two statements) and the
    // loop's condition.
    const long statements = 3 + count + count / 3;
    const long before = basx::quickDecodes();
    const std::string quick = outcome(code, nullptr, nullptr, true);
    EXPECT_LE(basx::quickDecodes() - before, statements) << count << " statements, " << code.size() << " bytes";
    EXPECT_EQ(quick, outcome(code, nullptr, nullptr, false)) << count;
  }
}

// Random loops of up to some 2 KB of code (statements whose places share a
// slot of the kept decodings), run, then run again with one constant
// changed in place: each time what the general path gives.
TEST_F(Quick, RandomLongerLoopsGiveTheGeneralPathsItems) {
  std::mt19937_64 rng(bastest::testSeed());
  const char *names[] = {"a", "b", "r", "s", "i"};
  const char *ops[] = {"+", "-", "*", "/", "<", ">="};
  const long runs = basx::quickRuns();
  for (int program = 0; program < 40; ++program) {
    std::vector<std::string> body;
    for (auto n = 1 + rng() % 90; n > 0; --n) {
      const std::string target = names[2 + rng() % 2];
      std::string expr = names[rng() % 5];
      for (auto terms = 1 + rng() % 3; terms > 0; --terms)
        expr += std::string(" ") + ops[rng() % 4] + " " +
                (rng() % 2 != 0 ? std::string(names[rng() % 5]) : std::to_string(1 + rng() % 97));
      body.push_back(rng() % 4 == 0 ? "if " + std::string(names[rng() % 5]) + " " + ops[4 + rng() % 2] + " " +
                                          std::to_string(rng() % 50) + " then " + target + " = " + expr
                                    : target + " = " + expr);
    }
    std::string src = quickLoop(body, 1 + static_cast<int>(rng() % 4));
    const Bytes code = lines(src.c_str());
    const std::string first = outcome(code, "+3", "-7.25", true);
    EXPECT_EQ(first, outcome(code, "+3", "-7.25", false)) << src;
    // One digit of the body changed: the code keeps its size and place.
    std::vector<size_t> digits;
    for (size_t at = src.find('\n', src.find("30 ")); at < src.size(); ++at)
      if (src[at] >= '1' && src[at] <= '8' && src[at - 1] == ' ' && src[at + 1] == '\n') digits.push_back(at);
    if (digits.empty()) continue;
    outcome(code, "+3", "-7.25", true);
    const uint8_t *place = held.data();
    ++src[digits[rng() % digits.size()]];
    const Bytes changed = lines(src.c_str());
    ASSERT_EQ(changed.size(), code.size());
    const std::string quick = outcome(changed, "+3", "-7.25", true);
    ASSERT_EQ(held.data(), place) << "the changed code runs at the same place";
    EXPECT_EQ(quick, outcome(changed, "+3", "-7.25", false)) << src;
  }
  EXPECT_GT(basx::quickRuns(), runs) << "the quick path ran";
}

// An if whose condition the quick path computes runs the goto behind its
// "then" at once and lands on the target's label: the items, end state,
// error line and statement, and current item are the general path's, for
// labels before, behind and at the jump, a label line that is the loop's
// last, targets that are no labels, cut code and a replaced label
// statement.
TEST_F(Quick, IfThenGotoAndItsLabelGiveTheGeneralPathsItems) {
  const char *cases[] = {
      "  i = 0\ntop:\n  i = i + 1\n  if i < 50 then goto top\n  r = i\n",
      "  i = 0\ntop:\n  if i < 5 then goto more\n  goto out\nmore:\n  i = i + 1\n  goto top\nout:\n  r = i\n",
      "  i = 0\nback:\nagain:\n  i = i + 2\n  if i < 9 then goto again\n  if i < 12 then goto back\n",
      ("  i = 0\n  goto in\ntop:\n  s = s + i\nin:\n  i = i + 1\n  if i <= 7 then goto top\n  if s > 5 then goto done\n"
       "  s = 99\ndone:\n"),
      "  i = 0\ntop:\n  i = i + 1\n  if i < 3 then goto top\n  if i > 2 then goto last\n  r = 1\nlast:\n",
      "  if a > 1 then goto past\n  r = 2\npast:\n  r = r + a\n",
      "  if a < 1 then goto past\n  r = 2\npast:\n  r = r + a\n",
      "  i = 0\ntop:\n  i = i + 1\n  if i < 4 then goto top\nq:\n",
  };
  const long before = basx::thenGotoRuns();
  for (const char *c : cases) {
    const Bytes code = routine(c);
    EXPECT_EQ(outcome(code, "+3", nullptr, true), outcome(code, "+3", nullptr, false)) << c;
    // Cut anywhere behind the first line: the same error at the same line
    // and statement (a target line short or gone).
    for (size_t cut = code[0]; cut < code.size(); ++cut) {
      const Bytes part(code.begin(), code.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_EQ(outcome(part, "+3", nullptr, true), outcome(part, "+3", nullptr, false)) << c << " cut at " << cut;
    }
  }
  EXPECT_GT(basx::thenGotoRuns(), before) << "the gotos ran in place";
  // The line of a label reached by a jump only, forward or back, or the
  // line behind it, holding one more statement whose length runs past the
  // line: the error is that line's second statement.
  struct Broken {
    const char *source;
    int label;    // which label's line, from 1
    bool behind;  // the line behind it
  };
  const char *back = "  i = 0\n  goto start\nback:\n  r = i\n  goto out\nstart:\n  i = i + 1\n  if i < 9 then goto back\nout:\n";
  const Broken brokenLines[] = {{cases[1], 2, false}, {back, 1, false}, {cases[1], 2, true}, {back, 1, true}};
  for (const Broken &c : brokenLines) {
    const Bytes code = routine(c.source);
    Bytes broken;
    int label = 0;
    bool breakNext = false;
    for (size_t at = 0; at + 4 <= code.size(); at += (code[at] + 1u) & ~1u) {
      const auto from = code.begin() + static_cast<ptrdiff_t>(at);
      const size_t n = code[at];
      const bool isLabel = code[at + 4] == 40 && ++label == c.label;
      if (!(isLabel && !c.behind) && !breakNext) {
        broken.insert(broken.end(), from, from + static_cast<ptrdiff_t>((n + 1) & ~1u));
        breakNext = isLabel;
        continue;
      }
      broken.insert(broken.end(), from, from + static_cast<ptrdiff_t>(n));
      broken[broken.size() - n] = static_cast<uint8_t>(n + 2);
      broken.push_back(0);
      broken.push_back(9);
      if (n % 2 != 0) broken.push_back(0);
      broken.insert(broken.end(), from + static_cast<ptrdiff_t>(n + n % 2), code.end());
      break;
    }
    ASSERT_EQ(broken.size(), code.size() + 2);
    // Run first as it was, at the same place: the if ahead of the broken
    // line is decoded before and jumps at once.
    held.reserve(broken.size());
    outcome(code, nullptr, nullptr, true);
    const uint8_t *place = held.data();
    const long jumps = basx::thenGotoRuns();
    const std::string quick = outcome(broken, nullptr, nullptr, true);
    ASSERT_EQ(held.data(), place);
    EXPECT_GT(basx::thenGotoRuns(), jumps) << c.source << c.behind;
    EXPECT_NE(quick.find("/2 cur"), std::string::npos) << c.source << c.behind << quick;
    EXPECT_EQ(quick, outcome(broken, nullptr, nullptr, false)) << c.source << c.behind;
  }
  // A label or goto statement replaced by one that counts (and runs the
  // goto): each runs every time.
  static int counted = 0;
  static BAS_STMT goTo = nullptr;
  for (const int op : {40, 4}) {
    const BAS_STMT kept = bas_st_tab[op];
    goTo = bas_st_tab[4];
    bas_st_tab[op] = [](BAS_STATE *state, const uint8_t *s, int code) {
      ++counted;
      return code == 4 ? goTo(state, s, code) : 0;
    };
    const Bytes loop = routine(cases[0]);
    counted = 0;
    const std::string quick = outcome(loop, nullptr, nullptr, true);
    const int quickCounted = counted;
    counted = 0;
    const std::string general = outcome(loop, nullptr, nullptr, false);
    bas_st_tab[op] = kept;
    EXPECT_EQ(quick, general) << op;
    EXPECT_EQ(quickCounted, op == 40 ? 50 : 49) << op;
    EXPECT_EQ(counted, quickCounted) << op;
  }
}

// Random routines of labelled blocks (a counter stepped, assignments, then
// an if-then-goto to any label, a goto forward or nothing), run, then run
// again with one constant changed in place: each time what the general
// path gives.
TEST_F(Quick, RandomJumpsBetweenLabelsGiveTheGeneralPathsItems) {
  std::mt19937_64 rng(bastest::testSeed());
  const char *names[] = {"a", "r", "s", "c"};
  const long before = basx::thenGotoRuns();
  for (int program = 0; program < 60; ++program) {
    const int blocks = 2 + static_cast<int>(rng() % 12);
    std::vector<bool> labelled(static_cast<size_t>(blocks));
    for (auto &&l : labelled) l = rng() % 3 != 0;
    labelled[0] = true;
    auto anyLabel = [&](int from) {
      std::vector<int> at;
      for (int b = from; b < blocks; ++b)
        if (labelled[static_cast<size_t>(b)]) at.push_back(b);
      return at.empty() ? -1 : at[rng() % at.size()];
    };
    std::string src = "  c = 0\n";
    for (int b = 0; b < blocks; ++b) {
      if (labelled[static_cast<size_t>(b)]) src += "l" + std::to_string(b) + ":\n";
      if (rng() % 5 == 0) src += "d" + std::to_string(b) + ":\n";  // a second label on the line behind
      src += "  c = c + 1\n";
      for (auto n = rng() % 3; n > 0; --n)
        src += std::string("  ") + names[1 + rng() % 2] + " = " + names[rng() % 4] + (rng() % 2 != 0 ? " + " : " * ") +
               std::to_string(1 + rng() % 9) + "\n";
      switch (rng() % 3) {
        case 0:
          if (const int to = anyLabel(0); to >= 0)
            src += "  if c < " + std::to_string(1 + rng() % 40) + " then goto l" + std::to_string(to) + "\n";
          break;
        case 1:
          if (const int to = anyLabel(b + 1); to >= 0)
            src += std::string("  if ") + names[rng() % 3] + (rng() % 2 != 0 ? " > " : " <= ") +
                   std::to_string(rng() % 30) + " then goto l" + std::to_string(to) + "\n";
          break;
        default:
          if (const int to = anyLabel(b + 1); to >= 0 && rng() % 2 == 0) src += "  goto l" + std::to_string(to) + "\n";
          break;
      }
    }
    const Bytes code = routine(src.c_str());
    EXPECT_EQ(outcome(code, "+3", nullptr, true), outcome(code, "+3", nullptr, false)) << src;
    std::vector<size_t> digits;
    for (size_t at = 1; at + 1 < src.size(); ++at)
      if (src[at] >= '1' && src[at] <= '8' && src[at - 1] == ' ' && src[at + 1] == '\n') digits.push_back(at);
    if (digits.empty()) continue;
    outcome(code, "+3", nullptr, true);
    const uint8_t *place = held.data();
    ++src[digits[rng() % digits.size()]];
    const Bytes changed = routine(src.c_str());
    ASSERT_EQ(changed.size(), code.size());
    const std::string quick = outcome(changed, "+3", nullptr, true);
    ASSERT_EQ(held.data(), place) << "the changed code runs at the same place";
    EXPECT_EQ(quick, outcome(changed, "+3", nullptr, false)) << src;
  }
  EXPECT_GT(basx::thenGotoRuns(), before) << "the gotos ran in place";
}

// Where an operand is found: the default buffer first, then the dialogue
// buffer; a value whose NUL lies outside its item. The quick path reads the
// same value and leaves the same current items as the general one.
TEST_F(Quick, OperandsAreFoundInTheSameBufferAsOnTheGeneralPath) {
  struct Case {
    const char *what;
    void (*setUp)(TLV_ADM *sect, TLV_ADM *dial);
  };
  const Case cases[] = {
      {"default only", [](TLV_ADM *s, TLV_ADM *) { tlv_witem(s, TLV_TEXT, "a", 0, "+7"); }},
      {"dialogue only", [](TLV_ADM *, TLV_ADM *d) { tlv_witem(d, TLV_TEXT, "a", 0, "+5"); }},
      {"both", [](TLV_ADM *s, TLV_ADM *d) {
         tlv_witem(d, TLV_TEXT, "a", 0, "+5");
         tlv_witem(s, TLV_TEXT, "a", 0, "+7");
       }},
      {"no NUL in the item", [](TLV_ADM *s, TLV_ADM *) { tlv_witem(s, TLV_TEXT, "a", 2, "+7"); }},
      {"no NUL, then an item", [](TLV_ADM *s, TLV_ADM *) {
         tlv_witem(s, TLV_TEXT, "a", 1, "+7");
         tlv_witem(s, TLV_TEXT, "z", 0, "9");
       }},
      {"neither", [](TLV_ADM *, TLV_ADM *) {}},
  };
  for (const Case &c : cases) {
    std::string seen[2];
    for (const bool quick : {false, true}) {
      tlv_dall(env.sect);
      tlv_dall(env.dial);
      c.setUp(env.sect, env.dial);
      basx::setQuickStatements(quick);
      resetBlock();
      const int state = runLines("10 r = a + a * 2\n20 if a > 6 then q = 1");
      basx::setQuickStatements(true);
      seen[quick] = std::to_string(state) + " r=" + var("r") + " q=" + var("q") + " cur " + currentName(env.sect) +
                    "/" + currentName(env.dial);
    }
    EXPECT_EQ(seen[1], seen[0]) << c.what;
  }
}

// The quick path remembers where each operand and target was found in the
// default buffer. Between two runs of the same statements the buffer
// changes in each way that moves, removes or adds items, or another buffer
// becomes the default one: the second run reads and writes the same items
// and values and leaves the same current item as on the general path.
TEST_F(Quick, RememberedPlacesAreNeverUsedAfterTheBufferChanges) {
  struct Case {
    const char *what;
    void (*change)(TLV_ADM *sect, TLV_ADM *other);
    bool otherSect = false;  // the second run gets the other buffer as its section buffer
  };
  const Case cases[] = {
      {"nothing", [](TLV_ADM *, TLV_ADM *) {}},
      {"delete of an item before the target, then compaction",
       [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_EQ(tlv_ditem(s, TLV_BYTES, "b"), 0);
         ASSERT_GE(tlv_opt(s), 0);
       }},
      {"delete of the target", [](TLV_ADM *s, TLV_ADM *) { ASSERT_EQ(tlv_ditem(s, TLV_BYTES, "t"), 0); }},
      {"delete of the target, then a new one at the end",
       [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_EQ(tlv_ditem(s, TLV_BYTES, "t"), 0);
         ASSERT_NE(tlv_witem(s, TLV_TEXT, "t", 0, "+40"), nullptr);
       }},
      {"insert before the target (an item moved to the protected front)",
       [](TLV_ADM *s, TLV_ADM *) { ASSERT_EQ(tlv_prot(s, TLV_BYTES, "z"), 0); }},
      {"growing write of an earlier item, then compaction",
       [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_NE(tlv_witem(s, TLV_TEXT, "a", 0, "+123456789012"), nullptr);
         ASSERT_GE(tlv_opt(s), 0);
       }},
      {"replacement of the target by a longer value",
       [](TLV_ADM *s, TLV_ADM *) { ASSERT_NE(tlv_witem(s, TLV_TEXT, "t", 0, "+99999999999"), nullptr); }},
      {"the target written over as text", [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_NE(tlv_witem(s, TLV_TEXT, "r", 0, "x"), nullptr);
       }},
      {"buffer reallocation", [](TLV_ADM *s, TLV_ADM *) { ASSERT_EQ(tlv_lexp(s, 8000, 0), 0); }},
      {"reopen with the items in another order",
       [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_EQ(tlv_reopen(s, nullptr, 0, 0), 0);
         for (const char *n : {"z", "q", "t", "r", "b", "a"}) ASSERT_NE(tlv_witem(s, TLV_TEXT, n, 0, "+3"), nullptr);
       }},
      {"another default buffer", [](TLV_ADM *, TLV_ADM *) {}, true},
  };
  auto allItems = [](TLV_ADM *h) {
    std::string out;
    for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h))
      out += std::string(reinterpret_cast<const char *>(r->item + 4)) + "=" +
             reinterpret_cast<const char *>(r->value) + " ";
    return out;
  };
  const Bytes program = lines("10 r = a + t * 2\n20 t = t + 1\n30 if t > a then q = t - r\n");
  TLV_ADM *other = tlvopen(comGetDllHandle(), nullptr, 0, 0, nullptr, 0, nullptr);
  ASSERT_NE(other, nullptr);
  for (const Case &c : cases) {
    std::string seen[2];
    for (const bool quick : {false, true}) {
      ASSERT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
      ASSERT_NE(tlv_dall(other), nullptr);
      // Items of one size: a "t" behind the target takes its place when
      // an item before them goes.
      for (const char *n : {"b", "a", "t"}) ASSERT_NE(tlv_witem(env.sect, TLV_TEXT, n, 0, "+7"), nullptr);
      ASSERT_NE(tlv_wapp(env.sect, TLV_TEXT, "t", 0, "+9"), nullptr);
      ASSERT_NE(tlv_witem(env.sect, TLV_TEXT, "z", 0, "+7"), nullptr);
      for (const char *n : {"q", "t", "a", "r"}) ASSERT_NE(tlv_witem(other, TLV_TEXT, n, 0, "+5"), nullptr);
      basx::setQuickStatements(quick);
      const long before = basx::quickRuns();
      resetBlock();
      std::string &out = seen[quick];
      out = std::to_string(run(program)) + " ";
      out += allItems(env.sect) + "| ";
      c.change(env.sect, other);
      resetBlock();
      if (c.otherSect) pb.sect = other;
      out += std::to_string(run(program)) + " ";
      out += allItems(env.sect) + "| " + allItems(other) + "| cur " + currentName(env.sect) + "/" + currentName(other);
      if (quick) {
        EXPECT_GT(basx::quickRuns(), before) << c.what << ": the quick path took none";
      }
      if (c.otherSect) {
        EXPECT_EQ(item(other, "r"), "+15") << c.what << (quick ? ", quick" : ", general") << ": r = a + t * 2 there";
      }
      basx::setQuickStatements(true);
    }
    EXPECT_EQ(seen[1], seen[0]) << c.what;
  }
  tlv_close(other);
}

// The quick path keeps the numbers it read and wrote beside their texts.
// Between runs of the same statements their operands are written from
// outside, in place (the buffer's stamp and the items' places stay), or so
// that they move: values of the same length, shorter ones in a longer item
// and longer ones back in its room, values without their NUL, texts that
// are no whole numbers, decimals, longer values; the general path and the
// quick one run the same sequence from the same start, a table of changes
// and then random ones (printed seed), at several "ba2": the same items
// (every byte of their values), end state and current item after each run.
TEST_F(Quick, KeptNumbersAreReadAgainWhenTheirTextsChange) {
  struct Change {
    const char *name, *value;
    int32_t length;  // 0: the value with its NUL
  };
  const Change table[] = {
      {"a", "+123", 0}, {"a", "+12", 0}, {"a", "+123", 0}, {"a", "+8", 0}, {"a", "+9", 0}, {"t", "+3", 0},
      {"a", "-8", 0},   {"a", "+1", 2},  {"t", "+2", 0},
      {"a", "+x", 0}, {"a", "-0", 0}, {"a", "+0", 0}, {"t", "+9", 2}, {"a", "7", 0}, {"a", "+123", 0},
      {"a", "+5", 0}, {"t", "+0000000000000000005", 0}, {"t", "+999999999999999999", 0}, {"a", "+45", 0},
      {"t", "+4", 0}, {"a", "+4", 3}, {"t", "", 0}, {"t", "+6", 0},   {"a", "+2.5", 0}, {"a", "+3.5", 0},
      {"a", "+3,5", 0}, {"a", "+3.50", 0}, {"a", "-0.5", 0}, {"a", "+3.5", 3}, {"a", "+12", 0}};
  const char *pool[] = {"+1", "+2", "+7", "-3", "+0", "-0", "+9", "+12", "-12", "+x", "1", "+1.5", "+99",
                        "+100000", "+999999999999999999", "+1000000000000000000", "+07", "", "+2.5", "-2.5",
                        "+2,5", "+0.25", "+1.50", "+0.33333333333333333333"};
  std::mt19937_64 rng(bastest::testSeed());
  std::vector<Change> changes(std::begin(table), std::end(table));
  for (int i = 0; i < 300; ++i) {
    const char *value = pool[rng() % std::size(pool)];
    const auto len = static_cast<int32_t>(std::strlen(value));
    // One in four without the NUL.
    changes.push_back(Change{rng() % 2 != 0 ? "a" : "t", value, len > 0 && rng() % 4 == 0 ? len : 0});
  }
  // The bytes of each item's value up to the item's end, NULs shown.
  auto allBytes = [](TLV_ADM *h) {
    std::string out;
    for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
      const uint8_t *end = r->item + ((r->item[2] << 8) | r->item[3]);
      out += std::string(reinterpret_cast<const char *>(r->item + 4)) + "=";
      for (const uint8_t *p = r->value; p < end; ++p) out += *p != 0 ? static_cast<char>(*p) : '~';
      out += " ";
    }
    return out;
  };
  const Bytes program = lines(
      "10 r = a + t * 2\n20 t = t + 1\n30 if t > a then q = t - a\n40 u = a * 3\n50 w = a / 7\n"
      "60 w = w + t / 3\n70 v = w * w\n80 v = v + a\n90 if v > w then x = v * 2\n");
  std::vector<std::string> seen[2];
  for (const bool quick : {false, true}) {
    env.custom("ba2", nullptr);
    ASSERT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
    for (const char *n : {"a", "t"}) ASSERT_NE(tlv_witem(env.sect, TLV_TEXT, n, 0, "+7"), nullptr);
    basx::setQuickStatements(quick);
    const long before = basx::quickRuns();
    for (size_t i = 0; i < changes.size(); ++i) {
      const Change &c = changes[i];
      // Now and then other decimals kept ("ba2").
      if (i % 50 == 25) env.custom("ba2", i % 100 == 25 ? "3" : "38");
      if (i % 50 == 0) env.custom("ba2", nullptr);
      ASSERT_NE(tlv_witem(env.sect, TLV_TEXT, c.name, c.length, c.value), nullptr);
      resetBlock();
      const int state = run(program);
      seen[quick].push_back(std::string(c.name) + ":=" + c.value + "/" + std::to_string(c.length) + " -> " +
                            std::to_string(state) + " err " + std::to_string(pb.basicErr) + " " +
                            allBytes(env.sect) + "cur " + currentName(env.sect));
    }
    if (quick) {
      EXPECT_GT(basx::quickRuns() - before, static_cast<long>(changes.size())) << "the quick path took few";
    }
    basx::setQuickStatements(true);
  }
  env.custom("ba2", nullptr);
  ASSERT_EQ(seen[1].size(), seen[0].size());
  for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[1][i], seen[0][i]) << "change " << i;
}

// Items kept whole beside their numbers (read through an operand's place,
// written in place through a target's place) against the general path:
// changes made to the buffer between runs through its functions and by
// hand through item pointers, which leave the stamp as it was (a value
// written over with the same or a shorter text, names swapped, a type or
// the deleted mark set), a protected target, an access procedure told of
// every write; a table and random changes of a printed seed; the items'
// bytes, state, error, current item and the writes told compared.
int g_writesTold = 0;
void countWrites(int event, TLV_ADM *, TLV_ITEM *, uint8_t *, intptr_t) {
  if (event == TLV_EV_WRITE) ++g_writesTold;
}

TEST_F(Quick, ItemsKeptWholeHoldOnlyWhileTheirPlacesAndBytesDo) {
  enum Kind { Value, Swap, Type, Deleted, Protect, Tell, Write, Longer, Inside };
  struct Change {
    Kind kind;
    const char *name, *value;
  };
  const Change table[] = {
      {Value, "a", "+9"},    {Value, "t", "+5"},    {Swap, "a", nullptr},  {Value, "a", "+3"},   {Type, "t", nullptr},
      {Write, "t", "+4"},    {Deleted, "a", nullptr}, {Write, "a", "+6"},  {Value, "w", "+1"},   {Swap, "w", nullptr},
      {Tell, "-", nullptr},  {Value, "a", "+8"},    {Write, "a", "+2"},    {Write, "t", "+1"},
      {Longer, "a", "+123456"}, {Value, "a", "-7"},  {Swap, "t", nullptr},  {Value, "a", "+0"},
      {Inside, "t", nullptr},  {Write, "t", "+3"},   {Inside, "r", nullptr}, {Write, "r", "+2"}};
  const char *pool[] = {"+1", "+2", "+7", "-3", "+0", "+9", "+12", "+99", "+2.5", "-0.5", "+100000"};
  const char *names[] = {"a", "t", "w", "r"};
  std::mt19937_64 rng(bastest::testSeed());
  std::vector<Change> changes(std::begin(table), std::end(table));
  for (int i = 0; i < 300; ++i) {
    auto kind = static_cast<Kind>(rng() % 9);
    if (kind == Protect || kind == Tell) kind = Value;  // once each, from the table
    changes.push_back(Change{kind, names[rng() % std::size(names)], pool[rng() % std::size(pool)]});
  }
  // Last, as the buffer takes no more replacement of all its items then.
  for (const Change &c : {Change{Protect, "t", nullptr}, Change{Write, "t", "+1"}, Change{Value, "t", "+2"}})
    changes.push_back(c);
  // The item named name, or null; its value, by hand, without the package.
  auto itemOf = [](TLV_ADM *h, const char *name) -> TLV_ITEMREF * { return tlv_hsitem(h, TLV_BYTES, name, 0); };
  auto apply = [&](TLV_ADM *h, const Change &c) {
    TLV_ITEMREF *r = itemOf(h, c.name);
    switch (c.kind) {
      case Value: {
        if (r == nullptr) break;
        const uint8_t *end = r->item + ((r->item[2] << 8) | r->item[3]);
        const size_t n = std::strlen(c.value) + 1;
        if (r->value + n <= end) std::memcpy(r->value, c.value, n);  // in place, by hand
        break;
      }
      case Swap: {
        // The one-character names of this item and of "a" (or "t") swapped by hand.
        TLV_ITEMREF *o = itemOf(h, std::strcmp(c.name, "a") == 0 ? "t" : "a");
        if (r == nullptr || o == nullptr) break;
        uint8_t *x = r->item, *y = o->item;
        std::swap(x[4], y[4]);
        break;
      }
      case Type:
        if (r != nullptr) r->item[0] = static_cast<uint8_t>(TLV_TEXT >> 8);  // the number written over as text
        break;
      case Deleted:
        if (r != nullptr) r->item[0] = static_cast<uint8_t>((r->item[0] & ~7) | TLV_DT_DELETED);
        break;
      case Protect: tlv_prot(h, TLV_BYTES, c.name); break;
      case Tell: tlv_acce_newAccessProc(h, countWrites, 0); break;
      case Write: tlv_witem(h, TLV_TEXT, c.name, 0, c.value); break;
      case Longer: tlv_witem(h, TLV_TEXT, c.name, 0, c.value); break;
      case Inside: {
        // The buffer's items replaced by one item "z" whose value holds a copy
        // of the item's bytes at the offset where the item lay: the same
        // bytes there, inside another item.
        if (r == nullptr) break;
        const auto at = static_cast<size_t>(r->item - tlv_admBufStart(h));
        const uint32_t len = (r->item[2] << 8) | r->item[3];
        if (at < 6) break;
        std::string image = "\xCF" + std::string(1, '\0') + "..z" + std::string(1, '\0') + std::string(at - 6, 'x');
        image.append(reinterpret_cast<const char *>(r->item), len);
        image.push_back('\0');
        if (image.size() % 2 != 0) image.push_back('\0');
        image[2] = static_cast<char>(image.size() >> 8);
        image[3] = static_cast<char>(image.size() & 0xFF);
        // In the same memory; refused (the same on both paths) once an item is protected.
        tlv_wall(h, static_cast<int32_t>(image.size()), image.data());
        break;
      }
    }
  };
  auto allBytes = [](TLV_ADM *h) {
    std::string out;
    for (uint8_t *p = tlv_admBufStart(h); p + 4 <= h->end;) {
      const uint32_t len = (p[2] << 8) | p[3];
      if (len < 4 || p + len > h->end) break;
      for (uint32_t i = 0; i < len; ++i) out += p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : '~';
      out += " ";
      p += len + (len & 1);
    }
    return out;
  };
  const Bytes program = lines(
      "10 t = t + 1\n20 r = a + t\n30 a = a * 2\n40 if t > a then q = t - a\n50 w = a / 7\n"
      "60 w = w + t / 3\n70 a = a - r\n80 r = r + 1\n");
  // Values that keep their lengths, so that places and kept items last
  // from run to run.
  const Bytes stable = lines("10 t = t * 1\n20 a = a + 0\n30 r = a - t\n40 if t > a then q = t - t\n50 w = a * 1\n");
  std::vector<std::string> seen[2];
  for (const bool quick : {false, true}) {
    ASSERT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
    for (const char *n : {"a", "t", "w", "r"}) ASSERT_NE(tlv_witem(env.sect, TLV_TEXT, n, 0, "+7"), nullptr);
    basx::setQuickStatements(quick);
    g_writesTold = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
      // Twice as it is, so that places and kept items are there, then changed.
      for (int k = 0; k < 2; ++k) {
        resetBlock();
        run(stable);
      }
      apply(env.sect, changes[i]);
      for (const Bytes *code : {&stable, &program}) {
        resetBlock();
        const int state = run(*code);
        seen[quick].push_back(std::to_string(i) + " -> " + std::to_string(state) + " err " +
                              std::to_string(pb.basicErr) + " " + allBytes(env.sect) + "cur " + currentName(env.sect) +
                              " told " + std::to_string(g_writesTold));
      }
    }
    basx::setQuickStatements(true);
    // The access procedure goes with the buffer's items at the next reopen.
    for (TLV_ACCE *rec; env.sect->accessProcs.next != &env.sect->accessProcs;) {
      rec = reinterpret_cast<TLV_ACCE *>(env.sect->accessProcs.next);
      tlv_acce_deleteAccessProc(env.sect, rec);
    }
  }
  ASSERT_EQ(seen[1].size(), seen[0].size());
  for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[1][i], seen[0][i]) << "change " << i;
}

// An assignment whose target is also one of its operands stores into the
// item that operand's lookup found, and the item kept for it is brought up
// to the value written: against the general path, with items of other
// names laid out so that some lie a multiple of 128 bytes from the target
// (they then share its entry of the items kept), values that fit in place
// and that grow, loops that read back what they stored; a table and random
// programs of a printed seed; every byte of the buffer compared.
TEST_F(Quick, TargetsReadAsOperandsAreStoredAsTheGeneralPathStoresThem) {
  struct Layout {
    const char *source;
    int fill;  // bytes of the item between a and bb (0: none)
    const char *a = "+1", *b = "+2";
  };
  const Layout table[] = {
      {"10 a = a + bb\n20 bb = bb * a\n30 n = n + 1\n40 if n < 6 then goto 10\n", 118},
      {"10 a = bb + a\n20 a = a - 1\n30 n = n + 1\n40 if n < 9 then goto 10\n", 118},
      {"10 a = bb * 2 + a\n20 bb = a\n30 n = n + 1\n40 if n < 9 then goto 10\n", 246},
      {"10 a = a + 99999\n20 bb = bb + a / 7\n30 n = n + 1\n40 if n < 5 then goto 10\n", 118},
      {"10 a = bb - a\n20 ccc = a + ccc\n30 n = n + 1\n40 if n < 7 then goto 10\n", 0},
      {"10 a = a * a\n20 n = n + 1\n30 if n < 8 then goto 10\n", 118},
      // bb kept from line 10, a 128 bytes before it read after it in line
      // 20, and its entry taken for a's item (a number with room for bb's
      // value behind its shorter name) before bb is stored.
      {"5 a = a + 0\n10 bb = bb - 1\n20 bb = bb - a\n30 n = n + 1\n40 if n < 6 then goto 10\n", 110, "+1.0000000",
       "+5000000"},
  };
  // Every live item of h, every byte of it, and h's current item.
  auto bytes = [](TLV_ADM *h) {
    TLV_ITEM *cur = tlv_cur(h);  // before the walk moves it
    std::string out = "cur ";
    out += cur != nullptr && (cur[0] & 0x08) != 0 ? reinterpret_cast<const char *>(cur + 4) : "-";
    for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
      const uint8_t *end = r->item + ((r->item[2] << 8) | r->item[3]);
      out += ' ';
      for (const uint8_t *p = r->item; p < end; ++p) out += *p >= 32 && *p < 127 ? static_cast<char>(*p) : '~';
    }
    return out;
  };
  // Runs code from a buffer of a, an item of fill bytes, bb and ccc: the
  // buffer's bytes and the end state.
  auto outcome = [&](const Bytes &code, int fill, const std::string &a, const std::string &b, bool quick) {
    // A fresh buffer of the default size: a run that grew the buffer before
    // would give the next one room where this one has none, and items move
    // differently when values outgrow their places.
    EXPECT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
    set("a", a.c_str());
    if (fill >= 8) set("f", std::string(static_cast<size_t>(fill - 7), 'x').c_str());
    set("bb", b.c_str());
    set("ccc", "+1");
    basx::setQuickStatements(quick);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    return bytes(env.sect) + " | state " + std::to_string(state) + " err " + std::to_string(pb.basicErr);
  };
  const long before = basx::quickRuns();
  for (const Layout &l : table) {
    const Bytes code = lines(l.source);
    EXPECT_EQ(outcome(code, l.fill, l.a, l.b, true), outcome(code, l.fill, l.a, l.b, false)) << l.source;
  }
  std::mt19937_64 rng(bastest::testSeed());
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  const char *names[] = {"a", "bb", "ccc"};  // values at different offsets of their items
  const char *ops[] = {" + ", " - ", " * ", " / "};
  const char *values[] = {"+1", "+7", "-3", "+0", "+99", "+2.5", "+123456789"};
  for (int round = 0; round < 300; ++round) {
    std::string source;
    const int count = 1 + pick(4);
    for (int l = 1; l <= count; ++l) {
      const std::string target = names[pick(3)];
      std::string e = pick(2) == 0 ? target : std::string(names[pick(3)]);
      for (int k = 1 + pick(2); k > 0; --k) e += ops[pick(4)] + (pick(3) == 0 ? target : std::string(names[pick(3)]));
      source += std::to_string(l * 10) + " " + target + " = " + e + "\n";
    }
    source += "90 n = n + 1\n95 if n < 6 then goto 10\n";
    const Bytes code = lines(source.c_str());
    const int fill = pick(3) == 0 ? 0 : 8 + 2 * pick(130);
    const std::string a = values[pick(7)], b = values[pick(7)];
    ASSERT_EQ(outcome(code, fill, a, b, true), outcome(code, fill, a, b, false))
        << source << "fill " << fill << " a=" << a << " bb=" << b;
  }
  EXPECT_GT(basx::quickRuns(), before) << "the quick path took none of the statements";
}

// A number stored in place through the item kept for its target is kept
// with that item only: the next reads take it through the item's place as
// whole or as exact number, a read after the item moved (another item
// grown before it) reads the text again, and an item that held a number
// with decimals and now holds a whole one never answers with the old
// exact number. Counters stepped and tested inline, quotients reading
// them, items growing past the whole numbers, at several "ba2": every byte
// of the buffer, its current item and the end state against the general
// path.
TEST_F(Quick, NumbersStoredInPlaceAnswerOnlyAsTheTextsNowRead) {
  // Every live item of the default buffer, every byte of it, and its
  // current item.
  auto bytes = [&]() {
    TLV_ITEM *cur = tlv_cur(env.sect);  // before the walk moves it
    std::string out = "cur ";
    out += cur != nullptr && (cur[0] & 0x08) != 0 ? reinterpret_cast<const char *>(cur + 4) : "-";
    for (TLV_ITEMREF *r = tlv_sstart(env.sect); r != nullptr; r = tlv_snext(env.sect)) {
      const uint8_t *end = r->item + ((r->item[2] << 8) | r->item[3]);
      out += ' ';
      for (const uint8_t *p = r->item; p < end; ++p) out += *p >= 32 && *p < 127 ? static_cast<char>(*p) : '~';
    }
    return out;
  };
  auto outcome = [&](const Bytes &code, const std::string &x, const std::string &y, bool quick) {
    tlv_dall(env.sect);
    set("g", "+1");  // before x: its growth moves the items behind it
    set("x", x.c_str());
    set("y", y.c_str());
    basx::setQuickStatements(quick);
    resetBlock();
    const int state = run(code);
    basx::setQuickStatements(true);
    return bytes() + " | state " + std::to_string(state) + " err " + std::to_string(pb.basicErr) + " at " +
           std::to_string(pb.errLine) + "/" + std::to_string(pb.errStmt);
  };
  struct Case {
    const char *source, *x, *y;
  };
  const Case table[] = {
      // x holds decimals, then whole numbers stored in place, read as
      // exact numbers by the quotient.
      {"10 x = x * 2\n20 x = x + 1\n30 y = y + x / 7\n40 n = n + 1\n50 if n < 5 then goto 20\n", "+2.5", "+0"},
      {"10 x = x / 4\n20 x = x * 4\n30 x = x + 3\n40 y = x / 3\n50 n = n + 1\n60 if n < 4 then goto 10\n", "+6",
       "+1"},
      // a counter past the whole numbers' digits and back.
      {"10 x = x + 7\n20 y = y + x / 7\n30 n = n + 1\n40 if n < 4 then goto 10\n50 x = x - 99\n",
       "+999999999999999990", "+0"},
      {"10 x = x * 10\n20 if x < 100000000000000000000 then goto 10\n30 y = x / 7\n", "+3", "+0"},
      // g grows before x: x and y move, their places no longer hold.
      {"10 x = x - 1\n20 g = g * 99999\n30 y = y + x / 3\n40 if x > -5 then goto 10\n", "+3", "+0"},
      {"10 x = x + 1\n20 y = y - x\n30 if y < x then x = x * 3\n40 n = n + 1\n50 if n < 7 then goto 10\n", "-2",
       "+10"},
  };
  const long before = basx::quickRuns();
  for (const char *ba2 : {"20", "2", "0"}) {
    env.custom("ba2", ba2);
    for (const Case &c : table) {
      const Bytes code = lines(c.source);
      EXPECT_EQ(outcome(code, c.x, c.y, true), outcome(code, c.x, c.y, false)) << c.source << "ba2 " << ba2;
    }
  }
  std::mt19937_64 rng(bastest::testSeed());
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  const char *names[] = {"x", "y", "g"};
  const char *steps[] = {" + 1", " - 7", " * 3", " + 99999", " - 1000000000", " * 100"};
  const char *quotients[] = {" / 7", " / 4", " / 2"};
  const char *tests[] = {" < 5", " > -3", " = 0", " <> 4"};
  const char *values[] = {"+1", "-3", "+0", "+2.5", "+0.125", "+123456789012", "+999999999999999999", "-7.75"};
  for (int round = 0; round < 300; ++round) {
    std::string source;
    const int count = 1 + pick(4);
    for (int l = 1; l <= count; ++l) {
      const std::string t = names[pick(3)], o = names[pick(3)];
      std::string stmt;
      switch (pick(4)) {
        case 0: stmt = t + " = " + t + steps[pick(6)]; break;                        // a counter stepped
        case 1: stmt = t + " = " + t + " + " + o + quotients[pick(3)]; break;        // read as exact number
        case 2: stmt = t + " = " + o + quotients[pick(3)]; break;                    // decimals stored
        default: stmt = "if " + o + tests[pick(4)] + " then " + t + " = " + t + steps[pick(6)]; break;
      }
      source += std::to_string(l * 10) + " " + stmt + "\n";
    }
    source += "90 n = n + 1\n95 if n < 5 then goto 10\n";
    const Bytes code = lines(source.c_str());
    const std::string x = values[pick(8)], y = values[pick(8)];
    const char *ba2 = pick(2) == 0 ? "20" : "2";
    env.custom("ba2", ba2);
    ASSERT_EQ(outcome(code, x, y, true), outcome(code, x, y, false))
        << source << "x=" << x << " y=" << y << " ba2 " << ba2;
  }
  env.custom("ba2", nullptr);
  EXPECT_GT(basx::quickRuns(), before) << "the quick path took none of the statements";
}

// Items kept whole are taken without comparing their bytes while the
// buffer's write count (TLV_ADM::writes) is the one seen last: each way a
// value is written in the middle of a run, by an operator of a statement
// on the general path (through the package in place, through the current
// item the statement before left, by hand through each kind of pointer the
// package hands out, by hand through a pointer of the caller's own that it
// then counts with tlv_wrote, a delete, a type written over), makes the
// statements behind it read what is there now, as the general path does; a
// table of each way, then random ways and values of a printed seed; every
// byte of the buffer, the state and the current item compared. A store in
// place by the quick path moves the count too.
enum KeptWrite { Witem, Pwitem, Wcur, CurByHand, HsitemByHand, StartByHand, WalkByHand, OwnPointer, Delete, TypeOver };
constexpr int kKeptWrites = 10;
struct KeptChange {
  KeptWrite kind;
  const char *name, *value;  // values of two characters: they fit in place
};
const KeptChange *g_keptChange = nullptr;  // what the concatenation does first
TLV_ADM *g_keptBuffer = nullptr;
uint8_t *g_ownPointer = nullptr;  // the item "a", kept from before the run
TLV_PLACE g_keptPlace{};

uint8_t *keptValueAt(uint8_t *p) { return p + 4 + std::strlen(reinterpret_cast<const char *>(p + 4)) + 1; }
bool keptNamed(const uint8_t *p, const char *name) {
  return (p[0] & 0x08) != 0 && std::strcmp(reinterpret_cast<const char *>(p + 4), name) == 0;
}
// The value of item written by hand, when it fits in place.
void keptByHand(uint8_t *item, const char *value) {
  if (item == nullptr || (item[0] & 0x08) == 0) return;
  uint8_t *v = keptValueAt(item);
  const uint8_t *end = item + ((item[2] << 8) | item[3]);
  const size_t n = std::strlen(value) + 1;
  if (v + n <= end) std::memcpy(v, value, n);
}

void keptApply(TLV_ADM *h, const KeptChange &c) {
  switch (c.kind) {
    case Witem: tlv_witem(h, TLV_NUMBER, c.name, 0, c.value); break;
    case Pwitem: tlv_pwitem(h, TLV_NUMBER, c.name, 0, c.value, &g_keptPlace); break;
    case Wcur: tlv_wcur(h, 0, c.value); break;  // the item the statement before left current
    case CurByHand: keptByHand(tlv_cur(h), c.value); break;
    case HsitemByHand: {
      if (TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, c.name, 0)) keptByHand(r->item, c.value);
      break;
    }
    case StartByHand: {
      uint8_t *p = tlv_admBufStart(h);
      for (uint8_t *end = p + tlv_admEffSize(h); p + 4 <= end; p += ((p[2] << 8) | p[3]) + (p[3] & 1)) {
        if ((p[0] & 7) != TLV_DT_DELETED && keptNamed(p, c.name)) {
          keptByHand(p, c.value);
          break;
        }
      }
      break;
    }
    case WalkByHand: {
      for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h))
        if (keptNamed(r->item, c.name)) keptByHand(r->item, c.value);
      break;
    }
    case OwnPointer:
      if (g_ownPointer != nullptr && (g_ownPointer[0] & 7) != TLV_DT_DELETED && keptNamed(g_ownPointer, "a")) {
        keptByHand(g_ownPointer, c.value);
        tlv_wrote(h);
      }
      break;
    case Delete: tlv_ditem(h, TLV_BYTES, c.name); break;
    case TypeOver: {
      if (TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, c.name, 0)) tlv_typePut(r->item, TLV_TEXT);
      break;
    }
  }
}

int concatAfterChange(const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
  if (g_keptChange != nullptr && g_keptBuffer != nullptr) keptApply(g_keptBuffer, *g_keptChange);
  g_keptChange = nullptr;
  return bo_concat(cursor, v, k, f, b);
}

TEST_F(Quick, ItemsKeptWholeAreReadAgainAfterEveryKindOfWrite) {
  const KeptChange table[] = {{Witem, "a", "+3"},      {Pwitem, "t", "+5"},       {Wcur, "u", "+4"},
                              {CurByHand, "u", "-2"},  {HsitemByHand, "t", "+9"}, {StartByHand, "a", "+6"},
                              {WalkByHand, "t", "+1"}, {OwnPointer, "a", "+8"},   {TypeOver, "t", nullptr},
                              {Witem, "t", "+2"},      {Delete, "a", nullptr},    {Witem, "a", "+7"}};
  const char *pool[] = {"+1", "+2", "+3", "-3", "+0", "+9", "-1", "+5"};
  const char *names[] = {"a", "t", "u"};
  std::mt19937_64 rng(bastest::testSeed());
  std::vector<KeptChange> changes(std::begin(table), std::end(table));
  for (int i = 0; i < 300; ++i)
    changes.push_back(KeptChange{static_cast<KeptWrite>(rng() % kKeptWrites), names[rng() % std::size(names)],
                                 pool[rng() % std::size(pool)]});
  // Every statement keeps the lengths of the values (single digits), so
  // that places and kept items last through the run; line 20 leaves "u"
  // current for line 30, whose concatenation writes (a condition: the
  // general path stores nothing there); the lines after it read the items
  // kept before. Short: the statements' decodings all stay kept.
  const Bytes program = lines(
      "10 t = t * 1\n20 u = u + a - a\n30 if \"x\" & \"\" = \"x\" then t = t * 1\n40 u = u * 1\n50 a = a + t - t\n");
  const BAS_OPER saved = bas_bo_tab[14];
  bas_bo_tab[14] = concatAfterChange;
  g_keptBuffer = env.sect;
  std::vector<std::string> seen[2];
  long quickRuns = 0;
  for (const bool quick : {false, true}) {
    ASSERT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
    for (const char *n : {"a", "t", "u"}) ASSERT_NE(tlv_witem(env.sect, TLV_NUMBER, n, 0, "+7"), nullptr);
    g_keptPlace = TLV_PLACE{};
    basx::setQuickStatements(quick);
    for (size_t i = 0; i < changes.size(); ++i) {
      const KeptChange &c = changes[i];
      // Deleted, written over as text or grown: back as a number of two
      // characters, kept anew.
      for (const char *n : {"a", "t", "u"}) {
        TLV_ITEMREF *r = tlv_hsitem(env.sect, TLV_BYTES, n, 0);
        if (r == nullptr || tlv_typeGet(r->item) != TLV_NUMBER || std::strlen(reinterpret_cast<char *>(r->value)) != 2) {
          tlv_ditem(env.sect, TLV_BYTES, n);
          tlv_witem(env.sect, TLV_NUMBER, n, 0, "+7");
        }
      }
      g_ownPointer = tlv_hsitem(env.sect, TLV_BYTES, "a", 0)->item;
      g_keptChange = &c;
      const uint64_t count = env.sect->writes;
      const long runs = basx::quickRuns();
      resetBlock();
      const int state = run(program);
      quickRuns += basx::quickRuns() - runs;
      if (quick) {
        EXPECT_NE(env.sect->writes, count);
      }
      seen[quick].push_back(std::to_string(i) + " " + std::to_string(c.kind) + " " + c.name + " -> " +
                            std::to_string(state) + " err " + std::to_string(pb.basicErr) + " " +
                            usedBytes(env.sect) + "cur " + currentName(env.sect));
    }
    basx::setQuickStatements(true);
  }
  bas_bo_tab[14] = saved;
  g_keptBuffer = nullptr;
  EXPECT_GT(quickRuns, static_cast<long>(changes.size()) * 4) << "the quick path took few";
  ASSERT_EQ(seen[1].size(), seen[0].size());
  for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[1][i], seen[0][i]) << "change " << i;
}

// A number the quick path stores in place more than once in a generation
// of the buffer's kept items is kept with its item's entry as the number
// only, the entry's copy of the value written from it when the bytes are
// next compared. Other code (a concatenation's operator, behind the stores)
// writes an earlier text of the item back by hand (through the package's
// pointer: counted), among them the text the entry's copy held before the
// last store; the reads behind it must take the text now there, whole or
// exact. A table of changes, then random ones of a printed seed; every
// byte of the buffer, the state and the current item against the general
// path.
struct RestoreChange {
  const char *name;
  int back;  // the text the item held this many stores of 1 before
};
const RestoreChange *g_restore = nullptr;  // the change each call makes

// text ("+ddd" or "+ddd.fff", at least 10 before the separator) less back
// in its whole part.
std::string restoreLess(const std::string &text, int back) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
  const std::string rest = dot == std::string::npos ? "" : text.substr(dot);
  return "+" + std::to_string(std::stol(whole) - back) + rest;
}

int concatRestoring(const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
  if (g_restore != nullptr && g_keptBuffer != nullptr) {
    if (TLV_ITEMREF *r = tlv_hsitem(g_keptBuffer, TLV_BYTES, g_restore->name, 0)) {
      const std::string text = restoreLess(reinterpret_cast<const char *>(r->value), g_restore->back);
      keptByHand(r->item, text.c_str());
    }
  }
  return bo_concat(cursor, v, k, f, b);
}

TEST_F(Quick, NumbersKeptForValuesStoredInPlaceAnswerOnlyForTheTextsThere) {
  const RestoreChange table[] = {{"x", 1}, {"w", 1}, {"x", 2}, {"w", 2}, {"x", 0}, {"w", 3}};
  std::mt19937_64 rng(bastest::testSeed());
  std::vector<RestoreChange> changes(std::begin(table), std::end(table));
  for (int i = 0; i < 200; ++i) changes.push_back(RestoreChange{rng() % 2 == 0 ? "x" : "w", static_cast<int>(rng() % 4)});
  struct Start {
    const char *x, *w;
  };
  // Texts that keep their lengths through the run, whole and with decimals.
  const Start starts[] = {{"+21", "+22.5"}, {"+500", "+40.25"}, {"+77", "+61.125"}, {"+1000", "+10.5"}};
  // Each of x and w stored in place three times (whole and exact numbers,
  // w's through a quotient: an expression whole numbers could compute
  // would look w up; the first store of a pass may come behind a lookup,
  // the last two are in one generation of the kept items), then the condition of line 30
  // (false: nothing stored) runs the operator, and lines 40 and 50 read
  // what is there (exact, then whole) through the places kept before.
  const Bytes program = lines(
      "10 x = x + 1\n12 w = w + 2 / 2\n14 x = x + 1\n16 w = w + 2 / 2\n18 x = x + 1\n20 w = w + 2 / 2\n"
      "30 if \"x\" & \"\" = \"y\" then n = n + 0\n40 q = w / 2 + x\n50 z = x + n\n60 n = n + 1\n"
      "70 if n < 3 then goto 10\n");
  const BAS_OPER saved = bas_bo_tab[14];
  bas_bo_tab[14] = concatRestoring;
  g_keptBuffer = env.sect;
  std::vector<std::string> seen[2];
  long quickRuns = 0;
  for (const bool quick : {false, true}) {
    basx::setQuickStatements(quick);
    for (size_t i = 0; i < changes.size(); ++i) {
      const Start &st = starts[i % std::size(starts)];
      ASSERT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
      for (const auto &[n, v] : {std::pair{"x", st.x}, std::pair{"w", st.w}, std::pair{"n", "+0"},
                                 std::pair{"q", "+0"}, std::pair{"z", "+0"}})
        ASSERT_NE(tlv_witem(env.sect, TLV_NUMBER, n, 0, v), nullptr);
      // The same start twice: the second run finds the places and entries
      // the first left.
      for (int twice = 0; twice < 2; ++twice) {
        ASSERT_NE(tlv_witem(env.sect, TLV_NUMBER, "n", 0, "+0"), nullptr);
        g_restore = &changes[i];
        const long runs = basx::quickRuns();
        resetBlock();
        const int state = run(program);
        quickRuns += basx::quickRuns() - runs;
        seen[quick].push_back(std::to_string(i) + "/" + std::to_string(twice) + " " + changes[i].name + " back " +
                              std::to_string(changes[i].back) + " -> " + std::to_string(state) + " err " +
                              std::to_string(pb.basicErr) + " " + usedBytes(env.sect) + "cur " + currentName(env.sect));
      }
    }
    basx::setQuickStatements(true);
  }
  bas_bo_tab[14] = saved;
  g_keptBuffer = nullptr;
  g_restore = nullptr;
  EXPECT_GT(quickRuns, static_cast<long>(changes.size()) * 16) << "the quick path took few";
  ASSERT_EQ(seen[1].size(), seen[0].size());
  for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[1][i], seen[0][i]) << "change " << i;
}

}  // namespace
