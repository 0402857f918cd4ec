// Text operators of the evaluator: & (14), substring (15), len (29), pos
// with two (33) and three operands (80), rpos (81), hex (61), the character
// classes (55) and the case conversions (56). Operands are popped the last
// pushed first; results are pushed as heap copies, texts with type 0xCF,
// numbers with 0xCE. A text's length is its value item's length, except
// for len, which counts up to the terminator.
#include <cstdio>
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"

namespace basx {

size_t textLength(const BAS_VALUE &v) { return v.length != 0 ? v.length : std::strlen(v.text); }

bool popWhole(BAS_VALUE *slot, Whole *w) {
  popOperand(slot);
  bs_wa();
  if (toNumber(slot) != 0) return false;
  const NumView n = view(slot->text);
  w->negative = n.sign == '-' && !n.zero();
  uint64_t m = kWholeHuge;
  if (n.il <= 18) {
    m = 0;
    for (int32_t i = 0; i < n.il; ++i) m = m * 10 + static_cast<unsigned>(n.ip[i] - '0');
  }
  w->magnitude = m;
  // The number is read: the slot lets go of its text, which the conversion
  // may have put at the top of the work area, so that the next operand's
  // conversion has the room below it (a slot's text is kept out of the
  // work area while the slot holds it).
  setEmpty(slot);
  return true;
}

int pushCount(size_t n) {
  if (n == 0) return pushText(BAS_VT_NUMBER, kFalse, 2);
  char text[24];
  const int len = std::snprintf(text, sizeof text, "+%zu", n);
  return pushCopy(BAS_VT_NUMBER, text, static_cast<size_t>(len));
}

}  // namespace basx

namespace {

using basx::textLength;

// The position (from 1) of the first occurrence of p in t at or after
// index from, 0 when there is none.
size_t findFrom(const char *t, size_t tl, const char *p, size_t pl, size_t from) {
  if (pl == 0 || from > tl || pl > tl - from) return 0;
  const void *at = memmem(t + from, tl - from, p, pl);
  return at != nullptr ? static_cast<size_t>(static_cast<const char *>(at) - t) + 1 : 0;
}

bool isSmall(uint8_t c) { return (c >= 'a' && c <= 'z') || c >= 224; }
bool isCapital(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223); }
bool isLetter(uint8_t c) { return isSmall(c) || isCapital(c); }
bool isNumeral(uint8_t c) { return c >= '0' && c <= '9'; }

bool inClass(int cls, uint8_t c) {
  switch (cls) {
    case 0: return isLetter(c);
    case 1: return isCapital(c);
    case 2: return isSmall(c);
    case 3: return isNumeral(c);
    default: return isNumeral(c) || isLetter(c);
  }
}

// The sub-function byte behind opcodes 55 and 56; the cursor goes past it.
bool subFunction(const uint8_t **cursor, int *sub) {
  if (basx::xc().cur->end - *cursor < 2) return false;
  *sub = (*cursor)[1];
  *cursor += 2;
  return true;
}

// A hexadecimal digit as the operator reads it: below ':' by its low four
// bits, anything else by the low four bits of its code + 9.
int hexDigit(uint8_t c) { return c < ':' ? c & 0x0F : (c + 9) & 0x0F; }

}  // namespace

int bo_concat(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.right);
  basx::popOperand(x.left);
  const size_t la = textLength(*x.left), lb = textLength(*x.right);
  basx::Temp<2048> joined;
  char *p = joined.reserve(la + lb + 1);
  if (p == nullptr) return basx::fail(BAS_XE_STACK);
  std::memcpy(p, x.left->text, la);
  std::memcpy(p + la, x.right->text, lb);
  return basx::pushCopy(BAS_VT_TEXT, p, la + lb);
}

int bo_substr(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::Whole start, count;
  if (!basx::popWhole(x.third, &count) || !basx::popWhole(x.right, &start)) return -1;
  basx::popOperand(x.left);
  const size_t tl = x.left->length;
  if (start.negative || count.negative || start.magnitude == 0 || count.magnitude == 0 || start.magnitude > tl)
    return basx::pushEmpty();
  const size_t from = static_cast<size_t>(start.magnitude) - 1;
  const size_t n = count.magnitude < tl - from ? static_cast<size_t>(count.magnitude) : tl - from;
  return basx::pushCopy(BAS_VT_TEXT, x.left->text + from, n);
}

int bo_len(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  return basx::pushCount(std::strlen(x.left->text));
}

int bo_pos(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  const int op = *(*cursor)++;
  BAS_XCTX &x = basx::xc();
  basx::Whole start{};
  if (op == 80 && !basx::popWhole(x.third, &start)) return -1;
  basx::popOperand(x.right);
  basx::popOperand(x.left);
  const size_t tl = textLength(*x.left), pl = textLength(*x.right);
  size_t skip = 0;
  if (!start.negative && start.magnitude > 0) {
    if (start.magnitude - 1 > tl) return basx::pushCount(0);
    skip = static_cast<size_t>(start.magnitude) - 1;
  }
  return basx::pushCount(findFrom(x.left->text, tl, x.right->text, pl, skip));
}

int bo_rpos(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::Whole limit;
  if (!basx::popWhole(x.third, &limit)) return -1;
  basx::popOperand(x.right);
  basx::popOperand(x.left);
  const char *t = x.left->text, *p = x.right->text;
  const size_t tl = textLength(*x.left), pl = textLength(*x.right);
  if (pl == 0 || pl > tl) return basx::pushCount(0);
  // The limit is read as an unsigned number: a negative one is beyond
  // every text.
  size_t last = limit.negative || limit.magnitude > tl ? tl : static_cast<size_t>(limit.magnitude);
  if (last > tl - pl + 1) last = tl - pl + 1;
  for (size_t i = last; i > 0; --i)
    if (std::memcmp(t + i - 1, p, pl) == 0) return basx::pushCount(i);
  return basx::pushCount(0);
}

int bo_hex(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  const auto *t = reinterpret_cast<const uint8_t *>(x.left->text);
  const size_t tl = textLength(*x.left);
  int value = 0;
  for (size_t i = 0; i < tl && i < 2; ++i) value = value * 16 + hexDigit(t[i]);
  if (value == 0) return basx::pushEmpty();
  const char byte = static_cast<char>(value);
  return basx::pushCopy(BAS_VT_TEXT, &byte, 1);
}

int bo_isclass(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  int cls = 0;
  if (!subFunction(cursor, &cls) || cls > 4) return basx::fail(BAS_XE_CODE);
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  const auto *t = reinterpret_cast<const uint8_t *>(x.left->text);
  const size_t tl = textLength(*x.left);
  bool all = true;
  for (size_t i = 0; i < tl && all; ++i) all = inClass(cls, t[i]);
  return basx::pushTruth(all);
}

int bo_tocase(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  int conv = 0;
  if (!subFunction(cursor, &conv)) return basx::fail(BAS_XE_CODE);
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  if (basx::pushCopy(BAS_VT_TEXT, x.left->text, textLength(*x.left)) != 0) return -1;
  // The copy on top is converted in place.
  const BAS_VALUE v = basx::itemAt(basx::topOff());
  auto *t = reinterpret_cast<uint8_t *>(v.text);
  for (size_t i = 0; i < v.length; ++i) {
    const uint8_t c = t[i];
    if (conv == 0 && isSmall(c))
      t[i] = static_cast<uint8_t>(c & ~0x20);
    else if (conv == 1 && isCapital(c))
      t[i] = static_cast<uint8_t>(c | 0x20);
    else if (conv == 2 && isSmall(c) && (i == 0 || !isLetter(t[i - 1])))
      t[i] = static_cast<uint8_t>(c & ~0x20);
  }
  return 0;
}
