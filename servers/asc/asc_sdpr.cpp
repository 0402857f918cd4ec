// Reader of ASCII-SDP (asc_sdpread) in object and graph mode (asc_core.h),
// and the graph mode's entry asc_graphRead (veq/asc.h).
//
// Start tag: '<', the Nid (digits, a '-' or '+' allowed first, at most 9
// characters; its low 16 bits; none: 0), then letters with blanks between
// them: class 'U' 'A' 'D' 'P', type 's' 'c' 'b' 'p' 'o' 'f' 'n' 'a', '+' or
// 'x' not expanded.
//
// Object mode: tags stand at line starts (asc_gtag). A tag followed by a
// line end opens a constructor (type 4) unless its type is 2; an item of
// type 2 goes to the mode's code reader; any other item holds its value
// (asc_value; texts of types 1, 6 and 7 with a NUL behind them and none
// inside).
//
// Graph mode: a tag is the next '<' anywhere that is not directly followed
// by another '<' (behind "<[" its '>' is looked for behind the first ']'
// no backslash quotes); one of more than 512 characters ends the reading.
// A start tag opens a constructor when a line end or a start tag follows
// it directly (type 2: only the second), or a start tag after blanks.
// Otherwise its value starts behind the blanks: '[' up to the first
// unquoted ']' (a line end or '<' right behind '[' is passed over); '"' up
// to the next '"', both quotes included; else up to the line end or the
// '<' that ends a run of them. Escapes: '\' line end and '\' '<' stand for
// nothing, '\' digit hex for one byte, '\' c for c. When the value is not
// followed by a line end or ']', the next tag (the end tag written on the
// primitive's line) is read and passed over. Whatever is malformed ends the
// reading; what was appended stays, and the open levels are closed.
#include <memory>
#include <new>

#include "asc_core.h"

namespace {
namespace asc_sdpr_local {

constexpr size_t kGraphTagMax = 512;  // '<' and '>' included

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

bool blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

const char *find(const char *from, const char *end, char ch) {
  if (from >= end) return end;
  const void *p = std::memchr(from, ch, size_t(end - from));
  return p ? static_cast<const char *>(p) : end;
}

int parse(const AscCur &c, const AscTag &t, AscSdpHead *h, ASC_CONV *cv) {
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

// ---- Graph mode ------------------------------------------------------------

// The next tag from c.pos anywhere on a line: 0, 3 when there is none, 90
// for one of more than 512 characters.
int graphTag(AscCur &c, AscTag *tag) {
  const char *q = find(c.pos, c.end, '<');
  while (q < c.end && q + 1 < c.end && q[1] == '<') q = find(q + 1, c.end, '<');
  if (q >= c.end) return 3;
  const char *s = q + 1;
  if (s < c.end && *s == '/') ++s;
  if (s < c.end && *s == '[') {
    for (++s; s < c.end && *s != ']'; ++s)
      if (*s == '\\' && s + 1 < c.end) ++s;
    if (s >= c.end) return 3;
  }
  const char *gt = find(s, c.end, '>');
  if (gt == c.end) return 3;
  if (size_t(gt - q) + 1 > kGraphTagMax) return 90;
  tag->lt = q;
  tag->gt = gt;
  c.pos = gt + 1;
  return 0;
}

bool startTagAt(const AscCur &c, const char *p) {
  return p < c.end && *p == '<' && !(p + 1 < c.end && (p[1] == '/' || p[1] == '<'));
}

// Whether the start tag that ends at c.pos opens a constructor; otherwise
// c.pos moves over the blanks to the value.
bool graphOpens(AscCur &c, int type) {
  const char *p = c.pos;
  if (p < c.end && type != 2) {
    if (*p == '\n') return true;
    if (*p == '<' && !(p + 1 < c.end && p[1] == '<')) return true;
  }
  while (p < c.end && blank(*p)) ++p;
  if (startTagAt(c, p)) {
    c.pos = p;
    return true;
  }
  c.pos = p;
  return false;
}

int hexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Decodes the escapes of [from, to); false for a broken escape.
bool graphUnescape(const char *from, const char *to, std::string &value) {
  value.clear();
  for (const char *p = from; p < to; ++p) {
    if (*p != '\\') {
      value += *p;
      continue;
    }
    if (p + 1 >= to) return false;
    const char e = p[1];
    if (e == '\n' || e == '<') {
      ++p;
    } else if (e >= '0' && e <= '9') {
      const int lo = p + 2 < to ? hexValue(p[2]) : -1;
      if (lo < 0) return false;
      value += char((e - '0') * 16 + lo);
      p += 2;
    } else {
      value += e;
      ++p;
    }
  }
  return true;
}

// The value at c.pos into value; c.pos moves behind it. False when it has
// no end or a broken escape.
bool graphValue(AscCur &c, std::string &value) {
  const char *p = c.pos;
  const char *a, *e;
  if (p < c.end && *p == '[') {
    a = p + 1;
    if (a < c.end && (*a == '\n' || *a == '<')) ++a;
    for (e = a; e < c.end && *e != ']'; ++e)
      if (*e == '\\' && e + 1 < c.end) ++e;
    if (e >= c.end) return false;
  } else if (p < c.end && *p == '"') {
    const char *q = find(p + 1, c.end, '"');
    if (q == c.end) return false;
    a = p;
    e = q + 1;
  } else {
    a = p;
    for (e = a; e < c.end && *e != '\n'; ++e)
      if (*e == '<' && !(e + 1 < c.end && e[1] == '<')) break;
    if (e >= c.end) return false;
  }
  c.pos = e;
  return graphUnescape(a, e, value);
}

}  // namespace asc_sdpr_local
}  // namespace

int asc_sdpread(AscCur &c, SDP_ADM *h, const AscSdpRead &mode, ASC_CONV *cv) {
  std::string value;
  int depth = 0;
  // Closes the levels still open; rc passes through.
  auto closeAll = [&](int rc) {
    for (; depth > 0; --depth)
      if (!sdp_eaplev(h)) return asc_conv_err(cv, 51, "sdp_naplev error");
    return rc;
  };
  for (;;) {
    AscTag t;
    int rc = mode.graph ? asc_sdpr_local::graphTag(c, &t) : asc_gtag(c, &t, cv);
    if (rc == 3) return closeAll(3);  // end of the text: missing end tags are accepted
    if (rc) return mode.graph ? closeAll(rc) : rc;
    c.pos = t.gt + 1;
    if (!mode.graph && t.inner() > ASC_TAG_MAX) return asc_conv_err(cv, 90, "illegal tag", &c, t.lt);
    if (t.closing()) {
      if (depth == 0) return 0;
      if (!sdp_eaplev(h)) return asc_conv_err(cv, 51, "sdp_naplev error", &c, t.lt);
      --depth;
      continue;
    }
    AscSdpHead head;
    if ((rc = asc_sdpr_local::parse(c, t, &head, cv))) return mode.graph ? closeAll(rc) : rc;
    const bool opens = mode.graph ? asc_sdpr_local::graphOpens(c, head.type)
                                  : head.type != 2 && c.pos < c.end && *c.pos == '\n';
    if (opens) {
      if (!sdp_naplev(h, head.expand, head.cls, 4, head.nid)) {
        rc = asc_conv_err(cv, 51, "sdp_naplev error", &c, t.lt);
        return mode.graph ? closeAll(rc) : rc;
      }
      ++depth;
      continue;
    }
    if (head.type == 2 && mode.code) {
      if ((rc = mode.code(c, t, head, h, mode.ctx, cv))) return rc;
      continue;
    }
    if (mode.graph) {
      if (!asc_sdpr_local::graphValue(c, value)) return closeAll(90);
    } else if ((rc = asc_value(c, t, false, value, cv))) {
      return rc;
    }
    if (head.type == 1 || head.type == 6 || head.type == 7) {
      if (value.find('\0') != std::string::npos) {
        rc = asc_conv_err(cv, 90, "illegal character in data", &c, t.lt);
        return mode.graph ? closeAll(rc) : rc;
      }
      if (mode.text) mode.text(head, value, mode.ctx);
      value += '\0';
    }
    if (!sdp_append(h, head.expand, 0, head.cls, head.type, head.nid, uint32_t(value.size()),
                    value.empty() ? nullptr : value.data())) {
      rc = asc_conv_err(cv, 51, "sdp_append error", &c, t.lt);
      return mode.graph ? closeAll(rc) : rc;
    }
    if (mode.graph && c.pos < c.end && *c.pos != '\n' && *c.pos != ']') {
      // The end tag written behind the value on the same line.
      AscTag end;
      if ((rc = asc_sdpr_local::graphTag(c, &end))) return closeAll(rc);
    }
  }
}

int asc_graphRead(const char *text, uint32_t length, SDP_ADM *packet) {
  if (!text || !packet || !length || text[0] != '<') return 0;
  try {
    AscCur c(text, length);
    c.body = text;
    AscSdpRead mode;
    mode.graph = true;
    asc_sdpread(c, packet, mode, nullptr);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
