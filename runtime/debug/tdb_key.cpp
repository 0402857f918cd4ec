// Tools of the tool box that are still in their least form (the buffer
// list, the stack, pool, section and statistics views, the file viewer, the
// expression stack window and the timer window show nothing, 0), and the
// count of debugger reads in progress.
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

int tdb_lbids(int) { return 0; }
int tdb_stack(void) { return 0; }
int tdb_pool(void) { return 0; }
int tdb_sst(void) { return 0; }
int tdb_pstat(void) { return 0; }
int tdb_xstat(void) { return 0; }
int tdb_fview(void) { return 0; }

}  // extern "C"
