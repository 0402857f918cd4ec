// Fuzz target: a message on the ZEZ port of the external main as an
// application may send it. Its parameter block is taken in both layouts and
// moved into the runtime's block; nothing may read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "../../../binding/fuzz/dih_fuzzmsg.h"
#include "veq/hoi_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dihfuzz::Message m(data, size);
  if (!m.father()) return 0;
  KOZ_PB in{}, runtime{};
  runtime.bytes[0] = 0x94;  // the runtime's block is of the current layout
  runtime.bytes[1] = 0x01;
  if (hoi_zezget(m.father(), &in) != 0) hoi_pbmove(&in, &runtime);
  return 0;
}
