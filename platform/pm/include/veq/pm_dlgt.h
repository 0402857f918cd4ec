// Builds a dialog template in memory (the layout described in pm_ctl.h,
// little-endian at explicit offsets) from a list of items, for programs
// that make their dialogs in code rather than from resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "veq/pm_ctl.h"

// One item of a template; item 0 is the dialog's frame.
struct pm_dlgt_item {
  uint32_t cls;  // WCN_* class number
  std::string text;
  uint32_t style;
  int16_t x, y, cx, cy;  // dialog units
  uint16_t id;
  uint16_t children = 0;
  std::vector<uint8_t> ctl{};  // control data (empty: none)
  std::string name{};          // a class by name instead of cls
};

// The control data of a u32 (the frame's FCF_* flags).
inline std::vector<uint8_t> pm_dlgt_u32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The template of `items`, code page 850; `focus` the index of the item
// that gets the focus (0xFFFF: none).
inline std::vector<uint8_t> pm_dlgt_build(const std::vector<pm_dlgt_item> &items, uint16_t focus = 0xFFFF) {
  std::vector<uint8_t> t(PM_DLGT_HEAD + items.size() * PM_DLGT_ITEM, 0);
  auto put16 = [&](size_t off, uint32_t v) {
    t[off] = static_cast<uint8_t>(v);
    t[off + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto append = [&](const void *p, size_t n) {
    const size_t at = t.size();
    const auto *b = static_cast<const uint8_t *>(p);
    t.insert(t.end(), b, b + n);
    return static_cast<uint32_t>(at);
  };
  put16(4, 850);
  put16(6, PM_DLGT_HEAD);
  put16(8, 1);
  put16(10, focus);
  for (size_t i = 0; i < items.size(); ++i) {
    const pm_dlgt_item &it = items[i];
    const size_t at = PM_DLGT_HEAD + i * PM_DLGT_ITEM;
    put16(at + 2, it.children);
    if (it.name.empty()) {
      put16(at + 6, it.cls);
    } else {
      put16(at + 4, static_cast<uint32_t>(it.name.size()));
      put16(at + 6, append(it.name.data(), it.name.size()));
    }
    put16(at + 8, static_cast<uint32_t>(it.text.size()));
    put16(at + 10, append(it.text.data(), it.text.size()));
    put16(at + 12, it.style & 0xFFFF);
    put16(at + 14, it.style >> 16);
    put16(at + 16, static_cast<uint16_t>(it.x));
    put16(at + 18, static_cast<uint16_t>(it.y));
    put16(at + 20, static_cast<uint16_t>(it.cx));
    put16(at + 22, static_cast<uint16_t>(it.cy));
    put16(at + 24, it.id);
    put16(at + 26, 0xFFFF);
    put16(at + 28, it.ctl.empty() ? 0xFFFF : append(it.ctl.data(), it.ctl.size()));
  }
  put16(0, static_cast<uint32_t>(t.size()));
  return t;
}
