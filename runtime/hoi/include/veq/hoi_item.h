// Reading named items of the runtime's buffers.
#pragma once

#include "veq/tlv.h"

extern "C" {

// The value of the item named name (any type) as a text, or null: no
// buffer, no such item, or no NUL inside the item's value (a damaged item
// never lets a reader run past it).
const char *hoi_itext(TLV_ADM *h, const char *name);

}  // extern "C"
