// A server library for the server client's tests, loaded by the name
// "upitlib$$". Built a second time without _kozu_dreqh ("upinoreq$$").
//
// Requests: p0 names what to do, p1 is its argument.
//   "echo"  sr = the number in p1; "retd" gets "echo" = p1 and "inits" =
//           how often _kozu_dinit ran
//   "fail"  answers sr 7 and returns the transport code -42
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "veq/api.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"

namespace {
int g_inits = 0;
}

extern "C" {

VEQ_API int _kozu_dinit(void) {
  ++g_inits;
  return 0;
}

#ifndef UPI_NO_REQH
VEQ_API int _kozu_dreqh(TLV_ADM *msg) {
  char what[32] = {}, arg[64] = {};
  if (TLV_ADM *p = tlv_lor(msg, 0xD401, nullptr, nullptr)) {
    tai_rtxt(p, "p0", what, sizeof what);
    tai_rtxt(p, "p1", arg, sizeof arg);
    tlv_close(p);
  }
  const bool fail = std::strcmp(what, "fail") == 0;
  TLV_ADM *cb = tlvlow(msg->ctx, msg, 0xD400, nullptr, nullptr);
  if (!cb) return -41;
  char sr[16];
  std::snprintf(sr, sizeof sr, "%d", fail ? 7 : std::abs(std::atoi(arg)));
  tlv_witem(cb, TLV_NUMBER, "sr", static_cast<int32_t>(std::strlen(sr) + 1), sr);
  tlv_lcl(cb);
  TLV_ADM *retd = tlvlow(msg->ctx, msg, 0xD403, nullptr, nullptr);
  if (!retd) return -41;
  char inits[16];
  std::snprintf(inits, sizeof inits, "%d", g_inits);
  tai_wtxt(retd, "echo", arg);
  tai_wtxt(retd, "inits", inits);
  tlv_lcl(retd);
  return fail ? -42 : 0;
}
#endif

}  // extern "C"
