// Fuzz target of node unpacking: arbitrary bytes as a graph node's packet
// through frmUnpack, the node's texts fetched through the get entries and
// shown through frmExchange, and the node packed, copied and freed again.
// The sanitizers catch any read outside the packet.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "veq/bfh.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4 || size > 16384) return 0;
  check(comOpenDll() != nullptr);
  // The packet in an area of its own, so that a read past it is seen.
  const std::vector<uint8_t> packet(data, data + size);
  SDP_ADM *r = sdp_oprdl(nullptr, packet.data(), uint32_t(packet.size()));
  if (!r) return 0;
  BFH_FORM *f = frmUnpack(0, r, sdp_current(r), 0);
  sdp_close(r);
  check(f != nullptr);

  TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  check(buf != nullptr);
  for (BFH_ENTRY *get : {getBasic, getExpression, getComment, getCall, getType, getFuncDecl, getStructDecl,
                         getException}) {
    const int rc = get(f, buf, 0, 0);
    check(rc == 0 || rc == 4 || rc == 6);
  }
  char out[64];
  for (const char *field : {"Condition", "Comment", "Subroutine"}) {
    BFH_EXCHANGE x{0, f, field, 0, int32_t(sizeof out), out};
    frmExchange(&x);
    check(out[sizeof out - 1] == 0);
  }
  SDP_ADM *h = sdp_open(nullptr, 64);
  check(h != nullptr);
  frmPack(f, 0, h);
  BFH_FORM *copy = frmCopy(f, 0);
  frmRemove(copy, 0);
  sdp_close(h);
  tlv_close(buf);
  check(frmRemove(f, 0) == 0);
  return 0;
}
