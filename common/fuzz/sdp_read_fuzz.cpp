// Structured data packets from untrusted bytes: every reader, the copies and
// the dump must stay inside the packet, whatever its headers claim.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "veq/bind.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

// Walks the current level and every level below it.
void walk(SDP_ADM *h, int depth) {
  for (SDP_ITEM *p = sdp_first(h); p; p = sdp_next(h, SDP_ANY)) {
    (void)sdp_dlength(p);
    if (sdp_constr(p) && depth < 64 && sdp_nrdlev(h)) {
      walk(h, depth + 1);
      sdp_erdlev(h);
    }
  }
  sdp_search(h, 1, 100);
  sdp_search(h, SDP_ANY, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static COM_DLL *ctx = comOpenDll();
  static FILE *sink = std::fopen("/dev/null", "w");
  (void)ctx;
  std::vector<uint8_t> buf(data, data + size);  // exact size: overruns are seen
  SDP_ADM *h = sdp_oprdl(nullptr, buf.data(), uint32_t(buf.size()));
  if (h) {
    walk(h, 0);
    if (sdp_first(h)) {
      if (sink) sdp_fprint(sink, buf.data(), nullptr);
      SDP_ADM *w = sdp_open(nullptr, 16);
      if (w) {
        sdp_apbid(h, w);
        sdp_first(w);
        walk(w, 0);
        sdp_close(w);
      }
      SDP_ADM *c = sdp_opcp(nullptr, buf.data(), 0);
      if (c) sdp_close(c);
    }
    sdp_close(h);
  }
  // Basic code, as a graph program or as plain lines; converting twice gives
  // the bytes back (unless the first conversion made plain lines begin like
  // a graph program, which the second then reads as one).
  std::vector<uint8_t> code(data, data + size);
  bool graph = size >= 4 && sdp_gbasic(code.data());
  if (com_pcbas(code.data(), uint32_t(code.size())) == 0 &&
      (size >= 4 && sdp_gbasic(code.data())) == graph &&
      com_pcbas(code.data(), uint32_t(code.size())) == 0 &&
      !std::equal(code.begin(), code.end(), data))
    __builtin_trap();
  return 0;
}
