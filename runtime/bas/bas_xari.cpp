// Arithmetic of the evaluator: + - * / on decimal texts, digit by digit in
// the work area of the value stack. Results are exact, then cut (never
// rounded) to the "ba2" decimals and made canonical (bs_nedi). A result the
// work area cannot hold grows the block; when it cannot grow the
// evaluation ends with BAS_XE_STACK rather than with digits missing.
// Operands of up to 36 digits take the exact fast path of bas_xfix.cpp
// first, which gives the same bytes.
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"

namespace {

using basx::NumView;

// The digit of v in column col, counted from the last of maxD decimal
// columns (column 0 is the maxD-th decimal).
inline int digitAt(const NumView &v, int32_t col, int32_t maxD) {
  if (col < maxD) {
    const int32_t k = maxD - 1 - col;
    return k < v.dl ? v.dp[k] - '0' : 0;
  }
  const int32_t j = col - maxD;
  return j < v.il ? v.ip[v.il - 1 - j] - '0' : 0;
}

// Pushes the digits [d, d + nd) (characters) with sign and decimals as a
// canonical number; d has room for bs_nedi in front and one byte behind.
int pushResult(char sign, char *d, int32_t nd, int32_t decimals) {
  d[-1] = sign;
  char *start = bs_nedi(d - 1, d + nd - 1, decimals);
  return basx::pushCopy(BAS_VT_NUMBER, start, std::strlen(start));
}

// Adds (or subtracts, when the signs differ) the operands with the signs
// given: the left and right slots after bs_dnpop.
int addSigned(char signA, char signB) {
  BAS_XCTX &x = basx::xc();
  const int32_t la = x.left->length, lb = x.right->length;
  const int32_t nd = la + lb;  // enough for every column and a carry
  if (!basx::waEnsure(nd + 5)) return -1;
  char *area = basx::waTake(nd + 5);
  char *d = area + 4;
  const NumView a = basx::view(x.left->text), b = basx::view(x.right->text);
  const int32_t maxD = a.dl > b.dl ? a.dl : b.dl;
  const int32_t cols = (a.il > b.il ? a.il : b.il) + maxD + 1;
  char *out = d + nd;  // written backwards
  char sign = signA;
  if (signA == signB) {
    int carry = 0;
    for (int32_t c = 0; c < cols; ++c) {
      const int s = digitAt(a, c, maxD) + digitAt(b, c, maxD) + carry;
      carry = s >= 10;
      *--out = static_cast<char>('0' + (carry ? s - 10 : s));
    }
  } else {
    // The smaller magnitude from the larger; the larger gives the sign.
    const int cmp = basx::magCmp(a, b);
    const NumView &big = cmp >= 0 ? a : b, &small = cmp >= 0 ? b : a;
    sign = cmp >= 0 ? signA : signB;
    int borrow = 0;
    for (int32_t c = 0; c < cols; ++c) {
      int s = digitAt(big, c, maxD) - digitAt(small, c, maxD) - borrow;
      borrow = s < 0;
      if (borrow) s += 10;
      *--out = static_cast<char>('0' + s);
    }
  }
  return pushResult(sign, out, static_cast<int32_t>(d + nd - out), maxD);
}

char flip(char sign) { return sign == '-' ? '+' : '-'; }

// The digits of a number as values 0 to 9, leading zeros dropped, into
// out; their count. The decimals are v.dl.
int32_t digitsOf(const NumView &v, uint8_t *out) {
  int32_t n = 0;
  for (int32_t i = 0; i < v.il; ++i) out[n++] = static_cast<uint8_t>(v.ip[i] - '0');
  for (int32_t i = 0; i < v.dl; ++i) out[n++] = static_cast<uint8_t>(v.dp[i] - '0');
  int32_t lead = 0;
  while (lead < n && out[lead] == 0) ++lead;
  if (lead > 0) std::memmove(out, out + lead, static_cast<size_t>(n - lead));
  return n - lead;
}

// Remainder r (nb + 1 digits) against divisor b (nb digits, first not 0).
bool notBelow(const uint8_t *r, const uint8_t *b, int32_t nb) {
  if (r[0] != 0) return true;
  return std::memcmp(r + 1, b, static_cast<size_t>(nb)) >= 0;
}

// r -= q * b, with b under the last nb digits of r. A column's difference
// lies in -90 to 9, so 90 more makes it a digit and a borrow of 0 to 9.
void subtractTimes(uint8_t *r, const uint8_t *b, int32_t nb, int q) {
  int borrow = 0;
  for (int32_t i = nb - 1; i >= 0; --i) {
    const int t = r[i + 1] - q * b[i] - borrow + 90;
    r[i + 1] = static_cast<uint8_t>(t % 10);
    borrow = 9 - t / 10;
  }
  r[0] = static_cast<uint8_t>(r[0] - borrow);
}

// The leading digits of a divisor b of nb digits, the first not 0, by which
// quotient digits are estimated.
struct Lead {
  int32_t n;    // digits taken: all, or 17
  uint64_t b;   // their value
};
Lead leadOf(const uint8_t *b, int32_t nb) {
  Lead l{nb < 17 ? nb : 17, 0};
  for (int32_t i = 0; i < l.n; ++i) l.b = l.b * 10 + b[i];
  return l;
}

// The next quotient digit of r / b (r < 10 b), taken off r: estimated from
// the leading digits of r and of b (never above the true digit, and below
// it only when the digits behind decide), then corrected.
int quotientDigit(uint8_t *r, const uint8_t *b, int32_t nb, const Lead &lead) {
  uint64_t rt = 0;
  for (int32_t i = 0; i <= lead.n; ++i) rt = rt * 10 + r[i];
  int q = static_cast<int>(lead.n == nb ? rt / lead.b : rt / (lead.b + 1));
  if (q > 0) subtractTimes(r, b, nb, q);
  while (lead.n < nb && notBelow(r, b, nb)) {
    subtractTimes(r, b, nb, 1);
    ++q;
  }
  return q;
}

}  // namespace

int bo_add(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (const int rc = basx::fixArith('+'); rc != basx::kFixNone) return rc;
  BAS_XCTX &x = basx::xc();
  return addSigned(x.left->text[0], x.right->text[0]);
}

int bo_sub(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (const int rc = basx::fixArith('-'); rc != basx::kFixNone) return rc;
  BAS_XCTX &x = basx::xc();
  return addSigned(x.left->text[0], flip(x.right->text[0]));
}

int bo_mul(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (const int rc = basx::fixArith('*'); rc != basx::kFixNone) return rc;
  BAS_XCTX &x = basx::xc();
  const int32_t la = x.left->length, lb = x.right->length;
  // Both digit strings, the column sums (32 bits each), then the product
  // with room for "+0." and the zeros of a product shorter than its
  // decimals.
  const int32_t sums = 4 * (la + lb) + 4;
  const int32_t need = la + lb + sums + (la + lb + 1) + (la + lb + 5);
  if (!basx::waEnsure(need)) return -1;
  auto *da = reinterpret_cast<uint8_t *>(basx::waTake(la));
  auto *db = reinterpret_cast<uint8_t *>(basx::waTake(lb));
  char *sumArea = basx::waTake(sums);
  char *area = basx::waTake(need - la - lb - sums);
  const NumView a = basx::view(x.left->text), b = basx::view(x.right->text);
  const int32_t na = digitsOf(a, da), nb = digitsOf(b, db);
  if (na == 0 || nb == 0) return basx::pushText(BAS_VT_NUMBER, basx::kFalse, 2);
  const int32_t decimals = a.dl + b.dl;
  const int32_t nd = na + nb;
  // Column k of the product collects every digit product a[i] * b[j] with
  // i + j + 1 = k (at most 81 times 65,535); the carries follow in one pass.
  auto *col = reinterpret_cast<uint32_t *>(sumArea + ((4 - reinterpret_cast<uintptr_t>(sumArea) % 4) % 4));
  std::memset(col, 0, sizeof(uint32_t) * static_cast<size_t>(nd));
  for (int32_t j = 0; j < nb; ++j) {
    const uint32_t bj = db[j];
    if (bj == 0) continue;
    uint32_t *c = col + j + 1;
    for (int32_t i = 0; i < na; ++i) c[i] += da[i] * bj;
  }
  const int32_t pad = decimals > nd ? decimals - nd : 0;
  char *p = area + 4 + pad;
  uint32_t carry = 0;
  for (int32_t k = nd - 1; k >= 0; --k) {
    const uint32_t t = col[k] + carry;
    p[k] = static_cast<char>('0' + t % 10);
    carry = t / 10;
  }
  return pushResult(a.sign == b.sign ? '+' : '-', p, nd, decimals);
}

int bo_div(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (const int rc = basx::fixArith('/'); rc != basx::kFixNone) return rc;
  BAS_XCTX &x = basx::xc();
  const int32_t la = x.left->length, lb = x.right->length;
  // Dividend, divisor and remainder digits at the top of the work area.
  if (!basx::waEnsure(la + 2 * lb + 1)) return -1;
  auto *da = reinterpret_cast<uint8_t *>(basx::waTake(la));
  auto *db = reinterpret_cast<uint8_t *>(basx::waTake(lb));
  auto *r = reinterpret_cast<uint8_t *>(basx::waTake(lb + 1));
  const NumView a = basx::view(x.left->text), b = basx::view(x.right->text);
  int32_t na = digitsOf(a, da);
  const int32_t nb = digitsOf(b, db);
  if (nb == 0) return basx::fail(BAS_XE_ZERODIV);
  const char sign = a.sign == b.sign ? '+' : '-';
  if (na == 0) return basx::pushText(BAS_VT_NUMBER, basx::kFalse, 2);
  // The quotient wanted is a * 10^(db + n - da) / b cut to an integer, read
  // with n decimals. Dividend digits beyond it are dropped first.
  const int32_t n = x.decimals;
  int32_t e = b.dl + n - a.dl;
  if (e < 0) {
    na += e;
    if (na <= 0) return basx::pushText(BAS_VT_NUMBER, basx::kFalse, 2);
    e = 0;
  }
  const int32_t positions = na + e;  // the dividend's digits, then e zeros
  // The quotient's digits grow upwards from the bottom of the work area,
  // behind room for "+0." and the zeros in front of its first decimal
  // (at most the dividend's decimals). Offsets: growing the block moves
  // the top of the work area, not the bottom.
  const int32_t front = 4 + a.dl;
  int32_t qStart = basx::lowMark() + front;
  const auto offA = static_cast<int32_t>(reinterpret_cast<char *>(da) - reinterpret_cast<char *>(x.base));
  const int32_t fromTop = x.capacity - offA;  // da, db and r keep their distance to the block's end
  auto rebase = [&]() {
    da = x.base + x.capacity - fromTop;
    db = da - lb;
    r = db - (lb + 1);
  };
  // waTake went downwards: da is highest, then db, then r.
  // The quotient's first nb - 1 digits are 0: those dividend digits go
  // straight into the remainder.
  int32_t produced = 0;
  const int32_t skipped = nb - 1 < na ? nb - 1 : na;
  const Lead lead = leadOf(db, nb);
  std::memset(r, 0, static_cast<size_t>(nb + 1));
  std::memcpy(r + nb + 1 - skipped, da, static_cast<size_t>(skipped));
  for (int32_t k = skipped; k < positions; ++k) {
    if (qStart + produced + 2 > x.waEnd) {
      if (!basx::grow(1024)) return basx::fail(BAS_XE_STACK);
      rebase();
    }
    std::memmove(r, r + 1, static_cast<size_t>(nb));
    r[nb] = k < na ? da[k] : 0;
    const int q = quotientDigit(r, db, nb, lead);
    x.base[qStart + produced++] = static_cast<uint8_t>('0' + q);
    if (k >= na - 1) {
      bool rest = false;
      for (int32_t i = 0; i <= nb && !rest; ++i) rest = r[i] != 0;
      if (!rest) break;  // every later digit is 0
    }
  }
  // Positions not produced are zeros: they lower the decimals, or become
  // integer zeros when they pass them.
  int32_t decimals = n - (positions - skipped - produced);
  while (decimals < 0) {
    if (qStart + produced + 2 > x.waEnd) {
      if (!basx::grow(1024)) return basx::fail(BAS_XE_STACK);
      rebase();
    }
    x.base[qStart + produced++] = '0';
    ++decimals;
  }
  return pushResult(sign, reinterpret_cast<char *>(x.base + qStart), produced, decimals);
}
