// Byte order of data-section objects (com_pcds: stored to processor order,
// com_pcwr: processor to stored order). Offsets from the object start:
//   6      16-bit object length          8, 18, 20  16-bit values
//   10     16-bit word; bits 3-7 of byte 11 (processor order) the version
//   22     16-bit offset of the extra list (0: none)
//   24     32-bit flags F                28  16-bit offset of the attribute area
//   30     16-bit count N of field entries
//   32     32-bit value
//   42     N field entries of 24 bytes: 16-bit at 0 and at 2 (offset of the
//          entry's sub-list, 0: none), 32-bit at 4 and 8, 16-bit at 12..22
// Sub-list: 16-bit total length T, then items of a 16-bit length L, a type
// byte and data (types 1, 2, 3, 6: Basic code of L - 4 bytes from item + 4;
// types 8, 18: a 32-bit value at item + 4), each on an even offset.
// Extra list: 16-bit total T, then entries that begin with their 16-bit
// length; one entry, plus one per flag 0x0008, 0x0100, 0x4000 set in F.
// Attribute area, up to the object length: elements whose byte 1 is their
// length and whose bytes 2-3 a 16-bit value.
// Processor order is little-endian. Counts, offsets and lengths are read in
// processor order: after their swap when converting to it, before it when
// converting from it. Nothing outside the object's length is touched.
#include <utility>

#include "veq/pcconv.h"

namespace {

class Converter {
 public:
  Converter(uint8_t *obj, bool toProc) : o_(obj), toProc_(toProc) {
    // The length is read in processor order before anything is swapped.
    len_ = toProc ? uint32_t(obj[6]) << 8 | obj[7] : uint32_t(obj[7]) << 8 | obj[6];
  }

  // Converts the 16-bit field at off; returns its value in processor order
  // (0 when it lies outside the object).
  uint32_t f16(uint32_t off) {
    if (!inside(off, 2)) return 0;
    uint8_t *p = o_ + off;
    uint32_t before = le16(p);
    std::swap(p[0], p[1]);
    return toProc_ ? le16(p) : before;
  }
  uint32_t f32(uint32_t off) {
    if (!inside(off, 4)) return 0;
    uint8_t *p = o_ + off;
    uint32_t before = le32(p);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
    return toProc_ ? le32(p) : before;
  }
  bool inside(uint64_t off, uint64_t n) const { return off + n <= len_; }
  uint32_t len() const { return len_; }
  uint8_t *at(uint32_t off) const { return o_ + off; }

 private:
  static uint32_t le16(const uint8_t *p) { return uint32_t(p[1]) << 8 | p[0]; }
  static uint32_t le32(const uint8_t *p) { return le16(p + 2) << 16 | le16(p); }
  uint8_t *o_;
  bool toProc_;
  uint32_t len_;
};

void subList(Converter &c, uint32_t sub) {
  uint32_t total = c.f16(sub);
  for (uint32_t pos = sub + 2; pos - sub < total && total - (pos - sub) > 4;) {
    uint32_t l = c.f16(pos);
    if (l < 4 || !c.inside(pos, l)) break;  // a corrupt item ends the list
    switch (*c.at(pos + 2)) {
      case 1: case 2: case 3: case 6:
        com_pcbas(c.at(pos + 4), l - 4);
        break;
      case 8: case 18:
        c.f32(pos + 4);
        break;
      default:
        break;
    }
    pos += (l + 1) & ~1u;
  }
}

void extraList(Converter &c, uint32_t list, uint32_t flags) {
  uint32_t total = c.f16(list);
  uint32_t pos = list + 2;
  uint32_t l = c.f16(pos);
  for (uint32_t f = flags & 0x4108; f;) {
    for (uint32_t bit : {0x0008u, 0x0100u, 0x4000u})
      if (f & bit) {
        f &= ~bit;
        break;
      }
    if (l == 0) break;  // no progress: the list is corrupt
    pos += (l + 1) & ~1u;
    if (pos - list >= total || total - (pos - list) <= 4) break;
    l = c.f16(pos);
  }
}

void attributes(Converter &c, uint32_t area) {
  for (uint32_t pos = area; c.inside(pos, 4);) {
    uint32_t l = *c.at(pos + 1);
    c.f16(pos + 2);
    if (l < 4) break;  // an element shorter than itself ends the area
    pos += (l + 1) & ~1u;
  }
}

void *convert(void *object, bool toProc) {
  auto *obj = static_cast<uint8_t *>(object);
  if (!obj) return object;
  Converter c(obj, toProc);
  uint32_t n = c.f16(30);
  c.f16(10);
  if (toProc) {
    int version = c.inside(10, 2) ? obj[11] >> 3 : 0;
    // Versions 17 to 25: the creator reads 25 and the runtime refuses it by
    // its own check, so such an object is converted whole, never by half.
    if (version < 17 || version > 25) return object;
  }
  for (uint32_t k = 0; k < n && c.inside(42 + 24 * k, 24); ++k) {
    uint32_t e = 42 + 24 * k;
    c.f16(e);
    uint32_t sub = c.f16(e + 2);
    c.f32(e + 4);
    c.f32(e + 8);
    for (uint32_t off = 12; off <= 22; off += 2) c.f16(e + off);
    if (sub) subList(c, sub);
  }
  uint32_t flags = c.f32(24);
  if (uint32_t list = c.f16(22)) extraList(c, list, flags);
  // The attribute offset at 28 is swapped with the plain values below; here
  // it is only read, in processor order.
  if (c.inside(28, 2)) {
    uint32_t area = toProc ? uint32_t(obj[28]) << 8 | obj[29] : uint32_t(obj[29]) << 8 | obj[28];
    if (area) attributes(c, area);
  }
  c.f32(32);
  for (uint32_t off : {6u, 8u, 18u, 20u, 28u}) c.f16(off);
  return object;
}

}  // namespace

extern "C" {

void *com_pcds(void *object) { return convert(object, true); }

void *com_pcwr(void *object) { return convert(object, false); }

}  // extern "C"
