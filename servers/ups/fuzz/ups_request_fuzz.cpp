// Fuzz target: a server's request as a client may send it. The control
// block of the request (its 0xD400 level) is read into the request block
// as the request loop reads it, and every parameter item of the 0xD401
// level is visited; nothing may read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "../../../binding/fuzz/dih_fuzzmsg.h"
#include "ups_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dihfuzz::Message m(data, size);
  if (!m.level()) return 0;
  veq::ups::UPS_RQPB pb;
  veq::ups::kozu_gcppb(m.level(), &pb);
  if (TLV_ADM *p = tlv_lor(m.level(), 0xD401, nullptr, nullptr)) {
    int n = 0;
    for (TLV_ITEMREF *r = tlv_sstart(p); r && n < 10000; r = tlv_snext(p), ++n) tlv_length(r->item);
    tlv_close(p);
  }
  return 0;
}
