// Exact decimal numbers of any length for the SQLite back end, which has no
// decimal type of its own: a value is its digits and a scale (the number of
// decimals), so 12.30 is digits "1230", scale 2. Sums and differences keep
// the larger scale of their operands, products the sum of both, as
// PostgreSQL's numeric does; rounding is half away from zero.
#pragma once

#include <string>
#include <string_view>

namespace veq::sql {

struct DecNum {
  bool neg = false;
  std::string digits;  // no leading zeros; empty for zero
  int scale = 0;       // decimals: the value is digits * 10^-scale
};

// Reads "[+|-]digits[.digits]" (blanks around allowed, at least one digit);
// false when the text is no such number.
bool dec_parse(std::string_view text, DecNum &out);
// The shortest decimal that reads back as the double (its scale that of the
// shortest form: 12.3 gives scale 1); false for infinities and NaN.
bool dec_fromDouble(double d, DecNum &out);
DecNum dec_fromInt(long long v);
// The value as text: "-12.30", "0.00"; with `plus` a non-negative value
// starts with '+'. Zero never has a '-'.
std::string dec_text(const DecNum &d, bool plus = false);
double dec_toDouble(const DecNum &d);

DecNum dec_add(const DecNum &a, const DecNum &b);
DecNum dec_sub(const DecNum &a, const DecNum &b);
DecNum dec_mul(const DecNum &a, const DecNum &b);
DecNum dec_neg(DecNum a);
// a / b rounded half away from zero to the scale PostgreSQL's numeric
// division chooses: at least 16 significant digits, at least the scale of
// either operand, at most 1,000 decimals. b must not be zero.
DecNum dec_div(const DecNum &a, const DecNum &b);
// -1, 0 or 1; 12.3 equals 12.30.
int dec_cmp(const DecNum &a, const DecNum &b);
// The value at `scale` decimals, rounded half away from zero or padded.
DecNum dec_round(const DecNum &a, int scale);
// Digits before the point (0 for |a| < 1).
int dec_intDigits(const DecNum &a);

}  // namespace veq::sql
