// Resource files reach Import from files: walking a random file's
// resource entries and classifying its dialog template must end in a
// result code, never outside the file; what it makes is unpacked and packed
// as Import's box would be.
#include "dbe_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly the input: a read past it is seen by the sanitizer.
  std::vector<uint8_t> in(data, data + size), packed;
  if (dbe_res_convert(in, packed) == 0) round_trip(packed.data(), packed.size());
  return 0;
}
