// HKR's decoders on any bytes: the first byte chooses
//   0 the send decoding in place (never longer than its input),
//   1 the receive escaping, which the send decoding must undo exactly.
// The section reader HKR uses is the framework's, fuzzed in both modes by
// k2_conf_fuzz.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hkr_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 2;
  std::vector<unsigned char> in(data + 1, data + size);
  if (kind == 0) {
    const std::size_t n = hkr::send_decode(in.data(), in.size());
    if (n > in.size()) std::abort();
  } else {
    bool zero = false;
    const std::string e = hkr::receive_escape(in.data(), in.size(), zero);
    std::vector<unsigned char> back(e.begin(), e.end());
    back.resize(hkr::send_decode(back.data(), back.size()));
    if (back != in) std::abort();
  }
  return 0;
}
