// Check digits of the evaluator: cdv (is the number's check digit right?)
// and cdc (the check digit a number needs). The method is the left
// operand's integer part; it counts only for a number with the sign '+'.
// The number's characters are taken from its last back to the one behind
// the sign, each by its low four bits.
#include <cstdio>
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"

namespace {

struct Table {
  int modulus;
  int count;
  int weights[12];
};

// Methods 11 to 18: weights in table order, applied from the last one
// backwards and starting again at the last.
constexpr Table kTables[8] = {
    {11, 12, {1, 8, 2, 6, 3, 7, 9, 5, 8, 4, 2, 1}},
    {11, 8, {10, 14, 24, 16, 30, 18, 35, 16}},
    {11, 4, {6, 3, 5, 2}},
    {10, 5, {13, 11, 7, 5, 3}},
    {7, 5, {2, 4, 1, 6, 3}},
    {23, 5, {6, 16, 8, 8, 64}},
    {7, 4, {3, 1, 4, 2}},
    {11, 8, {9, 8, 7, 6, 5, 4, 3, 2}},
};

constexpr int kUnknown = -1;

// The method of the left operand: its integer part, or kUnknown.
int methodOf(const BAS_VALUE &method, const BAS_VALUE &number) {
  if (number.text[0] != '+') return kUnknown;
  const basx::NumView v = basx::view(method.text);
  if (v.sign != '+' || v.il > 2) return kUnknown;
  int m = 0;
  for (int32_t i = 0; i < v.il; ++i) m = m * 10 + (v.ip[i] - '0');
  return (m >= 1 && m <= 3) || (m >= 11 && m <= 18) ? m : kUnknown;
}

// The check value of a method, with the modulus it works in.
int checkValue(int method, const char *number, size_t len, int *modulus) {
  long sum = 0;
  int pos = 0;
  for (size_t i = len; i-- > 1; ++pos) {
    const int digit = number[i] & 0x0F;
    if (method == 1) {
      int p = digit * (pos % 2 == 0 ? 1 : 2);
      sum += p > 9 ? p - 9 : p;
    } else if (method == 2) {
      sum += digit * (pos % 11 + 1);
    } else if (method == 3) {
      sum += digit * (pos % 10 + 1);
    } else {
      const Table &t = kTables[method - 11];
      sum += digit * t.weights[t.count - 1 - pos % t.count];
    }
  }
  switch (method) {
    case 1: *modulus = 10; return sum == 0 ? 0 : static_cast<int>((10 - sum % 10) % 10);
    case 2:
    case 3: *modulus = 11; return sum == 0 ? 11 : static_cast<int>((11 - sum % 11) % 11);
    default: {
      const int m = kTables[method - 11].modulus;
      *modulus = m;
      return m - static_cast<int>(sum % m);
    }
  }
}

}  // namespace

int bo_cdv(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (bs_dnpop() != 0) return -1;
  BAS_XCTX &x = basx::xc();
  const int method = methodOf(*x.left, *x.right);
  bool right = false;
  if (method != kUnknown) {
    int modulus = 0;
    const int value = checkValue(method, x.right->text, x.right->length, &modulus);
    // Methods 11 to 18 never give 0: a sum that is a multiple of the
    // modulus gives the modulus itself.
    right = method <= 3 ? value == 0 : value == modulus;
  }
  return basx::pushTruth(right);
}

int bo_cdc(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  if (bs_dnpop() != 0) return -1;
  BAS_XCTX &x = basx::xc();
  const int method = methodOf(*x.left, *x.right);
  if (method == kUnknown) return basx::pushText(BAS_VT_NUMBER, basx::kMinusOne, 2);
  int modulus = 0;
  char text[16];
  std::snprintf(text, sizeof text, "+%d", checkValue(method, x.right->text, x.right->length, &modulus));
  return basx::pushCopy(BAS_VT_NUMBER, text, std::strlen(text));
}
