// Any bytes as s3270's output: the reply reader finds the end of a reply
// and parses it, or refuses it, never reading past it.
#include <cstddef>
#include <cstdint>

#include "hl_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string in(reinterpret_cast<const char *>(data), size);
  const std::size_t end = veq::hllapi::hl_reply_end(in);
  if (end > in.size()) __builtin_trap();
  veq::hllapi::hl_reply r;
  if (veq::hllapi::hl_parse_reply(in.substr(0, end ? end : in.size()), r)) {
    if (r.status.row < 0 || r.status.row > 23 || r.status.col < 0 || r.status.col > 79) __builtin_trap();
  }
  (void)veq::hllapi::hl_latin1(in);
  return 0;
}
