// Packed dialog boxes reach the editor's control plug-in from files:
// unpacking a random packet into a box (form data made by the form plug-in,
// no windows) and packing it again must end in a result code, never
// outside the input.
#include "dbe_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly the input: a read past it is seen by the sanitizer.
  std::vector<uint8_t> in(data, data + size);
  round_trip(in.data(), in.size());
  return 0;
}
