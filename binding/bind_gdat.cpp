// Forwarders of the data references; they add the parameter buffer of the
// runtime-stack record.
#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"

namespace {

// The parameter buffer of the top buffer-set frame of the runtime-stack
// record (comGetVeqStack), asked of the runtime's object stack through its
// bridge (veq/bind_rtb.h); none without a runtime or a record.
TLV_ADM *paramBuffer() {
  const COM_RTBRIDGE *b = comGetRtBridge();
  void *record = comGetVeqStack();
  return b && b->stkParamId && record ? b->stkParamId(record) : nullptr;
}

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
