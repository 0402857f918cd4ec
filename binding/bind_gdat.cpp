// Forwarders of the data references; they add the parameter buffer of the
// runtime-stack record.
#include "veq/bind_gdat.h"

namespace {

// The parameter buffer of the top buffer-set frame of the runtime-stack
// record (comGetVeqStack). Least form: the object stack that gives records
// their frames comes with the runtime; until then no record names one.
TLV_ADM *paramBuffer() { return nullptr; }

}  // namespace

extern "C" {

char *com_gdata(int mode, const char *reference, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial,
                uint16_t *type) {
  return comgdata(comGetDllHandle(), mode, reference, local, deflt, dial, paramBuffer(), type);
}

const char *com_gfid(const char *reference, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial) {
  return comgfid(comGetDllHandle(), reference, local, deflt, dial, paramBuffer());
}

}  // extern "C"
