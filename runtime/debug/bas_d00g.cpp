// The line debugger's services to the graph debugger, in their least form
// (veq/bas_d00.h): there are no keys to dim and no run mode to leave. In a
// module of their own, so that tests may stand in for bas_d00_debug alone.
#include "veq/bas_d00.h"

extern "C" {

void bas_d00_dimm(void) {}
void bas_d00_undimm(void) {}
void bas_d00_debToggle(void) {}
void bas_d00_runFlagOff(void) {}

}  // extern "C"
