// Fuzz target of the graph program compiler: arbitrary texts through
// bpa_graph (drop-rem and byte-order flags from the first byte). Every input
// must give a known result; a failure returns no packet and an error
// position inside the text (or none), a success a packet whose top-level
// items fill it exactly and whose levels can all be entered.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bpa.h"
#include "veq/sdp.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool knownCode(int rc) { return rc == 0 || (rc >= 4 && rc <= 17) || rc == 51 || rc == 90; }

int noHook(BPA_HOOKREC *, BPA_CTX *) { return 0; }

// Enters every constructor below the current item; the number of items.
int walk(SDP_ADM *h, int depth) {
  check(depth <= SDP_MAXLEVEL);
  int n = 1;
  const SDP_ITEM *it = sdp_current(h);
  if (sdp_constr(it) && sdp_dlength(it)) {
    check(sdp_nrdlev(h) != nullptr);
    do n += walk(h, depth + 1);
    while (sdp_next(h, SDP_ANY));
    check(sdp_erdlev(h) != nullptr);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int sel = data[0];
  const std::string raw(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string text(raw.c_str());  // the graph text ends at its first NUL

  BPA_HOOKS hooks{};
  hooks.object = noHook;
  hooks.label = noHook;
  BPA_CTX *ctx = bpa_open((sel & 4) ? &hooks : nullptr, 5, nullptr, nullptr, -1);
  check(ctx != nullptr);
  uint8_t *out = reinterpret_cast<uint8_t *>(ctx);
  uint32_t len = 1;
  const int rc = bpa_graph(ctx, text.c_str(), &out, &len, sel & 1, (sel >> 1) & 1);
  check(knownCode(rc));
  if (rc != 0) {
    check(out == nullptr && len == 0);
    const char *at = bpa_graph_errpos(ctx);
    check(at == nullptr || (at >= text.c_str() && at <= text.c_str() + text.size()));
  } else {
    check(out != nullptr && len > 0);
    check(bpa_graph_errpos(ctx) == nullptr);
    uint32_t off = 0;
    while (off < len) {
      const uint32_t l = sdp_length(out + off);
      check(l > 0 && l <= len - off);
      SDP_ADM *h = sdp_oprdl(nullptr, out + off, len - off);
      check(h != nullptr);
      walk(h, 0);
      sdp_close(h);
      off += l;
    }
    check(off == len);
    bpa_free(out);
  }
  check(bpa_close(ctx) == 0);
  return 0;
}
