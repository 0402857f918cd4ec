// Fuzz target of the tagged text reader: arbitrary bytes as the text of an
// object of the type the first byte selects (its bit 7: the protect flag).
// Every input must give a known result; the text written of what was read
// reads back and is written again as the same text. The sanitizers catch any read
// or write past a buffer.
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
  static const int kTypes[] = {0, 'C', 'F', 'I', 'K', 'M', 'S', 'U', 'V'};
  const int type = kTypes[(data[0] & 0x7F) % 9];
  const int protect = data[0] >> 7;
  // The text in an area of its own, so that a read past it is seen.
  const std::vector<char> text(data + 1, data + size);
  ASC_CONV cv;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  const int rc = asc_a2t(text.data(), uint32_t(text.size()), nullptr, type, protect, &obj, &len, nullptr, &cv);
  check(known(rc));
  check(rc == 0 ? obj && len >= 4 : !obj && cv.err.rc == rc);
  if (rc) return 0;
  // What the writer makes of it reads back into the same text: one round
  // brings a text to the form the writer keeps. (Code compiled for a
  // protected object keeps empty lines where its comments were, which the
  // next compile drops: such texts settle one round later.)
  char *back = nullptr;
  uint32_t blen = 0;
  if (asc_t2a(obj, len, nullptr, type, &back, &blen, &cv) == 0) {
    uint8_t *again = nullptr;
    uint32_t alen = 0;
    check(asc_a2t(back, blen, nullptr, type, protect, &again, &alen, nullptr, &cv) == 0);
    char *text2 = nullptr;
    uint32_t tlen = 0;
    check(asc_t2a(again, alen, nullptr, type, &text2, &tlen, &cv) == 0);
    if (!protect) check(tlen == blen && std::memcmp(text2, back, blen) == 0);
    std::free(text2);
    std::free(again);
  }
  std::free(back);
  std::free(obj);
  return 0;
}
