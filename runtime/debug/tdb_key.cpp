// Tool box entries of the key reader that are still in their least form
// (the tool box and the buffer list show nothing, 0), and the count of
// debugger reads in progress.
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

int tdb_tools(void) { return 0; }
int tdb_lbids(int) { return 0; }

}  // extern "C"
