// Binding-library forwarders of the data references of veqcomp2
// (veq/com_gdat.h). Besides the module's context they pass, as buffer 4,
// the parameter buffer of the runtime-stack record's top buffer-set frame
// (comSetVeqStack), which "##" references name.
//
// The runtime's object stack is not part of this library: the parameter
// buffer is asked of it through the runtime bridge (veq/bind_rtb.h). Without
// a bridge or a record buffer 4 is NULL, so "##field" is looked for in the
// dialogue buffer only.
#pragma once

#include <cstdint>

#include "veq/bind.h"
#include "veq/com_gdat.h"

extern "C" {

// comgdata with the local, default and dialogue buffer as buffers 1 to 3.
char *com_gdata(int mode, const char *reference, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial,
                uint16_t *type);
// comgfid with the local, default and dialogue buffer as buffers 1 to 3.
const char *com_gfid(const char *reference, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial);

}  // extern "C"
