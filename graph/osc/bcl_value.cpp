// bclRect and bclstr: the normalised rectangle and the owned text string.
#include <cstring>

#include "veq/bcl.h"
#include "veq/bind.h"

namespace {

// One spare character shared by all strings, for indexes outside a text.
char g_spare = '\0';

// A com_mem copy of len characters and a NUL; null without memory.
char *copyOf(const char *s, size_t len) {
  auto *p = static_cast<char *>(bclObject::operator new[](len + 1));
  if (!p) return nullptr;
  std::memcpy(p, s, len);
  p[len] = '\0';
  return p;
}

// A string of a followed by b (lengths given).
bclstr joined(const char *a, size_t la, const char *b, size_t lb) {
  bclstr r;
  auto *p = static_cast<char *>(bclObject::operator new[](la + lb + 1));
  if (!p) return r;
  std::memcpy(p, a, la);
  std::memcpy(p + la, b, lb);
  p[la + lb] = '\0';
  r = p;
  bclObject::operator delete[](p);
  return r;
}

}  // namespace

void bclRect::Rect(long x1, long y1, long x2, long y2) {
  x1_ = static_cast<int32_t>(x1 < x2 ? x1 : x2);
  x2_ = static_cast<int32_t>(x1 < x2 ? x2 : x1);
  y1_ = static_cast<int32_t>(y1 < y2 ? y1 : y2);
  y2_ = static_cast<int32_t>(y1 < y2 ? y2 : y1);
}

BCLBOOL bclRect::Within(long x, long y) const { return x1_ <= x && x <= x2_ && y1_ <= y && y <= y2_; }

namespace {

BCLBOOL touches(long lo, long hi, long a, long extent) {
  long b = a + extent;
  return (lo <= a && a <= hi) || (lo <= b && b <= hi) || (a < lo && b > hi);
}

}  // namespace

BCLBOOL bclRect::WithinXInterval(long x, long width) const { return touches(x1_, x2_, x, width); }

BCLBOOL bclRect::WithinYInterval(long y, long height) const { return touches(y1_, y2_, y, height); }

bclstr::bclstr(const char *s) {
  if (!s) return;
  size_t len = std::strlen(s);
  text_ = copyOf(s, len);
  len_ = text_ ? static_cast<int32_t>(len) : 0;
}

bclstr::bclstr(const bclstr &o) {
  if (!o.text_) return;
  text_ = copyOf(o.text_, static_cast<size_t>(o.len_));
  len_ = text_ ? o.len_ : 0;
}

bclstr::~bclstr() { bclObject::operator delete[](text_); }

bclstr &bclstr::operator=(const char *s) {
  if (!s) {
    bclObject::operator delete[](text_);
    text_ = nullptr;
    len_ = 0;
    return *this;
  }
  size_t len = std::strlen(s);
  if (!text_ || static_cast<size_t>(len_) < len) {
    // The text may lie in the old buffer: copy before releasing it.
    char *p = copyOf(s, len);
    bclObject::operator delete[](text_);
    text_ = p;
    len_ = p ? static_cast<int32_t>(len) : 0;
    return *this;
  }
  std::memmove(text_, s, len + 1);
  len_ = static_cast<int32_t>(len);
  return *this;
}

bclstr &bclstr::operator=(const bclstr &o) {
  if (this == &o) return *this;
  if (!o.text_) return *this = static_cast<const char *>(nullptr);
  return *this = o.text_;
}

char &bclstr::operator[](int i) { return i >= 0 && i < len_ ? text_[i] : g_spare; }

bclstr operator+(const bclstr &a, const bclstr &b) {
  if (!a.text()) return b;
  if (!b.text()) return a;
  return joined(a.text(), static_cast<size_t>(a.length()), b.text(), static_cast<size_t>(b.length()));
}

bclstr operator+(const char *a, const bclstr &b) {
  if (!b.text()) return bclstr(a);
  if (!a) return b;
  return joined(a, std::strlen(a), b.text(), static_cast<size_t>(b.length()));
}

bclstr operator+(const bclstr &a, const char *b) {
  if (!a.text()) return bclstr(b);
  if (!b) return a;
  return joined(a.text(), static_cast<size_t>(a.length()), b, std::strlen(b));
}
