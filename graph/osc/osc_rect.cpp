// Drawable rectangles and lines in library coordinates.
//
// InitRect gives the rectangle in window-manager coordinates: left x1, right
// x2, and for a window's PS bottom H - y2, top H - y1 (H the window's
// height); a memory PS takes y1 and y2 as they are. InitBox gives the
// outline from the PS's height H and the pen width w: p0 (x1, H - y2), p1
// (x1, H - y1 - w), p2 (x2 - w, H - y1 - w), p3 (x2 - w, H - y2), p4 = p0:
// p0-p1-p2 the left and top edges, p2-p3-p4 the right and bottom ones.
#include "osc_int.h"
#include "veq/osc.h"

oscRect::oscRect(long x1, long y1, long x2, long y2, int width, PenStyle type, long colour)
    : rect_(x1, y1, x2, y2), pen_(width, type, colour, FM_OVERPAINT) {}

void oscRect::InitRect(PM_HWND window, oscPS *ps) {
  rectl_.xLeft = static_cast<int32_t>(rect_.x1());
  rectl_.xRight = static_cast<int32_t>(rect_.x2());
  if (ps && ps->IsMemory()) {
    rectl_.yBottom = static_cast<int32_t>(rect_.y1());
    rectl_.yTop = static_cast<int32_t>(rect_.y2());
  } else {
    long h = osc_windowHeight(window);
    rectl_.yBottom = static_cast<int32_t>(h - rect_.y2());
    rectl_.yTop = static_cast<int32_t>(h - rect_.y1());
  }
}

void oscRect::InitBox(PM_HWND, oscPS &ps) {
  auto h = static_cast<int32_t>(ps.Height());
  auto x1 = static_cast<int32_t>(rect_.x1()), y1 = static_cast<int32_t>(rect_.y1());
  auto x2 = static_cast<int32_t>(rect_.x2()), y2 = static_cast<int32_t>(rect_.y2());
  int32_t w = pen_.Width();
  box_[0] = {x1, h - y2};
  box_[1] = {x1, h - y1 - w};
  box_[2] = {x2 - w, h - y1 - w};
  box_[3] = {x2 - w, h - y2};
  box_[4] = box_[0];
}

void oscRect::Draw(PM_HWND window, oscPS &ps, DrawMode mode) {
  if (Empty()) return;
  InitBox(window, ps);
  pen_.Mix(mode);
  pen_.Draw(ps, 5, box_);
}

void oscRect::Edges(PM_HWND window, oscPS &ps, DrawMode mode, bool inset) {
  if (Empty()) return;
  Fill(window, ps, ps);
  oscColor bg(ps);
  if (bg.White(ps)) {
    Draw(window, ps, mode);
    return;
  }
  // The background darkened by 64 in each component above 64.
  if (bg.Red(ps) > 64) bg.Red(ps, static_cast<uint8_t>(bg.Red(ps) - 64));
  if (bg.Green(ps) > 64) bg.Green(ps, static_cast<uint8_t>(bg.Green(ps) - 64));
  if (bg.Blue(ps) > 64) bg.Blue(ps, static_cast<uint8_t>(bg.Blue(ps) - 64));
  pen_.Width(1);
  InitBox(window, ps);
  pen_.Mix(mode);
  // Pressed in: dark above and left; raised: dark below and right.
  pen_.Color(bg.Index());
  pen_.Draw(ps, 3, inset ? &box_[0] : &box_[2]);
  pen_.Color(CLR_WHITE);
  pen_.Draw(ps, 3, inset ? &box_[2] : &box_[0]);
}

void oscRect::DrawInset(PM_HWND window, oscPS &ps, DrawMode mode) { Edges(window, ps, mode, true); }

void oscRect::DrawOutset(PM_HWND window, oscPS &ps, DrawMode mode) { Edges(window, ps, mode, false); }

int oscRect::Fill(PM_HWND window, oscPS &ps, BrushStyle style) {
  if (Empty()) return 1;
  InitRect(window, &ps);
  return oscBrush(style).Fill(ps, &rectl_);
}

int oscRect::Fill(PM_HWND window, oscPS &ps, oscPS &ps2) {
  if (Empty()) return 1;
  InitRect(window, &ps);
  return pm_gpiFillRect(ps.Handle(), &rectl_,
                        static_cast<int32_t>(oscColor(ps2, SystemColor(SYSCLR_WINDOW)).Index()));
}

int oscRect::Erase(PM_HWND window) {
  oscStandardPS ps(window);
  return Erase(window, ps);
}

int oscRect::Erase(PM_HWND window, oscPS &ps) {
  if (Empty()) return 1;
  oscColor(ps, SystemColor(SYSCLR_WINDOW)).Background(ps);
  return Fill(window, ps, ps);
}

int oscRect::Invalidate(PM_HWND window, int) {
  if (Empty()) return 1;
  oscStandardPS ps(window);
  InitRect(window, &ps);
  return pm_invalidateRect(window, &rectl_, 0);
}

int oscRect::Invert(PM_HWND window, oscPS &ps) {
  if (Empty()) return 1;
  InitRect(window, &ps);
  return pm_gpiInvertRect(ps.Handle(), &rectl_);
}

int oscRect::Scroll(PM_HWND window, long dx, long dy) {
  if (Empty()) return 1;
  pm_updateWindow(window);
  oscStandardPS ps(window);
  InitRect(window, &ps);
  // A positive dy moves the contents down on the screen.
  int r = pm_scrollWindow(window, static_cast<int32_t>(dx), static_cast<int32_t>(-dy), &rectl_);
  pm_updateWindow(window);
  return r;
}

void oscRect::MakeRegion(PM_HWND window, oscPS &ps) {
  if (rgn_ || Empty()) return;
  InitRect(window, &ps);
  rgn_ = pm_gpiCreateRegion(ps.Handle(), 1, &rectl_);
}

int oscRect::Clip(PM_HWND window, oscPS &ps) {
  MakeRegion(window, ps);
  return pm_gpiSetClipRegion(ps.Handle(), rgn_, &saved_) != RGN_ERROR;
}

int oscRect::ClipIntersect(PM_HWND window, oscPS &ps) { return Clip(window, ps); }

int oscRect::RestoreClip(oscPS &ps) {
  // The rectangle's region comes back from the PS and is freed.
  PM_HRGN mine = 0;
  int r = pm_gpiSetClipRegion(ps.Handle(), saved_, &mine) != RGN_ERROR;
  saved_ = 0;
  FreeRegion(&ps);
  return r;
}

void oscRect::FreeRegion(oscPS *ps) {
  if (rgn_ && ps) pm_gpiDestroyRegion(ps->Handle(), rgn_);
  rgn_ = 0;
}

oscLine::oscLine(long x1, long y1, long x2, long y2, int width, PenStyle type, long colour)
    : x1_(static_cast<int32_t>(x1)),
      y1_(static_cast<int32_t>(y1)),
      x2_(static_cast<int32_t>(x2)),
      y2_(static_cast<int32_t>(y2)),
      pen_(width, type, colour, FM_OVERPAINT) {}

void oscLine::Draw(PM_HWND window, oscPS &ps, bclRect &, DrawMode mode) { Draw(window, ps, mode); }

void oscLine::Draw(PM_HWND window, bclRect &, DrawMode mode) {
  oscStandardPS ps(window);
  Draw(window, ps, mode);
}

void oscLine::Draw(PM_HWND, oscPS &ps, DrawMode mode) {
  auto h = static_cast<int32_t>(ps.Height());
  PM_POINT pts[2] = {{x1_, h - y1_}, {x2_, h - y2_}};
  pen_.Mix(mode);
  pen_.Draw(ps, 2, pts);
}

void oscLine::Draw(PM_HWND window, DrawMode mode) {
  oscStandardPS ps(window);
  Draw(window, ps, mode);
}

void oscLine::Erase(PM_HWND window) {
  oscStandardPS ps(window);
  pen_.Color(oscColor(ps, SystemColor(SYSCLR_WINDOW)).Index());
  Draw(window, ps, FM_OVERPAINT);
}

int oscLine::Invalidate(PM_HWND window, int) {
  int w = pen_.Width();
  if (x1_ == x2_) return oscRect(x1_, y1_, x2_ + w, y2_).Invalidate(window, 0);
  return oscRect(x1_, y1_, x2_, y2_ - w).Invalidate(window, 0);
}
