// Value writer of the tagged text forms (asc_pbuf).
//
// A value is written on the tag's line, or bracketed '[' ... ']' when it
// would carry the line past the line width, when it begins with '[', when
// it holds "</", when it is a text holding a byte 9 to 13, or when it is the
// static text of a data section. In the first, fourth and fifth case the '['
// is followed by a line end, so that the value's lines start at column 0.
// Bytes 0x20-0x7E and 0xA0-0xFF (in texts also 9-13) are written as they
// are; a backslash as two, and inside brackets a ']' as backslash and ']';
// every other byte as a backslash and two lower-case hex digits (such bytes
// lie below 0xA0, so the first digit is always a digit). A text's line end,
// and in the static text the row end 0x9E, ends the output line. The
// characters of a line collect until they reach the line width; when more
// bytes follow (in a text: other than a line end) the line is continued by
// a backslash and a line end.
//
// Graph mode brackets also the values its reader would take otherwise: an
// empty one ("[]"), one starting with a blank or '"', and one holding '<';
// one starting with '<' gets the line end behind '[' (the reader passes
// over a '<' right behind '[').
#include "asc_core.h"

namespace {

bool plain(uint8_t c, bool text) {
  return (c >= 0x20 && c <= 0x7E) || c >= 0xA0 || (text && c >= 0x09 && c <= 0x0D);
}

}  // namespace

int asc_pbuf(AscOut &out, const uint8_t *v, size_t n, bool octets, bool sf, bool graph) {
  const bool text = !octets;
  const size_t limit = size_t(out.t.lineWidth);
  size_t w = 0;
  bool control = false, endTag = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = v[i];
    w += c == '\\' ? 2 : plain(c, text) ? 1 : 3;
    if (text && c >= 0x09 && c <= 0x0D) control = true;
    if (c == '<' && i + 1 < n && v[i + 1] == '/') endTag = true;
  }
  const bool wide = out.column() + w > limit;
  const bool graphLine = graph && n && v[0] == '<';
  const bool graphBracket = graph && (n == 0 || v[0] == ' ' || (v[0] >= 0x09 && v[0] <= 0x0D) || v[0] == '"' ||
                                      std::memchr(v, '<', n));
  const bool lineForm = wide || sf || control || graphLine;
  const bool bracket = lineForm || (n && v[0] == '[') || endTag || graphBracket;
  int rc;
  if (bracket && (rc = out.put(lineForm ? "[\n" : "[", lineForm ? 2 : 1))) return rc;

  std::string line;  // the characters of the current output line
  line.reserve(3 * limit + 10);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = v[i];
    if ((text && c == '\n') || (sf && c == 0x9E)) {
      line += '\n';
      if ((rc = out.put(line))) return rc;
      line.clear();
      continue;
    }
    if (c == '\\') {
      line += "\\\\";
    } else if (bracket && c == ']') {
      line += "\\]";
    } else if (plain(c, text)) {
      line += char(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      line += '\\';
      line += kHex[c >> 4];
      line += kHex[c & 15];
    }
    if (line.size() >= limit) {
      if ((rc = out.put(line))) return rc;
      line.clear();
      const bool more = i + 1 < n && !(text && v[i + 1] == '\n') && !(sf && v[i + 1] == 0x9E);
      if (more && (rc = out.put("\\\n", 2))) return rc;
    }
  }
  if (bracket) line += ']';
  line += '\n';
  return out.put(line);
}
