// The count of debugger and tool-window reads in progress.
#include "veq/tdb.h"

namespace {
int g_waiting = 0;
}  // namespace

extern "C" {

int tdb_waiting(void) { return g_waiting; }
void tdb_waitBegin(void) { ++g_waiting; }
void tdb_waitEnd(void) {
  if (g_waiting > 0) --g_waiting;
}

}  // extern "C"
