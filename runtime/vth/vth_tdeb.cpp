// The window handler's debugger hooks, least form. Interface: veq/vth_tdeb.h.
#include "veq/vth_tdeb.h"

#include <array>
#include <cstddef>

#include "veq/vth.h"

namespace {
std::array<VTH_TDEBPROC, VTH_TDEB_CODES> g_hooks{};

// The primary window's timer hook while event 67 has a procedure.
int timerEvent(VTH_GLOB *) {
  const VTH_TDEBPROC proc = g_hooks[67];
  return proc != nullptr ? proc(67) : 0;
}
}  // namespace

extern "C" {

int vth_tdeb(int code, VTH_TDEBPROC proc) {
  if (code < 0 || code >= VTH_TDEB_CODES) return -1;
  g_hooks[static_cast<size_t>(code)] = proc;
  if (code == 67) {
    if (VTH_GLOB *g = vth_glob()) g->timerHook = proc != nullptr ? timerEvent : nullptr;
  }
  return 0;
}

VTH_TDEBPROC vth_tdebHook(int code) {
  return code >= 0 && code < VTH_TDEB_CODES ? g_hooks[static_cast<size_t>(code)] : nullptr;
}

}  // extern "C"
