// Packed Basic line chain (wcu_blin) and the remark line builder (wcu_brem);
// the line layout is stated in veq/wcu_blin.h.
//
// The chain is doubly linked in ascending line numbers; the caller's anchor
// points to its first node. The module's state is the attached anchor and
// the current node.
#include "veq/wcu_blin.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t kTextToken = 26;
constexpr size_t kLineMax = 255;

// The chain being served (one per process).
struct BlinState {
  WCU_BLNODE **anchor = nullptr;
  WCU_BLNODE *cur = nullptr;
};

BlinState &blinState() {
  static BlinState s;
  return s;
}

uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

void seek(BlinState &s, unsigned number) {
  WCU_BLNODE *n = *s.anchor;
  while (n->number < number && n->next) n = n->next;
  s.cur = n;
}

int put(BlinState &s, const uint8_t *line) {
  if (!s.anchor || !line || line[0] < 4) return 90;
  WCU_BLNODE *node = new (std::nothrow) WCU_BLNODE{};
  if (!node) return 51;
  std::memcpy(node->line, line, line[0]);
  node->number = le16(line + 2);
  if (line[1] & 0x80) {
    node->marked = 1;
    node->line[1] = uint8_t(~line[1]);
  }
  if (!*s.anchor) {
    *s.anchor = s.cur = node;
    return 0;
  }
  seek(s, node->number);
  WCU_BLNODE *at = s.cur;
  if (at->number == node->number) {  // takes the old node's place
    node->prev = at->prev;
    node->next = at->next;
    if (at->next) at->next->prev = node;
    if (at->prev) at->prev->next = node;
    else *s.anchor = node;
    delete at;
  } else if (at->number < node->number) {  // above all: the new last node
    node->prev = at;
    at->next = node;
  } else {
    node->next = at;
    node->prev = at->prev;
    if (at->prev) at->prev->next = node;
    else *s.anchor = node;
    at->prev = node;
  }
  s.cur = node;
  return 0;
}

void freeAll(BlinState &s) {
  if (!s.anchor) return;
  for (WCU_BLNODE *n = *s.anchor; n;) {
    WCU_BLNODE *next = n->next;
    delete n;
    n = next;
  }
  *s.anchor = nullptr;
  s.cur = nullptr;
}

}  // namespace

extern "C" {

int wcu_blin(int op, ...) {
  BlinState &s = blinState();
  va_list ap;
  va_start(ap, op);
  int rc = 0;
  if (op == WCU_BL_ATTACH) {
    s.anchor = va_arg(ap, WCU_BLNODE **);
    s.cur = nullptr;
    va_end(ap);
    return 0;
  }
  if (!s.cur && s.anchor && *s.anchor) s.cur = *s.anchor;
  switch (op) {
    case WCU_BL_SEEK: {
      const int number = va_arg(ap, int);
      if (s.cur) seek(s, unsigned(number) & 0xFFFF);
      break;
    }
    case WCU_BL_NEXT:
      if (s.cur && s.cur->next)
        s.cur = s.cur->next;
      else
        rc = 1;
      break;
    case WCU_BL_GET: {
      uint8_t **line = va_arg(ap, uint8_t **);
      if (line) *line = s.cur ? s.cur->line : nullptr;
      rc = s.cur ? s.cur->marked : 0;
      break;
    }
    case WCU_BL_PUT:
      rc = put(s, va_arg(ap, const uint8_t *));
      break;
    case WCU_BL_FREE:
      freeAll(s);
      break;
    default:
      break;
  }
  va_end(ap);
  return rc;
}

int wcu_brem(const uint8_t *spec, int merge, uint8_t *out) {
  if (!spec || !out) return 90;
  const uint16_t number = le16(spec + 2);
  const unsigned pos = spec[5];
  const char *text = reinterpret_cast<const char *>(spec + 6);
  const size_t tlen = std::strlen(text);
  const size_t tokenLen = tlen + 3;  // kind, length, text, NUL
  if (tokenLen > kLineMax - 4) return 90;
  uint8_t line[2 * kLineMax + 2];
  size_t n = 0;
  auto token = [&] {
    line[n++] = kTextToken;
    line[n++] = uint8_t(tokenLen);
    std::memcpy(line + n, text, tlen + 1);
    n += tlen + 1;
  };
  const uint8_t *old = nullptr;
  if (merge) {
    uint8_t *cur = nullptr;
    wcu_blin(WCU_BL_SEEK, int(number));
    wcu_blin(WCU_BL_GET, &cur);
    if (cur && le16(cur + 2) == number) old = cur;
  }
  if (old) {
    const size_t len = old[0];
    std::memcpy(line, old, 4);
    n = 4;
    unsigned index = 0;
    bool placed = false;
    // Tokens in order, each whole inside the line; a token that is not ends
    // the walk (a pad byte, or damage).
    for (size_t p = 4; p + 2 <= len;) {
      const size_t k = old[p + 1];
      if (k < 2 || p + k > len) break;
      if (index == pos && !placed) {
        token();
        placed = true;
      }
      std::memcpy(line + n, old + p, k);
      n += k;
      p += k;
      ++index;
    }
    if (!placed) token();
    if (n & 1) line[n++] = 0;
  } else {
    line[n++] = 0;
    line[n++] = 0;
    line[n++] = uint8_t(number);
    line[n++] = uint8_t(number >> 8);
    token();
  }
  if (n > kLineMax) return 90;
  line[0] = uint8_t(n);
  std::memcpy(out, line, n);
  return wcu_blin(WCU_BL_PUT, out);
}

}  // extern "C"
