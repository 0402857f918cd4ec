// The output engine of veqprt (prt_print): the wrapping writer that keeps
// lines within 78 columns, the layout suffixes, the PC code page, and the
// object header (prt_header).
//
// A short write to the output file is kept as the request's write error:
// nothing more is written, and the request ends with 40 (what was written
// stays in the file).
#include <cstdarg>
#include <cstring>

#include "prt_int.h"
#include "veq/osd.h"

namespace prt {

State &st() {
  static State s;
  return s;
}

std::string fmt(const char *f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  const int n = std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  if (n < 0) return {};
  return std::string(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

}  // namespace prt

namespace {

constexpr int kWidth = 78;
constexpr int kBreakAfter = 56;

using prt::st;

// Writes one piece; the marker "\n..." does not count as the last piece.
int piece(const char *p, size_t n, bool marker) {
  prt::State &s = st();
  if (s.werr) return 40;
  if (n == 0) return 0;
  FILE *f = s.out ? s.out : stdout;
  const size_t w = std::fwrite(p, 1, n, f);
  if (w != n && !s.console) {
    s.werr = 1;
    return 40;
  }
  if (std::memchr(p, '\n', n))
    s.column = 0;
  else
    s.column += int(n);
  if (!marker) s.lastPiece = int(n);
  return 0;
}

int wrap(const char *text, size_t len) {
  prt::State &s = st();
  int indent = 0;
  size_t i = 0;
  while (i < len) {
    if (text[i] == '\n') s.column = 0;
    const size_t n = len - i;
    const int room = kWidth - indent - s.column;
    if (room >= 0 && n <= size_t(room)) return piece(text + i, n, false);
    indent = 0;
    size_t win = size_t(kWidth - s.column > 0 ? kWidth - s.column : 0);
    if (win > n) win = n;
    // A line end inside the window: up to and including the last one.
    size_t lastNl = win;
    for (size_t k = win; k-- > 0;)
      if (text[i + k] == '\n') {
        lastNl = k;
        break;
      }
    if (lastNl < win) {
      if (int rc = piece(text + i, lastNl + 1, false)) return rc;
      i += lastNl + 1;
      continue;
    }
    size_t brk = win;
    for (size_t k = win; k-- > 0;)
      if (text[i + k] == ' ') {
        if (k > size_t(kBreakAfter)) brk = k;
        break;
      }
    if (brk == 0 && win == 0) {
      // Nothing fits on this line: go on at the next.
      if (int rc = piece("\n", 1, false)) return rc;
      continue;
    }
    if (brk > 0)
      if (int rc = piece(text + i, brk, false)) return rc;
    i += brk;
    while (i < len && text[i] == ' ') ++i;
    if (i < len && text[i] != '\n') {
      indent = 3;
      if (int rc = piece("\n...", 4, true)) return rc;
    }
  }
  return 0;
}

int pad(int width, std::string &suffix) {
  int k = width - st().lastPiece;
  if (k < 1) k = 1;
  suffix.append(size_t(k), ' ');
  return 0;
}

}  // namespace

extern "C" {

unsigned char veq_pxpc(unsigned char c) { return osd_char_ansiToPc(c); }

void prt_setout(FILE *stream, int console) {
  prt::State &s = st();
  s.out = stream;
  s.console = console;
  s.column = 0;
  s.lastPiece = 0;
  s.werr = 0;
}

void prt_setpc(int on) { st().pc = on ? 1 : 0; }

int prt_print(const char *text, int mode) {
  prt::State &s = st();
  if (s.werr) return 40;
  if (s.column > kWidth) s.column = kWidth;
  std::string t(text ? text : "");
  if (s.pc)
    for (char &c : t) c = char(veq_pxpc(static_cast<unsigned char>(c)));
  if (int rc = wrap(t.data(), t.size())) return rc;
  std::string suffix;
  switch (mode) {
    case 0: suffix = " "; break;
    case 1: suffix = "\n"; break;
    case 2: pad(36, suffix); suffix += ": "; break;
    case 3: pad(17, suffix); suffix += ": "; break;
    case 4: suffix = " : "; break;
    case 5: pad(24, suffix); break;
    default: break;
  }
  return wrap(suffix.data(), suffix.size());
}

int prt_header(const char *title, const char *name, const char *dir, const char *updates) {
  int rc = 0;
  if ((rc = prt_print(std::string(31, ' ').c_str(), 0)) || (rc = prt_print(title, 1)) || (rc = prt_print("", 1)) ||
      (rc = prt_print("Object file", 3)) || (rc = prt_print(name, 1)) || (rc = prt_print("Object directory", 3)) ||
      (rc = prt_print(dir, 1)))
    return rc;
  if (updates && ((rc = prt_print("No of updates", 3)) || (rc = prt_print(updates, 1)))) return rc;
  return prt_print("", 1);
}

}  // extern "C"
