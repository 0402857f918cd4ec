// The converter's ASCII-SDP reader (asc_a2s, asc_asconv): the shared reader
// (asc_sdpread, object mode) with code items (type 2) compiled from their
// source lines up to the next tag at a line start as a routine, or for Nid
// 101 from the first line as one expression.
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"

namespace {
namespace asc_a2s_local {

constexpr int kCondition = 101, kSubroutine = 102;
constexpr uint32_t kPacketStart = 16384;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

// What the hooks of one reading need: the compile kind and the compiler.
struct Compile {
  const AscCompileKind &k;
  BPA_CTX *ctx;
};

int codeItem(AscCur &c, const AscTag &t, const AscSdpHead &h, SDP_ADM *pk, void *hookCtx, ASC_CONV *cv) {
  const Compile &cc = *static_cast<const Compile *>(hookCtx);
  const char *src, *srcEnd;
  asc_codeText(c, &src, &srcEnd);
  AscCode code;
  AscCompileKind routine = cc.k;
  routine.store = false;  // the packet is turned as a whole, if at all
  const int rc = h.nid == kCondition ? asc_bxpack(c, src, srcEnd, routine, code, cc.ctx, cv)
                                     : asc_bspack(c, src, srcEnd, routine, code, cc.ctx, cv);
  if (rc > 3) return rc;
  if (!sdp_append(pk, h.expand, 0, h.cls, 2, h.nid, uint32_t(code.size()), code.empty() ? nullptr : code.data()))
    return asc_conv_err(cv, 51, "sdp_append error", &c, t.lt);
  return 0;
}

// The object hook hears the subroutine names of items with Nid 102.
void textItem(const AscSdpHead &h, const std::string &value, void *hookCtx) {
  const Compile &cc = *static_cast<const Compile *>(hookCtx);
  if (!cc.ctx || h.nid != kSubroutine) return;
  std::string name = value;  // the hook gets a text of its own
  asc_bpa_call_hook(cc.ctx, BPA_HOOK_OBJECT, 4, name.data(), name.data() + name.size());
}

}  // namespace asc_a2s_local
}  // namespace

int asc_asconv(AscCur &c, SDP_ADM *h, const AscCompileKind &k, BPA_CTX *ctx, ASC_CONV *cv) {
  asc_a2s_local::Compile cc{k, ctx};
  AscSdpRead mode;
  mode.code = asc_a2s_local::codeItem;
  mode.text = asc_a2s_local::textItem;
  mode.ctx = &cc;
  return asc_sdpread(c, h, mode, cv);
}

int asc_a2s(const char *text, uint32_t length, int, int protect, BPA_CTX *compiler, uint8_t **sdp,
            uint32_t *sdpLength, ASC_CONV *cv) {
  *sdp = nullptr;
  *sdpLength = 0;
  try {
    if (int rc = asc_begin(cv, "memory alloc error")) return rc;
    AscCur c(text, length);
    int rc;
    if ((rc = asc_header(c, cv))) return rc;
    if (c.pos == c.end) return 0;  // no items: an empty packet
    if (*c.pos != '<') return asc_conv_err(cv, 90, "First character must be stago", &c, c.pos);
    std::unique_ptr<SDP_ADM, asc_a2s_local::SdpCloser> pk(sdp_open(nullptr, asc_a2s_local::kPacketStart));
    if (!pk) return asc_conv_err(cv, 51, "sdp_open error");
    AscCompileKind k;
    k.kind = BPA_KIND_SUBR;
    k.protect = protect;
    if ((rc = asc_asconv(c, pk.get(), k, compiler, cv)) > 3) return rc;
    const uint32_t used = sdp_bufused(pk.get());
    if (used) {
      void *copy = std::malloc(used);
      if (!copy) return asc_conv_err(cv, 51, "memory alloc error");
      std::memcpy(copy, sdp_buffer(pk.get()), used);
      *sdp = static_cast<uint8_t *>(copy);
    }
    *sdpLength = used;
    return 0;
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "memory alloc error");
  }
}
