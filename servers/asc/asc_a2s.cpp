// Reader of ASCII-SDP (asc_a2s, asc_asconv): builds a structured data packet
// from its tagged text (layout of the text in veq/asc_conv.h).
//
// Start tag: '<', the Nid (digits, a '-' or '+' allowed first, at most 9
// characters; its low 16 bits; none: 0), then letters with blanks between
// them: class 'U' 'A' 'D' 'P', type 's' 'c' 'b' 'p' 'o' 'f' 'n' 'a', '+' or
// 'x' not expanded. A tag followed by a line end opens a constructor (type
// 4) unless its type is 2; an item of type 2 holds code: the source lines up
// to the next tag at a line start, compiled as a routine, or for Nid 101 its
// first line as one expression; any other item holds its value (texts of
// types 1, 6 and 7 with a NUL behind them and none inside).
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"

namespace {

constexpr int kCondition = 101, kSubroutine = 102;
constexpr uint32_t kPacketStart = 16384;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

struct Head {
  int nid = 0, expand = 1, cls = 2, type = 7;
};

int parse(const AscCur &c, const AscTag &t, Head *h, ASC_CONV *cv) {
  const char *p = t.lt + 1, *e = t.gt;
  const char *run = p;
  long nid = 0;
  for (; p < e && *p != ' '; ++p) {
    const bool sign = p == run && (*p == '-' || *p == '+');
    if (!sign && (*p < '0' || *p > '9'))
      return asc_conv_err(cv, 90, "illegal character inside start tag", &c, t.lt);
    if (size_t(p - run) >= ASC_NID_MAX) return asc_conv_err(cv, 90, ASC_M_NIDLEN, &c, t.lt);
    if (!sign) nid = nid * 10 + (*p - '0');
  }
  if (*run == '-') nid = -nid;
  h->nid = int(nid & 0xFFFF);
  static const char kClass[] = "UADP", kType[] = "scbpofna";
  for (; p < e; ++p) {
    if (*p == ' ') continue;
    if (*p == '+' || *p == 'x') {
      h->expand = 0;
    } else if (const char *k = *p ? std::strchr(kClass, *p) : nullptr) {
      h->cls = int(k - kClass);
    } else if (const char *y = *p ? std::strchr(kType, *p) : nullptr) {
      h->type = int(y - kType);
    } else {
      return asc_conv_err(cv, 90, "illegal character inside start tag", &c, t.lt);
    }
  }
  return 0;
}

int codeItem(AscCur &c, const AscTag &t, const Head &h, SDP_ADM *pk, const AscCompileKind &k,
             BPA_CTX *ctx, ASC_CONV *cv) {
  const char *src, *srcEnd;
  asc_codeText(c, &src, &srcEnd);
  AscCode code;
  AscCompileKind routine = k;
  routine.store = false;  // the packet is turned as a whole, if at all
  const int rc = h.nid == kCondition ? asc_bxpack(c, src, srcEnd, routine, code, ctx, cv)
                                     : asc_bspack(c, src, srcEnd, routine, code, ctx, cv);
  if (rc > 3) return rc;
  if (!sdp_append(pk, h.expand, 0, h.cls, 2, h.nid, uint32_t(code.size()), code.empty() ? nullptr : code.data()))
    return asc_conv_err(cv, 51, "sdp_append error", &c, t.lt);
  return 0;
}

int valueItem(AscCur &c, const AscTag &t, const Head &h, SDP_ADM *pk, BPA_CTX *ctx, std::string &value,
              ASC_CONV *cv) {
  if (int rc = asc_value(c, t, false, value, cv)) return rc;
  if (h.type == 1 || h.type == 6 || h.type == 7) {
    if (value.find('\0') != std::string::npos) return asc_conv_err(cv, 90, "illegal character in data", &c, t.lt);
    if (ctx && h.nid == kSubroutine) {
      std::string name = value;  // the hook gets a text of its own
      asc_bpa_call_hook(ctx, BPA_HOOK_OBJECT, 4, name.data(), name.data() + name.size());
    }
    value += '\0';
  }
  if (!sdp_append(pk, h.expand, 0, h.cls, h.type, h.nid, uint32_t(value.size()),
                  value.empty() ? nullptr : value.data()))
    return asc_conv_err(cv, 51, "sdp_append error", &c, t.lt);
  return 0;
}

}  // namespace

int asc_asconv(AscCur &c, SDP_ADM *h, const AscCompileKind &k, BPA_CTX *ctx, ASC_CONV *cv) {
  std::string value;
  int depth = 0;
  for (;;) {
    AscTag t;
    int rc = asc_gtag(c, &t, cv);
    if (rc == 3) {  // end of the text: missing end tags are accepted
      for (; depth > 0; --depth)
        if (!sdp_eaplev(h)) return asc_conv_err(cv, 51, "sdp_naplev error");
      return 3;
    }
    if (rc) return rc;
    c.pos = t.gt + 1;
    if (t.inner() > ASC_TAG_MAX) return asc_conv_err(cv, 90, "illegal tag", &c, t.lt);
    if (t.closing()) {
      if (depth == 0) return 0;
      if (!sdp_eaplev(h)) return asc_conv_err(cv, 51, "sdp_naplev error", &c, t.lt);
      --depth;
      continue;
    }
    Head head;
    if ((rc = parse(c, t, &head, cv))) return rc;
    if (head.type != 2 && c.pos < c.end && *c.pos == '\n') {
      if (!sdp_naplev(h, head.expand, head.cls, 4, head.nid)) return asc_conv_err(cv, 51, "sdp_naplev error", &c, t.lt);
      ++depth;
      continue;
    }
    rc = head.type == 2 ? codeItem(c, t, head, h, k, ctx, cv) : valueItem(c, t, head, h, ctx, value, cv);
    if (rc) return rc;
  }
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
    std::unique_ptr<SDP_ADM, SdpCloser> pk(sdp_open(nullptr, kPacketStart));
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
