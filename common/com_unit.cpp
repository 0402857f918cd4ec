// Text units: comstunit turns one line of a text unit into a plain line,
// comwnts builds a text unit from a screen of cells. The inline codes and
// the cell layout are in veq/com_unit.h; the double line-drawing mode and
// the last attribute word live in the com state.
#include <cstring>
#include <string>

#include "com_pkg.h"
#include "veq/com_unit.h"
#include "veq/osd.h"

namespace {

constexpr uint8_t kOn = 30, kOff = 29, kCmd = 31, kLf = 10, kFf = 12, kBs = 8;

// Attribute bits of a cell and their letters, in the order changes are
// written.
constexpr struct {
  uint32_t bit;
  char letter;
} kAttr[] = {{1u << 31, '3'}, {1u << 30, '"'}, {1u << 29, '1'}, {1u << 26, ' '}, {1u << 25, ':'}, {1u << 28, ';'}};

// Output of characters 146..156 (box drawing).
constexpr uint8_t kBox[] = {141, 153, 133, 130, 133, 135, 129, 129, 128, 133, 132};

// Writer of one output line; every put stays within the room.
struct Line {
  char *out;
  size_t room;  // characters allowed before the line feed and the zero
  size_t n = 0;
  bool toPc;
  uint8_t lastPut = 0;
  void put(uint8_t c) {
    if (n >= room) return;
    out[n++] = static_cast<char>(toPc ? osd_char_ansiToPc(c) : c);
    lastPut = c;
  }
  size_t left() const { return room - n; }
};

// Switches the double line-drawing mode to on, writing its code on change.
void setDouble(std::string &s, int32_t &mode, bool on) {
  if ((mode != 0) == on) return;
  s += static_cast<char>(on ? kOn : kOff);
  s += '8';
  mode = on ? 1 : 0;
}

uint8_t cellChar(uint32_t attr, uint8_t c) {
  switch (attr & 0x1F) {
    case 18:
      if (c == ':') return '>';
      if (c == ';') return '<';
      return c == ' ' ? c : '@';
    case 19:
      switch (c) {
        case ' ': return ' ';
        case '3': return 129;
        case '@': return 128;
        case 'C': return 131;
        case 'D': return 133;
        default: return '?';
      }
    default: return c;
  }
}

}  // namespace

extern "C" {

const char *comstunit(COM_DLL *ctx, int mode, const char *pos, const char *last, char *out, uint16_t size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!pos || !last || pos > last || *pos == 0) return nullptr;
  const int base = mode & ~COM_SU_TOPC;
  const bool print = base == 1 || base == 3;
  // Room for the zero, and in the print modes for the line feed.
  const size_t reserve = print ? 2 : 1;
  Line line{out, out && size > reserve ? size - reserve : 0, 0, (mode & COM_SU_TOPC) != 0};
  auto *p = reinterpret_cast<const uint8_t *>(pos);
  auto *end = reinterpret_cast<const uint8_t *>(last) + 1;  // behind the text
  // The byte at p + k, or 0 when it lies behind the text.
  auto at = [&](size_t k) -> uint8_t { return static_cast<size_t>(end - p) > k ? p[k] : 0; };
  // Steps over the three parameter characters of a code, as far as they go.
  auto skip3 = [&] {
    size_t k = 0;
    while (k < 3 && at(k)) ++k;
    p += k;
  };
  bool underline = false;
  int32_t localDouble = 0;
  int32_t &dbl = st ? st->line_draw : localDouble;
  bool done = false;
  while (!done && p < end && *p) {
    const uint8_t c = *p;
    if (c == kOn || c == kOff) {
      const uint8_t l = at(1);
      if (l == '1') underline = c == kOn && print;
      else if (l == '8') dbl = c == kOn ? 1 : 0;
      p += l ? 2 : 1;
    } else if (c == kCmd) {
      const uint8_t l = at(1);
      p += l ? 2 : 1;
      switch (l) {
        case '5':
          if (at(0) == kLf) ++p;
          done = true;
          break;
        case 'S': {
          int count = 0;
          for (size_t k = 0; k < 3 && at(k) >= '0' && at(k) <= '9'; ++k) count = count * 10 + (at(k) - '0');
          skip3();
          for (int k = 0; k < count; ++k) line.put(underline ? '_' : ' ');
          break;
        }
        case ';':
          if (print && line.n == 0) {
            line.put(kFf);
            if (at(0) == kLf) ++p;
            done = true;
          } else if (print) {
            p -= 2;  // the next line begins with the page break
            done = true;
          } else if (at(0) == kLf) {
            ++p;
          }
          break;
        case 'F':
        case 'J':
        case '3':
          skip3();
          if (l == '3') line.put(' ');
          break;
        case '4':
        case '9': line.put(' '); break;
        case '1':
          while (p < end && *p && *p != kCmd) ++p;
          break;
        default: break;
      }
    } else if (c == kLf) {
      ++p;
      done = true;
    } else if (c >= 128 && c <= 156) {
      ++p;
      if (!print) line.put(' ');
      else if (c == 129) line.put(dbl ? '"' : '|');
      else if (c == 133) line.put(dbl ? '=' : '-');
      else line.put('+');
    } else {
      ++p;
      if ((c >= 32 && c <= 126) || c >= 160) {
        if (underline && line.left() >= 3) {
          line.put(c);
          line.put(kBs);
          line.put('_');
        } else {
          line.put(c);
        }
      }
    }
  }
  if (out && size > 0) {
    if (print && size >= 2 && !(base == 1 && line.n > 0 && line.lastPut == kFf)) out[line.n++] = '\n';
    out[line.n] = 0;
  }
  return reinterpret_cast<const char *>(p);
}

char *comwnts(COM_DLL *ctx, const COM_CELL *cells, int32_t size, int32_t *length) {
  if (length) *length = 0;
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return nullptr;
  const int32_t savedAttr = st->last_attr;
  const int32_t savedDouble = st->line_draw;
  std::string s;
  const size_t count = cells && size > 0 ? static_cast<size_t>(size) / sizeof(COM_CELL) : 0;
  size_t i = 0;
  while (i < count && cells[i].ch != 0) {
    for (; i < count && cells[i].ch != 0 && cells[i].ch != kLf; ++i) {
      const uint32_t attr = cells[i].attr;
      const uint32_t old = static_cast<uint32_t>(st->last_attr);
      for (const auto &a : kAttr) {
        if ((attr & a.bit) == (old & a.bit)) continue;
        s += static_cast<char>((attr & a.bit) ? kOn : kOff);
        s += a.letter;
      }
      st->last_attr = static_cast<int32_t>(attr);
      const uint8_t c = cells[i].ch;
      if (c >= 146 && c <= 156) {
        setDouble(s, st->line_draw, c == 148);
        s += static_cast<char>(kBox[c - 146]);
      } else {
        setDouble(s, st->line_draw, false);
        s += static_cast<char>(cellChar(attr, c));
      }
    }
    if (i < count && cells[i].ch == kLf) ++i;
    setDouble(s, st->line_draw, false);
    s += static_cast<char>(kCmd);
    s += '5';
    s += static_cast<char>(kLf);
  }
  char *unit = s.size() < COM_MEM_MAX ? static_cast<char *>(commem(ctx, s.size() + 1)) : nullptr;
  if (!unit) {
    st->last_attr = savedAttr;
    st->line_draw = savedDouble;
    return nullptr;
  }
  std::memcpy(unit, s.c_str(), s.size() + 1);
  if (length) *length = static_cast<int32_t>(s.size());
  return unit;
}

}  // extern "C"
