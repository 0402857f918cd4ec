// Fuzz target: TLV buffers over arbitrary bytes, as a corrupt file or pipe
// message may deliver them. Every scan, search and read operation runs over
// the bytes as a plain and as an indexed buffer; none may read outside them
// or loop forever.
#include <cstddef>
#include <cstdint>

#include "../tests/tlv_exercise.h"
#include "veq/com.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static COM_DLL *ctx = [] {
    COM_DLL *c = comxOpenDll();
    comOpenAll(c);
    return c;
  }();
  tlvtest::exercise(ctx, data, size);
  return 0;
}
