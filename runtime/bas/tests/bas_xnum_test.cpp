// Decimal numbers: conversion of texts, the canonical results of + - * /,
// comparisons with their sign and empty rules, the unary operators, logic
// and check digits; a result the work area cannot hold is never cut; the
// exact fast path of the arithmetic and the comparisons against the
// digit-by-digit one.
#include <cstring>
#include <string>

#include "../bas_int.h"
#include "bas_fixture.h"

namespace {

using bastest::append;
using Num = bastest::Bas;

TEST_F(Num, ArithmeticGivesCanonicalResultsCutToBa2Decimals) {
  expectValues({
                   {"1/3", "+0.33333333333333333333"},
                   {"2/4", "+0.5"},
                   {"10/4", "+2.5"},
                   {"0/7", "+0"},
                   {"7/0", "!error 5"},
                   {"0.1+0.2", "+0.3"},
                   {"5-5", "+0"},
                   {"-3 - -5", "+2"},
                   {"1.50*2", "+3"},
                   {"\"1,5\"+1", "+2.5"},
                   {"-2/3", "-0.66666666666666666666"},
                   {"0.001 - 1", "-0.999"},
                   {"-0.5 + 0.5", "+0"},
                   {"0.05 * 0.05", "+0.0025"},
                   {"1/0.0001", "+10000"},
                   {"100 * 0.01", "+1"},
                   {"99999999999999999999 + 1", "+100000000000000000000"},
                   {"123456789012345678901234567890 * 987654321098765432109876543210",
                    "+121932631137021795226185032733622923332237463801111263526900"},
                   {"-123456789012345678901234567890.123 / 7", "-17636684144620811271604938270.01757142857142857142"},
                   {"1 / 7777777", "+0.00000012857144142857"},
                   {"0.000000000000000000001 * 1", "+0"},
               });
  env.custom("ba2", "2");
  expectValues({{"1/3", "+0.33"}, {"-2/3", "-0.66"}, {"0.999 + 0", "+0.99"}, {"1.555*1", "+1.55"}});
  env.custom("ba2", "-4");  // not positive: the default again
  EXPECT_EQ(value("1/3"), "+0.33333333333333333333");
}

TEST_F(Num, TextsConvertByTheirDigitsLastSeparatorAndOuterSign) {
  struct Conv {
    const char *text, *number;
  };
  const Conv cases[] = {{"007", "+007"}, {"12-", "-12"},  {"1.234,50", "+1234,50"}, {"abc", "+0"}, {"", "+0"},
                        {"-5", "-5"},    {"+.5", "+.5"},  {"a1b2", "+12"},          {"-", "-"},  {"3-4", "+34"}};
  for (const Conv &c : cases) {
    char area[32];
    char *n = bs_num(area, area + sizeof area, c.text);
    ASSERT_NE(n, nullptr) << c.text;
    EXPECT_STREQ(n, c.number) << c.text;
    EXPECT_EQ(n + std::strlen(n), area + sizeof area - 1) << "the number ends before the high bound";
  }
  char small[4];
  EXPECT_EQ(bs_num(small, small + sizeof small, "12345"), nullptr) << "never a number cut short";
  // num keeps what it converts as it is; arithmetic uses the comma too.
  EXPECT_EQ(value("num(\"007\")"), "+007");
  EXPECT_EQ(value("num(\"1.234,50\") + 0"), "+1234.5");
}

TEST_F(Num, NumericAndTextComparisonsFollowTheSignAndEmptyRules) {
  // num("007") against 7: equal as numbers, different as texts.
  std::vector<uint8_t> c = {39};
  append(c, "007");
  c.push_back(30);
  c.push_back(39);
  append(c, "7");
  c.push_back(8);
  EXPECT_EQ(run(c), "+1");
  c.back() = 2;
  EXPECT_EQ(run(c), "+0");
  // "-0" < "+0" as numbers.
  std::vector<uint8_t> z = {39};
  append(z, "-0");
  z.push_back(39);
  append(z, "+0");
  z.push_back(12);
  EXPECT_EQ(run(z), "+1");
  z.back() = 8;
  EXPECT_EQ(run(z), "+0");

  set("seven", "7");
  expectValues({
                   {"nothere = 0", "+0"},       // an empty value is not 0
                   {"nothere < 0", "+1"},       // and sorts first
                   {"nothere = other", "+1"},   // two empty values are equal
                   {"num(nothere) = 0", "+1"},  // num makes it +0
                   {"seven = 7", "+1"},
                   {"seven >= 7.00", "+1"},
                   {"seven > 6.99", "+1"},
                   {"seven <= -7", "+0"},
                   {"seven <> 7", "+0"},
                   {"-10 < -9", "+1"},
                   {"-0.5 > -0.25", "+0"},
                   {"\"abc\" < \"abd\"", "+1"},
                   {"\"ab\" < \"abc\"", "+1"},
                   {"\"b\" > \"abc\"", "+1"},
               });
}

// What the trace hook saw last pushed.
struct Pushed {
  int flags = -1, type = -1;
  std::string text;
};
Pushed g_lastPush;
void lastPushHook(int push, int flags, int type, const char *text, int length) {
  if (push == 1) g_lastPush = {flags, type, std::string(text, static_cast<size_t>(length))};
}

// Every comparison and logic operator leaves a truth value: the static
// number "+1" or "+0" (not a heap copy, not empty), as the value of the
// evaluation and as the trace hook sees it pushed; the same on the exact
// fast path and on the digit-by-digit one.
TEST_F(Num, ComparisonsAndLogicLeaveTheStaticTruthNumbers) {
  set("seven", "7");
  set("half", "+0.5");
  struct TruthCase {
    const char *source;
    bool holds;
  };
  const TruthCase cases[] = {
      {"seven = 7", true},        {"seven <> 7", false},     {"seven < 8", true},
      {"seven <= 6", false},      {"seven > -7", true},      {"seven >= 7.00", true},
      {"half < 1", true},         {"half = 0.50", true},     {"-10 < -9", true},
      {"nothere = 0", false},     {"nothere < 0", true},     {"nothere = other", true},
      {"1234567890123 > 1234567890122", true},               {"99999999999999999999 < 1", false},
      {"\"abc\" < \"abd\"", true}, {"\"b\" = \"abc\"", false}, {"not (seven = 7)", false},
      {"seven = 7 and half < 1", true},                      {"seven = 6 or half > 1", false},
  };
  for (bool fast : {true, false}) {
    basx::setFastArithmetic(fast);
    for (const TruthCase &c : cases) {
      const std::string label = std::string(c.source) + (fast ? " (exact fast path)" : " (digit by digit)");
      g_lastPush = {};
      bas_proc(5, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(lastPushHook)));
      const std::string v = value(c.source);
      bas_proc(5, nullptr);
      EXPECT_EQ(v, c.holds ? "+1" : "+0") << label;
      EXPECT_EQ(g_lastPush.text, v) << label;
      EXPECT_EQ(g_lastPush.flags, 0) << label;
      EXPECT_EQ(g_lastPush.type, BAS_VT_NUMBER) << label;
      // Without the hook: the result is the static text itself.
      ASSERT_EQ(value(c.source), v) << label;
      const BAS_VALUE &r = *env.state.result;
      EXPECT_EQ(r.type, BAS_VT_NUMBER) << label;
      EXPECT_EQ(r.flags, 0) << label;
      EXPECT_EQ(r.text, c.holds ? basx::kTrue : basx::kFalse) << label;
    }
  }
  basx::setFastArithmetic(true);
}

TEST_F(Num, UnaryOperatorsWorkOnTheirOperandInPlace) {
  set("t", "x12.5");
  set("half", ".75");
  expectValues({
                   {"sgn(int(-0.5))", "-1"},
                   {"int(-0.5)", "-0"},
                   {"int(3.99)", "+3"},
                   {"int(half)", "+0"},
                   {"sgn(0)", "+0"},
                   {"sgn(0.01)", "+1"},
                   {"abs(-2.5)", "+2.5"},
                   {"-(5)", "-5"},
                   {"-(-5)", "+5"},
                   {"-(0)", "+0"},
                   {"str(5)", "+5"},
                   {"ustr(-5)", "5"},
                   {"-t", "-12.5"},
                   {"int(t)", "+12"},
               });
  // Logic: only the text +0 is false.
  expectValues({
                   {"not(+0.0)", "+0"},
                   {"not(0)", "+1"},
                   {"1 = 1 and 2 = 2", "+1"},
                   {"1 = 1 and 2 = 3", "+0"},
                   {"1 = 2 or 2 = 3", "+0"},
                   {"1 = 2 or 2 = 2", "+1"},
                   {"1 = 1 xor 2 = 2", "+0"},
                   {"1 = 2 xor 2 = 2", "+1"},
               });
}

TEST_F(Num, CheckDigitsOfTheKnownMethodsAndOutsideStandards) {
  expectValues({
                   {"cdv(1, +125)", "+1"},
                   {"cdc(1, +120)", "+5"},
                   {"cdv(1, 79927398713)", "+1"},  // a valid Luhn number
                   {"cdv(1, 79927398710)", "+0"},
                   {"cdc(1, 79927398710)", "+3"},
                   {"cdv(3, 0306406152)", "+1"},  // a valid ISBN-10
                   {"cdv(3, 0306406153)", "+0"},
                   {"cdc(2, 0)", "+11"},
                   {"cdc(7, 123)", "-1"},
                   {"cdv(7, 123)", "+0"},
                   {"cdc(1, -120)", "-1"},  // only a + number has a method
                   {"cdc(13, 0)", "+11"},
                   {"cdv(13, 0)", "+1"},
               });
  // Methods 11 to 18 give 1 to the modulus, never 0, and cdv holds exactly
  // when the value is the modulus.
  const int moduli[] = {11, 11, 11, 10, 7, 23, 7, 11};
  for (int m = 11; m <= 18; ++m) {
    for (int n = 0; n < 300; n += 7) {
      const std::string num = std::to_string(n * 1237);
      const std::string cdc = value(("cdc(" + std::to_string(m) + ", " + num + ")").c_str());
      const int got = std::stoi(cdc);
      EXPECT_GE(got, 1) << m << " " << num;
      EXPECT_LE(got, moduli[m - 11]) << m << " " << num;
      const std::string cdv = value(("cdv(" + std::to_string(m) + ", " + num + ")").c_str());
      EXPECT_EQ(cdv, got == moduli[m - 11] ? "+1" : "+0") << m << " " << num;
    }
  }
}

// The exact fast path gives the slow path's bytes: every pair of edge
// operands (carries past 19 and 38 digits, signs and zeros of both signs,
// cuts at the "ba2" decimals, operands and results just inside and just
// outside what the fast path holds, texts it leaves to the slow path),
// each operation, at "ba2" 20, 2, 38 and 40.
TEST_F(Num, ExactFastPathGivesTheSlowPathsBytes) {
  const char *operands[] = {
      "0", "+0", "-0", "1", "-1", "7", "+0.5", "-0,25", "007", "0.000", "+.", "-3.",
      "9999999999999999999", "10000000000000000000", "18446744073709551615", "-18446744073709551616",
      "-99999999999999999999.99", "0.00000000000000000001", "0.000000000000000000001", "-0.33333333333333333333",
      "123456789012345678901234567890123456", "1234567890123456789012345678901234567",
      "99999999999999999999999999999999999999", "0.99999999999999999999999999999999999",
      "100000000000000000.000000000000000001", "1e5", "12-", "", "abc", "7 7"};
  const char *sources[] = {"a+b", "a-b", "a*b", "a/b", "num(a)<num(b)", "num(a)=num(b)", "num(a)>=num(b)",
                           "num(a)<>num(b)"};
  std::vector<std::vector<uint8_t>> codes;
  for (const char *src : sources) codes.push_back(code(src));
  int compared = 0;
  for (const char *ba2 : {"20", "2", "38", "40"}) {
    env.custom("ba2", ba2);
    for (const char *a : operands) {
      for (const char *b : operands) {
        set("a", a);
        set("b", b);
        for (size_t k = 0; k < codes.size(); ++k) {
          basx::setFastArithmetic(false);
          const std::string slow = run(codes[k]);
          basx::setFastArithmetic(true);
          const std::string fast = run(codes[k]);
          ASSERT_EQ(fast, slow) << "a=\"" << a << "\" b=\"" << b << "\" " << sources[k] << " ba2 " << ba2;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
  env.custom("ba2", nullptr);
  // Known values through the fast path: a carry into the 20th digit, a cut,
  // and the zero of a product and of a quotient.
  expectValues({{"9999999999999999999 + 1", "+10000000000000000000"},
                {"18446744073709551615 + 1", "+18446744073709551616"},
                {"-0.5 * 3", "-1.5"},
                {"0.00000000001 * 0.00000000001", "+0"},
                {"1 / 300000000000000000000", "+0"},
                {"100000 / 7", "+14285.71428571428571428571"}});
}

TEST_F(Num, AResultTheWorkAreaCannotHoldGrowsTheBlockOrFailsNeverCut) {
  env.custom("ba1", "300");
  env.custom("ba2", "200");
  EXPECT_EQ(bas_xcur->capacity, 300);
  const std::string third = value("1/3");
  EXPECT_EQ(third, "+0." + std::string(200, '3'));
  EXPECT_GT(bas_xcur->capacity, 300);
  // A division that ends early needs no room for the decimals it could have.
  env.custom("ba2", "32767");
  EXPECT_EQ(value("10/4"), "+2.5");
  EXPECT_EQ(value("1/3"), "+0." + std::string(32767, '3'));

  // Operands of 30,000 digits: their sum still fits, their product never.
  env.custom("ba2", nullptr);
  const std::string big(30000, '9');
  set("a", big.c_str());
  set("b", "1");
  EXPECT_EQ(value("a+b"), "+1" + std::string(30000, '0'));
  set("b", big.c_str());
  EXPECT_EQ(value("a*b"), "!error 1");
  EXPECT_LE(bas_xcur->capacity, BAS_BLOCK_MAX);
  EXPECT_EQ(value("2*3"), "+6") << "the evaluator goes on after the failure";
}

}  // namespace
