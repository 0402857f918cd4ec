// Binding-library forwarder of the work-file handler of veqcomp2.
#pragma once

#include "veq/bind.h"
#include "veq/wfh.h"

extern "C" {

// wfhreset for the module's context: rebuilds the object search lists after
// VEQ_PATH, VEQ_SYSPATH or VEQ_PRIVATE changed.
int wfh_reset(void);

}  // extern "C"
