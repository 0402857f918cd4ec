// Painting the indexed-tab control: fonts, the rows behind the front row
// with the visible edges of their pages, the front row and its page frame,
// tabs drawn pel by pel, and the labels with their mnemonics. All of the
// control is painted each time (y upwards from the bottom edge).
#include <cstring>

#include "tbi_int.h"

namespace {

constexpr int32_t kBold = 3, kNormal = 2;

// Fills the columns x1..x2 and rows y1..y2, both ends included.
void fill(PM_HPS ps, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (x2 < x1 || y2 < y1) return;
  PM_RECT r{x1, y1, x2 + 1, y2 + 1};
  pm_gpiFillRect(ps, &r, colour);
}
void pel(PM_HPS ps, int32_t x, int32_t y, int32_t colour) { fill(ps, x, y, x, y, colour); }
void column(PM_HPS ps, int32_t x, int32_t y1, int32_t y2, int32_t colour) { fill(ps, x, y1, x, y2, colour); }
void row(PM_HPS ps, int32_t y, int32_t x1, int32_t x2, int32_t colour) { fill(ps, x1, y, x2, y, colour); }

int32_t textWidth(PM_HPS ps, const char *text, size_t len) {
  PM_SIZE size{};
  if (len == 0 || !pm_gpiQueryTextExtent(ps, text, static_cast<int32_t>(len), &size)) return 0;
  return size.cx;
}

}  // namespace

void CKTbiAdm::SetFont(PM_HPS ps) {
  PM_FONTMETRICS m{};
  pm_gpiSetCharSet(ps, LCID_DEFAULT);
  pm_gpiQueryFontMetrics(ps, &m);
  const char *face = m.face[0] ? m.face : "System";
  pm_gpiDeleteSetId(ps, kNormal);
  pm_gpiDeleteSetId(ps, kBold);
  const int32_t h = m.maxBaselineExt > 0 ? m.maxBaselineExt : 16;
  normalFont = pm_gpiCreateLogFontSized(ps, kNormal, face, h, m.avgCharWidth, 0) != FONT_ERROR ? kNormal : 0;
  boldFont = pm_gpiCreateLogFontSized(ps, kBold, face, h, m.avgCharWidth, FATTR_SEL_BOLD) != FONT_ERROR ? kBold : 0;
  pm_gpiSetCharSet(ps, LCID_DEFAULT);
}

void CKTbiAdm::measure(CKTbiFlap *f) {
  PM_HPS ps = pm_getPS(hwnd);
  if (!ps) return;
  SetFont(ps);
  for (int32_t font : {kBold, kNormal}) {
    pm_gpiSetCharSet(ps, font);
    TbiTextMetrics &t = font == kBold ? f->bold : f->normal;
    t.textWidth = textWidth(ps, f->text.c_str(), f->text.size());
    if (f->mnemonicAt != std::string::npos) {
      t.mnemonicX = textWidth(ps, f->text.c_str(), f->mnemonicAt);
      t.mnemonicWidth = textWidth(ps, f->text.c_str() + f->mnemonicAt, 1);
    }
  }
  pm_gpiSetCharSet(ps, LCID_DEFAULT);
  pm_releasePS(hwnd, ps);
}

void CKTbiAdm::paintText(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight, bool active) {
  const int32_t s = (activeGroup && f->group ? f->group->tabWidth : 0) + f->extra - 8;
  const int32_t boxLeft = x + (active ? 6 : 4), boxWidth = s - 2;
  const int32_t boxTop = top - 5, boxHeight = tabHeight - 10;
  if (boxWidth <= 0 || boxHeight <= 0) return;
  const TbiTextMetrics &m = active ? f->bold : f->normal;
  pm_gpiSetCharSet(ps, active ? boldFont : normalFont);
  f->lastFont = active ? 0 : kNormal;
  const int32_t left = boxLeft + s / 2 - m.textWidth / 2;
  PM_RECT box{boxLeft, boxTop - boxHeight, boxLeft + boxWidth, boxTop};
  PM_RECT textBox{left, box.yBottom, left + m.textWidth + 1, box.yTop};
  // The text box, clipped to the label's box.
  if (textBox.xLeft < box.xLeft) textBox.xLeft = box.xLeft;
  if (textBox.xRight > box.xRight) textBox.xRight = box.xRight;
  const int32_t colour =
      f->disabled ? pm_gpiQueryColorIndex(ps, 0, (110 << 16) | (170 << 8) | 78) : static_cast<int32_t>(CLR_BLACK);
  if (!f->text.empty() && textBox.xRight > textBox.xLeft) {
    // Drawn from its own left edge (not the clipped one), top-aligned.
    PM_RECT at{left, box.yBottom, left + m.textWidth + 1, box.yTop};
    pm_gpiSetClipRect(ps, &box);
    pm_gpiDrawText(ps, f->text.c_str(), static_cast<int32_t>(f->text.size()), &at, colour, CLR_PALEGRAY,
                   DT_LEFT | DT_TOP | DT_ERASERECT);
    pm_gpiSetClipRect(ps, nullptr);
  }
  if (f->mnemonicAt != std::string::npos && m.mnemonicWidth > 0) {
    int32_t ux1 = left + m.mnemonicX, ux2 = left + m.mnemonicX + m.mnemonicWidth - 1;
    if (ux1 < box.xLeft) ux1 = box.xLeft;
    if (ux2 >= box.xRight) ux2 = box.xRight - 1;
    row(ps, box.yBottom, ux1, ux2, CLR_BLACK);
  }
  pm_gpiSetCharSet(ps, LCID_DEFAULT);
}

void CKTbiAdm::paintFlap(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight, bool front) {
  const int32_t X = x, T = top, B = top - tabHeight, R = x + f->group->tabWidth + f->extra, fr = front ? 1 : 0;
  column(ps, X, B + 1 + fr, T - 6, CLR_BLACK);
  column(ps, X + 1, B + 1 + fr, T - 6, CLR_WHITE);
  if (front) {
    row(ps, B, X + 1, R - 1, CLR_WHITE);
    row(ps, B + 1, X + 1, R - 1, CLR_WHITE);
    row(ps, B + 2, X + 1, R - 1, CLR_BLACK);
  }
  pel(ps, X + 1, T - 5, CLR_BLACK);
  pel(ps, X + 1, T - 4, CLR_BLACK);
  pel(ps, X + 2, T - 3, CLR_BLACK);
  pel(ps, X + 3, T - 2, CLR_BLACK);
  pel(ps, X + 2, T - 5, CLR_WHITE);
  pel(ps, X + 2, T - 4, CLR_WHITE);
  pel(ps, X + 3, T - 3, CLR_WHITE);
  row(ps, T - 2, X + 3, R - 5, CLR_BLACK);
  row(ps, T - 3, X + 3, R - 5, CLR_WHITE);
  pel(ps, R - 4, T - 2, CLR_BLACK);
  pel(ps, R - 3, T - 3, CLR_BLACK);
  pel(ps, R - 2, T - 4, CLR_BLACK);
  pel(ps, R - 2, T - 5, CLR_BLACK);
  pel(ps, R - 4, T - 3, CLR_DARKGRAY);
  pel(ps, R - 3, T - 4, CLR_DARKGRAY);
  pel(ps, R - 3, T - 5, CLR_DARKGRAY);
  column(ps, R - 1, B + 3, T - 6, CLR_BLACK);
  column(ps, R - 2, B + 2, T - 6, CLR_DARKGRAY);
  paintText(ps, f, x, top, tabHeight, false);
}

void CKTbiAdm::paintActiveFlap(PM_HPS ps, CKTbiFlap *f, int32_t x, int32_t top, int32_t tabHeight) {
  const int32_t X = x, T = top, B = top - tabHeight, R = x + f->group->tabWidth + f->extra;
  column(ps, X, B + 2, T - 6, CLR_BLACK);
  column(ps, X + 1, B, T - 6, CLR_WHITE);
  column(ps, X + 2, B, T - 6, CLR_WHITE);
  pel(ps, X + 1, T - 5, CLR_BLACK);
  pel(ps, X + 1, T - 4, CLR_BLACK);
  pel(ps, X + 2, T - 3, CLR_BLACK);
  pel(ps, X + 3, T - 2, CLR_BLACK);
  fill(ps, X + 2, T - 5, X + 3, T - 4, CLR_WHITE);
  pel(ps, X + 3, T - 3, CLR_WHITE);
  pel(ps, X + 4, T - 4, CLR_WHITE);
  row(ps, T - 1, X + 4, R - 6, CLR_BLACK);
  row(ps, T - 3, X + 4, R - 6, CLR_WHITE);
  row(ps, T - 2, X + 4, R - 6, CLR_WHITE);
  pel(ps, R - 5, T - 1, CLR_BLACK);
  pel(ps, R - 4, T - 2, CLR_BLACK);
  pel(ps, R - 3, T - 3, CLR_BLACK);
  pel(ps, R - 2, T - 4, CLR_BLACK);
  pel(ps, R - 1, T - 5, CLR_BLACK);
  pel(ps, R - 2, T - 5, CLR_BLACK);
  pel(ps, R - 5, T - 2, CLR_WHITE);
  fill(ps, R - 5, T - 5, R - 4, T - 3, CLR_DARKGRAY);
  fill(ps, R - 4, T - 6, R - 3, T - 4, CLR_DARKGRAY);
  column(ps, R - 1, B, T - 6, CLR_BLACK);
  column(ps, R - 3, B, T - 6, CLR_DARKGRAY);
  column(ps, R - 2, B, T - 6, CLR_DARKGRAY);
  pel(ps, R - 2, B, CLR_WHITE);
  pel(ps, R - 1, B, CLR_WHITE);
  pel(ps, R - 1, B + 1, CLR_WHITE);
  paintText(ps, f, x, top, tabHeight, true);
}

void CKTbiAdm::paintGroup(PM_HPS ps, CKTbiGroup *g, int32_t x, int32_t top, int32_t level) {
  int32_t start = x, lastRight = x;
  for (POSITION q = g->flaps.GetHeadPosition(); q;) {
    auto *f = static_cast<CKTbiFlap *>(g->flaps.GetNext(q));
    paintFlap(ps, f, start, top, g->tabHeight, false);
    lastRight = start + g->tabWidth + f->extra - 1;
    start += g->tabWidth + f->extra - 1;
  }
  // The visible edges of its page: the front page's frame moved right and
  // up by the levels behind the front.
  (void)level;
  const int32_t T = top, H = g->tabHeight, E = lastRight, P = T - frontTop;
  column(ps, E, P, T - H + 2, CLR_BLACK);
  column(ps, E - 1, P + 1, T - H + 1, CLR_DARKGRAY);
  const int32_t end = x + rowWidth - 1;
  row(ps, P, end - 4, end, CLR_BLACK);
  row(ps, P + 1, end - 3, end - 1, CLR_DARKGRAY);
}

void CKTbiAdm::paintGroupActive(PM_HPS ps, CKTbiGroup *g, int32_t top) {
  int32_t start = 0, lastRight = 0;
  g->extraSum = 0;
  for (POSITION q = g->flaps.GetHeadPosition(); q;) {
    auto *f = static_cast<CKTbiFlap *>(g->flaps.GetNext(q));
    if (f == activeFlap)
      paintActiveFlap(ps, f, start, top, g->tabHeight);
    else
      paintFlap(ps, f, start, top, g->tabHeight, true);
    g->extraSum += f->extra;
    lastRight = start + g->tabWidth + f->extra - 1;
    start += g->tabWidth + f->extra - 1;
  }
  const int32_t B = top - g->tabHeight, E = lastRight, L = rowWidth + g->extraSum;
  column(ps, 0, 0, B + 1, CLR_BLACK);
  column(ps, 1, 2, B - 1, CLR_WHITE);
  column(ps, 2, 2, B - 1, CLR_WHITE);
  column(ps, E, 0, B + 1, CLR_BLACK);
  column(ps, E - 2, 2, B - 1, CLR_DARKGRAY);
  column(ps, E - 1, 2, B - 1, CLR_DARKGRAY);
  pel(ps, E - 1, B, CLR_DARKGRAY);
  pel(ps, E - 1, 3, CLR_DARKGRAY);
  row(ps, 0, 0, L - 1, CLR_BLACK);
  row(ps, 1, 2, L - 3, CLR_DARKGRAY);
  row(ps, 2, 2, L - 3, CLR_DARKGRAY);
  pel(ps, 1, 1, CLR_DARKGRAY);
  pel(ps, L - 2, 1, CLR_DARKGRAY);
}

void CKTbiAdm::PaintFrame(bool erase) {
  if (inhibit) return;
  PM_HPS ps = pm_getPS(hwnd);
  if (!ps) return;
  if (!running || erase) fill(ps, 0, 0, width - 1, height - 1, CLR_PALEGRAY);
  SetFont(ps);
  fill(ps, 0, height - tabAreaHeight, width - 1, height - 1, CLR_PALEGRAY);
  const int32_t g = groups.GetCount();
  int32_t x = (g - 1) * rowShift, top = height, level = g - 1;
  for (POSITION p = groups.GetHeadPosition(); p;) {
    auto *grp = static_cast<CKTbiGroup *>(groups.GetNext(p));
    if (grp == activeGroup) continue;
    paintGroup(ps, grp, x, top, level);
    x -= rowShift;
    top -= rowStep;
    --level;
  }
  if (activeGroup) paintGroupActive(ps, activeGroup, frontTop);
  pm_releasePS(hwnd, ps);
}
