// Forwarder of the work-file handler of veqcomp2.
#include "veq/bind_wfh.h"

extern "C" {

int wfh_reset(void) { return wfhreset(comGetDllHandle()); }

}  // extern "C"
