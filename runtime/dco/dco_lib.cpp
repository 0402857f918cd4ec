// DLL access of declared functions, in its least form (veq/dco.h).
#include "veq/dco.h"

#include "veq/dco_call.h"

extern "C" {

int dco_lib_init(void) {
  dco_dll_open();  // the call builder (veqdcop2) has nothing to open
  return 1;
}

void dco_lib_kill(void) {}

}  // extern "C"
