// The line debugger, in its least form (veq/bas_d00.h).
#include "veq/bas_d00.h"

extern "C" {

int bas_d00_debug(int) { return 0; }

}  // extern "C"
