// The exact numbers of + - * / against a long-hand computation on digit
// strings kept here: every result text digit for digit (cut, never
// rounded, to the "ba2" decimals, canonical), the zero divisor's error,
// through the evaluator with the exact numbers on and off, and through the
// exact numbers' own reading, computing, normalising and writing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "../bas_xint.h"
#include "bas_seed.h"
#include "bas_fixture.h"

namespace {

using FixNum = bastest::Bas;

// A decimal as long-hand arithmetic keeps it: the digits (no leading
// zeros, "" for zero) times 10^-scale, and the sign.
struct LongHand {
  bool negative;
  std::string digits;
  int scale;
};

std::string withoutLeadingZeros(const std::string &d) {
  const size_t first = d.find_first_not_of('0');
  return first == std::string::npos ? std::string() : d.substr(first);
}

// A text of sign, digits and at most one separator ('.' or ',').
LongHand longHandOf(const std::string &text) {
  LongHand v{text[0] == '-', "", 0};
  std::string all;
  bool afterSeparator = false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '.' || text[i] == ',') {
      afterSeparator = true;
      continue;
    }
    all += text[i];
    if (afterSeparator) ++v.scale;
  }
  v.digits = withoutLeadingZeros(all);
  return v;
}

int compareDigits(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string addDigits(const std::string &a, const std::string &b) {
  std::string r;
  int carry = 0;
  for (size_t i = 0; i < a.size() || i < b.size() || carry != 0; ++i) {
    const int s = (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) + (i < b.size() ? b[b.size() - 1 - i] - '0' : 0) + carry;
    r.insert(r.begin(), static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  return withoutLeadingZeros(r);
}

// a - b for a not below b.
std::string subtractDigits(const std::string &a, const std::string &b) {
  std::string r;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int s = a[a.size() - 1 - i] - '0' - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0) - borrow;
    borrow = s < 0 ? 1 : 0;
    r.insert(r.begin(), static_cast<char>('0' + s + 10 * borrow));
  }
  return withoutLeadingZeros(r);
}

std::string multiplyDigits(const std::string &a, const std::string &b) {
  std::vector<int> cols(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) cols[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  std::string r(cols.size(), '0');
  int carry = 0;
  for (size_t k = cols.size(); k-- > 0;) {
    const int t = cols[k] + carry;
    r[k] = static_cast<char>('0' + t % 10);
    carry = t / 10;
  }
  return withoutLeadingZeros(r);
}

// a / b cut to a whole number, b not zero: one quotient digit a column,
// found by subtracting.
std::string divideDigits(const std::string &a, const std::string &b) {
  std::string q, rest;
  for (const char c : a) {
    rest = withoutLeadingZeros(rest + c);
    int digit = 0;
    while (compareDigits(rest, b) >= 0) {
      rest = subtractDigits(rest, b);
      ++digit;
    }
    q += static_cast<char>('0' + digit);
  }
  return withoutLeadingZeros(q);
}

// The canonical text of a result: cut to keep decimals, trailing decimal
// zeros and leading zeros dropped, zero as "+0".
std::string canonicalOf(bool negative, std::string digits, int scale, int keep) {
  if (scale > keep) {
    const size_t cut = static_cast<size_t>(scale - keep);
    digits = digits.size() > cut ? digits.substr(0, digits.size() - cut) : std::string();
    scale = keep;
  }
  while (scale > 0 && !digits.empty() && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  if (digits.empty()) return "+0";
  std::string text(negative ? "-" : "+");
  const auto n = static_cast<int>(digits.size());
  if (scale == 0) return text + digits;
  if (n > scale) return text + digits.substr(0, static_cast<size_t>(n - scale)) + "." + digits.substr(static_cast<size_t>(n - scale));
  return text + "0." + std::string(static_cast<size_t>(scale - n), '0') + digits;
}

// a op b at keep decimals as the evaluator gives it: the text, or
// "!error 5" for a zero divisor.
std::string longHand(char op, const std::string &left, const std::string &right, int keep) {
  const LongHand a = longHandOf(left);
  LongHand b = longHandOf(right);
  if (op == '-') b.negative = !b.negative;
  if (op == '+' || op == '-') {
    const int scale = a.scale > b.scale ? a.scale : b.scale;
    const std::string ma = withoutLeadingZeros(a.digits + std::string(static_cast<size_t>(scale - a.scale), '0'));
    const std::string mb = withoutLeadingZeros(b.digits + std::string(static_cast<size_t>(scale - b.scale), '0'));
    if (a.negative == b.negative) return canonicalOf(a.negative, addDigits(ma, mb), scale, keep);
    const int c = compareDigits(ma, mb);
    if (c == 0) return "+0";
    return c > 0 ? canonicalOf(a.negative, subtractDigits(ma, mb), scale, keep)
                 : canonicalOf(b.negative, subtractDigits(mb, ma), scale, keep);
  }
  const bool negative = a.negative != b.negative;
  if (op == '*') {
    if (a.digits.empty() || b.digits.empty()) return "+0";
    return canonicalOf(negative, multiplyDigits(a.digits, b.digits), a.scale + b.scale, keep);
  }
  if (b.digits.empty()) return "!error 5";
  if (a.digits.empty()) return "+0";
  // a * 10^e / b cut to a whole number, read with keep decimals.
  const int e = b.scale + keep - a.scale;
  std::string dividend = a.digits;
  if (e >= 0) {
    dividend += std::string(static_cast<size_t>(e), '0');
  } else {
    const auto drop = static_cast<size_t>(-e);
    dividend = dividend.size() > drop ? dividend.substr(0, dividend.size() - drop) : std::string();
  }
  return canonicalOf(negative, divideDigits(dividend, b.digits), keep, keep);
}

std::string randomDigits(std::mt19937_64 &rng, size_t n) {
  std::string d;
  for (size_t i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
  return d;
}

// Operands of the shapes programs use most (whole numbers, short decimals,
// small divisors), with long ones, zeros, leading and trailing zeros, runs
// of nines and both separators among them.
std::string randomOperand(std::mt19937_64 &rng) {
  std::string t(rng() % 3 == 0 ? "-" : "+");
  switch (rng() % 8) {
    case 0: return t + std::to_string(1 + rng() % 99);
    case 1: return t + randomDigits(rng, 1 + rng() % 7);
    case 2: return t + randomDigits(rng, 1 + rng() % 20);
    case 3: return t + randomDigits(rng, rng() % 10) + "." + randomDigits(rng, 1 + rng() % 8);
    case 4: return t + randomDigits(rng, rng() % 21) + (rng() % 2 != 0 ? "." : ",") + randomDigits(rng, 1 + rng() % 21);
    case 5: return t + std::string(1 + rng() % 20, '9') + (rng() % 2 != 0 ? "." + std::string(rng() % 20, '9') : "");
    case 6: return t + std::string(rng() % 3, '0') + randomDigits(rng, 1 + rng() % 5) + "." + randomDigits(rng, rng() % 4) +
                   std::string(rng() % 4, '0');
    default: return t + (rng() % 2 != 0 ? "0" : "0.000");
  }
}

constexpr char kOps[] = {'+', '-', '*', '/'};

class FixNumbers : public FixNum {
 protected:
  void SetUp() override {
    FixNum::SetUp();
    for (const char op : kOps) {
      const char source[] = {'a', op, 'b', '\0'};
      codes.push_back(code(source));
    }
  }
  void TearDown() override {
    basx::setFastArithmetic(true);
    env.custom("ba2", nullptr);
    FixNum::TearDown();
  }

  // a op b for each op through the evaluator with the exact numbers on and
  // off, and through the exact numbers' own functions where they read both
  // operands: each against the long hand.
  void expectLongHand(const std::string &a, const std::string &b, int keep) {
    set("a", a.c_str());
    set("b", b.c_str());
    for (size_t k = 0; k < codes.size(); ++k) {
      const std::string want = longHand(kOps[k], a, b, keep);
      const std::string where = a + " " + kOps[k] + " " + b + " at ba2 " + std::to_string(keep);
      basx::setFastArithmetic(true);
      ASSERT_EQ(run(codes[k]), want) << where << " (exact numbers)";
      basx::setFastArithmetic(false);
      ASSERT_EQ(run(codes[k]), want) << where << " (digit by digit)";
      basx::setFastArithmetic(true);
      expectOwnFunctions(kOps[k], a, b, want, where);
      if (HasFailure()) return;
    }
  }

  // Reading, computing, writing, normalising and writing the normal form,
  // reading the text written back; the whole numbers' own path where it
  // takes the operands.
  void expectOwnFunctions(char op, const std::string &a, const std::string &b, const std::string &want,
                          const std::string &where) {
    int64_t wa = 0, wb = 0, wr = 0;
    if (op != '/' && basx::wholeRead(a.data(), a.size(), wa) && basx::wholeRead(b.data(), b.size(), wb) &&
        basx::wholeCompute(op, wa, wb, wr)) {
      char out[24];
      const size_t n = basx::wholeWrite(wr, out);
      ASSERT_EQ(std::string(out, n), want) << where << " (whole numbers)";
      ASSERT_EQ(out[n], '\0') << where;
    }
    basx::Fix fa{}, fb{};
    if (!basx::fixRead(a.data(), a.size(), fa) || !basx::fixRead(b.data(), b.size(), fb)) return;
    basx::FixOut r{};
    const bool computed = basx::fixCompute(op, fa, fb, r);
    expectStepAsComputedAndNormalised(op, fa, fb, computed, r, where);
    if (!computed) return;  // left to the digit-by-digit arithmetic
    char text[basx::kFixText];
    const size_t n = basx::fixWrite(r, text);
    ASSERT_EQ(std::string(text, n), want) << where << " (written outcome)";
    ASSERT_EQ(text[n], '\0') << where;
    if (r.staticZero) return;
    basx::Fix normal{};
    const bool readable = basx::fixNormal(r, normal);
    char again[basx::kFixText];
    const size_t m = basx::fixWriteNormal(normal, again);
    ASSERT_EQ(std::string(again, m), want) << where << " (written normal form)";
    ASSERT_EQ(again[m], '\0') << where;
    basx::Fix read{};
    ASSERT_EQ(basx::fixRead(want.data(), want.size(), read), readable) << where;
    if (readable) {
      EXPECT_TRUE(read.mag == normal.mag && read.dec == normal.dec && read.digits == normal.digits &&
                  read.sign == normal.sign)
          << where << " (normal form against the text read back)";
    }
  }

  // fixStep against fixCompute and then fixNormal: the same refusal, else
  // the same number and readability; into a third place and into either
  // operand's own place.
  void expectStepAsComputedAndNormalised(char op, const basx::Fix &a, const basx::Fix &b, bool computed,
                                         const basx::FixOut &r, const std::string &where) {
    basx::Fix normal{};
    const bool readable = computed && basx::fixNormal(r, normal);
    for (int into = 0; into < 3; ++into) {
      basx::Fix left = a, right = b, third{};
      basx::Fix &f = into == 0 ? third : into == 1 ? left : right;
      bool held = !readable;
      ASSERT_EQ(basx::fixStep(op, left, right, f, held), computed) << where << " (step, into " << into << ")";
      if (!computed) continue;
      EXPECT_EQ(held, readable) << where << " (step, into " << into << ")";
      EXPECT_TRUE(f.mag == normal.mag && f.dec == normal.dec && f.digits == normal.digits && f.sign == normal.sign)
          << where << " (step against the normalised outcome, into " << into << ")";
    }
  }

  // fixStepPair of x, y and k for each pair of operators against fixStep
  // of the inner operator and then of the outer one: the same refusal,
  // else the same number and readability.
  void expectPairAsTwoSteps(const std::string &x, const std::string &y, const std::string &k) {
    basx::Fix fx{}, fy{}, fk{};
    if (!basx::fixRead(x.data(), x.size(), fx) || !basx::fixRead(y.data(), y.size(), fy) ||
        !basx::fixRead(k.data(), k.size(), fk))
      return;
    for (const char outer : kOps) {
      for (const char inner : kOps) {
        const std::string where = x + " " + outer + " (" + y + " " + inner + " " + k + ") at ba2 " +
                                  std::to_string(basx::xc().decimals);
        basx::Fix t{}, want{};
        bool innerHeld = false, wantHeld = false;
        const bool steps = basx::fixStep(inner, fy, fk, t, innerHeld) && innerHeld &&
                           basx::fixStep(outer, fx, t, want, wantHeld);
        basx::Fix f{};
        bool held = !wantHeld;
        ASSERT_EQ(basx::fixStepPair(outer, fx, inner, fy, fk, f, held), steps) << where;
        if (!steps) continue;
        EXPECT_EQ(held, wantHeld) << where;
        EXPECT_TRUE(f.mag == want.mag && f.dec == want.dec && f.digits == want.digits && f.sign == want.sign)
            << where << " (the pair against its two steps)";
        if (HasFailure()) return;
      }
    }
  }

  // The evaluator's "ba2" and the context the functions read it from.
  void keepDecimals(int keep) {
    env.custom("ba2", std::to_string(keep).c_str());
    value("1");
    basx::xc().decimals = static_cast<int16_t>(keep);
  }

  std::vector<std::vector<uint8_t>> codes;
};

// A table of operand pairs: lengths either side of 8, 16, 19 and 36
// digits and of 9, 17 and 25 decimals, signs, zeros of both signs, carries
// and borrows through every digit, the largest magnitudes the exact numbers
// hold and the smallest decimals, cuts at the kept decimals (never rounded
// up), small divisors, and the zero divisor.
TEST_F(FixNumbers, TableOfOperandsGivesTheLongHandsTexts) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"+1", "+7"},
      {"+100000", "+7"},
      {"-99999", "+7"},
      {"+7", "+3"},
      {"+2", "+3"},
      {"-2", "+3"},
      {"+1", "+9"},
      {"+1", "+10"},
      {"+22", "+7"},
      {"+14285", "+7"},
      {"+714292857.14285714285714242857", "+14285.71428571428571428571"},
      {"+714292857.14285714285714242857", "-0.14285714285714285714"},
      {"+0.1", "+0.2"},
      {"+1.123456789", "+2"},
      {"-3.12345678901234567", "+1.5"},
      {"+7.1234567890123456789012345", "+0.9"},
      {"+0.5", "+0.5"},
      {"+1.50", "+2"},
      {"+0,25", "-0.75"},
      {"+007", "+0.0700"},
      {"+99999999", "+1"},
      {"+9999999999999999", "+1"},
      {"+9999999999999999999", "+1"},
      {"+18446744073709551615", "+1"},
      {"-18446744073709551616", "+18446744073709551616"},
      {"+99999999.99999999", "+0.00000001"},
      {"+0.99999999999999999999", "+0.00000000000000000001"},
      {"+0.00000000000000000001", "+0.00000000000000000001"},
      {"+0.00000000000000000001", "+3"},
      {"+1", "+300000000000000000000"},
      {"+123456789012345678", "+876543210987654322"},
      {"+123456789012345678901234567890123456", "+1"},
      {"+123456789012345678901234", "+7"},
      {"-12345678901234567890.12345678", "+0.5"},
      {"+999999999999999999999999999999999999", "+999999999999999999999999999999999999"},
      {"+999999999999999999999999999999999999", "+0.01"},
      {"-99999999999999999999999999999999999.9", "+0.001"},
      {"+999999999999999999.999999999999999999", "+0.000000000000000001"},
      {"+1234567890123456789012345678901234567", "+2"},
      {"+99999999999999999999999999999999999999", "+1"},
      {"+12345678901234567.1234567890123456789", "+98765432109876543.9876543210987654321"},
      {"+0.00000000001", "+0.00000000001"},
      {"-0.5", "+3"},
      {"+0", "+7"},
      {"-0", "-0"},
      {"+0.000", "+5"},
      {"+5", "+0"},
      {"+5", "-0"},
      {"+5", "+0.000"},
      {"-3.", "+0.5"},
  };
  for (const int keep : {20, 2, 0, 38, 40}) {
    keepDecimals(keep);
    for (const auto &[a, b] : pairs) {
      expectLongHand(a, b, keep);
      expectLongHand(b, a, keep);
      if (HasFailure()) return;
    }
  }
}

// Random operands (printed seed) at the "ba2" decimals programs use and at
// the edges.
TEST_F(FixNumbers, RandomOperandsGiveTheLongHandsTexts) {
  std::mt19937_64 rng(bastest::testSeed());
  for (const int keep : {20, 2, 0, 38}) {
    keepDecimals(keep);
    for (int i = 0; i < 1500; ++i) {
      const std::string a = randomOperand(rng), b = randomOperand(rng);
      expectLongHand(a, b, keep);
      if (HasFailure()) return;
    }
  }
}

// The normal form written for every count of digits up to 38 and of
// decimals up to 38 (the decimals outnumbering the digits among them):
// random digits, the first and last not zero, read back from the long
// hand's canonical text and written again as it (printed seed), each
// after a text of other digits. The pieces of sixteen digits the text is
// made of end at every place of the digits.
TEST_F(FixNumbers, NormalFormsOfEveryLengthAreWrittenAsTheLongHand) {
  std::mt19937_64 rng(bastest::testSeed());
  for (int digits = 1; digits <= 38; ++digits) {
    for (int decimals = 0; decimals <= 38; ++decimals) {
      for (const char sign : {'+', '-'}) {
        std::string d = randomDigits(rng, static_cast<size_t>(digits));
        d.front() = static_cast<char>('1' + rng() % 9);
        d.back() = static_cast<char>('1' + rng() % 9);
        const std::string want = canonicalOf(sign == '-', d, decimals, decimals);
        // fixRead takes up to 36 digits: the longer ones as their numbers.
        basx::Fix f{};
        if (basx::fixRead(want.data(), want.size(), f)) {
          ASSERT_EQ(f.digits, digits > decimals ? digits : decimals) << want;
        } else {
          ASSERT_GT(digits > decimals ? digits : decimals, 36) << want;
          unsigned __int128 mag = 0;
          for (const char c : d) mag = mag * 10 + static_cast<unsigned>(c - '0');
          f = basx::Fix{mag, decimals, digits > decimals ? digits : decimals, sign};
        }
        // Written right after a number of 38 nines: no digit is left from
        // the text before where the zeros in front belong.
        char text[basx::kFixText];
        unsigned __int128 nines = 0;
        for (int i = 0; i < 38; ++i) nines = nines * 10 + 9;
        basx::fixWriteNormal(basx::Fix{nines, 0, 38, '+'}, text);
        std::memset(text, 'x', sizeof text);
        const size_t n = basx::fixWriteNormal(f, text);
        ASSERT_EQ(std::string(text, n), want) << digits << " digits, " << decimals << " decimals";
        ASSERT_EQ(text[n], '\0') << want;
      }
    }
  }
}

// The pair of steps x op (y op k) in one against the two steps: a table of
// sums and differences of quotients around the edges of the one taken
// without normalising the quotient (a dividend whose digits with the kept
// decimals reach 38, a quotient of 36 and 37 digits, a zero quotient, a
// first operand with more decimals than kept or of 37 digits aligned,
// signs, zeros of both signs, a sum that cancels, quotients with trailing
// zeros), at several "ba2", then random operands (printed seed).
TEST_F(FixNumbers, StepPairsGiveWhatTheirTwoStepsGive) {
  struct Triple {
    const char *x, *y, *k;
  };
  const std::vector<Triple> table = {
      {"+0", "+1", "+7"},
      {"+714292857.14285714285714242857", "+100000", "+7"},
      {"+714292857.14285714285714242857", "+99999", "+7"},
      {"+1", "+14", "+7"},
      {"+0.5", "+7", "+14"},
      {"-0", "+7", "+7"},
      {"-0", "-7", "+7"},
      {"+0", "-7", "-7"},
      {"+2", "+14", "+7"},
      {"-2", "+14", "+7"},
      {"+0.14285714285714285714", "+1", "+7"},
      {"-0.14285714285714285714", "+1", "+7"},
      {"+1.123456789012345678901", "+1", "+7"},
      {"+99999999999999999", "+1", "+3"},
      {"+9999999999999999999", "+1", "+3"},
      {"+99999999999999999.9", "+1", "+3"},
      {"+1", "+999999999999999999", "+1"},
      {"+1", "+9999999999999999", "+1"},
      {"+1", "+99999999999999999", "+1"},
      {"+1", "+99999999999999999", "+3"},
      {"+1", "+18446744073709551615", "+1"},
      {"+1", "+1", "+18446744073709551615"},
      {"+1", "+1", "+10000000000000000000"},
      {"+1", "+3", "+0"},
      {"+1", "+3", "+0.5"},
      {"+1", "+0.5", "+3"},
      {"+1", "+18446744073709551616", "+3"},
      {"+1", "+3", "+18446744073709551616"},
      // Zero dividends of both signs, with a first operand of fewer
      // decimals than kept, zero or not.
      {"+1.5", "+0", "+7"},
      {"-0.25", "-0", "+3"},
      {"+0", "+0", "-7"},
      {"-12", "+0", "-3"},
      {"-0", "-0", "-3"},
      // Dividends whose digits with 20 decimals are 35, 36 and 37.
      {"+1", "+123456789012345", "+7"},
      {"+1", "+1234567890123456", "+7"},
      {"-1", "+12345678901234567", "-7"},
  };
  std::mt19937_64 rng(bastest::testSeed());
  for (const int keep : {20, 0, 2, 16, 17, 18, 19, 36, 37, 38}) {
    keepDecimals(keep);
    for (const Triple &t : table) {
      expectPairAsTwoSteps(t.x, t.y, t.k);
      if (HasFailure()) return;
    }
    for (int i = 0; i < 1500; ++i) {
      // The second operand most often a whole number and the constant a
      // small one, as counters and divisors are.
      const std::string sign = rng() % 3 == 0 ? "-" : "+";
      const std::string y = rng() % 4 == 0 ? randomOperand(rng) : sign + randomDigits(rng, 1 + rng() % 20);
      const std::string k = rng() % 4 == 0 ? randomOperand(rng) : "+" + std::to_string(1 + rng() % 99);
      expectPairAsTwoSteps(randomOperand(rng), y, k);
      if (HasFailure()) return;
    }
  }
}

// Magnitudes ending in every count of zeros up to 38 with every count of
// decimals up to 38, of both signs, normalised by fixNormal and by fixStep
// (a sum with zero, nothing cut, up to 37 digits): the zeros among the decimals dropped (all
// of them, in whatever steps), the others kept, as the long hand has it.
TEST_F(FixNumbers, TrailingZerosOfEveryCountAreDropped) {
  keepDecimals(38);
  const basx::Fix zero{0, 0, 0, '+'};
  for (const std::string base : {"1", "7", "5", "123456789", "12345678901234567", "2"}) {
    for (size_t zeros = 0; base.size() + zeros <= 38; ++zeros) {
      const std::string digits = base + std::string(zeros, '0');
      unsigned __int128 mag = 0;
      for (const char c : digits) mag = mag * 10 + static_cast<unsigned>(c - '0');
      for (int dec = 0; dec <= 38; ++dec) {
        for (const char sign : {'+', '-'}) {
          const std::string want = canonicalOf(sign == '-', digits, dec, dec);
          const std::string where = want + " from " + digits + " with " + std::to_string(dec) + " decimals";
          const auto drop = static_cast<size_t>(dec < static_cast<int>(zeros) ? dec : static_cast<int>(zeros));
          const std::string kept = digits.substr(0, digits.size() - drop);
          unsigned __int128 wantMag = 0;
          for (const char c : kept) wantMag = wantMag * 10 + static_cast<unsigned>(c - '0');
          const int wantDec = dec - static_cast<int>(drop);
          const int wantDigits = static_cast<int>(kept.size()) > wantDec ? static_cast<int>(kept.size()) : wantDec;
          basx::Fix normal{};
          const bool readable = basx::fixNormal(basx::FixOut{sign, mag, dec, 38, false}, normal);
          ASSERT_TRUE(normal.mag == wantMag && normal.dec == wantDec && normal.digits == wantDigits &&
                      normal.sign == sign)
              << where << " (fixNormal)";
          ASSERT_EQ(readable, wantDigits <= 36) << where;
          char text[basx::kFixText];
          const size_t n = basx::fixWriteNormal(normal, text);
          ASSERT_EQ(std::string(text, n), want) << where;
          const int total = static_cast<int>(digits.size()) > dec ? static_cast<int>(digits.size()) : dec;
          const basx::Fix a{mag, dec, total, sign};
          basx::Fix f{};
          bool held = !readable;
          // The step takes magnitudes of up to 37 digits.
          ASSERT_EQ(basx::fixStep('+', a, zero, f, held), total <= 37) << where;
          if (total > 37) continue;
          ASSERT_TRUE(f.mag == wantMag && f.dec == wantDec && f.digits == wantDigits && f.sign == sign)
              << where << " (fixStep)";
          ASSERT_EQ(held, readable) << where << " (fixStep)";
        }
      }
    }
  }
}

// The loops programs run: a sum of quotients by a small divisor, each
// partial sum and quotient as the long hand has it.
TEST_F(FixNumbers, SumsOfQuotientsFollowTheLongHand) {
  keepDecimals(20);
  std::string s = "+0";
  for (int i = 1; i <= 400; ++i) {
    const std::string q = longHand('/', "+" + std::to_string(i * 3571), "+7", 20);
    expectLongHand(s, q, 20);
    if (HasFailure()) return;
    s = longHand('+', s, q, 20);
  }
}

}  // namespace
