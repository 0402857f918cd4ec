// Forwarders of the object pool of veqcomp2.
#include "veq/bind_pool.h"

extern "C" {

int com_pool(int command, void *arg) { return compool(comGetDllHandle(), command, arg); }

COM_LINK *com_pbr(void) { return compbr(comGetDllHandle()); }

}  // extern "C"
