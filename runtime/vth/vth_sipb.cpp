// Push-button rows and list-box frames in their least form (veq/vth_sipb.h).
#include "veq/vth_sipb.h"

extern "C" {

int vth_sipb(VTH_LS *) { return 0; }

VTH_LS *vth_oplb(uint32_t, VTH_LS *, int32_t, int32_t, int32_t, int32_t) { return nullptr; }

}  // extern "C"
