// Fuzz target: a request to the ambassador as a client may send it. The
// request block is read from the message (control items, environment and
// data levels) as the ambassador's request loop reads it; nothing may read
// outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../../binding/fuzz/dih_fuzzmsg.h"
#include "veq/tai.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dihfuzz::Message m(data, size);
  if (!m.level()) return 0;
  static TAI_PB *pb = [] {
    TAI_PB *b = nullptr;
    tai_pball(&b);
    return b;
  }();
  tai_pbclr(pb);
  std::free(pb->pn);
  pb->pn = nullptr;
  tai_gcppb(m.level(), pb, nullptr);
  return 0;
}
