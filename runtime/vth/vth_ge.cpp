// Text drawing on the character grid: display strings with cursor and
// attribute escapes, the mapping of virtual cells to visible ones, block
// clearing, attributing and scrolling, field frames, line-graphic
// characters, the cursor cell, painting, and the window texts. Every
// change of the screen is mirrored in the window manager's cell copy.
// Interface: veq/vth.h.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "veq/osd.h"
#include "veq/pm_cp.h"
#include "veq/pm_gpi.h"
#include "veq/vth.h"
#include "veq/skh.h"
#include "veq/pm_ctl.h"

namespace {

// A presentation space of the window's client with its font selected:
// the paint's own while a repaint runs, else one taken for the call.
class GridPs {
 public:
  explicit GridPs(VTH_LS *ls) : ls_(ls), own_(ls->ps == 0) {
    ps_ = own_ ? pm_getPS(ls->client) : ls->ps;
    if (ps_ != 0 && own_ && ls->face[0] != '\0') {
      pm_gpiCreateLogFontSized(ps_, 1, ls->face, ls->fontHeight, ls->fontWidth, ls->fontFlags);
      pm_gpiSetCharSet(ps_, 1);
    }
  }
  ~GridPs() {
    if (own_ && ps_ != 0) pm_releasePS(ls_->client, ps_);
  }
  GridPs(const GridPs &) = delete;
  GridPs &operator=(const GridPs &) = delete;
  PM_HPS get() const { return ps_; }

 private:
  VTH_LS *ls_;
  bool own_;
  PM_HPS ps_ = 0;
};

bool shown(const VTH_LS *ls) {
  return ls != nullptr && ls->client != 0 && ls->positioned != 0 && ls->sizeKnown != 0 &&
         (pm_queryWindowStyle(ls->frame) & WS_VISIBLE) != 0;
}

// Conversion mode of the character set in the attribute's low five bits:
// 18 the symbol set, 19 the line set, any other the normal set. Text
// drawing takes a set of 0 as the normal set 1; the special sets keep
// their own number (18 with bit 0 added would convert as the line set).
int32_t charSetMode(uint32_t attr) {
  uint32_t set = attr & 0x1F;
  if (set == 0) set = 1;
  return set == 18 ? 2 : set == 19 ? 3 : 1;
}

// The guidance line on the primary window: the bottom strip (one line, the
// descender and 2 pixels) filled with the background and the text 2 pixels
// in, above the descender; only within `area` when one is given (a
// repaint). The runtime places its primary window by its frame alone, never
// as a grid, so a visible frame with a known size is enough.
void drawGuidance(const std::string &text, const PM_RECT *area) {
  VTH_LS *p = vth_prls();
  if (p == nullptr || p->client == 0 || p->sizeKnown == 0 || (pm_queryWindowStyle(p->frame) & WS_VISIBLE) == 0)
    return;
  GridPs ps(p);
  if (ps.get() == 0) return;
  const PM_RECT strip{0, 0, p->cx, p->cellCy + p->descender + 2};
  if (area != nullptr) {
    const PM_RECT clip{std::max(area->xLeft, 0), std::max(area->yBottom, 0), std::min(area->xRight, p->cx),
                       std::min(area->yTop, p->cy)};
    if (clip.xLeft >= clip.xRight || clip.yBottom >= clip.yTop || clip.yBottom >= strip.yTop) return;
    pm_gpiSetClipRect(ps.get(), &clip);
  }
  pm_gpiFillRect(ps.get(), &strip, CLR_BACKGROUND);
  if (!text.empty()) {
    // Converted by the primary window's character set, as its cells are
    // (a line-graphic character shows as a blank: the line has no cells).
    std::string shown(text.size(), ' ');
    const int set = charSetMode(p->attr);
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char out = ' ';
      int flag = 0;
      osd_char_vthAnsiToPc(&out, nullptr, static_cast<unsigned char>(text[i]), set, &flag);
      shown[i] = static_cast<char>(out);
    }
    const PM_POINT at{2, p->descender + 2};
    pm_gpiSetColor(ps.get(), CLR_NEUTRAL);
    pm_gpiCharStringAt(ps.get(), &at, shown.c_str(), static_cast<int32_t>(shown.size()));
  }
}

// Pixel rectangle of the visible cells r0..r1, c0..c1.
PM_RECT cellRect(const VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
  PM_RECT rc;
  rc.xLeft = c0 * ls->cellCx + ls->leftOff;
  rc.xRight = (c1 + 1) * ls->cellCx + ls->leftOff;
  rc.yBottom = (ls->visLines - r1 - 1) * ls->cellCy + ls->remV + 1;
  rc.yTop = (ls->visLines - r0) * ls->cellCy + ls->remV + 1;
  return rc;
}

// Blanks the cell-frame strips of length cells from pos (lower left):
// below the text the on-flag's pixels, above it the rest of the frame width.
void eraseFrameStrips(const VTH_LS *ls, PM_HPS ps, const PM_POINT *pos, int32_t length) {
  const int32_t right = pos->x + length * ls->cellCx;
  const PM_RECT below{pos->x, pos->y, right, pos->y + ls->frameOn};
  const PM_RECT above{pos->x, pos->y + ls->cellCy - (ls->frameWidth - ls->frameOn), right, pos->y + ls->cellCy};
  pm_gpiFillRect(ps, &below, CLR_BACKGROUND);
  pm_gpiFillRect(ps, &above, CLR_BACKGROUND);
}

// Draws n converted characters at the visible cell (vr, vc).
void drawRun(VTH_LS *ls, PM_HPS ps, int32_t vr, int32_t vc, const char *text, const uint8_t *codes, int32_t n) {
  int32_t fore = 0, back = 0;
  vth_attrColours(ls->attr, &fore, &back, nullptr);
  pm_cellGridWrite(ls->client, vr, vc, text, n, ls->attr);
  if (ps == 0) return;
  const PM_RECT rc = cellRect(ls, vr, vc, vr, vc + n - 1);
  pm_gpiFillRect(ps, &rc, back);
  pm_gpiSetColor(ps, fore);
  pm_gpiSetBackMix(ps, BM_LEAVEALONE);
  const PM_POINT at{vc * ls->cellCx + ls->leftOff + ls->frameOn, rc.yBottom + ls->descender + ls->frameOn};
  vth_fontUnderscore(ls, ps);  // the font underscores as the attribute asks
  // The symbol set's glyphs are the bytes 0x01..0x1F, which code page 437
  // draws as symbols.
  const bool symbols = charSetMode(ls->attr) == 2;
  const int32_t cp = symbols ? pm_gpiQueryCodePage(ps) : 0;
  if (symbols) pm_gpiSetCodePage(ps, 437);
  pm_gpiCharStringAt(ps, &at, text, n);
  if (symbols) pm_gpiSetCodePage(ps, cp);
  if (ls->frameOn != 0) {
    const PM_POINT pos{rc.xLeft, rc.yBottom};
    eraseFrameStrips(ls, ps, &pos, n);  // in the run's own presentation space
  }
  bool graphic = false;
  for (int32_t i = 0; i < n; ++i) graphic = graphic || codes[i] != 255;
  if (graphic) {
    const PM_POINT pos{rc.xLeft, rc.yBottom};
    vth_gegr(ls, ps, &pos, n, codes);
  }
}

// One stroke list per line-graphic code: points as x choice and y choice
// digits, '/' starts a new polyline.
struct Stroke {
  uint8_t code;
  const char *points;
};
constexpr Stroke kStrokes[] = {
    {0, "21 22 12"}, {1, "02 22 21"}, {2, "20 22 12"}, {3, "02 22 20"},
    {4, "02 42 41 / 32 31"}, {5, "03 23 21 / 04 24"}, {6, "02 42 40 / 32 30"},
    {7, "04 24 20 / 03 23"}, {8, "30 32 12 / 40 42"}, {9, "20 24 14 / 23 13"},
    {10, "21 23 13 / 24 14"}, {11, "31 32 12 / 41 42"}, {12, "04 34 31 / 03 43 41"},
    {13, "03 33 30 / 04 44 40"}, {14, "40 43 13 / 30 34 14"}, {15, "41 44 14 / 31 33 13"},
    {17, "22 20"}, {18, "22 21"}, {20, "32 30 / 42 40"}, {21, "32 31 / 42 41"},
    {33, "03 33 30 / 13 43 40 / 04 14"}, {34, "04 34 31 / 14 44 41 / 03 13"},
    {36, "23 20"}, {37, "24 21"}, {65, "02 22"}, {66, "22 12"}, {68, "03 23 / 04 24"},
    {69, "23 13 / 24 14"}, {128, "30 31 / 40 41"}, {129, "03 33 30 / 04 34 31 / 40 41"},
    {130, "13 43 40 / 14 44 41 / 30 31"}, {132, "02 32 / 30 31 / 40 41"},
    {133, "12 42 / 30 31 / 40 41"}, {150, "30 31 / 40 41"},
    {195, "03 33 30 / 13 43 40 / 04 34 31 / 14 44 41"},
    // 19, 35, 67 and 131 have no strokes: they draw nothing.
};

// One direction of the grid: the fixed counts, the size, the scroll origin
// and the visible rows or columns of the grid.
struct Axis {
  int32_t fixLo, fixHi, virt, first, used;
};

// A text region from (r0, c0) to (r1, c1) as blocks: on one line the
// columns between; else the first line from c0, the lines between whole and
// the last line whole. The last block's result.
template <class Block>
int regionBlocks(const VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1, Block block) {
  if (r0 == r1) return block(r0, c0, r0, c1);
  const int32_t last = ls->virtCols - 1;
  block(r0, c0, r0, last);
  if (r1 - r0 > 1) block(r0 + 1, 0, r1 - 1, last);
  return block(r1, 0, r1, last);
}

bool isDoubleRun(uint8_t c) { return c == 32 || c == 36 || c == 37 || c == 102; }

}  // namespace

extern "C" {

int vth_ltor(VTH_LS *ls, int32_t *row, int32_t *col) {
  if (ls == nullptr || row == nullptr || col == nullptr) return -1;
  const int32_t usedL = ls->visLines - ls->extraLines - ls->extra2Lines;
  const int32_t usedC = ls->visCols - ls->extraCols - ls->extra2Cols;
  int32_t r = *row, c = *col;
  if (r >= ls->virtLines - ls->fixBottom && r < ls->virtLines) {
    r = usedL - (ls->virtLines - r);
  } else if (r >= ls->fixTop) {
    r -= ls->firstLine;
    if (r < ls->fixTop || r >= usedL - ls->fixBottom) r = -1;
  }
  if (c >= ls->virtCols - ls->fixRight && c < ls->virtCols) {
    c = usedC - (ls->virtCols - c);
  } else if (c >= ls->fixLeft) {
    c -= ls->firstCol;
    if (c < ls->fixLeft || c >= usedC - ls->fixRight) c = -1;
  }
  *row = r;
  *col = c;
  return r >= 0 && c >= 0 && r < usedL && c < usedC ? 1 : -1;
}

int vth_geds(VTH_LS *ls, int mode, int32_t row, int32_t col, const char *text, int32_t length) {
  if (ls == nullptr || text == nullptr) return 1;
  if (length <= 0) length = static_cast<int32_t>(std::strlen(text));
  if (mode == 0) {
    // Display string: plain runs between the escapes.
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    int32_t i = 0;
    if (row >= 0) ls->curRow = row;
    if (col >= 0) ls->curCol = col;
    while (i < length) {
      if (p[i] == 28) {
        if (length - i < 5) break;  // an escape cut by the text end stops the string
        ls->curRow = static_cast<int16_t>(p[i + 1] | p[i + 2] << 8);
        ls->curCol = static_cast<int16_t>(p[i + 3] | p[i + 4] << 8);
        i += 5;
      } else if (p[i] == 27) {
        if (length - i < 5) break;
        const uint32_t a = static_cast<uint32_t>(p[i + 1]) | static_cast<uint32_t>(p[i + 2]) << 8 |
                           static_cast<uint32_t>(p[i + 3]) << 16 | static_cast<uint32_t>(p[i + 4]) << 24;
        vth_puat(ls, 0, a);
        i += 5;
      } else {
        int32_t j = i;
        while (j < length && p[j] != 27 && p[j] != 28) ++j;
        vth_geds(ls, 1, -1, -1, text + i, j - i);
        i = j;
      }
    }
    return 1;
  }
  const bool atCursorCol = col < 0;
  if (row < 0) row = ls->curRow;
  if (col < 0) col = ls->curCol;
  if (atCursorCol) ls->curCol = col + length;
  if (!shown(ls)) return 1;
  // Clip to the drawing range (and the block in block mode).
  int32_t r0 = 0, r1 = ls->virtLines - 1, c0 = 0, c1 = ls->virtCols - 1;
  if (ls->inPaint != 0) {
    r0 = ls->paintRange[0]; c0 = ls->paintRange[1]; r1 = ls->paintRange[2]; c1 = ls->paintRange[3];
  }
  if (ls->blockMode != 0) {
    r0 = std::max(r0, ls->blockRect[0]); c0 = std::max(c0, ls->blockRect[1]);
    r1 = std::min(r1, ls->blockRect[2]); c1 = std::min(c1, ls->blockRect[3]);
  }
  if (row < r0 || row > r1) return 1;
  int32_t first = std::max(col, c0), last = std::min(col + length - 1, c1);
  if (first > last) return 1;
  std::string conv(static_cast<size_t>(last - first + 1), ' ');
  std::vector<uint8_t> codes(conv.size(), 255);
  const int set = charSetMode(ls->attr);
  for (int32_t c = first; c <= last; ++c) {
    unsigned char out = ' ', key = 255;
    int flag = 0;
    osd_char_vthAnsiToPc(&out, &key, static_cast<unsigned char>(text[c - col]), set, &flag);
    conv[static_cast<size_t>(c - first)] = static_cast<char>(out);
    codes[static_cast<size_t>(c - first)] = key;
  }
  GridPs ps(ls);
  // Runs of cells that are visible side by side.
  int32_t c = first;
  while (c <= last) {
    int32_t vr = row, vc = c;
    if (vth_ltor(ls, &vr, &vc) < 0) {
      ++c;
      continue;
    }
    int32_t n = 1;
    while (c + n <= last) {
      int32_t nr = row, nc = c + n;
      if (vth_ltor(ls, &nr, &nc) < 0 || nc != vc + n) break;
      ++n;
    }
    drawRun(ls, ps.get(), vr, vc, conv.data() + (c - first), codes.data() + (c - first), n);
    c += n;
  }
  return 1;
}

int vth_gegr(VTH_LS *ls, PM_HPS ps, const PM_POINT *pos, int32_t length, const uint8_t *codes) {
  if (ls == nullptr || ps == 0 || pos == nullptr || codes == nullptr) return 1;
  const int32_t w = ls->cellCx, h = ls->cellCy - ls->frameWidth;
  const int32_t tx = std::max(1, w / 8), ty = std::max(1, h / 16);
  const int32_t mid = h / 2;
  pm_gpiSetColor(ps, CLR_BLACK);
  pm_gpiSetLineType(ps, LINETYPE_SOLID);
  auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PM_POINT a{x0, y0}, b{x1, y1};
    pm_gpiMove(ps, &a);
    pm_gpiLine(ps, &b);
  };
  // Horizontal runs of single and double lines, and vertical bars.
  for (int32_t i = 0; i < length;) {
    const uint8_t c = codes[i];
    const int32_t x = pos->x + i * w;
    if (c != 255 && c != 195 && (c & 0x40) != 0 && !isDoubleRun(c))
      line(x + w / 2, pos->y, x + w / 2, pos->y + h - 1);
    if (c != 255 && c != 195 && (c & 0x10) != 0 && !isDoubleRun(c)) {
      int32_t j = i;
      while (j < length && codes[j] != 255 && codes[j] != 195 && (codes[j] & 0x10) != 0 && !isDoubleRun(codes[j])) {
        if ((codes[j] & 0x40) != 0) line(pos->x + j * w + w / 2, pos->y, pos->x + j * w + w / 2, pos->y + h - 1);
        ++j;
      }
      line(x, pos->y + mid, pos->x + j * w - 1, pos->y + mid);
      i = j;
      continue;
    }
    if (isDoubleRun(c)) {
      int32_t j = i;
      while (j < length && isDoubleRun(codes[j])) ++j;
      line(x, pos->y + mid + ty, pos->x + j * w - 1, pos->y + mid + ty);
      line(x, pos->y + mid - ty, pos->x + j * w - 1, pos->y + mid - ty);
      i = j;
      continue;
    }
    ++i;
  }
  // Strokes.
  for (int32_t i = 0; i < length; ++i) {
    const Stroke *s = nullptr;
    for (const Stroke &k : kStrokes) {
      if (k.code == codes[i]) s = &k;
    }
    if (s == nullptr) continue;
    const int32_t x0 = pos->x + i * w;
    const int32_t xs[5] = {x0, x0 + w - 1, x0 + w / 2, x0 + w / 2 - tx, x0 + w / 2 + tx};
    const int32_t ys[5] = {pos->y + h - 1, pos->y, pos->y + mid, pos->y + mid + ty, pos->y + mid - ty};
    std::vector<PM_POINT> pts;
    auto flush = [&]() {
      if (pts.size() >= 2) {
        pm_gpiMove(ps, &pts[0]);
        pm_gpiPolyLine(ps, static_cast<int32_t>(pts.size() - 1), pts.data() + 1);
      }
      pts.clear();
    };
    for (const char *p = s->points; *p != '\0'; ++p) {
      if (*p == '/') {
        flush();
      } else if (*p >= '0' && *p <= '4' && p[1] >= '0' && p[1] <= '4') {
        pts.push_back(PM_POINT{xs[*p - '0'], ys[p[1] - '0']});
        ++p;
      }
    }
    flush();
  }
  return 1;
}

int vth_blcl(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
  if (!shown(ls)) return 1;
  if (r0 < 0) { r0 = 0; r1 = ls->virtLines - 1; }
  if (c0 < 0) { c0 = 0; c1 = ls->virtCols - 1; }
  r1 = std::min(r1, ls->virtLines - 1);
  c1 = std::min(c1, ls->virtCols - 1);
  GridPs ps(ls);
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      int32_t vr = r, vc = c;
      if (vth_ltor(ls, &vr, &vc) < 0) continue;
      pm_cellGridFill(ls->client, vr, vc, vr, vc, ' ', 0);
      if (ps.get() != 0) {
        const PM_RECT rc = cellRect(ls, vr, vc, vr, vc);
        pm_gpiFillRect(ps.get(), &rc, CLR_BACKGROUND);
      }
    }
  }
  return 1;
}

int vth_blat(VTH_LS *ls, int op, int32_t r0, int32_t c0, int32_t r1, int32_t c1, uint32_t attr) {
  if (ls == nullptr || ls->blockMode != 0) return 1;
  const uint32_t saved = ls->attr;
  vth_puat(ls, op, attr);
  ls->blockMode = 1;
  ls->blockRect[0] = r0; ls->blockRect[1] = c0; ls->blockRect[2] = r1; ls->blockRect[3] = c1;
  if (shown(ls) && ls->redisp != nullptr)
    ls->redisp(ls, r0, r1, c0, c1, ls->user1, ls->user2, ls->user3);
  ls->blockMode = 0;
  ls->attr = saved;
  return 1;
}

int vth_blsc(VTH_LS *ls, int dir, int32_t count, int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
  static bool busy = false;  // not re-entered from the repaint it causes
  if (!shown(ls) || count <= 0 || dir < 0 || dir > 3 || busy) return 1;
  int32_t vr0 = r0, vc0 = c0, vr1 = r1, vc1 = c1;
  if (vth_ltor(ls, &vr0, &vc0) < 0 || vth_ltor(ls, &vr1, &vc1) < 0 || vr0 > vr1 || vc0 > vc1) return 1;
  busy = true;
  const bool rows = dir <= 1;
  const int32_t sign = dir == 1 || dir == 3 ? 1 : -1;  // down or right
  vth_gridShift(ls, vr0, vc0, vr1, vc1, rows ? sign * count : 0, rows ? 0 : sign * count);
  // The strip the block uncovers.
  int32_t s0r = vr0, s0c = vc0, s1r = vr1, s1c = vc1;
  if (dir == 0) s0r = std::max(vr0, vr1 - count + 1);
  if (dir == 1) s1r = std::min(vr1, vr0 + count - 1);
  if (dir == 2) s0c = std::max(vc0, vc1 - count + 1);
  if (dir == 3) s1c = std::min(vc1, vc0 + count - 1);
  const PM_RECT strip = cellRect(ls, s0r, s0c, s1r, s1c);
  const PM_RECT block = cellRect(ls, vr0, vc0, vr1, vc1);
  const int32_t dx = rows ? 0 : sign * count * ls->cellCx, dy = rows ? -sign * count * ls->cellCy : 0;
  pm_scrollWindow(ls->client, dx, dy, &block);
  {
    GridPs ps(ls);
    if (ps.get() != 0) pm_gpiFillRect(ps.get(), &strip, CLR_BACKGROUND);
  }
  if (dir == 1 || dir == 2) {
    if (ls->pendingMark == 0) {
      ls->pending = strip;
    } else {
      ls->pending.xLeft = std::min(ls->pending.xLeft, strip.xLeft);
      ls->pending.yBottom = std::min(ls->pending.yBottom, strip.yBottom);
      ls->pending.xRight = std::max(ls->pending.xRight, strip.xRight);
      ls->pending.yTop = std::max(ls->pending.yTop, strip.yTop);
    }
    ls->pendingMark = 1;
  }
  busy = false;
  return 1;
}

void vth_gridShift(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1, int32_t dRows, int32_t dCols) {
  if (ls == nullptr || ls->client == 0 || (dRows == 0 && dCols == 0)) return;
  pm_cellGridMove(ls->client, std::max(r0, 0), std::max(c0, 0), std::min(r1, ls->visLines - 1),
                  std::min(c1, ls->visCols - 1), dRows, dCols);
}

int vth_bllr(int mode, VTH_LS *ls, int32_t *r0, int32_t *c0, int32_t *r1, int32_t *c1, PM_RECT *rect) {
  if (ls == nullptr || r0 == nullptr || c0 == nullptr || r1 == nullptr || c1 == nullptr) return -1;
  const int32_t fr = std::max(*r0, 0), fc = std::max(*c0, 0);
  const int32_t lr = std::min(*r1, ls->virtLines - 1), lc = std::min(*c1, ls->virtCols - 1);
  if (fr > lr || fc > lc) return -1;
  // The visible cells of the block: the mapping keeps the order, so the
  // first and last visible row and column bound them.
  int32_t vr0 = -1, vr1 = -1, vc0 = -1, vc1 = -1;
  for (int32_t r = fr; r <= lr; ++r) {
    int32_t vr = r, vc = 0;
    vth_ltor(ls, &vr, &vc);
    if (vr < 0 || vr >= ls->visLines - ls->extraLines - ls->extra2Lines) continue;
    if (vr0 < 0) vr0 = vr;
    vr1 = vr;
  }
  for (int32_t c = fc; c <= lc; ++c) {
    int32_t vr = 0, vc = c;
    vth_ltor(ls, &vr, &vc);
    if (vc < 0 || vc >= ls->visCols - ls->extraCols - ls->extra2Cols) continue;
    if (vc0 < 0) vc0 = vc;
    vc1 = vc;
  }
  if (vr0 < 0 || vc0 < 0) return -1;
  *r0 = vr0;
  *c0 = vc0;
  *r1 = vr1;
  *c1 = vc1;
  return rect != nullptr ? vth_blde(mode, ls, vr0, vc0, vr1, vc1, rect) : 1;
}

int vth_blde(int mode, VTH_LS *ls, int32_t vr0, int32_t vc0, int32_t vr1, int32_t vc1, PM_RECT *rect) {
  if (ls == nullptr || rect == nullptr || vr0 > vr1 || vc0 > vc1) return -1;
  PM_RECT rc = cellRect(ls, vr0, vc0, vr1, vc1);
  if ((mode == 1 || mode == 3) && ls->frameOn != 0) {
    rc.yTop += ls->frameWidth;
    rc.yBottom -= 1;
    rc.xLeft -= 1;
    rc.xRight += 2;
  } else if (mode == 2 && ls->frameOn != 0) {
    rc.xLeft -= 1;
    rc.yBottom -= 1;
    rc.xRight += 1;
    rc.yTop += 1;
  }
  if (mode != 2) {
    // The text area: the visible cells of the grid.
    const PM_RECT area = cellRect(ls, 0, 0, ls->visLines - 1, ls->visCols - 1);
    rc.xLeft = std::max(rc.xLeft, area.xLeft);
    rc.yBottom = std::max(rc.yBottom, area.yBottom);
    rc.xRight = std::min(rc.xRight, area.xRight);
    rc.yTop = std::min(rc.yTop, area.yTop);
  }
  *rect = rc;
  return rc.xLeft < rc.xRight && rc.yBottom < rc.yTop ? 1 : -1;
}

int vth_rgcl(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
  if (ls == nullptr) return 1;
  return regionBlocks(ls, r0, c0, r1, c1, [ls](int32_t a, int32_t b, int32_t c, int32_t d) {
    return vth_blcl(ls, a, b, c, d);
  });
}

int vth_rgat(VTH_LS *ls, int op, int32_t r0, int32_t c0, int32_t r1, int32_t c1, uint32_t attr) {
  if (ls == nullptr || ls->blockMode != 0) return 1;
  return regionBlocks(ls, r0, c0, r1, c1, [ls, op, attr](int32_t a, int32_t b, int32_t c, int32_t d) {
    return vth_blat(ls, op, a, b, c, d, attr);
  });
}

int vth_geer(VTH_LS *ls, const PM_POINT *pos, int32_t length) {
  if (!shown(ls) || pos == nullptr || length <= 0 || ls->frameOn == 0) return 1;
  GridPs ps(ls);
  if (ps.get() != 0) eraseFrameStrips(ls, ps.get(), pos, length);
  return 1;
}

int vth_scroll(VTH_LS *ls, uint32_t msg, int32_t position, int32_t code) {
  if (ls == nullptr || ls->positioned == 0) return 1;
  ls->popupShown = 0;  // an open drop-down closes
  const bool vertical = msg == WM_VSCROLL;
  const Axis a = vertical ? Axis{ls->fixTop, ls->fixBottom, ls->virtLines, ls->firstLine,
                                 ls->visLines - ls->extraLines - ls->extra2Lines}
                          : Axis{ls->fixLeft, ls->fixRight, ls->virtCols, ls->firstCol,
                                 ls->visCols - ls->extraCols - ls->extra2Cols};
  const int32_t page = std::max(1, a.used - a.fixLo - a.fixHi);
  int32_t d = 0;
  switch (code) {
    case 1: d = -1; break;
    case 2: d = 1; break;
    case 3: d = -page; break;
    case 4: d = page; break;
    case 6: d = position - a.first; break;
    default: return 1;
  }
  const int32_t most = std::max(0, a.virt - a.fixLo - a.fixHi - page);
  const int32_t target = std::clamp(a.first + d, 0, most);
  if (target == a.first) return 1;
  // The whole page at its new place is asked to be visible: it lands exactly there.
  const int32_t first = a.fixLo + target, last = first + page - 1;
  if (vertical)
    vth_viwi(ls, first, ls->fixLeft + ls->firstCol, last, ls->fixLeft + ls->firstCol, first, -1, -1);
  else
    vth_viwi(ls, ls->fixTop + ls->firstLine, first, ls->fixTop + ls->firstLine, last, -1, first, last);
  ls->lastScroll = vertical ? 1 : 2;
  return 1;
}

int vth_bowi(VTH_LS *ls, int32_t top, int32_t bottom, int32_t left, int32_t right) {
  if (ls == nullptr) return 1;
  ls->fixTop = std::max(0, top);
  ls->fixBottom = std::max(0, bottom);
  ls->fixLeft = std::max(0, left);
  ls->fixRight = std::max(0, right);
  if (!shown(ls)) return 1;
  // A grid too small for its fixed and reserved rows grows downward by the
  // missing lines and one to scroll, its top edge staying.
  const int32_t need = ls->fixTop + ls->fixBottom + ls->extraLines + ls->extra2Lines;
  if ((ls->kind & 0xFF) != VTH_KIND_LISTBOX && ls->visLines <= need && ls->cellCy > 0) {
    const int32_t grow = (need - ls->visLines + 1) * ls->cellCy;
    PM_SWP swp{};
    if (pm_queryWindowPos(ls->frame, &swp) != 0)
      pm_setWindowPos(ls->frame, 0, swp.x, swp.y - grow, swp.cx, swp.cy + grow, SWP_MOVE | SWP_SIZE);
  }
  // Visible rows beyond the grid's lines show nothing.
  if (ls->visLines > ls->virtLines && ls->visCols > 0)
    pm_cellGridFill(ls->client, ls->virtLines, 0, ls->visLines - 1, ls->visCols - 1, ' ', 0);
  pm_invalidateRect(ls->client, nullptr, 0);
  return 1;
}

int vth_frame(VTH_LS *ls, uint32_t flags, int32_t row, int32_t col, int32_t height, int32_t width) {
  if (ls == nullptr) return 1;
  if ((flags & 0x80) != 0) {
    const PM_RECT &b = ls->comboRect;
    return ls->ptrX >= b.xLeft && ls->ptrX < b.xRight && ls->ptrY >= b.yBottom && ls->ptrY < b.yTop ? 1 : 0;
  }
  if (!shown(ls)) return 1;
  int32_t vr0 = row, vc0 = col, vr1 = row + height - 1, vc1 = col + width - 1;
  if (vth_ltor(ls, &vr0, &vc0) < 0 || vth_ltor(ls, &vr1, &vc1) < 0) return 1;
  const PM_RECT rc = cellRect(ls, vr0, vc0, vr1, vc1);
  if (flags == 2) {
    pm_invalidateRect(ls->client, &rc, 0);
    if (ls->comboRect.xRight > ls->comboRect.xLeft) pm_invalidateRect(ls->client, &ls->comboRect, 0);
    return 1;
  }
  GridPs ps(ls);
  if (ps.get() == 0) return 1;
  if ((flags & 0x8) == 0 && (ls->frameOn != 0 || ls == vth_prls())) {
    pm_gpiSetColor(ps.get(), CLR_BLACK);
    pm_gpiSetLineType(ps.get(), (flags & 0x1) != 0 ? LINETYPE_SOLID : LINETYPE_DOT);
    PM_POINT a{rc.xLeft, rc.yBottom}, b{rc.xRight - 1, rc.yTop - 1};
    pm_gpiMove(ps.get(), &a);
    pm_gpiBox(ps.get(), DRO_OUTLINE, &b, 0, 0);
    pm_gpiSetLineType(ps.get(), LINETYPE_SOLID);
  }
  if ((flags & 0x30) != 0) {
    // A square of the line height (at most 15 pixels) right of the frame's top row.
    const int32_t side = std::min(ls->cellCy, 15);
    const int32_t x = rc.xRight + ((flags & 0x20) != 0 ? 2 : 0);
    ls->comboRect = PM_RECT{x, rc.yTop - side, x + side, rc.yTop};
    if ((flags & 0x100) != 0) ls->keptFrame = rc;
    vth_combo(ls, (flags & 0x40) != 0 ? 1 : 0, &ls->comboRect);
  }
  return 1;
}

namespace {

// The combo button in its pressed or released look.
void drawCombo(VTH_LS *ls, int look, const PM_RECT &r) {
  GridPs ps(ls);
  if (ps.get() == 0) return;
  pm_gpiFillRect(ps.get(), &r, CLR_PALEGRAY);
  const int32_t light = look != 0 ? CLR_DARKGRAY : CLR_WHITE, dark = look != 0 ? CLR_WHITE : CLR_DARKGRAY;
  const PM_RECT top{r.xLeft, r.yTop - 1, r.xRight, r.yTop}, left{r.xLeft, r.yBottom, r.xLeft + 1, r.yTop};
  const PM_RECT bottom{r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, right{r.xRight - 1, r.yBottom, r.xRight, r.yTop};
  pm_gpiFillRect(ps.get(), &top, light);
  pm_gpiFillRect(ps.get(), &left, light);
  pm_gpiFillRect(ps.get(), &bottom, dark);
  pm_gpiFillRect(ps.get(), &right, dark);
  // The arrow: inset by a third of the width and a quarter of the height,
  // one pixel further right and down when pressed.
  const int32_t w = r.xRight - r.xLeft, h = r.yTop - r.yBottom, shift = look != 0 ? 1 : 0;
  const int32_t x0 = r.xLeft + w / 3 + shift, x1 = r.xRight - w / 3 + shift;
  const int32_t yTop = r.yTop - h / 4 - shift, yBottom = r.yBottom + h / 4 - shift;
  for (int32_t y = yTop - 1, i = 0; y >= yBottom && x0 + i < x1 - i; --y, ++i) {
    const PM_RECT line{x0 + i, y, x1 - i, y + 1};
    pm_gpiFillRect(ps.get(), &line, CLR_BLACK);
  }
}

}  // namespace

int vth_combo(VTH_LS *ls, int pressed, const PM_RECT *rect) {
  if (ls == nullptr || rect == nullptr || rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom) return 1;
  const PM_RECT r = *rect;
  drawCombo(ls, pressed, r);
  if (pressed == 0) return 1;
  // Pressed: the soft keys' drop-down list (or menu) opens below the field;
  // without one the button comes back released.
  const PM_HWND menu = pm_windowFromId(ls->frame, FID_MENU);
  if (menu != 0) pm_sendMsg(menu, MM_ENDMENUMODE, 0, 0);
  const PM_RECT field = ls->keptFrame.xRight > ls->keptFrame.xLeft ? PM_RECT{ls->keptFrame.xLeft, r.yBottom, r.xRight, r.yTop} : r;
  if (skh_qddl(ls, &field) != 0) {
    drawCombo(ls, 0, r);
    return 1;
  }
  if (ls->listBox != 0 && ls->ddBar != nullptr) {
    pm_showWindow(ls->listBox, 1);
    pm_setFocus(ls->listBox);
    ls->inputState = 5;
  }
  return 1;
}

int vth_cufu(VTH_LS *ls, int op, int32_t row, int32_t col) {
  if (ls == nullptr) return 1;
  switch (op) {
    case 0: ls->curRow = row; ls->curCol = col; break;
    case 1: ls->curRow += row; ls->curCol += col; break;
    case 2: ++ls->curRow; break;
    case 3: --ls->curRow; break;
    case 4: ++ls->curCol; break;
    case 5: --ls->curCol; break;
    default: break;
  }
  return 1;
}

int vth_sptr(VTH_LS *ls, uint32_t flags, int32_t col, int32_t line) {
  if (!shown(ls)) return 1;
  const int32_t id = (flags & 0x8) != 0    ? SPTR_ICONERROR
                     : (flags & 0x10) != 0 ? SPTR_ICONWARNING
                     : (flags & 0x2) != 0  ? SPTR_ICONQUESTION
                                           : SPTR_ICONINFORMATION;
  const int32_t x = ls->frameMargin + ls->leftOff + col * ls->cellCx;
  const int32_t y = ls->frameMargin + ls->bottomOff + ls->remV - ls->cellCy * (line - ls->visLines + 1) + 1;
  GridPs ps(ls);
  if (ps.get() != 0) pm_gpiDrawPointer(ps.get(), x, y, pm_querySysPointer(id));
  return 1;
}

int vth_cursorPlace(VTH_LS *ls) {
  if (ls == nullptr || ls->client == 0 || ls->cursorOwner != ls->client) return 0;
  int32_t vr = ls->curRow, vc = ls->curCol;
  if (ls->cursorOn == 0 || !shown(ls) || vth_ltor(ls, &vr, &vc) < 0) {
    pm_showCursor(ls->client, 0);
    return 0;
  }
  const PM_RECT rc = cellRect(ls, vr, vc, vr, vc);
  pm_createCursor(ls->client, rc.xLeft, rc.yBottom + ls->cursorOff, 0, 0, CURSOR_SETPOS);
  pm_showCursor(ls->client, 1);
  return 1;
}

PM_MR vth_paint(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr || ls == g->creating || !shown(ls)) return ~PM_MR{0};
  PM_RECT upd{};
  PM_HPS ps = pm_beginPaint(ls->client, &upd);
  if (ps == 0) return 0;
  pm_gpiFillRect(ps, &upd, CLR_BACKGROUND);
  if (ls->face[0] != '\0') {
    pm_gpiCreateLogFontSized(ps, 1, ls->face, ls->fontHeight, ls->fontWidth, ls->fontFlags);
    pm_gpiSetCharSet(ps, 1);
  }
  // The damaged visible rows and columns.
  const int32_t base = ls->remV + 1;
  int32_t dr0 = ls->visLines - 1 - (upd.yTop - 1 - base) / ls->cellCy;
  int32_t dr1 = ls->visLines - 1 - (upd.yBottom - base) / std::max(1, ls->cellCy);
  if (upd.yBottom < base) dr1 = ls->visLines - 1;
  int32_t dc0 = std::max(0, (upd.xLeft - ls->leftOff) / ls->cellCx);
  int32_t dc1 = (upd.xRight - 1 - ls->leftOff) / ls->cellCx;
  dr0 = std::max(dr0, 0);
  const int32_t usedL = ls->visLines - ls->extraLines - ls->extra2Lines;
  const int32_t usedC = ls->visCols - ls->extraCols - ls->extra2Cols;
  dr1 = std::min(dr1, usedL - 1);
  dc1 = std::min(dc1, usedC - 1);
  if (dr0 <= dr1 && dc0 <= dc1 && ls->redisp != nullptr) {
    pm_cellGridFill(ls->client, dr0, dc0, dr1, dc1, ' ', 0);
    ls->ps = ps;
    ls->inPaint = 1;
    // Visible bands: fixed top, scrolled, fixed bottom; likewise columns.
    const int32_t rowsS = usedL - ls->fixTop - ls->fixBottom, colsS = usedC - ls->fixLeft - ls->fixRight;
    struct Band { int32_t v0, v1, virt0; };
    const Band rTop{0, ls->fixTop - 1, 0};
    const Band rScr{ls->fixTop, ls->fixTop + rowsS - 1, ls->fixTop + ls->firstLine};
    const Band rBot{ls->fixTop + rowsS, usedL - 1, ls->virtLines - ls->fixBottom};
    const Band cLeft{0, ls->fixLeft - 1, 0};
    const Band cScr{ls->fixLeft, ls->fixLeft + colsS - 1, ls->fixLeft + ls->firstCol};
    const Band cRight{ls->fixLeft + colsS, usedC - 1, ls->virtCols - ls->fixRight};
    auto part = [&](const Band &r, const Band &c, bool fromFirst) {
      const int32_t a0 = std::max(r.v0, dr0), a1 = std::min(r.v1, dr1);
      const int32_t b0 = std::max(c.v0, dc0), b1 = std::min(c.v1, dc1);
      if (a0 > a1 || b0 > b1) return;
      const int32_t row0 = fromFirst ? r.virt0 : r.virt0 + a0 - r.v0, row1 = r.virt0 + a1 - r.v0;
      const int32_t col0 = c.virt0 + b0 - c.v0, col1 = c.virt0 + b1 - c.v0;
      ls->paintRange[0] = row0; ls->paintRange[1] = col0; ls->paintRange[2] = row1; ls->paintRange[3] = col1;
      ls->redisp(ls, row0, row1, col0, col1, ls->user1, ls->user2, ls->user3);
    };
    part(rTop, cScr, false);
    part(rScr, cLeft, true);
    part(rScr, cRight, true);
    part(rBot, cScr, false);
    part(rScr, cScr, true);
    ls->inPaint = 0;
    ls->ps = 0;
  }
  vth_puat(ls, 4, ls->attr);
  pm_endPaint(ls->client, ps);
  vth_cursorPlace(ls);
  return 0;
}

int vth_tiwi(VTH_LS *ls, const char *text) {
  if (ls == nullptr || ls->frame == 0) return 1;
  std::string t = text != nullptr && text[0] != '\0' ? text : " ";
  std::vector<char> pc(t.size() + 1);
  osd_char_ansiStringToPc(t.c_str(), pc.data(), 0);
  pm_setWindowText(ls->frame, pc.data());
  return 1;
}

int vth_guir(void) {
  VTH_LS *p = vth_prls();
  return p != nullptr ? p->visLines - 1 : 0;
}

int vth_guid(const char *text, int32_t length) {
  std::string t;
  if (text != nullptr) t.assign(text, length > 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text));
  if (t.size() > 255) t.resize(255);
  vth_guidKeep(t.c_str());
  drawGuidance(t, nullptr);
  return 1;
}

void vth_guidRedraw(const PM_RECT *area) {
  const char *t = vth_guidText();
  if (t[0] != '\0') drawGuidance(t, area);
}

}  // extern "C"
