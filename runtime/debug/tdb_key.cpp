// Tool box entries of the key reader that are still in their least form:
// the tool box and the buffer list show nothing (0).
#include "veq/tdb.h"

extern "C" {

int tdb_tools(void) { return 0; }
int tdb_lbids(int) { return 0; }

}  // extern "C"
