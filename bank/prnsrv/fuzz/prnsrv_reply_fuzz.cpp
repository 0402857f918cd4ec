// Any bytes as a PR2 printer's reply: to the status request (the status
// byte found and decoded) and to the stripe request.
#include <cstdint>
#include <string>

#include "pn_pr2.h"

namespace pn = veq::prnsrv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::size_t n = size < 8 ? size : 8;  // a status reply is read into 8 bytes
  const int s = pn::PR2_StatusByte(data, n);
  if (s >= 0) {
    const pn::Pr2Decoded d = pn::PR2_Classify(s);
    if (d.rc < 0 || d.rc > 25) __builtin_trap();
  }
  std::string stripe;
  bool dup = false;
  if (pn::PR2_Stripe(reinterpret_cast<const char *>(data), size, stripe, dup) && stripe.size() + 3 > size)
    __builtin_trap();
  return 0;
}
