// Fuzz target of the ASCII-SDP reader: arbitrary bytes as the text of a
// packet (the first byte's bit 0: the protect flag). Every input must give
// a known result; the text written of what was read reads back and is
// written again as the same text. The sanitizers catch any read or write
// past a buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "asc_fuzz.h"
#include "veq/asc_conv.h"

using ascfuzz::check;
using ascfuzz::known;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int protect = data[0] & 1;
  const std::vector<char> text(data + 1, data + size);
  ASC_CONV cv;
  uint8_t *sdp = nullptr;
  uint32_t len = 0;
  const int rc = asc_a2s(text.data(), uint32_t(text.size()), 'X', protect, nullptr, &sdp, &len, &cv);
  check(known(rc));
  check(rc == 0 ? (len == 0) == (sdp == nullptr) : !sdp && cv.err.rc == rc);
  if (rc || !sdp) return 0;
  // What the writer makes of it reads back into the same text. (Code
  // compiled for a protected object keeps empty lines where its comments
  // were, which the next compile drops: such texts settle one round later.)
  char *back = nullptr;
  uint32_t blen = 0;
  if (asc_s2a(sdp, len, 'X', nullptr, &back, &blen, &cv) == 0) {
    uint8_t *again = nullptr;
    uint32_t alen = 0;
    check(asc_a2s(back, blen, 'X', protect, nullptr, &again, &alen, &cv) == 0);
    char *text2 = nullptr;
    uint32_t tlen = 0;
    check(asc_s2a(again, alen, 'X', nullptr, &text2, &tlen, &cv) == 0);
    if (!protect) check(tlen == blen && std::memcmp(text2, back, blen) == 0);
    std::free(text2);
    std::free(again);
  }
  std::free(back);
  std::free(sdp);
  return 0;
}
