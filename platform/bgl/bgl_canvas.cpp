// The canvas of the charting kit and the value axis of bar and line charts.
#include <cmath>
#include <cstdio>

#include "bgl_int.h"

namespace veq::bgl {

Canvas::Canvas(PM_HPS ps) : ps_(ps) {
  PM_RECT area{};
  cairo_surface_t *s = pm_gpiQuerySurface(ps, &area);
  const int32_t w = area.xRight - area.xLeft, h = area.yBottom - area.yTop;
  if (!s || w <= 0 || h <= 0) return;
  cr_ = cairo_create(s);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cr_ = nullptr;
    return;
  }
  // PS coordinates: the area's bottom-left pixel is (0, 0), y upwards.
  cairo_translate(cr_, area.xLeft, area.yTop + h);
  cairo_scale(cr_, 1, -1);
  cairo_rectangle(cr_, 0, 0, w, h);
  cairo_clip(cr_);
  PM_SIZE size{};
  if (pm_gpiQueryTextExtent(ps, "Xg", 2, &size) && size.cy > 0) lineHeight_ = size.cy;
  PM_FONTMETRICS m{};
  if (pm_gpiQueryFontMetrics(ps, &m)) descent_ = m.maxDescender;
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
}

void Canvas::rgb(uint32_t v) const {
  cairo_set_source_rgb(cr_, (v >> 16 & 0xFF) / 255.0, (v >> 8 & 0xFF) / 255.0, (v & 0xFF) / 255.0);
}

void Canvas::colour(int32_t index, double f) const {
  int32_t v = pm_gpiQueryRGBColor(ps_, 0, index);
  if (v == PM_CLR_ERROR) v = 0;
  auto scale = [f](int c) {
    const double x = f <= 1 ? c * f : c + (255 - c) * (f - 1);
    return std::clamp(x, 0.0, 255.0) / 255.0;
  };
  cairo_set_source_rgb(cr_, scale(v >> 16 & 0xFF), scale(v >> 8 & 0xFF), scale(v & 0xFF));
}

void Canvas::box(double x0, double y0, double x1, double y1, int32_t index, bool outline) const {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  cairo_rectangle(cr_, x0, y0, std::max(1.0, x1 - x0), std::max(1.0, y1 - y0));
  colour(index);
  cairo_fill(cr_);
  if (outline && x1 - x0 >= 3 && y1 - y0 >= 3) {
    cairo_rectangle(cr_, x0 + 0.5, y0 + 0.5, x1 - x0 - 1, y1 - y0 - 1);
    rgb(0);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
  }
}

void Canvas::line(double x0, double y0, double x1, double y1, uint32_t v, double width) const {
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  rgb(v);
  cairo_set_line_width(cr_, width);
  cairo_stroke(cr_);
}

int32_t Canvas::width(const std::string &t) const {
  PM_SIZE size{};
  return !t.empty() && pm_gpiQueryTextExtent(ps_, t.data(), static_cast<int32_t>(t.size()), &size) ? size.cx : 0;
}

void Canvas::text(double x, double y, const std::string &t, int align) const {
  if (t.empty()) return;
  const int32_t w = width(t);
  const double left = align == 1 ? x - w / 2.0 : align == 2 ? x - w : x;
  PM_POINT pt{static_cast<int32_t>(std::lround(left)), static_cast<int32_t>(std::lround(y))};
  pm_gpiSetColor(ps_, CLR_BLACK);
  pm_gpiCharStringAt(ps_, &pt, t.data(), static_cast<int32_t>(t.size()));
}

Axis::Axis(double low, double high, int ticks) {
  lo = std::min(0.0, low);
  hi = std::max(0.0, high);
  if (hi - lo <= 0) hi = lo + 1;
  const double raw = (hi - lo) / std::max(1, ticks);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  if (hi <= lo) hi = lo + step;
}

std::string Axis::label(double v) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", std::abs(v) < step / 2 ? 0.0 : v);
  return buf;
}

int32_t axisLabelWidth(const Canvas &c, const Axis &a) {
  return std::max(c.width(a.label(a.lo)), c.width(a.label(a.hi)));
}

void drawAxis(const Canvas &c, const Axis &a, double x0, double y0, double x1, double y1) {
  constexpr uint32_t kGrid = 0xD0D0D0;
  const double half = c.lineHeight() / 2.0 - c.descent();
  // Labels are drawn no closer than one line apart.
  const double perStep = std::abs(a.at(a.lo + a.step, y0, y1) - a.at(a.lo, y0, y1));
  const int every = perStep > 0 ? std::max(1, static_cast<int>(std::ceil(c.lineHeight() / perStep))) : 1;
  int n = 0;
  for (double v = a.lo; v <= a.hi + a.step / 2; v += a.step, ++n) {
    const double y = std::floor(a.at(v, y0, y1)) + 0.5;
    if (std::abs(v) >= a.step / 2) c.line(x0, y, x1, y, kGrid);
    if (n % every == 0) c.text(x0 - 4, y - half, a.label(v), 2);
  }
  cairo_t *cr = c.cr();
  cairo_rectangle(cr, std::floor(x0) + 0.5, std::floor(y0) + 0.5, std::floor(x1 - x0), std::floor(y1 - y0));
  c.rgb(0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const double zero = std::floor(a.at(0, y0, y1)) + 0.5;
  c.line(x0, zero, x1, zero, 0);
}

void drawTitle(const Canvas &c, const char *header, double x0, double x1, double y) {
  if (header) c.text((x0 + x1) / 2, y, header, 1);
}

}  // namespace veq::bgl
