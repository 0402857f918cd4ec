// Operating-system layer package: the osd slot of each context, the
// library's default context and the platform code.
//
// The default context is the first context whose osd state is made (in a
// process that opens contexts through veqcomp2, that is veqcomp2's own). It
// serves where the library needs a context of its own, such as the
// application directory of osdradaze. It is forgotten when that context's
// state is freed, so it never points at a closed context.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <new>

#include "osd_int.h"

namespace {
std::atomic<COM_DLL *> g_default{nullptr};
}  // namespace

namespace osdi {

OsdState *state(COM_DLL *ctx) {
  return ctx ? static_cast<OsdState *>(*comDllOsd(ctx)) : nullptr;
}

COM_DLL *defaultCtx() { return g_default.load(); }

std::string programRoot() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "/";
  std::string p(exe, static_cast<size_t>(n));
  for (int up = 0; up < 2; ++up) {  // the program, then its bin/
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    p.erase(slash);
  }
  return p;
}

}  // namespace osdi

extern "C" {

int osdAlloc(COM_DLL *ctx) {
  if (!ctx) return 51;
  void **slot = comDllOsd(ctx);
  auto *st = new (std::nothrow) osdi::OsdState;
  *slot = st;
  if (!st) return 51;
  COM_DLL *none = nullptr;
  g_default.compare_exchange_strong(none, ctx);
  return 0;
}

void osdFree(COM_DLL *ctx) {
  if (!ctx) return;
  void **slot = comDllOsd(ctx);
  delete static_cast<osdi::OsdState *>(*slot);
  *slot = nullptr;
  COM_DLL *self = ctx;
  g_default.compare_exchange_strong(self, nullptr);
}

const char *osd_platform(void) { return "p2"; }

int osd_platform_currentType(void) { return 1; }

}  // extern "C"
