// Calls of a server through the client call library: upx_call and upx_exch.
#include <cstdarg>

#include "upx_int.h"
#include "veq/tlv.h"
#include "veq/upi.h"

namespace {

// Steps common to both calls before the parameters: set-up, server name,
// p0. 0, or -4 with upx_errno set.
int begin(const char *server) {
  upx::State &s = upx::state();
  if (upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  if (!server || !*server) {
    s.err = 90;
    return -4;
  }
  upx::copyName(s.pb, server);
  (void)upi_papar(s.pb, nullptr, server, TLV_TEXT, 0, 0);  // the full name; a failure shows in the exchange
  return 0;
}

// Applies UPX_OPT, exchanges and keeps a copy of the reply. A completed
// exchange empties the request for the next call; a failed one keeps both
// the request and the previous reply.
int exchange() {
  upx::State &s = upx::state();
  upx_gopt(s.pb);
  s.err = upi_exch(s.pb);
  if (s.err == 0) {
    if (int rc = upi_cpretb(s.pb, s.result)) {
      s.err = rc;
      upi_pbclr(s.pb);
      return -4;
    }
    upi_pbclr(s.pb);
  }
  return s.pb->sr;
}

}  // namespace

extern "C" {

int upx_call(const char *server, ...) {
  if (int rc = begin(server)) return rc;
  upx::State &s = upx::state();
  va_list ap;
  va_start(ap, server);
  int index = 1;
  while (const char *text = va_arg(ap, const char *)) {
    if (int rc = upi_papar(s.pb, nullptr, text, TLV_TEXT, 0, index++)) {
      va_end(ap);
      s.err = rc;
      return -4;
    }
  }
  va_end(ap);
  return exchange();
}

int upx_exch(const char *server) {
  if (int rc = begin(server)) return rc;
  return exchange();
}

}  // extern "C"
