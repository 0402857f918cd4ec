// Structure layout: a tree of value descriptors as the memory image of a
// structure under a packing value, and the image read back.
//
// A member starts at the running offset raised to its effective alignment
// (the smaller of its natural alignment and the pack value); the running
// offset then grows by the member's size; the structure's size is the end
// of its last member raised to its own effective alignment. Size, writing
// and reading all walk the tree with the one function below, so they agree
// on every offset. Gap bytes are never touched.
#include <algorithm>
#include <cstring>

#include "dco_int.h"

namespace dco {

namespace {

constexpr uint32_t kSizes[] = {1, 2, 4, 4, 4, 8, 8};

uint32_t roundUp(uint32_t off, uint32_t align) { return (off + align - 1) / align * align; }

// Walks d placed at offset at of the image: calls leaf(desc, offset, size)
// for every simple value and returns the bytes that d covers.
template <class Leaf>
uint32_t walk(const DCO_DESC *d, int16_t pack, uint32_t at, Leaf &leaf) {
  if (!d) return 0;
  if (d->kind != DCO_STRUCT) {
    const uint32_t n = kindSize(d->kind);
    if (n) leaf(d, at, n);
    return n;
  }
  uint32_t off = 0;
  for (const DCO_DESC *m = d->value.members; m; m = m->next) {
    off = roundUp(off, effectiveAlign(m, pack));
    off += walk(m, pack, at + off, leaf);
  }
  return roundUp(off, effectiveAlign(d, pack));
}

}  // namespace

uint32_t kindSize(int16_t kind) {
  return kind >= 0 && kind < DCO_STRUCT ? kSizes[kind] : 0;
}

uint32_t naturalAlign(const DCO_DESC *d) {
  if (!d) return 0;
  if (d->kind != DCO_STRUCT) return kindSize(d->kind);
  uint32_t a = 0;
  for (const DCO_DESC *m = d->value.members; m; m = m->next) a = std::max(a, naturalAlign(m));
  return a;
}

uint32_t effectiveAlign(const DCO_DESC *d, int16_t pack) {
  int32_t a = int32_t(naturalAlign(d));
  if (pack < a) a = pack;
  return a < 1 ? 1 : uint32_t(a);
}

bool naturalLayout(const DCO_DESC *d, int16_t pack) {
  if (!d || d->kind != DCO_STRUCT) return true;
  uint32_t packed = 0, natural = 0;
  for (const DCO_DESC *m = d->value.members; m; m = m->next) {
    packed = roundUp(packed, effectiveAlign(m, pack));
    natural = roundUp(natural, effectiveAlign(m, 8));
    if (packed != natural || !naturalLayout(m, pack)) return false;
    packed += dco_stru_size(m, pack);
    natural += dco_stru_size(m, 8);
  }
  return true;
}

uint32_t bucket(uint32_t size) {
  if (size <= 4) return 4;
  for (uint32_t b = 16; b <= 4096; b *= 2)
    if (size <= b) return b;
  return 0;
}

}  // namespace dco

extern "C" {

uint32_t dco_stru_size(const DCO_DESC *desc, int16_t pack) {
  auto none = [](const DCO_DESC *, uint32_t, uint32_t) {};
  return dco::walk(desc, pack, 0, none);
}

uint32_t dco_stru_fillMem(void *mem, const DCO_DESC *desc, int16_t pack) {
  auto *base = static_cast<unsigned char *>(mem);
  auto write = [base](const DCO_DESC *d, uint32_t at, uint32_t n) {
    std::memcpy(base + at, d->value.bytes, n);
  };
  return mem ? dco::walk(desc, pack, 0, write) : 0;
}

uint32_t dco_stru_fillParam(DCO_DESC *desc, const void *mem, int16_t pack) {
  const auto *base = static_cast<const unsigned char *>(mem);
  // The walk hands out the caller's own descriptors, which it may change.
  auto read = [base](const DCO_DESC *d, uint32_t at, uint32_t n) {
    std::memcpy(const_cast<DCO_DESC *>(d)->value.bytes, base + at, n);
  };
  return mem ? dco::walk(desc, pack, 0, read) : 0;
}

}  // extern "C"
