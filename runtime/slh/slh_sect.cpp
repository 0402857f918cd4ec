// The status line's section type in its least form (veq/slh_sect.h).
#include "veq/slh_sect.h"

namespace {
int g_type = -1;
}  // namespace

extern "C" {

int slh_sect(int type) {
  g_type = type;
  return 1;
}

int slh_sectShown(void) { return g_type; }

}  // extern "C"
