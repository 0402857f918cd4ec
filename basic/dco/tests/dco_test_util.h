// Value descriptors for the call builder's tests, built as the runtime's
// DLL-call layer builds them: one descriptor per value, linked by next.
#pragma once

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "dco_testvals.h"
#include "veq/dco_call.h"

namespace dcot {

class Descs {
 public:
  DCO_DESC *add(int16_t kind) {
    DCO_DESC &d = store_.emplace_back();
    d.kind = kind;
    std::memset(d.value.bytes, 0, sizeof d.value.bytes);
    d.next = nullptr;
    return &d;
  }
  DCO_DESC *c(char v) { auto *d = add(DCO_CHAR); d->value.c = v; return d; }
  DCO_DESC *s(int16_t v) { auto *d = add(DCO_SHORT); d->value.s = v; return d; }
  DCO_DESC *i(int32_t v) { auto *d = add(DCO_INT); d->value.i = v; return d; }
  DCO_DESC *l(int32_t v) { auto *d = add(DCO_LONG); d->value.i = v; return d; }
  DCO_DESC *f(float v) { auto *d = add(DCO_FLOAT); d->value.f = v; return d; }
  DCO_DESC *d(double v) { auto *d = add(DCO_DOUBLE); d->value.d = v; return d; }
  DCO_DESC *p(const void *v) { auto *d = add(DCO_POINTER); d->value.p = const_cast<void *>(v); return d; }
  // A structure of the given members.
  DCO_DESC *stru(std::initializer_list<DCO_DESC *> members) {
    auto *d = add(DCO_STRUCT);
    d->value.members = list(members);
    return d;
  }
  // Links the descriptors in order; the first one.
  static DCO_DESC *list(std::initializer_list<DCO_DESC *> items) {
    DCO_DESC *first = nullptr, *last = nullptr;
    for (DCO_DESC *d : items) {
      (last ? last->next : first) = d;
      last = d;
    }
    return first;
  }

  // The structure of a shape text (c s i l f d p, nested structures in
  // parentheses). With values, leaf n holds dco_v<kind>(n), else 0; leaves
  // receives the simple members in order.
  DCO_DESC *shape(const char *text, bool values, std::vector<DCO_DESC *> *leaves = nullptr) {
    int n = 0;
    auto *d = add(DCO_STRUCT);
    d->value.members = members(text, values, n, leaves);
    return d;
  }

 private:
  DCO_DESC *members(const char *&t, bool values, int &n, std::vector<DCO_DESC *> *leaves) {
    DCO_DESC *first = nullptr, *last = nullptr;
    while (*t && *t != ')') {
      DCO_DESC *m;
      if (*t == '(') {
        ++t;
        m = add(DCO_STRUCT);
        m->value.members = members(t, values, n, leaves);
        if (*t == ')') ++t;
      } else {
        m = leaf(*t++, values ? n : -1);
        ++n;
        if (leaves) leaves->push_back(m);
      }
      (last ? last->next : first) = m;
      last = m;
    }
    return first;
  }
  DCO_DESC *leaf(char k, int n) {
    const bool v = n >= 0;
    switch (k) {
      case 'c': return c(v ? dco_vC(n) : 0);
      case 's': return s(v ? dco_vS(n) : 0);
      case 'i': return i(v ? dco_vI(n) : 0);
      case 'l': return l(v ? dco_vL(n) : 0);
      case 'f': return f(v ? dco_vF(n) : 0);
      case 'd': return d(v ? dco_vD(n) : 0);
      default: return p(v ? dco_vP(n) : nullptr);
    }
  }
  std::deque<DCO_DESC> store_;
};

// The value bytes of a simple descriptor, as many as its kind covers.
inline std::string valueBytes(const DCO_DESC *d, size_t n) {
  return std::string(reinterpret_cast<const char *>(d->value.bytes), n);
}

}  // namespace dcot
