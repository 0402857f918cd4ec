// Assembly of the object to be filed: while a section is edited its fields'
// Basic code lives in the cross-reference table; filing puts it back as
// option items 2 (pre code) and 1 (post code) in front of each field's items.
#include <cstring>
#include <utility>

#include "veq/dscobj.h"

namespace dsc {

Error rez_02_merge_basic(const Object &obj, const Xrf &xrf, Object &out) {
  const uint8_t *o = obj.data();
  uint32_t total = rd16(o, H_LENGTH), n = rd16(o, H_FIELDS);
  // The tail (screen stream, picture pool, section options) moves as a block.
  uint32_t tail = total;
  for (uint32_t off : {H_STREAM, H_PICTURES, H_SECTOPTS})
    if (uint32_t v = rd16(o, off); v && v < tail) tail = v;
  Object a(o, o + kHeadLen + kEntryLen * n);
  auto tooLarge = [&a, &out] {  // filing shows the message and writes nothing
    wr16(a.data(), H_LENGTH, 0);
    out = std::move(a);
    return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"};
  };
  for (uint32_t k = 1; k <= n; ++k) {
    uint32_t e = kHeadLen + kEntryLen * (k - 1);
    const char *name = reinterpret_cast<const char *>(o) + rd16(o, e + F_NAME);
    wr16(a.data(), e + F_NAME, uint32_t(a.size()));
    a.insert(a.end(), name, name + strlen(name) + 1);
    if (a.size() & 1) a.push_back(0);
    const XrfEntry *x = k <= xrf.entries.size() ? &xrf.entries[k - 1] : nullptr;
    uint32_t list = rd16(o, e + F_OPTS), mask = rd32(o, e + F_MASK);
    bool pre = x && !x->pre.empty(), post = x && !x->post.empty();
    if (!list && !pre && !post) continue;
    uint32_t at = uint32_t(a.size());
    a.resize(a.size() + 2);
    for (auto [item, code] : {std::pair{2, pre ? &x->pre : nullptr}, std::pair{1, post ? &x->post : nullptr}}) {
      if (!code) continue;
      if (a.size() + 4 + code->size() > kMaxObject) return tooLarge();
      size_t p = a.size();
      a.resize(p + 4);
      wr16(a.data(), uint32_t(p), uint32_t(4 + code->size()));
      a[p + 2] = uint8_t(item);
      a.insert(a.end(), code->begin(), code->end());
      if (a.size() & 1) a.push_back(0);
      mask |= 1u << (item - 1);
    }
    if (list) a.insert(a.end(), o + list + 2, o + list + rd16(o, list));
    if (a.size() > kMaxObject) return tooLarge();
    wr16(a.data(), at, uint32_t(a.size()) - at);
    wr16(a.data(), e + F_OPTS, at);
    wr32(a.data(), e + F_MASK, mask);
  }
  if (a.size() & 1) a.push_back(0);
  int32_t growth = int32_t(a.size()) - int32_t(tail);
  if (a.size() + (total - tail) > kMaxObject) return tooLarge();
  a.insert(a.end(), o + tail, o + total);
  for (uint32_t off : {H_STREAM, H_PICTURES, H_SECTOPTS})
    if (uint32_t v = rd16(o, off)) wr16(a.data(), off, uint32_t(int32_t(v) + growth));
  wr16(a.data(), H_LENGTH, uint32_t(a.size()));
  out = std::move(a);
  return {};
}

}  // namespace dsc
