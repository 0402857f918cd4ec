// Fuzz target of the structure layout and the parameter image: a parameter
// list of arbitrary kinds, nested structures and pack values, built from
// the input. The size, the write and the read back must agree, stay inside
// an area of exactly that size and give every value back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "dco_int.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Reader {
  const uint8_t *p, *end;
  bool more() const { return p < end; }
  uint8_t next() { return p < end ? *p++ : 0; }
};

// One list of up to 8 members; a byte with the top bit set opens a nested
// structure (up to 4 deep), 0xFF closes the current one.
DCO_DESC *list(Reader &r, std::deque<DCO_DESC> &store, int depth) {
  DCO_DESC *first = nullptr, *last = nullptr;
  for (int n = 0; n < 8 && r.more(); ++n) {
    const uint8_t b = r.next();
    if (b == 0xFF) break;
    DCO_DESC &d = store.emplace_back();
    std::memset(&d, 0, sizeof d);
    if ((b & 0x80) && depth < 4) {
      d.kind = DCO_STRUCT;
      d.value.members = list(r, store, depth + 1);
    } else {
      d.kind = int16_t(int8_t(b & 0x0F) - 2);  // -2 to 13: kinds outside 0 to 7 too
      if (d.kind == DCO_STRUCT) d.kind = 9;
      for (auto &v : d.value.bytes) v = r.next();
    }
    (last ? last->next : first) = &d;
    last = &d;
  }
  return first;
}

void values(const DCO_DESC *d, std::vector<uint8_t> &out) {
  for (; d; d = d->next) {
    if (d->kind == DCO_STRUCT) values(d->value.members, out);
    else out.insert(out.end(), d->value.bytes, d->value.bytes + dco::kindSize(d->kind));
  }
}

void clear(DCO_DESC *d) {
  for (; d; d = d->next) {
    if (d->kind == DCO_STRUCT) clear(d->value.members);
    else std::memset(d->value.bytes, 0, sizeof d->value.bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int16_t pack = int16_t(int8_t(data[0]) % 10);  // 1, 2, 4, 8 and the odd ones
  Reader r{data + 1, data + size};
  std::deque<DCO_DESC> store;
  DCO_DESC *params = list(r, store, 0);
  std::vector<uint8_t> before;
  values(params, before);

  // The parameter image in an area of its exact size.
  const uint32_t imageSize = paramListSize(params, pack);
  std::vector<uint8_t> image(imageSize);
  check(paramListWrite(image.data(), params, pack, nullptr) == imageSize);

  // Each parameter alone: size, write and read back agree.
  for (DCO_DESC *p = params; p; p = p->next) {
    DCO_DESC *next = p->next;
    p->next = nullptr;
    const uint32_t n = dco_stru_size(p, pack);
    std::vector<uint8_t> mem(n);
    check(dco_stru_fillMem(mem.data(), p, pack) == n);
    std::vector<uint8_t> was;
    values(p, was);
    clear(p);
    check(dco_stru_fillParam(p, mem.data(), pack) == n);
    std::vector<uint8_t> now;
    values(p, now);
    check(now == was);
    p->next = next;
  }
  std::vector<uint8_t> after;
  values(params, after);
  check(after == before);
  return 0;
}
