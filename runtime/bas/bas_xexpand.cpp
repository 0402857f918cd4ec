// expand (59): a text with its item references replaced by the items'
// values.
//
// A reference is '&', the item name (buffer-qualified or not), an optional
// picture in brackets and ';':  "Dear &name;"  "&amount(R99.99);". Inside a
// reference a further '&' or a blank abandons it: what was read is copied as
// it stands and the scan goes on at that character. A reference still open
// at the end of the text is dropped. A missing item inserts nothing. A
// picture formats the value as a field edit template does: 'R' or 'r' in
// front right-aligns, 'L' or 'l' left-justifies (the letter is no part of
// the picture); anything behind the ')' up to ';' is ignored.
#include <cstring>

#include "bas_int.h"
#include "bas_oper.h"
#include "veq/bind_tbid.h"
#include "veq/fet.h"

namespace {

constexpr size_t kMaxText = 0xFFFF;  // the longest value the stack holds

// The text being built, in memory of the process context.
class Out {
 public:
  Out() = default;
  Out(const Out &) = delete;
  Out &operator=(const Out &) = delete;
  ~Out() { basx::tempFree(p_); }
  // False when the text would pass kMaxText or no memory is left.
  bool put(const char *s, size_t n) {
    if (n == 0) return true;
    if (n > kMaxText - n_) return false;
    if (n_ + n > cap_) {
      size_t cap = cap_ < 256 ? 256 : cap_;
      while (cap < n_ + n) cap *= 2;
      if (cap > kMaxText) cap = kMaxText;
      char *q = static_cast<char *>(basx::tempAlloc(cap));
      if (q == nullptr) return false;
      if (n_ != 0) std::memcpy(q, p_, n_);
      basx::tempFree(p_);
      p_ = q;
      cap_ = cap;
    }
    std::memcpy(p_ + n_, s, n);
    n_ += n;
    return true;
  }
  const char *data() const { return p_ != nullptr ? p_ : ""; }
  size_t size() const { return n_; }

 private:
  char *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

// Inserts the value of the reference ref (len bytes: name or
// name(picture)); false when out cannot take it.
bool insert(const char *ref, size_t len, const basx::Buffers &b, Out &out) {
  const char *open = static_cast<const char *>(std::memchr(ref, '(', len));
  const size_t nameLen = open != nullptr ? static_cast<size_t>(open - ref) : len;
  basx::Temp<64> name;
  char *n = name.reserve(nameLen + 1);
  if (n == nullptr) return false;
  std::memcpy(n, ref, nameLen);
  n[nameLen] = '\0';
  size_t valueLen = 0;
  const char *value = basx::referenceData(n, b, &valueLen);
  if (value == nullptr) return true;
  if (open == nullptr) return out.put(value, valueLen);

  const char *pic = open + 1, *end = ref + len;
  if (const void *close = std::memchr(pic, ')', static_cast<size_t>(end - pic))) end = static_cast<const char *>(close);
  int mode = 1;
  if (pic < end && (*pic == 'R' || *pic == 'r')) {
    mode = 3;
    ++pic;
  } else if (pic < end && (*pic == 'L' || *pic == 'l')) {
    mode = 2;
    ++pic;
  }
  const size_t picLen = static_cast<size_t>(end - pic);
  // Picture, value and the formatted text, each with its terminator.
  basx::Temp<512> work;
  char *w = work.reserve(picLen + 1 + valueLen + 1 + picLen + 256);
  if (w == nullptr) return false;
  char *picture = w, *val = w + picLen + 1, *dest = val + valueLen + 1;
  std::memcpy(picture, pic, picLen);
  picture[picLen] = '\0';
  std::memcpy(val, value, valueLen);
  val[valueLen] = '\0';
  fet_ftvar(val, picture, mode, dest, static_cast<int>(picLen + 256), com_gbid("customizing", 0, nullptr));
  return out.put(dest, std::strlen(dest));
}

}  // namespace

int bo_expand(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  const size_t tl = basx::textLength(*x.left);
  // The text is copied first: lookups may run code that uses the stack.
  basx::Temp<256> copy;
  char *t = copy.reserve(tl + 1);
  if (t == nullptr) return basx::pushEmpty();
  std::memcpy(t, x.left->text, tl);
  t[tl] = '\0';

  const basx::Buffers b = basx::buffers(x.cur);
  Out out;
  size_t i = 0;
  while (i < tl) {
    if (t[i] != '&') {
      const size_t j = i;
      while (i < tl && t[i] != '&') ++i;
      if (!out.put(t + j, i - j)) return basx::fail(BAS_XE_STACK);
      continue;
    }
    size_t j = i + 1;
    while (j < tl && t[j] != '&' && t[j] != ' ' && t[j] != ';') ++j;
    if (j >= tl) break;  // still open at the end: dropped
    const bool closed = t[j] == ';';
    if (!(closed ? insert(t + i + 1, j - i - 1, b, out) : out.put(t + i, j - i))) return basx::fail(BAS_XE_STACK);
    i = closed ? j + 1 : j;
  }
  return basx::pushCopy(BAS_VT_TEXT, out.data(), out.size());
}
