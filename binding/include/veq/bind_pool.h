// Binding-library forwarders of the object pool of veqcomp2.
#pragma once

#include "veq/bind.h"
#include "veq/com_pool.h"

extern "C" {

// compool and compbr for the module's context.
int com_pool(int command, void *arg);
COM_LINK *com_pbr(void);

}  // extern "C"
