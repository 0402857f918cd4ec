// The step attribute table of the dialogue model printout.
#pragma once

#include <vector>

namespace prt {

struct DmCode {
  const char *code;
  const char *label;
};
struct DmAttr {
  const char *item;
  const char *label;
  std::vector<DmCode> codes;
};
// One entry per step type 0 to 25.
const std::vector<std::vector<DmAttr>> &dmAttrTable();

}  // namespace prt
