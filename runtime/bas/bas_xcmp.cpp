// Comparisons, unary number operators and logic of the evaluator. Truth
// values are the numbers "+1" and "+0"; only the text "+0" is false. An
// empty value sorts before every other value and equals only an empty one.
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"

namespace {

// comparisonHolds, inline for the operators here.
[[gnu::always_inline]] inline bool holdsFor(int op, int first, int c) {
  switch (op - first) {
    case 0: return c == 0;
    case 1: return c >= 0;
    case 2: return c > 0;
    case 3: return c <= 0;
    case 4: return c < 0;
    default: return c != 0;
  }
}

}  // namespace

namespace basx {

bool comparisonHolds(int op, int first, int c) { return holdsFor(op, first, c); }

}  // namespace basx

namespace {

int textCompare(const BAS_VALUE &l, const BAS_VALUE &r) {
  const size_t n = l.length < r.length ? l.length : r.length;
  if (int c = std::memcmp(l.text, r.text, n)) return c;
  return l.length == r.length ? 0 : (l.length < r.length ? -1 : 1);
}

// The top value as an item that may be changed in place (bs_nistk).
struct Top {
  int32_t off;
  BAS_VALUE v;
};
bool numberTop(Top &t) {
  if (bs_nistk() != 0) return false;
  t.off = basx::topOff();
  t.v = basx::itemAt(t.off);
  return true;
}

}  // namespace

int bo_acmp(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  const int op = *(*cursor)++;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.right);
  basx::popOperand(x.left);
  int c = bs_empcmp();
  if (c == 2) c = textCompare(*x.left, *x.right);
  return basx::pushTruth(holdsFor(op, 2, c));
}

int bo_ncmp(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  const int op = *(*cursor)++;
  int c = 0;
  const int rc = basx::fixCompare(&c);
  if (rc < 0) return -1;
  if (rc == basx::kFixNone) {
    BAS_XCTX &x = basx::xc();
    c = bs_empcmp();
    if (c == 2) c = bs_numcmp(x.left->text, x.right->text);
  }
  // pushTruth, inline.
  return basx::pushTextRead(BAS_VT_NUMBER, holdsFor(op, 8, c) ? basx::kTrue : basx::kFalse, 2);
}

int bo_neg(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  if (t.v.text[0] == '-')
    t.v.text[0] = '+';
  else if (std::strcmp(t.v.text, "+0") != 0)
    t.v.text[0] = '-';
  return 0;
}

int bo_abs(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  t.v.text[0] = '+';
  return 0;
}

int bo_int(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  const size_t at = std::strcspn(t.v.text, ".,");
  if (at == 1 && at < t.v.length) {
    std::memcpy(t.v.text, "+0", 3);  // nothing before the separator
    t.v.length = 2;
  } else if (at < t.v.length) {
    t.v.text[at] = '\0';
    t.v.length = static_cast<uint16_t>(at);
  }
  basx::putItem(t.off, t.v);
  return 0;
}

int bo_sgn(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  const int c = bs_numcmp(t.v.text, "+0");
  bs_pop(nullptr);
  return basx::pushText(BAS_VT_NUMBER, c > 0 ? basx::kTrue : c < 0 ? basx::kMinusOne : basx::kFalse, 2);
}

int bo_num(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  t.v.flags &= static_cast<uint8_t>(~BAS_VF_EMPTY);  // an empty value is "+0" now
  basx::putItem(t.off, t.v);
  return 0;
}

int bo_str(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  t.v.type = BAS_VT_TEXT;
  basx::putItem(t.off, t.v);
  return 0;
}

int bo_ustr(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  Top t;
  if (!numberTop(t)) return -1;
  if (t.v.text[0] == '+' || t.v.text[0] == '-') {
    ++t.v.text;
    --t.v.length;
  }
  if (t.v.length == 0) t.v.flags |= BAS_VF_EMPTY;
  t.v.type = BAS_VT_TEXT;
  basx::putItem(t.off, t.v);
  return 0;
}

int bo_logic(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  const int op = *(*cursor)++;
  BAS_XCTX &x = basx::xc();
  if (op == 44) {
    basx::popOperand(x.left);
    return basx::pushTruth(basx::isFalse(*x.left));
  }
  if (bs_dnpop() != 0) return -1;
  const bool l = basx::isFalse(*x.left), r = basx::isFalse(*x.right);
  switch (op) {
    case 45: return basx::pushTruth(!l && !r);
    case 46: return basx::pushTruth(!l || !r);
    default: return basx::pushTruth(l != r);
  }
}
