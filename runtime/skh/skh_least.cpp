// skh_dimm, least form (veq/skh_least.h): the dim state is kept per bar
// and nothing is redrawn yet.
#include "veq/skh_least.h"

#include <map>

namespace {

std::map<const SKH_BAR *, int> &dimmed() {
  static std::map<const SKH_BAR *, int> m;
  return m;
}

}  // namespace

extern "C" {

int skh_dimm(SKH_BAR *bar, int dim) {
  if (bar == nullptr) return 0;
  int &state = dimmed()[bar];
  const int old = state;
  state = dim != 0 ? 1 : 0;
  return old;
}

}  // extern "C"
