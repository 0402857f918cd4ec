// Fuzz target: dialogue model sets, Basic subroutine sets and code in any
// of its forms, from random bytes. The first byte chooses the analysis.
#include "udl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65520) return 0;
  udlfuzz::setUp();
  const uint8_t kind = data[0] % 4;
  ++data, --size;
  using namespace veq::udl;
  if (kind == 0) {
    udl_analyze_dm(udlfuzz::items(data, size), "LIB", "main");
  } else if (kind == 1) {
    udl_analyze_bs(udlfuzz::items(data, size), "LIB", "main");
  } else {
    UdlObject *o = udl_new(UDL_SUBROUTINE, "o");
    std::string text;
    udl_analyze_proc(o, kind == 2 ? 'I' : 'V', data, uint32_t(size), "LIB", 5, 8, 0, -1, &text);
    udl_load();
  }
  udl_delete();
  return 0;
}
