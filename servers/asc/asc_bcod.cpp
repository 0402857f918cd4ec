// VEQ-Basic code items of TLV objects: which items hold code, the program
// kind they are compiled with, and their text (asc_wcode).
//
// A code item holds compiled code in the newer stored form, a packet that
// begins with D4 04 00 FF (a graph program, its code in type-2 items), or
// in the older form, a bare block of byte code lines, which is wrapped into
// the smallest graph program for writing (com_bconv). Either way the text
// is the packet as ASCII-SDP, one level deeper than the code item. Code of
// dialogue models and forms lies in the object in stored byte order and is
// turned to the processor's order for the unparser; the procedures of a
// form, and Basic subroutine sets (which the object-file handler delivers
// turned already), are printed as they are. A data section's code item is
// only a packet: one read from text keeps its source there until the
// section is packed, and is refused (27).
#include <memory>

#include "asc_int.h"
#include "veq/pcconv.h"

namespace {
namespace asc_bcod_local {

const char *const kProcedures[] = {
    "gf_proc",        "lf_proc",         "sel__proc",      "dblclk_proc",     "pre__proc",
    "post_proc",      "me_proc",         "ml_proc",        "rc_proc",         "expand_proc",
    "collapse_proc",  "drag_start_proc", "drag_drop__proc", "activation_proc", "deactivation_proc",
};

bool oneOf(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

}  // namespace asc_bcod_local
}  // namespace

bool asc_isProcedure(const char *name) {
  for (const char *p : asc_bcod_local::kProcedures)
    if (std::strcmp(name, p) == 0) return true;
  return false;
}

bool asc_isCodeName(int type, const char *name) {
  if (!name) return false;
  switch (type) {
    case 'I': return asc_bcod_local::oneOf(name, {"g", "p", "s", "q"});
    case 'V': return std::strcmp(name, "r") == 0;
    case 'F': return asc_bcod_local::oneOf(name, {"p", "q"}) || asc_isProcedure(name);
    default: return false;
  }
}

int asc_codeKind(const char *name) {
  if (!name) return BPA_KIND_SUBR;
  if (std::strcmp(name, "g") == 0) return BPA_KIND_GUARD;
  if (std::strcmp(name, "p") == 0 || std::strcmp(name, "q") == 0) return BPA_KIND_STEP;
  if (std::strcmp(name, "s") == 0) return 3;
  return BPA_KIND_SUBR;
}

int asc_wcode(AscOut &out, const AscItem &it, int type, int depth, BUN_CTX *ctx) {
  ASC_CONV *cv = out.cv;
  const bool turn = type == 'I' || (type == 'F' && !(it.named && asc_isProcedure(it.name)));
  std::vector<uint8_t> packet;
  const bool isPacket = it.vlen >= 4 && sdp_gbasic(it.value);
  // The code items of a data section read from text hold their source
  // (Basic lines, or ASCII-SDP) until the section is packed; code taken from
  // a packed section is always a packet. Bytes of that source taken for
  // byte code would be written as code that no text ever gave.
  if (type == 'S' && !isPacket) return asc_conv_err(cv, 27, "basic unpack error");
  if (isPacket) {
    packet.assign(it.value, it.value + it.vlen);
  } else {
    std::unique_ptr<SDP_ADM, asc_bcod_local::SdpCloser> h(sdp_open(nullptr, it.vlen + 64));
    if (!h) return asc_conv_err(cv, 51, "sdp_open error");
    if (com_bconv(it.value, it.vlen, h.get())) return asc_conv_err(cv, 51, "sdp_append error");
    packet.assign(sdp_buffer(h.get()), sdp_buffer(h.get()) + sdp_bufused(h.get()));
  }
  if (!asc_sdpSound(packet.data(), uint32_t(packet.size()))) return asc_conv_err(cv, 51, "sdp_oprd error");
  if (turn && com_pcbas(packet.data(), uint32_t(packet.size()))) return asc_conv_err(cv, 51, "sdp_oprd error");
  if (int rc = out.ch('\n')) return rc;
  return asc_saconv(packet.data(), depth + 1, out, ctx);
}
