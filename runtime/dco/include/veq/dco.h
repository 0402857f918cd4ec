// The DLL access of declared VEQ-Basic functions: the list of loaded DLLs
// and the call builder behind it.
//
// Least form until declared function calls are built: the list is not made
// and no DLL is loaded; start and end succeed. The call builder itself is
// veqdcop2 (veq/dco_call.h), which the runtime links at load time.
#pragma once

extern "C" {

// Starts the DLL access at interpreter start: 1 when its list exists.
int dco_lib_init(void);
// Frees every loaded DLL and the list at interpreter shut-down.
void dco_lib_kill(void);

}  // extern "C"
