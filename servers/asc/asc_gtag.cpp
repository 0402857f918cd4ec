// Lexical pieces of the tagged text readers: header lines, tags at line
// starts (asc_gtag), values and their escapes (asc_cpdata).
//
// A '<' is a tag only at a line start: between the line's start and the '<'
// stand only blanks and bytes 9 to 13. Behind "<[" or "</[" the tag's '>' is
// looked for only behind the name's first ']' that no backslash quotes.
#include "asc_core.h"

namespace {
namespace asc_gtag_local {

bool white(char c) { return c == ' ' || (c >= 9 && c <= 13); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool lineStart(const AscCur &c, const char *lt) {
  const char *p = lt;
  while (p > c.text && p[-1] != '\n' && white(p[-1])) --p;
  return p == c.text || p[-1] == '\n';
}

const char *find(const char *from, const char *end, char ch) {
  if (from >= end) return end;
  const void *p = std::memchr(from, ch, size_t(end - from));
  return p ? static_cast<const char *>(p) : end;
}

}  // namespace asc_gtag_local
}  // namespace

int asc_header(AscCur &c, ASC_CONV *cv) {
  cv->inVcid.clear();
  const char *p = c.pos;
  const size_t idLen = std::strlen(ASC_VCID_LINE);
  while (p < c.end && *p == '#') {
    const char *nl = asc_gtag_local::find(p, c.end, '\n');
    if (nl == c.end) return asc_conv_err(cv, 90, nullptr);
    if (size_t(nl - p) >= idLen && std::memcmp(p, ASC_VCID_LINE, idLen) == 0) {
      const size_t n = std::min(size_t(nl - p) - idLen, ASC_INVCID_MAX);
      cv->inVcid.assign(p + idLen, n);
    }
    p = nl + 1;
  }
  c.pos = c.body = p;
  return 0;
}

int asc_gtag(AscCur &c, AscTag *tag, ASC_CONV *cv) {
  const char *q = asc_gtag_local::find(c.pos, c.end, '<');
  if (q == c.end) return 3;
  const char *first = q;
  while (q < c.end && !asc_gtag_local::lineStart(c, q)) q = asc_gtag_local::find(q + 1, c.end, '<');
  if (q == c.end) return asc_conv_err(cv, 90, "missing stago character", &c, first);
  const char *s = q + 1;
  if (s < c.end && *s == '/') ++s;  // an end tag brackets its name alike
  if (s < c.end && *s == '[') {
    for (++s; s < c.end && *s != ']'; ++s)
      if (*s == '\\' && s + 1 < c.end) ++s;
    if (s >= c.end) return asc_conv_err(cv, 90, "no matching prot close character", &c, q);
  }
  const char *gt = asc_gtag_local::find(s, c.end, '>');
  if (gt == c.end) return asc_conv_err(cv, 90, "missing stago  character", &c, q);
  tag->lt = q;
  tag->gt = gt;
  return 0;
}

const char *asc_nextLineTag(const AscCur &c, const char *from) {
  for (const char *q = asc_gtag_local::find(from, c.end, '<'); q < c.end; q = asc_gtag_local::find(q + 1, c.end, '<'))
    if (asc_gtag_local::lineStart(c, q)) return q;
  return c.end;
}

int asc_cpdata(const char *from, const char *to, bool sf, std::string &value, const char **bad) {
  value.clear();
  for (const char *p = from; p < to; ++p) {
    const char ch = *p;
    if (ch == '\n' && sf) {
      value += char(0x9E);
      continue;
    }
    if (ch != '\\') {
      value += ch;
      continue;
    }
    if (p + 1 >= to) {  // a single backslash at the value's end
      *bad = p;
      return 90;
    }
    const char e = p[1];
    if (e == '\n') {
      ++p;
    } else if (e >= '0' && e <= '9') {
      const int lo = p + 2 < to ? asc_gtag_local::hexValue(p[2]) : -1;
      if (lo < 0) {
        *bad = p;
        return 90;
      }
      value += char((e - '0') * 16 + lo);
      p += 2;
    } else {
      value += e;
      ++p;
    }
  }
  return 0;
}

int asc_value(AscCur &c, const AscTag &tag, bool sf, std::string &value, ASC_CONV *cv) {
  const char *p = c.pos;
  const char *a, *e;
  if (p < c.end && *p == '[') {
    a = p + 1;
    if (a < c.end && *a == '\n') ++a;
    // The first ']' behind an even number of backslashes.
    for (e = a; e < c.end && *e != ']'; ++e)
      if (*e == '\\' && e + 1 < c.end) ++e;
    if (e >= c.end) return asc_conv_err(cv, 90, "no matching prot close character", &c, tag.lt);
    c.pos = e + 1;
  } else {
    const char *nl = asc_gtag_local::find(p, c.end, '\n');
    if (nl == c.end) return asc_conv_err(cv, 90, "newline character requered", &c, tag.lt);
    a = p;
    for (e = a; e + 1 < nl && !(e[0] == '<' && e[1] == '/'); ++e) {
    }
    if (e + 1 >= nl) e = nl;
    c.pos = nl;
  }
  const char *bad = nullptr;
  if (asc_cpdata(a, e, sf, value, &bad)) return asc_conv_err(cv, 90, ASC_M_ESCAPE, &c, bad);
  return 0;
}

void asc_codeText(AscCur &c, const char **src, const char **srcEnd) {
  const char *nl = asc_gtag_local::find(c.pos, c.end, '\n');
  const char *a = nl == c.end ? c.end : nl + 1;
  const char *b = asc_nextLineTag(c, a);
  while (b > a && b[-1] != '\n') --b;
  *src = a;
  *srcEnd = b;
  c.pos = b;
}
