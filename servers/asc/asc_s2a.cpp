// Writer of ASCII-SDP, the tagged text of structured data packets
// (asc_s2a, asc_saconv).
//
// Every item gets a line: one TAB per level and its start tag (veq/asc.h),
// then
//   - a constructor: a line end, its items one level deeper, the TABs and
//     its end tag (a constructor without items: the line end and its end
//     tag);
//   - an item without a value: its end tag on the tag's line;
//   - code (type 2): its source lines (asc_bsunpack), or for Nid 101 one
//     expression line (asc_bxunpack); no end tag;
//   - any other value (asc_pbuf): types 0, 3, 4 as octets, types 1, 6, 7 up
//     to their first NUL and type 5 whole as texts; no end tag. Types 8 to 15
//     cannot be written (90).
// A function (Nid 7) or structure (Nid 8) declaration inside a block (Nid
// 1, 2, 3 or 1024) tells the unparser's operand hook its name (item 201 of
// its first item 0) with the letter 'H' or 'I' before it is written.
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"

namespace {

constexpr int kCondition = 101, kDeclName = 201;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using Handle = std::unique_ptr<SDP_ADM, SdpCloser>;

bool isBlock(int nid) { return nid == 1 || nid == 2 || nid == 3 || nid == 1024; }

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

// The declared name of a declaration constructor to the operand hook.
void declaration(const SDP_ITEM *it, int nid, BUN_CTX *ctx) {
  if (!sdp_dlength(it)) return;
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
  bun_call_hook(ctx, BUN_HOOK_OPERAND, nid == 7 ? 'H' : 'I', area);
}

class Writer {
 public:
  Writer(AscOut &out, BUN_CTX *ctx) : out_(out), ctx_(ctx) {}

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
    if (ctx_ && isBlock(parent) && (nid == 7 || nid == 8)) declaration(it, nid, ctx_);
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
    if (n == 0) return out_.tag(it, ASC_TAG_END);
    if (type == 2)
      return sdp_nid(it) == kCondition ? asc_bxunpack(data, n, out_, ctx_) : asc_bsunpack(data, n, out_, ctx_);
    return asc_pbuf(out_, data, n, type == 0 || type == 3 || type == 4, false);
  }

  AscOut &out_;
  BUN_CTX *ctx_;
};

}  // namespace

bool asc_sdpSound(const uint8_t *p, uint32_t size) {
  uint32_t total, off;
  if (!p || !header(p, size, &total, &off)) return false;
  return sound(p, p + total, 0);
}

int asc_saconv(const SDP_ITEM *item, int depth, AscOut &out, BUN_CTX *ctx) {
  Handle h(sdp_oprd(nullptr, item));
  if (!h) return asc_conv_err(out.cv, 51, "sdp_oprd error");
  return Writer(out, ctx).level(h.get(), depth, 0);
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
