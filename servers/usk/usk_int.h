// Inside the small server skeleton: the function list shared by both table
// forms.
#pragma once

#include <string>

#include "veq/usk.h"

namespace veq::usk {

// Packs "list" = "<li>name,description" per row into "retd": 0; 3 without
// rows.
template <class Row>
int packList(const Row *table, int rows) {
  if (!table || rows <= 0) return 3;
  std::string list;
  for (int i = 0; i < rows; ++i) list.append("<li>").append(table[i].name).append(",").append(table[i].descr);
  veq_pack(1, UPS_T_TEXT, list.c_str(), "list", nullptr);
  return 0;
}

}  // namespace veq::usk
