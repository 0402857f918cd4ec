// veq_get_par, veq_gpar, veq_unpack: parameters of the current request.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ups_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"

namespace veq::ups {
namespace {

bool isImage(const char *p) {
  const auto *b = reinterpret_cast<const uint8_t *>(p);
  return b && b[0] == 0xB4 && b[1] == 0x56;
}

// Resolves first/next into an index and moves the cursor there.
uint32_t resolve(unsigned index) {
  uint32_t i = index;
  if (index == UPS_PAR_FIRST) i = 1;
  else if (index == UPS_PAR_NEXT) i = cur->parCursor + 1;
  cur->parCursor = i;
  return i;
}

// Text of at most n bytes, stopping at a NUL.
std::string textOf(const uint8_t *v, int32_t n) {
  std::size_t k = 0;
  while (k < static_cast<std::size_t>(n > 0 ? n : 0) && v[k]) ++k;
  return std::string(reinterpret_cast<const char *>(v), k);
}

}  // namespace
}  // namespace veq::ups

using namespace veq::ups;

extern "C" {

char *veq_get_par(unsigned index, int *type) {
  if (type) *type = 0;
  if (!cur) return nullptr;
  const uint32_t i = resolve(index);
  if (i >= cur->parCount) return nullptr;
  char *p = cur->parv[i];
  if (type) *type = isImage(p) ? UPS_T_TLV : UPS_T_TEXT;
  return p;
}

char *veq_gpar(unsigned index, int *type, char **copy, int *len) {
  if (copy) *copy = nullptr;
  if (len) *len = 0;
  int t = 0;
  char *p = veq_get_par(index, &t);
  if (type) *type = t;
  if (!p) return nullptr;
  const auto *b = reinterpret_cast<const uint8_t *>(p);
  const std::size_t n = t == UPS_T_TLV ? static_cast<std::size_t>(b[2] << 8 | b[3]) : std::strlen(p) + 1;
  char *c = static_cast<char *>(std::malloc(n));
  if (!c) return nullptr;
  std::memcpy(c, p, n);
  if (copy) *copy = c;
  if (len) *len = static_cast<int>(n);
  return c;
}

int veq_unpack(int flags, const void *image, void *out, const char *name) {
  if (out) *static_cast<void **>(out) = nullptr;
  if (!out || !image || !isImage(static_cast<const char *>(image))) return 90;
  if (!(flags & (4 | 8))) return 90;
  auto *img = static_cast<uint8_t *>(const_cast<void *>(image));
  TLV_ADM *h = tlviopen(comGetDllHandle(), nullptr, img, nullptr, 0, nullptr);
  struct closer {
    TLV_ADM *h;
    ~closer() {
      if (h) tlv_close(h);
    }
  } guard{h};
  if (flags & 8) {
    if (!h || !name) return 95;
    TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, name);
    if (!ref) return 95;
    *static_cast<char **>(out) = reinterpret_cast<char *>(ref->value);
    return 0;
  }
  try {
    auto vec = std::make_unique<std::vector<char *>>();
    for (TLV_ITEMREF *ref = h ? tlv_sstart(h) : nullptr; ref; ref = tlv_snext(h)) {
      TLV_ITEM *item = ref->item;
      if (!tlv_typeFid(item)) continue;
      const char *nm = tlv_dataFid(item);
      if (nm[0] == '#' && static_cast<unsigned char>(nm[1]) < 32) continue;
      const int32_t total = tlv_length(item);
      const int32_t off = static_cast<int32_t>(ref->value - item);
      const std::string text = std::string(nm) + "=" + textOf(ref->value, total - off);
      auto block = std::make_unique<char[]>(text.size() + 1);
      std::memcpy(block.get(), text.c_str(), text.size() + 1);
      vec->push_back(block.get());
      cur->allocs.push_back(std::move(block));
    }
    vec->push_back(nullptr);
    *static_cast<char ***>(out) = vec->data();
    cur->vectors.push_back(std::move(vec));
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

}  // extern "C"
