// Writer of ASCII-SDP, the tagged text of structured data packets
// (asc_sdpwrite), in object and graph mode (asc_core.h), and the graph
// mode's entry asc_graphText (veq/asc.h).
//
// Every item gets a line: one TAB per level and its start tag (veq/asc.h),
// then
//   - a constructor: a line end, its items one level deeper, the TABs and
//     its end tag (a constructor without items: the line end and its end
//     tag);
//   - an item without a value: its end tag on the tag's line (graph mode:
//     "[]", which its reader takes for an empty value);
//   - code (type 2) in object mode: what the mode's code writer makes of
//     it; no end tag;
//   - any other value (asc_pbuf): types 0, 3, 4 as octets, types 1, 6, 7 up
//     to their first NUL and types 2 and 5 whole as texts; no end tag. Types
//     8 to 15 cannot be written (90).
#include <memory>
#include <new>

#include "asc_core.h"

namespace {
namespace asc_sdpw_local {

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using Handle = std::unique_ptr<SDP_ADM, SdpCloser>;

// Total length and data offset of the item at p (room bytes there).
bool header(const uint8_t *p, size_t room, uint32_t *total, uint32_t *off) {
  if (room < 4) return false;
  *off = 3 + uint32_t(sdp_llength(p));
  if (room < *off) return false;
  *total = sdp_length(p);
  return *total >= *off && *total <= room;
}

bool sound(const uint8_t *a, const uint8_t *b, int depth) {
  while (a < b) {
    uint32_t total, off;
    if (!header(a, size_t(b - a), &total, &off)) return false;
    if ((a[0] & 0x80) && total > off) {
      if (depth >= SDP_MAXLEVEL || !sound(a + off, a + total, depth + 1)) return false;
    }
    a += total;
  }
  return true;
}

class Writer {
 public:
  Writer(AscOut &out, const AscSdpWrite &mode) : out_(out), mode_(mode) {}

  int level(SDP_ADM *h, int depth, int parent) {
    for (const SDP_ITEM *it = sdp_current(h); it; it = sdp_next(h, SDP_ANY)) {
      int rc;
      if ((rc = out_.tabs(depth)) || (rc = out_.tag(it, ASC_TAG_START))) return rc;
      rc = sdp_constr(it) ? constructor(h, it, depth, parent) : primitive(it);
      if (rc > 3) return rc;
    }
    return 0;
  }

 private:
  int constructor(SDP_ADM *h, const SDP_ITEM *it, int depth, int parent) {
    const int nid = sdp_nid(it);
    if (mode_.constructor) mode_.constructor(it, parent, mode_.ctx);
    int rc;
    if ((rc = out_.ch('\n'))) return rc;
    if (sdp_dlength(it) && sdp_nrdlev(h)) {
      rc = level(h, depth + 1, nid);
      sdp_erdlev(h);
      if (rc) return rc;
    }
    if ((rc = out_.tabs(depth))) return rc;
    return out_.tag(it, ASC_TAG_END);
  }

  int primitive(const SDP_ITEM *it) {
    const int type = sdp_type(it);
    if (type > 7) return asc_conv_err(out_.cv, 90, nullptr);
    const uint8_t *data = sdp_data(it);
    size_t n = sdp_dlength(it);
    if (type == 1 || type == 6 || type == 7)
      if (const void *nul = std::memchr(data, 0, n)) n = size_t(static_cast<const uint8_t *>(nul) - data);
    if (n == 0 && !mode_.graph) return out_.tag(it, ASC_TAG_END);
    if (type == 2 && n && mode_.code) return mode_.code(it, data, n, out_, mode_.ctx);
    return asc_pbuf(out_, data, n, type == 0 || type == 3 || type == 4, false, mode_.graph);
  }

  AscOut &out_;
  const AscSdpWrite &mode_;
};

}  // namespace asc_sdpw_local
}  // namespace

bool asc_sdpSound(const uint8_t *p, uint32_t size) {
  uint32_t total, off;
  if (!p || !asc_sdpw_local::header(p, size, &total, &off)) return false;
  return asc_sdpw_local::sound(p, p + total, 0);
}

int asc_sdpwrite(const SDP_ITEM *item, int depth, AscOut &out, const AscSdpWrite &mode) {
  asc_sdpw_local::Handle h(sdp_oprd(nullptr, item));
  if (!h) return asc_conv_err(out.cv, 51, "sdp_oprd error");
  return asc_sdpw_local::Writer(out, mode).level(h.get(), depth, 0);
}

int asc_graphText(const SDP_ITEM *item, uint32_t size, char **text, uint32_t *length) {
  *text = nullptr;
  *length = 0;
  try {
    if (!asc_sdpSound(item, size)) return 0;
    AscOut out;
    if (out.open(nullptr, ASC_LINE_DEFAULT, ASC_TAB_DEFAULT)) return 0;
    AscSdpWrite mode;
    mode.graph = true;
    // Writing that stops early (a type above 7, no memory) keeps the text
    // written so far.
    asc_sdpwrite(item, 0, out, mode);
    out.take(text, length);
    return *text ? 1 : 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
