// Helpers of the runtime's own operations (veq/hoi_func.h) that other parts
// of the runtime host call.
#pragma once

#include "veq/hoi_dd.h"

extern "C" {

// Writes the dialogue items of dd into the current "curr": "!veqdialog"
// ("+1" for a model-driven dialogue, else "+0") and "!veqinternal" ("+1"
// for a dialogue opened by an internal call, else "+0"), both numbers
// (0xCE00). Nothing without dd or a current "curr".
void hoi_styp(HOI_DD *dd);

}  // extern "C"
