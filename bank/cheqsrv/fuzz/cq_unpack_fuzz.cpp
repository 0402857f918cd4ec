// Fuzz target: a read buffer of any bytes (at most the server's 256)
// unpacked as a MICR line and as a bar code.
#include "cq_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  const std::size_t n = std::min<std::size_t>(size, cqs::kReadMax);
  cqs::state &s = cqs::st();
  std::copy(data, data + n, s.buffer.begin());
  s.length = static_cast<uint16_t>(n);
  for (int kind : {1, 2, 3}) {
    s.kind = kind;
    cqs::unpack_last();
  }
  cqs::micr_unpack(reinterpret_cast<const char *>(data), n);
  return 0;
}
