// Graph printer: a graph program (an SDP packet, veq/sdp.h) as the tagged
// text that bpa_graph reads (its grammar is in basic/bpa_grph.cpp).
//
// Every item gets a line: one TAB per level, its start tag (veq/asc.h),
// then
//   - a constructor: a line end, its items one level deeper, the TABs and
//     its end tag;
//   - an item without data: its end tag on the same line;
//   - compiled code (data type 2): a line end and the routine's source lines
//     (bun_routine), or for Nid 101 (a condition) one expression line;
//   - text (types 1, 6, 7, up to the first NUL) and raw bytes (types 0, 3,
//     4): the data written as data text, below.
// Data text: bytes outside 0x20-0x7E and 0xA0-0xFF (for text also outside
// 9-13) are written as a backslash and two lower-case hex digits, a
// backslash as two backslashes. The data is bracketed when it would carry
// its line past column 300 (TABs counting 8), when it begins with '[', when
// it holds "</", or (text) when it holds a byte 9 to 13; inside brackets a
// ']' gets a backslash in front. Data that is too wide or holds such a byte
// opens with "[" and a line end (the multi-line form), other bracketed data
// opens with "[" on the tag's line. In the multi-line form every 300
// characters are written out as a line, ended by a backslash (the reader
// drops backslash and line end) unless a line end of the text follows; a
// text's own line ends are written as they are.
//
// The widths are measured on the text exactly as it will be written, so the
// single-line form never needs to be reopened as the multi-line one, and
// data that is bracketed on its line anyway but would pass column 300 takes
// the multi-line form from the start.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "bun_int.h"
#include "veq/asc.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

constexpr uint32_t kTextStart = 8192;    // first size of the text
constexpr size_t kAreaStep = 512;        // routine area: growth per retry
constexpr size_t kAreaMax = 65535;       // bun_routine counts its area in 16 bits
constexpr size_t kExprArea = 302;        // area of a condition's text
constexpr int kCondition = 101, kDeclName = 201;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
using Handle = std::unique_ptr<SDP_ADM, SdpCloser>;

bool isBlock(int nid) { return nid == 1 || nid == 2 || nid == 3 || nid == 1024; }

// How one data byte is written outside brackets: 1 unchanged, 2 with a
// backslash (the backslash), 3 as an escape.
int width(uint8_t c, bool text) {
  if (c == '\\') return 2;
  if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) return 1;
  if (text && c >= 0x09 && c <= 0x0D) return 1;
  return 3;
}

class Graph {
 public:
  Graph(BUN_CTX *ctx, BPA_TXT &t) : ctx_(ctx), t_(t) {}

  int level(SDP_ADM *h, int depth, int parent) {
    for (const SDP_ITEM *it = sdp_current(h); it; it = sdp_next(h, SDP_ANY)) {
      int rc;
      if ((rc = tabs(depth)) || (rc = tag(it, ASC_TAG_START))) return rc;
      rc = sdp_constr(it) ? constructor(h, it, depth, parent) : primitive(it);
      if (rc) return rc;
    }
    return BUN_OK;
  }

 private:
  int put(const void *s, size_t n) { return bpa_txt_append(&t_, uint32_t(n), s) ? BUN_E_NOMEM : BUN_OK; }
  int put(const char *s) { return put(s, std::strlen(s)); }
  int ch(char c) { return asc_ccat(&t_, c) ? BUN_E_NOMEM : BUN_OK; }
  int tag(const SDP_ITEM *it, int which) { return asc_sdptag(it, which, &t_) ? BUN_E_NOMEM : BUN_OK; }
  int tabs(int depth) {
    for (int i = 0; i < depth; ++i)
      if (int rc = ch('\t')) return rc;
    return BUN_OK;
  }

  int constructor(SDP_ADM *h, const SDP_ITEM *it, int depth, int parent) {
    const int nid = sdp_nid(it);
    int rc;
    if (isBlock(parent) && (nid == 7 || nid == 8) && (rc = declaration(it, nid))) return rc;
    if ((rc = ch('\n'))) return rc;
    if (sdp_dlength(it)) {
      // Not enterable: nested beyond the packet's levels, or its content
      // does not fit in it.
      if (!sdp_nrdlev(h)) return BUN_E_NOCTX;
      rc = level(h, depth + 1, nid);
      sdp_erdlev(h);
      if (rc) return rc;
    }
    if ((rc = tabs(depth))) return rc;
    return tag(it, ASC_TAG_END);
  }

  // A function (7) or structure (8) declaration of a block node: its name
  // (item 201 in its first item 0) goes to the operand hook as 'H' or 'I'.
  int declaration(const SDP_ITEM *it, int nid) {
    if (!sdp_dlength(it)) return BUN_OK;
    Handle h(sdp_oprd(nullptr, it));
    if (!h) return BUN_E_NOMEM;
    if (!sdp_nrdlev(h.get()) || !sdp_search(h.get(), SDP_ANY, 0)) return BUN_OK;
    const SDP_ITEM *attrs = sdp_current(h.get());
    if (!sdp_constr(attrs) || !sdp_nrdlev(h.get())) return BUN_OK;
    const SDP_ITEM *name = sdp_search(h.get(), SDP_ANY, kDeclName);
    if (!name || sdp_constr(name)) return BUN_OK;
    char area[BUN_HOOK_AREA];
    const size_t n = std::min<size_t>(sdp_dlength(name), BUN_TEXT_MAX);
    std::memcpy(area, sdp_data(name), n);
    area[n] = 0;
    ctx_->lastOp = nid == 7 ? 'H' : 'I';
    bun_hook(ctx_, ctx_->operandHook, ctx_->lastOp, area);
    return BUN_OK;
  }

  int primitive(const SDP_ITEM *it) {
    const int type = sdp_type(it);
    if (type == 5 || type > 7) return BUN_E_NOCTX;
    const uint8_t *data = sdp_data(it);
    size_t n = sdp_dlength(it);
    const bool text = type == 1 || type == 6 || type == 7;
    if (text)
      if (const void *nul = std::memchr(data, 0, n)) n = size_t(static_cast<const uint8_t *>(nul) - data);
    if (n == 0) return tag(it, ASC_TAG_END);
    if (type == 2) return sdp_nid(it) == kCondition ? condition(data, n) : routine(data, n);
    return dataText(data, n, text);
  }

  int condition(const uint8_t *code, size_t n) {
    char area[kExprArea];
    area[0] = 0;
    const uint8_t *p = code;
    const int rc = bun_expr(&p, code + n, area, uint16_t(sizeof area), ctx_);
    if (rc > BUN_EMPTY) return rc;
    int w;
    if ((w = ch('\n')) || (w = put(area)) || (w = ch('\n'))) return w;
    return BUN_OK;
  }

  // The routine's lines; its area grows by 512 bytes while bun_routine
  // finds it too small, up to the 65,535 bytes it can count.
  int routine(const uint8_t *code, size_t n) {
    size_t cap = std::min(n * 2 + kAreaStep, kAreaMax);
    std::vector<char> area;
    for (;;) {
      area.assign(cap, 0);
      const int rc = bun_routine(code, code + n, area.data(), uint16_t(cap), ctx_);
      if (rc == BUN_E_AREA && cap < kAreaMax) {
        cap = std::min(cap + kAreaStep, kAreaMax);
        continue;
      }
      if (rc > BUN_EMPTY) return rc;
      break;
    }
    int w;
    if ((w = ch('\n')) || (w = put(area.data()))) return w;
    return BUN_OK;
  }

  // The column at the end of the text: from the last line end, a TAB
  // counting the tab width.
  size_t column() const {
    size_t col = 0;
    for (size_t i = t_.used; i > 0 && t_.text[i - 1] != '\n'; --i)
      col += t_.text[i - 1] == '\t' ? size_t(t_.tabWidth) : 1;
    return col;
  }

  int dataText(const uint8_t *d, size_t n, bool text) {
    const size_t limit = size_t(t_.lineWidth);
    const size_t col = column();
    if (col >= limit) return BUN_E_NOCTX;
    size_t w = 0, closers = 0;
    bool control = false, endTag = false;
    for (size_t i = 0; i < n; ++i) {
      w += size_t(width(d[i], text));
      if (d[i] == ']') ++closers;
      if (text && d[i] >= 0x09 && d[i] <= 0x0D) control = true;
      if (d[i] == '<' && i + 1 < n && d[i + 1] == '/') endTag = true;
    }
    const bool wide = col + w > limit;
    bool bracket = wide || control || d[0] == '[' || endTag;
    // Multi-line for width and control bytes, and for data that would pass
    // the limit with its brackets and escaped closers on its line.
    const bool multi = wide || control || (bracket && col + w + closers + 2 > limit);
    int rc;
    if (bracket && (rc = ch('['))) return rc;
    if (multi && (rc = ch('\n'))) return rc;

    char line[3 * BUN_TEXT_MAX + 10];  // the characters of one output line
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = d[i];
      if (text && c == '\n') {  // a line end of the text ends the line
        line[k++] = '\n';
        if ((rc = put(line, k))) return rc;
        k = 0;
        continue;
      }
      if (c == '\\') {
        line[k++] = '\\';
        line[k++] = '\\';
      } else if (bracket && c == ']') {
        line[k++] = '\\';
        line[k++] = ']';
      } else if (width(c, text) == 1) {
        line[k++] = char(c);
      } else {
        static const char kHex[] = "0123456789abcdef";
        line[k++] = '\\';
        line[k++] = kHex[c >> 4];
        line[k++] = kHex[c & 15];
      }
      if (k >= limit) {
        if ((rc = put(line, k))) return rc;
        k = 0;
        if (i + 1 < n && !(text && d[i + 1] == '\n') && (rc = put("\\\n"))) return rc;
      }
    }
    if ((rc = put(line, k))) return rc;
    if (bracket && (rc = ch(']'))) return rc;
    return ch('\n');
  }

  BUN_CTX *ctx_;
  BPA_TXT &t_;
};

}  // namespace

uint16_t bun_graph(BUN_CTX *ctx, uint8_t *graph, char **result, int convert) {
  if (result) *result = nullptr;
  if (!ctx || !graph || !result) return BUN_E_NOCTX;
  try {
    if (convert == 1) {
      // Only a graph program says where its code lies: any other packet
      // would be taken for plain lines and its headers turned over.
      if (!sdp_gbasic(graph)) return BUN_E_NOCTX;
      if (com_pcbas(graph, sdp_length(graph))) return BUN_E_NOMEM;
    }
    BPA_TXT t;
    if (bpa_txt_open(&t, kTextStart)) return BUN_E_NOMEM;
    Handle h(sdp_oprd(nullptr, graph));
    int rc = h ? Graph(ctx, t).level(h.get(), 0, 0) : BUN_E_NOMEM;
    if (rc) {
      bpa_txt_close(&t);
      return uint16_t(rc);
    }
    *result = bpa_txt_take(&t);
    return BUN_OK;
  } catch (const std::bad_alloc &) {
    return BUN_E_NOMEM;
  }
}
