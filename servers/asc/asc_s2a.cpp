// The converter's ASCII-SDP writer (asc_s2a, asc_saconv): the shared
// writer (asc_sdpwrite, object mode) with code items (type 2) written as
// their source lines (asc_bsunpack), or for Nid 101 as one expression line
// (asc_bxunpack).
// A function (Nid 7) or structure (Nid 8) declaration inside a block (Nid
// 1, 2, 3 or 1024) tells the unparser's operand hook its name (item 201 of
// its first item 0) with the letter 'H' or 'I' before it is written.
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"

namespace {
namespace asc_s2a_local {

constexpr int kCondition = 101, kDeclName = 201;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using Handle = std::unique_ptr<SDP_ADM, SdpCloser>;

bool isBlock(int nid) { return nid == 1 || nid == 2 || nid == 3 || nid == 1024; }

// The declared name of a declaration constructor to the operand hook.
void declaration(const SDP_ITEM *it, int parent, void *ctx) {
  const int nid = sdp_nid(it);
  if (!isBlock(parent) || (nid != 7 && nid != 8) || !sdp_dlength(it)) return;
  Handle h(sdp_oprd(nullptr, it));
  if (!h || !sdp_nrdlev(h.get()) || !sdp_search(h.get(), SDP_ANY, 0)) return;
  const SDP_ITEM *attrs = sdp_current(h.get());
  if (!sdp_constr(attrs) || !sdp_nrdlev(h.get())) return;
  const SDP_ITEM *name = sdp_search(h.get(), SDP_ANY, kDeclName);
  if (!name || sdp_constr(name)) return;
  char area[302];  // a hook may rewrite the text with up to 300 characters
  const size_t n = std::min<size_t>(sdp_dlength(name), 300);
  std::memcpy(area, sdp_data(name), n);
  area[n] = 0;
  bun_call_hook(static_cast<BUN_CTX *>(ctx), BUN_HOOK_OPERAND, nid == 7 ? 'H' : 'I', area);
}

int code(const SDP_ITEM *it, const uint8_t *data, size_t n, AscOut &out, void *ctx) {
  auto *unparser = static_cast<BUN_CTX *>(ctx);
  return sdp_nid(it) == kCondition ? asc_bxunpack(data, n, out, unparser) : asc_bsunpack(data, n, out, unparser);
}

}  // namespace asc_s2a_local
}  // namespace

int asc_saconv(const SDP_ITEM *item, int depth, AscOut &out, BUN_CTX *ctx) {
  AscSdpWrite mode;
  mode.code = asc_s2a_local::code;
  if (ctx) mode.constructor = asc_s2a_local::declaration;
  mode.ctx = ctx;
  return asc_sdpwrite(item, depth, out, mode);
}

int asc_s2a(const uint8_t *item, uint32_t size, int, BUN_CTX *unparser, char **text, uint32_t *length,
            ASC_CONV *cv) {
  *text = nullptr;
  *length = 0;
  try {
    AscOut out;
    if (int rc = asc_begin(cv, "memory alloc error")) return rc;
    int rc;
    if ((rc = out.open(cv))) return rc;
    if (!asc_sdpSound(item, size)) return asc_conv_err(cv, 51, "sdp_oprd error");
    if ((rc = out.header())) return rc;
    if ((rc = asc_saconv(item, 0, out, unparser)) > 3) return rc;
    return out.take(text, length);
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "memory alloc error");
  }
}
