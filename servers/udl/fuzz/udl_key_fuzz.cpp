// Fuzz target: key conversion tables, soft-key sets (older sets converted
// first) and dialog boxes, from random bytes. The first byte chooses the
// analysis.
#include "udl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65520) return 0;
  udlfuzz::setUp();
  const uint8_t kind = data[0] % 3;
  ++data, --size;
  using namespace veq::udl;
  if (kind == 0) udl_analyze_ct(udlfuzz::items(data, size), "KEYS", "std");
  else if (kind == 1) udl_analyze_sk(udlfuzz::items(data, size), "LIB", "keys");
  else udl_analyze_dx(data, uint32_t(size), "LIB", "dlg");
  udl_delete();
  return 0;
}
