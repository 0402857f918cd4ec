// In-memory dialog templates for the tests: the names the tests use for
// veqpm's own template builder (veq/pm_dlgt.h).
#pragma once

#include <cstdint>
#include <vector>

#include "veq/pm_dlgt.h"

using dlg_tmpl_item = pm_dlgt_item;

inline std::vector<uint8_t> dlg_tmpl_build(const std::vector<dlg_tmpl_item> &items, uint16_t focus = 0xFFFF) {
  return pm_dlgt_build(items, focus);
}

inline std::vector<uint8_t> dlg_tmpl_u32(uint32_t v) { return pm_dlgt_u32(v); }
