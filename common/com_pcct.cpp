// Byte order of key conversion tables (com_pcct). The table is the data of
// the object's item 0xA401; offsets are relative to the table's start:
//   0     16 first-level offsets (16-bit, 0: none) of second-level tables
//   each second-level table: 16 offsets (16-bit, 0: none) of chains
//   chain: 4-byte entries: kind byte (bit 6: last entry), key code byte,
//          16-bit value; kinds 2 and 6 hold a value, kind 3 the offset of a
//          further chain
// The first non-zero first-level offset tells the order: 32 read in
// processor order (little-endian) means processor order, 8192 stored order.
// Every offset is checked against the table's length, and every chain entry
// is converted at most once, so a corrupt table can neither be read outside
// nor send the walk round in circles.
#include <utility>
#include <vector>

#include "com_pcobj.h"
#include "veq/pcconv.h"

namespace {

class Table {
 public:
  Table(uint8_t *t, uint32_t len, bool toProc) : t_(t), len_(len), toProc_(toProc), seen_(len + 1) {}

  // Converts the 16-bit word at off; its value in processor order, 0 when it
  // lies outside the table.
  uint32_t word(uint32_t off) {
    if (uint64_t(off) + 2 > len_) return 0;
    uint8_t *p = t_ + off;
    uint32_t before = uint32_t(p[1]) << 8 | p[0];
    std::swap(p[0], p[1]);
    return toProc_ ? uint32_t(p[1]) << 8 | p[0] : before;
  }

  // Converts the chain at off and every chain it leads to (a work list,
  // not recursion: chains come from files).
  void chain(uint32_t off) {
    std::vector<uint32_t> todo{off};
    while (!todo.empty()) {
      for (off = todo.back(), todo.pop_back(); uint64_t(off) + 4 <= len_; off += 4) {
        if (seen_[off]) break;
        seen_[off] = true;
        uint8_t kind = t_[off];
        switch (kind & 0xBF) {
          case 2:
          case 6:
            word(off + 2);
            break;
          case 3:
            if (uint32_t next = word(off + 2)) todo.push_back(next);
            break;
          default:
            break;
        }
        if (kind & 0x40) break;
      }
    }
  }

  void convert() {
    for (uint32_t i = 0; i < 16; ++i) {
      uint32_t second = word(2 * i);
      if (!second) continue;
      for (uint32_t j = 0; j < 16; ++j) {
        uint32_t c = word(second + 2 * j);
        if (!c || uint64_t(c) + 4 > len_) continue;
        t_[c + 1] = uint8_t(i * 16 + j);
        chain(c);
      }
    }
  }

  uint8_t *t_;
  uint32_t len_;
  bool toProc_;
  std::vector<bool> seen_;
};

}  // namespace

extern "C" {

int com_pcct(void *object) {
  auto *obj = static_cast<uint8_t *>(object);
  TLV_ADM *h = com_pcopen(obj);
  if (!h) return -1;
  TLV_ITEMREF *ref = tlv_sstart(h);
  while (ref && tlv_typeGet(ref->item) != 0xA401) ref = tlv_snext(h);
  if (!ref) {
    tlv_close(h);
    return -1;
  }
  uint8_t *t = ref->value;
  uint32_t len = com_pcvlen(ref);
  // The first non-zero first-level offset, read as it stands.
  uint32_t first = 0;
  for (uint32_t i = 0; i < 16 && 2 * i + 2 <= len && !first; ++i)
    first = uint32_t(t[2 * i + 1]) << 8 | t[2 * i];
  if (first == 0x0020 || first == 0x2000) {
    Table table(t, len, first == 0x2000);
    table.convert();
  }
  tlv_close(h);
  return 0;
}

}  // extern "C"
