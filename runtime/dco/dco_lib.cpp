// DLL access of declared functions, in its least form (veq/dco.h).
#include "veq/dco.h"

extern "C" {

int dco_lib_init(void) { return 1; }

void dco_lib_kill(void) {}

}  // extern "C"
