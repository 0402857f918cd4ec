// Graph program compiler: reads the text form of a graph program and builds
// its SDP packet (veq/sdp.h), compiling the VEQ-Basic of the Basic leaves.
//
// Text form:
//   - optional comment lines at the very start, each '#' ... '\n';
//   - then tags, each at a line start (only blanks and characters 9 to 13
//     between the line's start and the '<'), at most 91 characters from
//     '<' to '>' on one line: an opening tag '<' number [blank flags] '>', a closing
//     tag "</" anything '>'. Behind "<[" the '>' is looked for only behind
//     the next ']' that no backslash escapes.
//   - number: decimal digits up to the first blank or '>' (none: 0), at most
//     65,535; it becomes the item's Nid.
//   - flags, blanks between them ignored: '+' or 'x' expand bit 0 (else 1);
//     'U' 'A' 'D' 'P' class 0 1 2 3 (else 2); 's' 'c' 'b' 'p' 'o' 'f' 'n'
//     'a' data type 0 to 7 (else 7).
//   - a tag directly followed by '\n' and not of type 'b' opens a
//     constructor (data type 4): its children follow, and the next closing
//     tag at a line start ends it;
//   - a 'b' leaf holds VEQ-Basic: the lines up to the next line that begins
//     with a tag; when the rest of the tag's line is neither blank nor a
//     closing tag, it is the first line. Nid 101 holds the postfix code of
//     the condition on its first line, every other Nid a compiled routine
//     (label form);
//   - any other leaf holds the rest of its tag's line, cut at "</", or a
//     bracketed block '[' ... ']' behind the '>' that may span lines (a '\n'
//     right behind the '[' is skipped). Escapes: backslash-newline is
//     dropped, a backslash and a digit take that digit and the next
//     character as two hex digits of one byte, a backslash and any other
//     character stand for that character. Text leaves (types 1, 6, 7) hold
//     no NUL byte and are stored with a NUL behind them; the others store
//     exactly their bytes.
//
// Refused with 90, the position kept for bpa_graph_errpos: a text that does
// not start with '<' behind its comment lines, a comment line without its
// newline, '<' characters of which none begins a line, a tag without its
// '>' or longer than 91 characters, a bad number or flag, a constructor
// without its closing tag, a closing tag at the top level, a 'b' leaf with
// no tag behind it, constructors nested deeper than the packet's 39 levels,
// a data line without its newline, a block without its ']', a broken
// escape, a NUL in a text leaf. A Basic leaf that does not compile gives
// 51, a condition the condition compiler's code.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bpa_int.h"
#include "veq/bind.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

constexpr size_t kTagMax = 91;          // '<' to '>' inclusive
constexpr uint32_t kPacketSize = 16384;  // first size of the packet buffer
constexpr size_t kAreaStep = 2048;       // routine area beyond the source, and its growth
constexpr size_t kAreaMax = 65535;       // bpa_routine counts its area in 16 bits
constexpr int kCondition = 101, kSubroutine = 102;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Tag {
  const char *lt;  // the '<'
  const char *gt;  // the '>'
  bool closing() const { return lt[1] == '/'; }
};

struct Node {
  int nid = 0, expand = 1, cls = 2, type = 7;
};

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

class Graph {
 public:
  Graph(BPA_CTX *ctx, const char *text, SDP_ADM *packet, int dropRem)
      : ctx_(ctx), text_(text), pk_(packet), dropRem_(dropRem) {}

  // Parses the items of one level from *pos: 0 at a closing tag, 3 at the
  // end of the text, else an error.
  int level(const char **pos) {
    for (;;) {
      Tag t;
      int rc = findTag(*pos, &t);
      if (rc) return rc;
      *pos = t.gt + 1;
      if (t.closing()) {
        closing = t.lt;
        return BPA_OK;
      }
      Node n;
      if ((rc = header(t, &n))) return rc;
      if (n.type != 2 && **pos == '\n')
        rc = constructor(t, n, pos);
      else if (n.type == 2)
        rc = basicLeaf(t, n, pos);
      else
        rc = dataLeaf(t, n, pos);
      if (rc) return rc;
    }
  }

  int fail(const char *pos, int code) {
    errpos = pos;
    return code;
  }

  const char *errpos = nullptr;
  const char *closing = nullptr;  // the closing tag that ended the last level

 private:
  // A '<' begins a line when only blanks and characters 9 to 13 stand
  // between it and the line's start.
  bool lineStart(const char *lt) const {
    const char *p = lt;
    while (p > text_ && p[-1] != '\n' && bpa_is_white(static_cast<unsigned char>(p[-1]))) --p;
    return p == text_ || p[-1] == '\n';
  }

  // The next tag from from: 0 found, 3 no '<' left at all, 90 otherwise.
  int findTag(const char *from, Tag *t) {
    const char *q = std::strchr(from, '<');
    if (!q) return BPA_EMPTY;
    const char *first = q;
    while (q && !lineStart(q)) q = std::strchr(q + 1, '<');
    if (!q) return fail(first, BPA_E_NOCTX);
    const char *limit = q;  // [q, limit) may hold the tag: its line, 91 characters at most
    while (*limit && *limit != '\n' && size_t(limit - q) < kTagMax) ++limit;
    const char *s = q + 1;
    if (s < limit && *s == '[') {
      ++s;
      while (s < limit && *s != ']') s += (*s == '\\' && s + 1 < limit) ? 2 : 1;
      if (s >= limit) return fail(q, BPA_E_NOCTX);
    }
    const char *gt = static_cast<const char *>(std::memchr(s, '>', size_t(limit - s)));
    if (!gt) return fail(q, BPA_E_NOCTX);
    t->lt = q;
    t->gt = gt;
    return BPA_OK;
  }

  int header(const Tag &t, Node *n) {
    const char *p = t.lt + 1;
    long nid = 0;
    for (; p < t.gt && !blank(*p); ++p) {
      if (!digit(*p)) return fail(p, BPA_E_NOCTX);
      nid = nid * 10 + (*p - '0');
      if (nid > 65535) return fail(t.lt + 1, BPA_E_NOCTX);
    }
    n->nid = int(nid);
    static const char kClasses[] = "UADP", kTypes[] = "scbpofna";
    for (; p < t.gt; ++p) {
      if (blank(*p)) continue;
      if (*p == '+' || *p == 'x') {
        n->expand = 0;
      } else if (const char *c = std::strchr(kClasses, *p); c && *p) {
        n->cls = int(c - kClasses);
      } else if (const char *d = std::strchr(kTypes, *p); d && *p) {
        n->type = int(d - kTypes);
      } else {
        return fail(p, BPA_E_NOCTX);
      }
    }
    return BPA_OK;
  }

  int constructor(const Tag &t, const Node &n, const char **pos) {
    if (depth_ >= SDP_MAXLEVEL) return fail(t.lt, BPA_E_NOCTX);
    if (!sdp_naplev(pk_, n.expand, n.cls, 4, n.nid)) return fail(nullptr, BPA_E_NOMEM);
    ++depth_;
    int rc = level(pos);
    --depth_;
    if (rc == BPA_EMPTY) return fail(t.lt, BPA_E_NOCTX);  // its closing tag is missing
    if (rc) return rc;
    if (!sdp_eaplev(pk_)) return fail(nullptr, BPA_E_NOMEM);
    return BPA_OK;
  }

  // Unescapes [a, b) into out.
  int unescape(const char *a, const char *b, std::string &out) {
    for (const char *p = a; p < b; ++p) {
      if (*p != '\\') {
        out += *p;
        continue;
      }
      if (p + 1 >= b) return fail(p, BPA_E_NOCTX);
      const char c = p[1];
      if (c == '\n') {
        ++p;
      } else if (digit(c)) {
        if (p + 2 >= b || hexValue(p[2]) < 0) return fail(p, BPA_E_NOCTX);
        out += char(hexValue(c) * 16 + hexValue(p[2]));
        p += 2;
      } else {
        out += c;
        ++p;
      }
    }
    return BPA_OK;
  }

  int dataLeaf(const Tag &t, const Node &n, const char **pos) {
    const char *p = *pos;
    std::string data;
    int rc;
    if (*p == '[') {
      const char *a = p + 1;
      if (*a == '\n') ++a;
      const char *e = a;
      while (*e && *e != ']') e += (*e == '\\' && e[1]) ? 2 : 1;
      if (!*e) return fail(p, BPA_E_NOCTX);
      if ((rc = unescape(a, e, data))) return rc;
      *pos = e + 1;
    } else {
      const char *nl = std::strchr(p, '\n');
      if (!nl) return fail(t.lt, BPA_E_NOCTX);
      const char *e = p;
      while (e < nl && !(e[0] == '<' && e[1] == '/')) ++e;
      if ((rc = unescape(p, e, data))) return rc;
      *pos = nl;
    }
    const bool isText = n.type == 1 || n.type == 6 || n.type == 7;
    if (isText) {
      if (data.find('\0') != std::string::npos) return fail(t.lt, BPA_E_NOCTX);
      data += '\0';
    }
    if (n.nid == kSubroutine) {
      std::string name(data.c_str());  // the hook gets a text of its own
      bpa_call_hook(ctx_, BPA_HOOK_OBJECT, 4, name.data(), name.data() + name.size());
    }
    if (!sdp_append(pk_, n.expand, 0, n.cls, n.type, n.nid, uint32_t(data.size()), data.data()))
      return fail(nullptr, BPA_E_NOMEM);
    return BPA_OK;
  }

  int basicLeaf(const Tag &t, const Node &n, const char **pos) {
    const char *p = *pos;
    // The rest of the tag's line is the first source line unless it is
    // blank or a closing tag (the one-line form of an empty Basic leaf).
    const char *nl = std::strchr(p, '\n');
    const char *r = p;
    while (blank(*r)) ++r;
    const char *src = (*r == '\n' || (r[0] == '<' && r[1] == '/')) ? (nl ? nl + 1 : r) : p;
    Tag next;
    int rc = findTag(p, &next);
    if (rc == BPA_EMPTY) return fail(t.lt, BPA_E_NOCTX);  // no tag ends its source
    if (rc) return rc;
    const char *lineEnd = next.lt;  // the start of the next tag's line
    while (lineEnd > p && lineEnd[-1] != '\n') --lineEnd;
    const char *srcEnd = std::max(src, lineEnd);
    *pos = lineEnd;

    std::vector<uint8_t> code;
    if (n.nid == kCondition) {
      rc = condition(src, srcEnd, code);
    } else {
      rc = routine(t, src, srcEnd, code);
    }
    if (rc) return rc;
    if (!sdp_append(pk_, n.expand, 0, n.cls, n.type, n.nid, uint32_t(code.size()), code.data()))
      return fail(nullptr, BPA_E_NOMEM);
    return BPA_OK;
  }

  // The condition on the source's first line; a source without a newline
  // gives no code.
  int condition(const char *src, const char *srcEnd, std::vector<uint8_t> &code) {
    const char *nl = static_cast<const char *>(std::memchr(src, '\n', size_t(srcEnd - src)));
    if (!nl) return BPA_OK;
    uint8_t out[BPA_CODE_MAX];
    uint16_t len = sizeof out;
    int type = BPA_T_ANY;
    const char *cur = src;
    int rc = bpa_expr(&cur, nl, BPA_F_COND, &type, out, &len, ctx_);
    if (rc >= 4) return fail(cur, rc);
    if (len && (type == BPA_T_ALPHA || type == BPA_T_BUF || type == BPA_T_STRUCT))
      return fail(bpa_skip_white(src, nl), BPA_E_ARGS);
    code.assign(out, out + len);
    return BPA_OK;
  }

  int routine(const Tag &t, const char *src, const char *srcEnd, std::vector<uint8_t> &code) {
    const std::string source(src, srcEnd);
    ctx_->dropRem = dropRem_;
    size_t cap = std::min(source.size() + kAreaStep, kAreaMax);
    for (;;) {
      code.assign(cap, 0);
      uint16_t size = uint16_t(cap);
      const int rc = bpa_routine(source.c_str(), code.data(), &size, ctx_);
      if (rc == BPA_E_AREA && cap < kAreaMax) {
        bpa_remove_label_list(ctx_);
        cap = std::min(cap + kAreaStep, kAreaMax);
        continue;
      }
      if (rc > BPA_EMPTY) {
        const char *at = sourcePos(src, source);
        bpa_remove_label_list(ctx_);
        return fail(at ? at : t.lt, BPA_E_NOMEM);
      }
      code.resize(rc == BPA_EMPTY ? 0 : size);
      return BPA_OK;
    }
  }

  // Where bpa_routine failed, in the caller's text: its cursor holder points
  // into the source copy, or into the work copy of the failing line, which
  // is looked up among the source's lines.
  const char *sourcePos(const char *src, const std::string &source) const {
    const char *at = ctx_->cursor ? *ctx_->cursor : nullptr;
    if (!at) return nullptr;
    const auto inside = [at](const char *b, size_t n) {
      const auto a = reinterpret_cast<uintptr_t>(at), lo = reinterpret_cast<uintptr_t>(b);
      return a >= lo && a - lo <= n;
    };
    const char *copy = source.c_str();
    if (inside(copy, source.size())) return src + (at - copy);
    const char *work = ctx_->work;
    const size_t wlen = std::strlen(work);
    if (!inside(work, wlen)) return nullptr;
    for (size_t from = 0; from <= source.size();) {
      size_t to = source.find('\n', from);
      if (to == std::string::npos) to = source.size();
      if (to - from == wlen && source.compare(from, wlen, work) == 0) return src + from + (at - work);
      from = to + 1;
    }
    return nullptr;
  }

  BPA_CTX *ctx_;
  const char *text_;
  SDP_ADM *pk_;
  int dropRem_;
  int depth_ = 0;
};

int compileGraph(BPA_CTX *ctx, const char *text, uint8_t **out, uint32_t *outLen, int dropRem,
            int convert, const char **errpos) {
  const char *p = text;
  while (*p == '#') {
    const char *nl = std::strchr(p, '\n');
    if (!nl) {
      *errpos = p;
      return BPA_E_NOCTX;
    }
    p = nl + 1;
  }
  if (*p != '<') {
    *errpos = p;
    return BPA_E_NOCTX;
  }
  std::unique_ptr<SDP_ADM, SdpCloser> packet(sdp_open(nullptr, kPacketSize));
  if (!packet) return BPA_E_NOMEM;
  Graph g(ctx, text, packet.get(), dropRem);
  int rc = g.level(&p);
  // A closing tag at the top level closes nothing.
  if (rc == BPA_OK) rc = g.fail(g.closing, BPA_E_NOCTX);
  if (rc != BPA_EMPTY) {
    *errpos = g.errpos;
    return rc;
  }
  uint8_t *buf = sdp_buffer(packet.get());
  const uint32_t used = sdp_bufused(packet.get());
  if (convert == 1) {
    // Only the stored form of a graph program says where its code lies;
    // any other packet would be taken for plain lines and corrupted.
    if (!sdp_gbasic(buf)) {
      *errpos = text;
      return BPA_E_NOCTX;
    }
    if (com_pcbas(buf, used)) return BPA_E_NOMEM;
  }
  void *copy = com_mem(used);
  if (!copy) return BPA_E_NOMEM;
  std::memcpy(copy, buf, used);
  *out = static_cast<uint8_t *>(copy);
  *outLen = used;
  return BPA_OK;
}

}  // namespace

uint16_t bpa_graph(BPA_CTX *ctx, const char *text, uint8_t **out, uint32_t *outLen, int dropRem,
                   int convert) {
  if (out) *out = nullptr;
  if (outLen) *outLen = 0;
  if (!ctx || !text || !out || !outLen) return BPA_E_NOCTX;
  ctx->graphErr = nullptr;
  const char *errpos = nullptr;
  int rc;
  try {
    rc = compileGraph(ctx, text, out, outLen, dropRem, convert, &errpos);
  } catch (const std::bad_alloc &) {
    rc = BPA_E_NOMEM;
    errpos = nullptr;
  }
  if (rc) {
    if (*out) bpa_free(*out);
    *out = nullptr;
    *outLen = 0;
    ctx->graphErr = errpos;
  }
  // The cursor holder points at the error, as after every compile call
  // (and no longer at a cursor of the leaf compiles).
  ctx->ownCursor = errpos;
  ctx->cursor = &ctx->ownCursor;
  return uint16_t(rc);
}

const char *bpa_graph_errpos(BPA_CTX *ctx) { return ctx ? ctx->graphErr : nullptr; }

void bpa_free(void *buffer) {
  if (buffer) com_free(buffer);
}
