// Readable dump of a structured data packet (sdp_fprint): one header line
// per item, indented 4 blanks per depth; constructors list their items one
// depth deeper, other items their data as hex lines. A hex line is indented
// 4 blanks per (depth + 2) and then holds 60 columns: 16 bytes as 8 groups
// of 2 bytes in lower-case hex with a blank behind each group, the same
// bytes as characters from column 42 ('.' for codes outside 32..126), and
// blanks up to the line feed.
#include <cstring>
#include <string>

#include "sdp_int.h"

namespace {

void hexLines(FILE *out, const uint8_t *p, uint32_t n, int depth) {
  static const char hex[] = "0123456789abcdef";
  std::string indent(size_t(4 * (depth + 2)), ' ');
  for (uint32_t off = 0; off < n; off += 16) {
    char line[61];
    std::memset(line, ' ', 60);
    line[60] = '\n';
    uint32_t k = n - off < 16 ? n - off : 16;
    for (uint32_t i = 0; i < k; ++i) {
      uint8_t b = p[off + i];
      char *h = line + (i / 2) * 5 + (i % 2) * 2;
      h[0] = hex[b >> 4];
      h[1] = hex[b & 15];
      line[42 + i] = b >= 32 && b <= 126 ? char(b) : '.';
    }
    std::fputs(indent.c_str(), out);
    std::fwrite(line, 1, sizeof line, out);
  }
}

// Prints the items of h's current level and, through sdp_nrdlev, all they hold.
void level(FILE *out, SDP_ADM *h, SDP_ITEM *p, int depth) {
  for (; p; p = sdp_next(h, SDP_ANY)) {
    std::fprintf(out, "%*sExpand=%d Constr=%d Class=%d Type=%d Nid=%d Datalength=%ld\n",
                 4 * depth, "", sdp_expand(p), sdp_constr(p), sdp_class(p), sdp_type(p),
                 sdp_nid(p), long(sdp_dlength(p)));
    if (sdp_constr(p)) {
      if (SDP_ITEM *inner = sdp_nrdlev(h)) {
        level(out, h, inner, depth + 1);
        sdp_erdlev(h);
      }
    } else {
      hexLines(out, sdp_data(p), sdp_dlength(p), depth);
    }
  }
}

}  // namespace

extern "C" {

int sdp_fprint(FILE *stream, const SDP_ITEM *packet, const void *unused) {
  (void)unused;
  if (!stream || !packet) return -1;
  SDP_ADM *h = sdp_oprd(nullptr, packet);
  if (!h) return -1;
  level(stream, h, sdp_first(h), 0);
  sdp_close(h);
  return 0;
}

}  // extern "C"
