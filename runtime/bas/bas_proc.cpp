// The interpreter's hook slots.
#include <array>

#include "veq/bas.h"

namespace {
std::array<BAS_HOOK, 15> g_hooks{};
}  // namespace

extern "C" {

int bas_proc(int number, BAS_HOOK proc) {
  if (number >= 1 && number <= 14) g_hooks[number] = proc;
  return 0;
}

BAS_HOOK bas_hook(int number) { return number >= 1 && number <= 14 ? g_hooks[number] : nullptr; }

int bas_delete(void) {
  g_hooks.fill(nullptr);
  return 0;
}

}  // extern "C"
