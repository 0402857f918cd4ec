// Debugger services of the key reader, least form (veq/tdb.h).
#include "veq/tdb.h"

namespace {
int g_timerHold = 0;  // nesting of tdb_tinh
}  // namespace

extern "C" {

int tdb_tinh(void) { return ++g_timerHold; }
int tdb_tenb(void) { return g_timerHold > 0 ? --g_timerHold : 0; }
int tdb_tinhCount(void) { return g_timerHold; }
int tdb_sctlv(void *, const char *, void *, int *, int *) { return 0; }
int tdb_sctl_fast(void *, int *, int *) { return 0; }
int tdb_tools(void) { return 0; }
int tdb_lbids(int) { return 0; }

}  // extern "C"
