// Hand-made data section objects in memory form for the codec's tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "veq/dscobj.h"

namespace dsc::test {

struct Field {
  std::string name;
  uint32_t flags = 0;
  uint16_t picLen = 0, deco = 0, row = 0, col = 0;
  std::vector<uint8_t> opts;  // option list bytes with its length word, or none
  uint32_t mask = 0;
};

// Header, fix table, var table, stream and pool in the order of the layout.
inline Object makeObject(int rows, int cols, const std::vector<Field> &fields, const std::vector<uint8_t> &stream,
                         const std::string &pool = "", uint8_t version = 18 << 3) {
  Object o(kHeadLen + kEntryLen * fields.size(), 0);
  o[H_VERSION] = version;
  o[H_ROWS] = uint8_t(rows);
  o[H_COLS] = uint8_t(cols);
  wr16(o.data(), H_FIELDS, uint32_t(fields.size()));
  auto pad = [&o] { if (o.size() & 1) o.push_back(0); };
  for (size_t k = 0; k < fields.size(); ++k) {
    const Field &f = fields[k];
    uint32_t e = uint32_t(kHeadLen + kEntryLen * k);
    wr16(o.data(), e + F_NAME, uint32_t(o.size()));
    o.insert(o.end(), f.name.begin(), f.name.end());
    o.push_back(0);
    pad();
    if (!f.opts.empty()) {
      wr16(o.data(), e + F_OPTS, uint32_t(o.size()));
      o.insert(o.end(), f.opts.begin(), f.opts.end());
      pad();
    }
    wr32(o.data(), e + F_MASK, f.mask);
    wr32(o.data(), e + F_FLAGS, f.flags);
    wr16(o.data(), e + F_PICLEN, f.picLen);
    wr16(o.data(), e + F_MAXIN, f.picLen);
    wr16(o.data(), e + F_DECO, f.deco);
    wr16(o.data(), e + F_ROW, f.row);
    wr16(o.data(), e + F_COL, f.col);
  }
  wr16(o.data(), H_STREAM, uint32_t(o.size()));
  o.insert(o.end(), stream.begin(), stream.end());
  pad();
  wr16(o.data(), H_PICTURES, uint32_t(o.size()));
  o.insert(o.end(), pool.begin(), pool.end());
  o.push_back(0);
  pad();
  wr16(o.data(), H_LENGTH, uint32_t(o.size()));
  return o;
}

// One option list holding the given items (number, form, data).
struct Item {
  uint8_t n, form;
  std::vector<uint8_t> data;
};
inline std::vector<uint8_t> optList(const std::vector<Item> &items) {
  std::vector<uint8_t> l(2, 0);
  for (const Item &it : items) {
    size_t at = l.size();
    l.resize(at + 4);
    wr16(l.data(), uint32_t(at), uint32_t(4 + it.data.size()));
    l[at + 2] = it.n;
    l[at + 3] = it.form;
    l.insert(l.end(), it.data.begin(), it.data.end());
    if (l.size() & 1) l.push_back(0);
  }
  wr16(l.data(), 0, uint32_t(l.size()));
  return l;
}

}  // namespace dsc::test
