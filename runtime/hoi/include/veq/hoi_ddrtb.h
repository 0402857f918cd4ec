// The runtime's slots of the binding library's runtime bridge (COM_RTBRIDGE,
// veq/bind_rtb.h): the dialogue descriptor's data level and object directory,
// its block's sec, sec_type, sub_fun and ext_rc, the current dialogue's
// exception stack and program directory, the object stack's parameter
// buffer and the VEQ-Basic interpreter's entry points.
#pragma once

#include "veq/bind_rtb.h"

extern "C" {

// Fills the descriptor's six slots with the runtime host's readers of a
// HOI_DD (veq/hoi_dd.h), the exception-stack cell (the current dialogue's
// excStack) and the program file (hoi_ddge_programDir of the current
// dialogue); the other slots are left as they are.
void hoi_ddrtb(COM_RTBRIDGE *bridge);
// Fills every slot the runtime serves: hoi_ddrtb, stk_veq_bridge and
// bas_bridge. Installing the record (comSetRtBridge) is the runtime's
// start-up (and a test's set-up).
void hoi_rtbridge(COM_RTBRIDGE *bridge);

}  // extern "C"
