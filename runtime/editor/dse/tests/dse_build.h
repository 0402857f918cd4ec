// Data section objects in memory form for the editor's tests: fields with
// their options, a mask area and section options, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dsetest {

struct Opt {
  uint8_t no;
  std::string data;  // from offset 3 of the option (kind byte, then text)
};
struct Field {
  std::string name{};
  uint8_t kind = 0x20;  // numeric, shown
  uint8_t input = 0;
  uint16_t word = 0;    // decimals, entry kind, mask offset << 6
  uint16_t vlen = 5, width = 5, minlen = 0, deco = 0, row = 0, col = 0;
  std::vector<Opt> opts{};
};

inline void put16(std::vector<uint8_t> &o, size_t at, uint32_t v) {
  o[at] = uint8_t(v);
  o[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t> &o, size_t at, uint32_t v) {
  put16(o, at, v & 0xFFFF);
  put16(o, at + 2, v >> 16);
}
inline void pad(std::vector<uint8_t> &o) {
  if (o.size() & 1) o.push_back(0);
}
// An option chain at the end of o: its offset.
inline size_t chain(std::vector<uint8_t> &o, const std::vector<Opt> &opts) {
  pad(o);
  const size_t at = o.size();
  o.resize(at + 2);
  for (const Opt &op : opts) {
    const size_t p = o.size();
    const size_t n = 3 + op.data.size();
    o.resize(p + n);
    put16(o, p, static_cast<uint32_t>(n));
    o[p + 2] = op.no;
    std::memcpy(o.data() + p + 3, op.data.data(), op.data.size());
    pad(o);
  }
  put16(o, at, static_cast<uint32_t>(o.size() - at));
  return at;
}

// A data section object in memory form: rows x cols, the fields, a mask
// area, the section options.
inline std::vector<uint8_t> object(const std::vector<Field> &fields, const std::string &masks = "ZZZZ9ZZZZZZZ9",
                            uint8_t rows = 10, uint8_t cols = 60, const std::vector<Opt> &sectOpts = {}) {
  std::vector<uint8_t> o(42 + 24 * fields.size(), 0);
  o[11] = 144;  // version 18, not protected
  o[13] = 7;
  o[14] = rows;
  o[15] = cols;
  put16(o, 30, static_cast<uint32_t>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field &f = fields[i];
    const size_t e = 42 + 24 * i;
    put16(o, e, static_cast<uint32_t>(o.size()));
    o.insert(o.end(), f.name.begin(), f.name.end());
    o.push_back(0);
    pad(o);
    uint32_t mask = 0;
    for (const Opt &op : f.opts) mask |= 1u << (op.no - 1);
    if (!f.opts.empty()) put16(o, e + 2, static_cast<uint32_t>(chain(o, f.opts)));
    put32(o, e + 4, mask);
    o[e + 8] = f.kind;
    o[e + 9] = f.input;
    put16(o, e + 10, f.word);
    put16(o, e + 12, f.vlen);
    put16(o, e + 14, f.width);
    put16(o, e + 16, f.minlen);
    put16(o, e + 18, f.deco);
    put16(o, e + 20, f.row);
    put16(o, e + 22, f.col);
  }
  pad(o);
  put16(o, 20, static_cast<uint32_t>(o.size()));
  o.insert(o.end(), masks.begin(), masks.end());
  o.push_back(0);
  if (!sectOpts.empty()) {
    uint32_t mask = 0;
    for (const Opt &op : sectOpts) mask |= 1u << (op.no - 1);
    put16(o, 22, static_cast<uint32_t>(chain(o, sectOpts)));
    put32(o, 24, mask);
  }
  pad(o);
  put16(o, 6, static_cast<uint32_t>(o.size()));
  return o;
}

inline uint32_t rd16(const uint8_t *p) { return p[0] | uint32_t(p[1]) << 8; }
inline uint32_t rd32(const uint8_t *p) { return rd16(p) | rd16(p + 2) << 16; }


}  // namespace dsetest
