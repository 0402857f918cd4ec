// The stack of partial expression texts (layout in bun_int.h): the texts lie
// one after another in one area, so that an operator finds its operands at
// the end of it and composing never moves more than the operands.
#include "bun_int.h"

int BunStack::push(const char *s, size_t n) {
  if (n > BUN_TEXT_MAX) return BUN_E_LONG;
  at_.push_back(uint32_t(buf_.size()));
  buf_.insert(buf_.end(), s, s + n);
  return BUN_OK;
}

int BunStack::compose(size_t k, const char *const *pieces) {
  const size_t first = at_.size() - k;
  size_t len = std::strlen(pieces[k]);
  for (size_t i = 0; i < k; ++i) len += std::strlen(pieces[i]);
  len += buf_.size() - at_[first];
  if (len > BUN_TEXT_MAX) return BUN_E_LONG;
  char out[BUN_TEXT_MAX];
  size_t n = 0;
  for (size_t i = 0; i <= k; ++i) {
    const size_t pl = std::strlen(pieces[i]);
    std::memcpy(out + n, pieces[i], pl);
    n += pl;
    if (i == k) break;
    const size_t from = at_[first + i];
    const size_t to = first + i + 1 < at_.size() ? at_[first + i + 1] : buf_.size();
    std::memcpy(out + n, buf_.data() + from, to - from);
    n += to - from;
  }
  buf_.resize(at_[first]);
  at_.resize(first);
  return push(out, n);
}

int BunStack::append(const char *s) {
  const size_t k = std::strlen(s);
  if (topLen() + k > BUN_TEXT_MAX) return BUN_E_LONG;
  buf_.insert(buf_.end(), s, s + k);
  return BUN_OK;
}

int BunStack::pop(BunText &t) {
  const int rc = t.put(top(), topLen());
  drop();
  return rc;
}
