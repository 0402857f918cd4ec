// The status line's indicator states, least form (veq/slh.h).
#include "veq/slh.h"

#include <array>
#include <cstddef>

namespace {
std::array<int, SLH_COUNT> g_states{};
}  // namespace

extern "C" {

int slh_switch(int action, int index) {
  if (action < SLH_ON || action > SLH_QUERY || index < 0 || index >= SLH_COUNT) return -1;
  int &s = g_states[static_cast<size_t>(index)];
  const int old = s;
  if (action == SLH_ON) s = 1;
  else if (action == SLH_OFF) s = 0;
  else if (action == SLH_TOGGLE) s = 1 - s;
  return old;
}

}  // extern "C"
