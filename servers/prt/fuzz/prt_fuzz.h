// Fuzz targets of veqprt: one object of the type PRT_FUZZ_TYPE made of the
// input, printed short and full into memory (no object file handler).
#include <cstdio>
#include <cstdlib>

#include "prt_int.h"

namespace {

std::vector<uint8_t> input;

int fromInput(int, const char *, std::vector<uint8_t> &obj) {
  obj = input;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0xFFFF) return 0;
  input.assign(data, data + size);
  prt::st().source = fromInput;
  prt::st().dir = "FUZZ";
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  if (!f) return 0;
  for (int shortFlag : {1, 0}) {
    prt::st().shortFlag = shortFlag;
    prt_setout(f, 0);
    prt_object("obj", PRT_FUZZ_TYPE);
  }
  prt_setout(nullptr, 0);
  std::fclose(f);
  std::free(buf);
  return 0;
}
