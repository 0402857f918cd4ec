// Reader of the tagged text of TLV buffers and objects (asc_a2t): builds a
// TLV buffer from its text (layout of the text in veq/asc_conv.h, of the
// items in asc_t2a.cpp).
//
// Every item read gets the unprotect bit. A start tag followed by a line
// end opens a constructor (data type 4) unless it holds code; its items
// follow up to an end tag, and end tags missing at the end of the text are
// accepted. Code items: 'g' holds the code as ASCII-SDP up to the item's end
// tag and is stored as the packet (a named octet item, in stored byte order
// for dialogue models, subroutine sets and forms, except the procedures of
// a form); 'b' holds source lines up to the next tag at a line start and is
// stored as the compiled routine. Any other item holds its value: octets as
// decoded, every other data type as a text with a NUL behind it and none
// inside.
//
// The levels are kept on a stack of their own, so the depth of a text is
// bounded by the size of a TLV buffer alone.
#include <algorithm>
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/pcconv.h"

namespace {
namespace asc_a2t_local {

constexpr uint32_t kPacketStart = 16384;

bool knownType(int type) { return type == 0 || (type && std::strchr("CFIKMSUV", type)); }

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

// A parsed start tag.
struct Head {
  std::string name;
  bool named = false, frame = false;
  int nid = 0, cls = 2, dtype = 7;
  char code = 0;  // 'b' or 'g' for a code item
  uint16_t type(bool constr) const {
    if (frame) return 0xB456;
    const int dt = constr ? 4 : dtype;
    return uint16_t((0x80 | cls << 5 | (constr ? 0x10 : 0) | (named ? 0x08 : 0) | dt) << 8 | (nid & 0xFF));
  }
};

bool digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  Reader(AscCur &c, int type, int protect, ASC_CONV *cv) : c_(c), type_(type), protect_(protect), cv_(cv) {}
  ~Reader() { drop(); }

  std::string frame;
  bool frameSeen = false;

  // Reads the text into root. On failure the levels opened are closed, and
  // root is the caller's to close.
  int run(TLV_ADM *root) {
    const int rc = items(root);
    if (rc) drop();
    return rc;
  }

 private:
  void drop() {
    while (levels_.size() > 1) {
      tlv_close(levels_.back());
      levels_.pop_back();
    }
  }

  int items(TLV_ADM *root) {
    levels_.push_back(root);
    for (;;) {
      AscTag t;
      int rc = asc_gtag(c_, &t, cv_);
      if (rc == 3) break;
      if (rc) return rc;
      c_.pos = t.gt + 1;
      if (t.inner() > ASC_TAG_MAX) return asc_conv_err(cv_, 90, "illegal tag", &c_, t.lt);
      if (t.closing()) {
        if (levels_.size() == 1) break;  // the text behind it is not read
        if ((rc = closeLevel(&t))) return rc;
        continue;
      }
      Head h;
      if ((rc = parse(t, &h))) return rc;
      const bool lineEnd = c_.pos < c_.end && *c_.pos == '\n';
      if (h.frame && !lineEnd) return asc_conv_err(cv_, 90, "illegal tag", &c_, t.lt);
      if (h.code && type_ == 'S')
        rc = sectionCode(t, h);
      else if (h.code)
        rc = h.code == 'g' ? sdpCode(t, h) : basicCode(t, h);
      else if (lineEnd)
        rc = openLevel(t, h);
      else
        rc = valueItem(t, h);
      if (rc) return rc;
    }
    while (levels_.size() > 1)
      if (int rc = closeLevel(nullptr)) return rc;
    return 0;
  }

  TLV_ADM *top() const { return levels_.back(); }

  int fail(const AscTag &t, const char *msg) { return asc_conv_err(cv_, 90, msg, &c_, t.lt); }

  // Name part, Nid and letters of a start tag.
  int parse(const AscTag &t, Head *h) {
    const char *p = t.lt + 1, *e = t.gt;
    if (p < e && *p == '[') {
      for (++p; p < e && *p != ']'; ++p) {
        if (*p == '\\' && p + 1 < e) ++p;
        h->name += *p;
      }
      if (p >= e) return fail(t, "no matching prot close character");
      ++p;
      h->named = true;
    } else {
      const char *run = p;
      while (p < e && *p != ' ') ++p;
      const std::string r(run, p);
      if (!r.empty() && std::all_of(r.begin(), r.end(), digit)) {
        if (r.size() > ASC_NID_MAX) return fail(t, ASC_M_NIDLEN);
        h->nid = int(std::stol(r) & 0xFF);
      } else if (!r.empty()) {
        h->named = true;
        if (r != "-") h->name = r;
      }
    }
    if (h->name.size() > ASC_NAME_MAX) return fail(t, ASC_M_NAMELEN);
    if (h->name.find('\0') != std::string::npos) return fail(t, "illegal character inside start tag");
    if (h->named && p + 1 < e && *p == ' ' && digit(p[1])) {
      const char *run = ++p;
      while (p < e && digit(*p)) ++p;
      if (size_t(p - run) > ASC_NID_MAX) return fail(t, ASC_M_NIDLEN);
      h->nid = int(std::stol(std::string(run, p)) & 0xFF);
    }
    static const char kClass[] = "UADP", kType[] = "e?itozna";
    for (; p < e; ++p) {
      const char ch = *p;
      if (ch == ' ') continue;
      if (const char *k = ch ? std::strchr(kClass, ch) : nullptr) {
        h->cls = int(k - kClass);
      } else if (ch == 'F') {
        h->frame = true;
      } else if (ch == 'b' || ch == 'g') {
        h->dtype = 1;
        h->code = ch;
      } else if (const char *y = ch && ch != '?' ? std::strchr(kType, ch) : nullptr) {
        h->dtype = int(y - kType);
        h->code = 0;
      } else {
        return fail(t, "illegal character inside start tag");
      }
    }
    if (h->frame) {
      frame = h->named ? h->name : "retd";
      frameSeen = true;
      h->code = 0;
    }
    return 0;
  }

  int openLevel(const AscTag &t, const Head &h) {
    TLV_ADM *l = tlv_loa(top(), h.type(true), h.named ? h.name.c_str() : nullptr, nullptr);
    if (!l) return asc_conv_err(cv_, 51, "tlv_loa_error", &c_, t.lt);
    levels_.push_back(l);
    return 0;
  }

  int closeLevel(const AscTag *t) {
    TLV_ADM *l = levels_.back();
    levels_.pop_back();
    if (tlv_lcl(l) < 0) {
      tlv_close(l);
      return asc_conv_err(cv_, 51, "tlv_loa_error", &c_, t ? t->lt : nullptr);
    }
    return 0;
  }

  int valueItem(const AscTag &t, const Head &h) {
    const bool sf = type_ == 'S' && h.dtype == 4 && h.named && h.name == "sf";
    if (int rc = asc_value(c_, t, sf, value_, cv_)) return rc;
    if (h.dtype != 4) {
      if (value_.find('\0') != std::string::npos) return fail(t, "illegal character in data");
      value_ += '\0';
    }
    return append(t, h.type(false), h, value_.data(), value_.size());
  }

  int append(const AscTag &t, uint16_t type, const Head &h, const void *data, size_t n) {
    if (n > TLV_MAXBUF ||
        !tlv_wapp(top(), type, (type & 0x0800) ? h.name.c_str() : nullptr, int32_t(n), n ? data : nullptr))
      return asc_conv_err(cv_, 51, "tlv_wapp_error", &c_, t.lt);
    return 0;
  }

  // Code of dialogue models, subroutine sets and forms (but the procedures
  // of a form) goes to the stored byte order.
  bool store(const Head &h) const {
    return type_ == 'I' || type_ == 'V' || (type_ == 'F' && !asc_isProcedure(h.name.c_str()));
  }

  AscCompileKind kind(const Head &h) const {
    AscCompileKind k;
    k.kind = asc_codeKind(h.name.c_str());
    k.protect = protect_;
    k.store = store(h);
    return k;
  }

  int sdpCode(const AscTag &t, const Head &h) {
    std::unique_ptr<SDP_ADM, SdpCloser> pk(sdp_open(nullptr, kPacketStart));
    if (!pk) return asc_conv_err(cv_, 51, "sdp_open error", &c_, t.lt);
    AscCompileKind k = kind(h);
    int rc = asc_asconv(c_, pk.get(), k, nullptr, cv_);
    if (rc > 3) return rc;
    uint8_t *bytes = sdp_buffer(pk.get());
    const uint32_t used = sdp_bufused(pk.get());
    // Only a graph program says where its code lies.
    if (k.store && used >= 4 && sdp_gbasic(bytes) && com_pcbas(bytes, used))
      return asc_conv_err(cv_, 51, "sdp_open error", &c_, t.lt);
    // Stored as the source lines' code is: named bytes of the tag's class
    // and Nid (no class letter, no Nid: TLV_BYTES).
    Head named = h;
    named.named = true;
    named.dtype = 4;
    return append(t, named.type(false), named, bytes, used);
  }

  // Behind the source lines of a 'b' item: its end tag, when the next tag
  // is one.
  void skipEndTag() {
    const char *lt = asc_nextLineTag(c_, c_.pos);
    if (c_.end - lt > 1 && lt[1] == '/')
      if (const void *gt = std::memchr(lt, '>', size_t(c_.end - lt)); gt && size_t(static_cast<const char *>(gt) - lt) <= ASC_TAG_MAX + 1)
        c_.pos = static_cast<const char *>(gt) + 1;
  }

  // Code of a data section is compiled when the section is packed, once
  // all its fields are known: it is kept as text, source lines ('b') as
  // 0xC900, ASCII-SDP ('g', from the first tag behind the start tag up to
  // the item's own end tag) as 0xC901.
  int sectionCode(const AscTag &t, const Head &h) {
    const char *src, *srcEnd;
    uint16_t type = ASC_DS_CODE;
    if (h.code == 'b') {
      asc_codeText(c_, &src, &srcEnd);
      skipEndTag();
    } else {
      type = ASC_DS_SDPTEXT;
      src = std::min(asc_nextLineTag(c_, c_.pos), c_.end);
      const std::string endTag = "</" + h.name + ">";
      const char *e = std::search(src, c_.end, endTag.begin(), endTag.end());
      srcEnd = e;
      c_.pos = e == c_.end ? e : e + endTag.size();
    }
    if (std::memchr(src, 0, size_t(srcEnd - src))) return fail(t, "illegal character in data");
    std::string code(src, srcEnd);
    code += '\0';
    Head named = h;
    named.named = true;
    return append(t, type, named, code.data(), code.size());
  }

  int basicCode(const AscTag &t, const Head &h) {
    const char *src, *srcEnd;
    asc_codeText(c_, &src, &srcEnd);
    skipEndTag();
    AscCode code;
    const int rc = asc_bspack(c_, src, srcEnd, kind(h), code, nullptr, cv_);
    if (rc > 3) return rc;
    Head named = h;
    named.named = true;
    named.dtype = 4;
    const uint16_t type = named.type(false);
    tlv_ditem(top(), type, named.name.c_str());
    if (code.size() > TLV_MAXBUF ||
        !tlv_witem(top(), type, named.name.c_str(), int32_t(code.size()), code.empty() ? nullptr : code.data()))
      return asc_conv_err(cv_, 51, "tlv_witem error", &c_, t.lt);
    return 0;
  }

  AscCur &c_;
  int type_, protect_;
  ASC_CONV *cv_;
  std::vector<TLV_ADM *> levels_;
  std::string value_;
};

}  // namespace asc_a2t_local
}  // namespace

int asc_a2t(const char *text, uint32_t length, std::string *frameName, int type, int protect, uint8_t **obj,
            uint32_t *objLength, TLV_ADM **buffer, ASC_CONV *cv) {
  *obj = nullptr;
  *objLength = 0;
  if (buffer) *buffer = nullptr;
  TLV_ADM *root = nullptr;
  try {
    if (int rc = asc_begin(cv, "memory alloc error")) return rc;
    AscCur c(text, length);
    int rc;
    if ((rc = asc_header(c, cv))) return rc;
    if (c.pos == c.end || *c.pos != '<') return asc_conv_err(cv, 90, "First character must be stago", &c, c.pos);
    if (!asc_a2t_local::knownType(type)) return asc_conv_err(cv, 90, "Illegal object type");
    root = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    if (!root) return asc_conv_err(cv, 51, "tlv_open_error");
    asc_a2t_local::Reader r(c, type, protect, cv);
    rc = r.run(root);
    if (rc == 0 && r.frameSeen && frameName) *frameName = r.frame;
    if (rc == 0) {
      const int32_t used = tlv_opt(root);
      if (used <= 0) {
        rc = asc_conv_err(cv, 90, "Incorrect object length");
      } else if (void *copy = std::malloc(size_t(used))) {
        std::memcpy(copy, tlv_admBufStart(root), size_t(used));
        *obj = static_cast<uint8_t *>(copy);
        *objLength = uint32_t(used);
      } else {
        rc = asc_conv_err(cv, 51, "memory alloc error");
      }
    }
    if (rc || !buffer) {
      tlv_close(root);
    } else {
      *buffer = root;
    }
    return rc;
  } catch (const std::bad_alloc &) {
    if (root) tlv_close(root);
    return asc_conv_err(cv, 51, "memory alloc error");
  }
}
