// The message line's clearing in its least form (veq/mlh.h).
#include "veq/mlh.h"

namespace {
int g_clears = 0;
}  // namespace

extern "C" {

int mlh_clline(void) {
  ++g_clears;
  return 1;
}

int mlh_erase(void) {
  ++g_clears;
  return 1;
}

int mlh_clearCount(void) { return g_clears; }

}  // extern "C"
