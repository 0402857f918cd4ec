// The dialogue-descriptor slots of the binding library's runtime bridge
// (COM_RTBRIDGE, veq/bind_rtb.h): the descriptor's data level and object
// directory and its block's sec, sec_type, sub_fun and ext_rc.
#pragma once

#include "veq/bind_rtb.h"

extern "C" {

// Fills those six slots of bridge with the runtime host's readers of a
// HOI_DD (veq/hoi_dd.h); the other slots are left as they are. Installing
// the record (comSetRtBridge) is the runtime's start-up.
void hoi_ddrtb(COM_RTBRIDGE *bridge);

}  // extern "C"
