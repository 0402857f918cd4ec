// Running a named VEQ-Basic subroutine (com_gsub, com_gosub).
#include "veq/bind_rtb.h"

namespace {

// Status-line operation "query" and the indicator of the Basic debugger.
constexpr int kSlhQuery = 4;
constexpr int kIndBasicDebug = 8;

bool interpreterThere(const COM_RTBRIDGE *b) {
  return b && b->basNewSubr && b->basFillPb && b->basIp && b->basState && b->basDeleteSubr;
}

}  // namespace

extern "C" {

int com_gsub(const char *programFile, const char *name, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step,
             int *keyType, int *keyValue, int debug, void *userData) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  if (!interpreterThere(b) || !name) return 51;
  void *pb = b->basNewSubr(name);
  if (!pb) return 51;
  b->basFillPb(pb, programFile, dial, sect, step, keyType, keyValue, debug, userData);
  b->basIp(pb);
  const int state = b->basState(pb);
  b->basDeleteSubr(pb);
  return state != 0 ? 98 : 0;
}

int com_gosub(const char *name, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, void *userData) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  const char *file = b && b->rootProgramFile ? b->rootProgramFile() : nullptr;
  int keyType = 0, keyValue = 0;
  if (com_fwopt("B")) {
    const int debug = b && b->slhSwitch ? b->slhSwitch(kSlhQuery, kIndBasicDebug) : 0;
    return com_gsub(file, name, dial, sect, step, &keyType, &keyValue, debug > 0 ? 1 : 0, userData);
  }
  const bool wasOn = b && b->basDisableDebug && b->basDisableDebug() == 1;
  const int rc = com_gsub(file, name, dial, sect, step, &keyType, &keyValue, 0, userData);
  if (wasOn && b->basEnableDebug) b->basEnableDebug();
  return rc;
}

}  // extern "C"
