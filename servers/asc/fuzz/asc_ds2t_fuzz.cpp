// Fuzz target of the data section unpacker: arbitrary bytes as a data
// section object in memory order. Every input must give a known result and
// nothing is read outside the bytes given. The form of an object taken is
// written as text, and an object packed from the text reads again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asc_fuzz.h"
#include "veq/asc_conv.h"

using ascfuzz::check;
using ascfuzz::known;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0xFFFF) return 0;
  // The object in an area of its own, so that a read past it is seen.
  const std::vector<uint8_t> obj(data, data + size);
  ASC_CONV cv;
  uint8_t *form = nullptr;
  uint32_t len = 0;
  const int rc = asc_ds2t(obj.data(), uint32_t(obj.size()), &form, &len, &cv);
  check(known(rc));
  check(rc == 0 ? form && len >= 4 : !form && cv.err.rc == rc);
  if (rc) return 0;
  char *text = nullptr;
  uint32_t tlen = 0;
  if (asc_t2a(form, len, nullptr, 'S', &text, &tlen, &cv) == 0) {
    uint8_t *back = nullptr;
    uint32_t blen = 0;
    if (asc_a2t(text, tlen, nullptr, 'S', 0, &back, &blen, nullptr, &cv) == 0) {
      uint32_t dlen = 0;
      if (uint8_t *ds = asc_t2ds(back, blen, &dlen, 0, &cv)) {
        uint8_t *again = nullptr;
        uint32_t alen = 0;
        check(asc_ds2t(ds, dlen, &again, &alen, &cv) == 0);
        std::free(again);
        std::free(ds);
      }
      std::free(back);
    }
    std::free(text);
  }
  std::free(form);
  return 0;
}
