// Decimal numbers of the evaluator: converting texts to numbers, the
// canonical form, operands made numbers, and comparing numbers. A number is
// a text: sign, digits, at most one separator ('.' or ','); see
// veq/bas_expr.h.
#include <cstring>

#include "bas_int.h"

namespace basx {

char kTrue[3] = "+1";
char kFalse[3] = "+0";
char kMinusOne[3] = "-1";

int pushTruth(bool value) { return pushTextRead(BAS_VT_NUMBER, value ? kTrue : kFalse, 2); }

bool isFalse(const BAS_VALUE &v) { return v.length == 2 && std::strcmp(v.text, "+0") == 0; }

bool wellFormed(const char *text, size_t len) {
  if (len == 0 || (text[0] != '+' && text[0] != '-')) return false;
  bool sep = false;
  for (size_t i = 1; i < len; ++i) {
    if (isDigit(text[i])) continue;
    if (!isSep(text[i]) || sep) return false;
    sep = true;
  }
  return text[len] == '\0';
}

NumView view(const char *text) {
  NumView v{'+', text, 0, text, 0};
  const char *p = text;
  if (*p == '+' || *p == '-') v.sign = *p++;
  while (*p == '0') ++p;
  v.ip = p;
  while (isDigit(*p)) ++p;
  v.il = static_cast<int32_t>(p - v.ip);
  if (isSep(*p)) {
    v.dp = ++p;
    while (isDigit(*p)) ++p;
    v.dl = static_cast<int32_t>(p - v.dp);
    while (v.dl > 0 && v.dp[v.dl - 1] == '0') --v.dl;
  }
  return v;
}

int magCmp(const NumView &a, const NumView &b) {
  if (a.il != b.il) return a.il < b.il ? -1 : 1;
  if (int c = std::memcmp(a.ip, b.ip, static_cast<size_t>(a.il))) return c;
  const int32_t n = a.dl < b.dl ? a.dl : b.dl;
  if (int c = std::memcmp(a.dp, b.dp, static_cast<size_t>(n))) return c;
  return a.dl == b.dl ? 0 : (a.dl < b.dl ? -1 : 1);  // the longer has a non-zero digit more
}

char *numConvert(char *low, char *high, const char *text, size_t len) {
  if (high - low < 3) return nullptr;
  char *w = high - 1;
  *w = '\0';
  char sign = 0;
  bool sep = false, copied = false;
  // From the last character to the first: the writer never passes the
  // reader, so the text may be converted where it stands.
  for (size_t i = len; i-- > 0;) {
    const char c = text[i];
    if (isDigit(c) || (isSep(c) && !sep)) {
      if (w == low) return nullptr;
      sep = sep || isSep(c);
      *--w = c;
      copied = true;
    } else if ((c == '+' || c == '-') && (i == 0 || i == len - 1) && sign == 0) {
      sign = c;
    }
  }
  if (sign == 0) {
    if (!copied) {
      if (w == low) return nullptr;
      *--w = '0';
    }
    sign = '+';
  }
  if (w == low) return nullptr;
  *--w = sign;
  return w;
}

int toNumber(BAS_VALUE *slot) {
  if (slot->type == BAS_VT_NUMBER && wellFormed(slot->text, slot->length)) return 0;
  const size_t len = slot->length;
  char *start;
  if ((slot->flags & BAS_VF_HEAP) != 0) {
    // A heap text has two spare bytes in front of it for the sign and a 0.
    start = numConvert(slot->text - 2, slot->text + len + 1, slot->text, len);
  } else {
    if (!waEnsure(static_cast<int32_t>(len) + 3)) return -1;
    char *area = waTake(static_cast<int32_t>(len) + 3);
    start = numConvert(area, area + len + 3, slot->text, len);
  }
  if (start == nullptr) return fail(BAS_XE_STACK);
  slot->text = start;
  slot->length = static_cast<uint16_t>(std::strlen(start));
  slot->type = BAS_VT_NUMBER;
  return 0;
}

}  // namespace basx

extern "C" {

char *bs_num(char *low, char *high, const char *text) {
  if (text == nullptr) text = "";
  return basx::numConvert(low, high, text, std::strlen(text));
}

char *bs_nedi(char *start, char *lastDigit, int decimals) {
  const int32_t maxDecimals = basx::xc().decimals;
  char sign = '+';
  char *d = start;
  if (*d == '+' || *d == '-') sign = *d++;
  int32_t nd = static_cast<int32_t>(lastDigit - d + 1);
  if (nd < 0) nd = 0;
  int32_t dec = decimals > 0 ? decimals : 0;
  if (dec > maxDecimals) {
    const int32_t cut = dec - maxDecimals;
    nd = cut > nd ? 0 : nd - cut;
    dec = maxDecimals;
  }
  while (dec > 0 && nd > 0 && d[nd - 1] == '0') --nd, --dec;
  int32_t intCount = nd - dec;
  while (intCount > 0 && *d == '0') ++d, --nd, --intCount;
  bool zero = true;
  for (int32_t i = 0; i < nd && zero; ++i) zero = d[i] == '0';
  char *end = d + nd;
  if (zero) {
    std::memcpy(end - 2, "+0", 3);
    return end - 2;
  }
  *end = '\0';
  if (dec == 0) {
    d[-1] = sign;
    return d - 1;
  }
  if (intCount > 0) {
    std::memmove(d - 1, d, static_cast<size_t>(intCount));
    d[intCount - 1] = '.';
    d[-2] = sign;
    return d - 2;
  }
  // No integer digit: sign, "0.", the zeros the digits lack, the digits.
  const int32_t zeros = dec - nd;
  char *p = d - zeros;
  std::memset(p, '0', static_cast<size_t>(zeros));
  p[-1] = '.';
  p[-2] = '0';
  p[-3] = sign;
  return p - 3;
}

int bs_dnpop(void) {
  BAS_XCTX &x = basx::xc();
  basx::popOperands();
  if (basx::toNumber(x.right) != 0 || basx::toNumber(x.left) != 0) return -1;
  return 0;
}

int bs_nistk(void) {
  if (basx::stackEmpty()) return basx::pushText(BAS_VT_NUMBER, basx::kFalse, 2) == 0 ? bs_nistk() : -1;
  const int32_t off = basx::topOff();
  BAS_VALUE v = basx::itemAt(off);
  const bool number = v.type == BAS_VT_NUMBER && basx::wellFormed(v.text, v.length);
  if ((v.flags & BAS_VF_HEAP) != 0) {
    if (number) return 0;
    if (basx::toNumber(&v) != 0) return -1;
    basx::putItem(off, v);  // the text still ends where it ended
    return 0;
  }
  bs_wa();
  if (!number && basx::toNumber(&v) != 0) return -1;
  bs_pop(nullptr);
  return basx::pushCopy(BAS_VT_NUMBER, v.text, v.length, static_cast<uint8_t>(v.flags & BAS_VF_EMPTY));
}

int bs_numcmp(const char *left, const char *right) {
  const basx::NumView a = basx::view(left), b = basx::view(right);
  if (a.sign != b.sign) return a.sign == '+' ? 1 : -1;
  if (a.zero() && b.zero()) return 0;
  const int c = basx::magCmp(a, b);
  return a.sign == '-' ? -c : c;
}

int bs_empcmp(void) {
  BAS_XCTX &x = basx::xc();
  const bool l = (x.left->flags & BAS_VF_EMPTY) != 0, r = (x.right->flags & BAS_VF_EMPTY) != 0;
  if (l && r) return 0;
  if (l) return -1;
  if (r) return 1;
  return 2;
}

}  // extern "C"
