// Exact decimal arithmetic on digit strings (see sql_dec.h). Magnitudes are
// plain decimal digit strings; operands are first brought to one scale by
// appending zeros, so that adding and comparing work digit by digit.
#include "sql_dec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace veq::sql {

namespace {

void stripLeading(std::string &s) {
  std::size_t z = 0;
  while (z < s.size() && s[z] == '0') ++z;
  s.erase(0, z);
}

DecNum normal(DecNum d) {
  stripLeading(d.digits);
  if (d.digits.empty()) d.neg = false;
  return d;
}

// Both at the larger scale.
void align(DecNum &a, DecNum &b) {
  if (a.scale < b.scale) a.digits.append(static_cast<std::size_t>(b.scale - a.scale), '0'), a.scale = b.scale;
  if (b.scale < a.scale) b.digits.append(static_cast<std::size_t>(a.scale - b.scale), '0'), b.scale = a.scale;
}

// Magnitudes (leading zeros allowed).
int cmpMag(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string addMag(const std::string &a, const std::string &b) {
  std::string r;
  int carry = 0;
  for (std::size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
    int s = carry;
    if (i < a.size()) s += a[a.size() - 1 - i] - '0';
    if (i < b.size()) s += b[b.size() - 1 - i] - '0';
    r.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  return {r.rbegin(), r.rend()};
}

// a - b for a >= b.
std::string subMag(const std::string &a, const std::string &b) {
  std::string r;
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int s = a[a.size() - 1 - i] - '0' - borrow;
    if (i < b.size()) s -= b[b.size() - 1 - i] - '0';
    borrow = s < 0;
    r.push_back(static_cast<char>('0' + (s + 10) % 10));
  }
  std::string out(r.rbegin(), r.rend());
  stripLeading(out);
  return out;
}

}  // namespace

bool dec_parse(std::string_view t, DecNum &out) {
  std::size_t i = 0, e = t.size();
  while (i < e && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  while (e > i && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  DecNum d;
  if (i < e && (t[i] == '+' || t[i] == '-')) d.neg = t[i++] == '-';
  bool any = false;
  while (i < e && std::isdigit(static_cast<unsigned char>(t[i]))) d.digits += t[i++], any = true;
  if (i < e && t[i] == '.') {
    ++i;
    while (i < e && std::isdigit(static_cast<unsigned char>(t[i]))) d.digits += t[i++], ++d.scale, any = true;
  }
  if (!any || i != e) return false;
  out = normal(std::move(d));
  return true;
}

bool dec_fromDouble(double v, DecNum &out) {
  if (!std::isfinite(v)) return false;
  char b[64];
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(b, sizeof b, "%.*e", prec - 1, v);
    if (std::strtod(b, nullptr) == v) break;
  }
  // b is "[-]d[.ddd]e[+-]xx": the mantissa's digits and its exponent.
  DecNum d;
  const char *p = b;
  if (*p == '-') d.neg = true, ++p;
  int mantDecimals = -1;
  for (; *p && *p != 'e'; ++p) {
    if (*p == '.')
      mantDecimals = 0;
    else
      d.digits += *p, mantDecimals += mantDecimals >= 0;
  }
  if (mantDecimals < 0) mantDecimals = 0;
  const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  d.scale = mantDecimals - exp;
  if (d.scale < 0) d.digits.append(static_cast<std::size_t>(-d.scale), '0'), d.scale = 0;
  // No trailing zeros after the point: 1.50 is the double's 1.5.
  while (d.scale > 0 && !d.digits.empty() && d.digits.back() == '0') d.digits.pop_back(), --d.scale;
  out = normal(std::move(d));
  return true;
}

DecNum dec_fromInt(long long v) {
  DecNum d;
  d.neg = v < 0;
  const unsigned long long a = d.neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  d.digits = std::to_string(a);
  return normal(std::move(d));
}

std::string dec_text(const DecNum &d, bool plus) {
  std::string digits = d.digits;
  const std::size_t sc = static_cast<std::size_t>(d.scale);
  if (digits.size() <= sc) digits.insert(0, sc + 1 - digits.size(), '0');
  std::string out = d.neg && !d.digits.empty() ? "-" : plus ? "+" : "";
  out.append(digits, 0, digits.size() - sc);
  if (sc) out += "." + digits.substr(digits.size() - sc);
  return out;
}

double dec_toDouble(const DecNum &d) { return std::strtod(dec_text(d).c_str(), nullptr); }

DecNum dec_add(const DecNum &x, const DecNum &y) {
  DecNum a = x, b = y;
  align(a, b);
  DecNum r;
  r.scale = a.scale;
  if (a.neg == b.neg) {
    r.neg = a.neg;
    r.digits = addMag(a.digits, b.digits);
  } else if (cmpMag(a.digits, b.digits) >= 0) {
    r.neg = a.neg;
    r.digits = subMag(a.digits, b.digits);
  } else {
    r.neg = b.neg;
    r.digits = subMag(b.digits, a.digits);
  }
  return normal(std::move(r));
}

DecNum dec_neg(DecNum a) {
  a.neg = !a.neg;
  return normal(std::move(a));
}

DecNum dec_sub(const DecNum &a, const DecNum &b) { return dec_add(a, dec_neg(b)); }

DecNum dec_mul(const DecNum &a, const DecNum &b) {
  DecNum r;
  r.scale = a.scale + b.scale;
  r.neg = a.neg != b.neg;
  if (a.digits.empty() || b.digits.empty()) return normal(std::move(r));
  std::vector<int> acc(a.digits.size() + b.digits.size(), 0);
  for (std::size_t i = a.digits.size(); i-- > 0;)
    for (std::size_t j = b.digits.size(); j-- > 0;) acc[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
  for (std::size_t k = acc.size(); k-- > 1;) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  for (int v : acc) r.digits.push_back(static_cast<char>('0' + v));
  return normal(std::move(r));
}

namespace {

// The weight and value of the first non-zero group of four digits, the
// groups counted from the point (group 0 holds the units, -1 the first four
// decimals), as PostgreSQL keeps a numeric; 0 and 0 for zero.
void firstGroup(const DecNum &d, int &weight, int &value) {
  weight = value = 0;
  if (d.digits.empty()) return;
  const int intDigits = static_cast<int>(d.digits.size()) - d.scale;  // may be <= 0
  // The place (0 = units, -1 = first decimal) of the leading digit.
  const int place = intDigits - 1;
  weight = place >= 0 ? place / 4 : -((-place - 1) / 4) - 1;
  const int groupLow = weight * 4;  // place of the group's last digit
  value = 0;
  for (int p = groupLow + 3; p >= groupLow; --p) {
    const int k = intDigits - 1 - p;  // index into digits
    value = value * 10 +
            (k >= 0 && k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] - '0' : 0);
  }
}

// Long division of magnitudes: quotient and remainder.
void divMag(const std::string &n, const std::string &d, std::string &q, std::string &r) {
  q.clear();
  r.clear();
  for (char c : n) {
    r.push_back(c);
    stripLeading(r);
    int times = 0;
    while (cmpMag(r, d) >= 0) {
      r = subMag(r, d);
      ++times;
    }
    q.push_back(static_cast<char>('0' + times));
  }
  stripLeading(q);
}

}  // namespace

DecNum dec_div(const DecNum &a, const DecNum &b) {
  int w1, f1, w2, f2;
  firstGroup(a, w1, f1);
  firstGroup(b, w2, f2);
  int qweight = w1 - w2;
  if (f1 <= f2) --qweight;
  int rscale = 16 - qweight * 4;
  rscale = std::max({rscale, a.scale, b.scale, 0});
  rscale = std::min(rscale, 1000);
  // round(A * 10^e / B) with e = b.scale - a.scale + rscale.
  const int e = b.scale - a.scale + rscale;
  std::string n = a.digits, d = b.digits;
  if (e >= 0)
    n.append(static_cast<std::size_t>(e), '0');
  else
    d.append(static_cast<std::size_t>(-e), '0');
  std::string q, r;
  divMag(n, d, q, r);
  if (cmpMag(addMag(r, r), d) >= 0) q = addMag(q, "1");
  DecNum out;
  out.neg = a.neg != b.neg;
  out.digits = q;
  out.scale = rscale;
  return normal(std::move(out));
}

int dec_cmp(const DecNum &x, const DecNum &y) {
  const bool xz = x.digits.empty(), yz = y.digits.empty();
  if (xz && yz) return 0;
  const bool xn = x.neg && !xz, yn = y.neg && !yz;
  if (xn != yn) return xn ? -1 : 1;
  DecNum a = x, b = y;
  align(a, b);
  const int m = cmpMag(a.digits, b.digits);
  return xn ? -m : m;
}

DecNum dec_round(const DecNum &a, int scale) {
  DecNum r = a;
  if (scale < 0) scale = 0;
  if (r.scale <= scale) {
    r.digits.append(static_cast<std::size_t>(scale - r.scale), '0');
    r.scale = scale;
    return normal(std::move(r));
  }
  const std::size_t drop = static_cast<std::size_t>(r.scale - scale);
  std::string keep = r.digits.size() > drop ? r.digits.substr(0, r.digits.size() - drop) : "";
  const char first = r.digits.size() >= drop ? r.digits[r.digits.size() - drop] : '0';
  if (first >= '5') keep = addMag(keep, "1");
  r.digits = keep;
  r.scale = scale;
  return normal(std::move(r));
}

int dec_intDigits(const DecNum &a) {
  const int n = static_cast<int>(a.digits.size()) - a.scale;
  return n > 0 ? n : 0;
}

}  // namespace veq::sql
