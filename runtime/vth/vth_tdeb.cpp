// The window handler's debugger hooks, least form. Interface: veq/vth_tdeb.h.
#include "veq/vth_tdeb.h"

#include <array>
#include <cstddef>

namespace {
std::array<VTH_TDEBPROC, VTH_TDEB_CODES> g_hooks{};
}  // namespace

extern "C" {

int vth_tdeb(int code, VTH_TDEBPROC proc) {
  if (code < 0 || code >= VTH_TDEB_CODES) return -1;
  g_hooks[static_cast<size_t>(code)] = proc;
  return 0;
}

VTH_TDEBPROC vth_tdebHook(int code) {
  return code >= 0 && code < VTH_TDEB_CODES ? g_hooks[static_cast<size_t>(code)] : nullptr;
}

}  // extern "C"
