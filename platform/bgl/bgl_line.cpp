// BglLineGraph: lines of values with a value axis, labels, a title and a
// legend. Points are marked while they stand apart enough to be seen.
#include <vector>

#include "bgl_int.h"
#include "veq/bgl.h"

using namespace veq::bgl;

extern "C" {

int BglLineGraph(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t series, int32_t points, int32_t,
                 int32_t, const char *header, const char *const *labels, int32_t, const int32_t *values,
                 const int32_t *colours, const char *const *legends, int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (cx <= 0 || cy <= 0 || series <= 0 || points <= 0 || !values || !colours) return 0;
  const Canvas c(ps);
  if (!c.ok()) return 0;
  const size_t n = static_cast<size_t>(series) * static_cast<size_t>(points);
  double lo = 0, hi = 0;
  for (size_t i = 0; i < n; ++i) lo = std::min<double>(lo, values[i]), hi = std::max<double>(hi, values[i]);
  const int lh = c.lineHeight();
  const Axis axis(lo, hi, std::max(2, cy / (2 * lh)));
  const double x0 = x + axisLabelWidth(c, axis) + 6, x1 = x + cx, y0 = y, y1 = y + cy;
  if (x1 <= x0) return 0;
  drawAxis(c, axis, x0, y0, x1, y1);
  // Points sit in the middle of equal slots, as bars would.
  const double slot = (x1 - x0) / points;
  auto px = [&](int32_t p) { return x0 + (p + 0.5) * slot; };
  cairo_t *cr = c.cr();
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int32_t s = 0; s < series; ++s) {
    const int32_t *v = values + static_cast<size_t>(s) * static_cast<size_t>(points);
    for (int32_t p = 0; p < points; ++p) {
      const double yy = axis.at(v[p], y0, y1);
      if (p == 0) cairo_move_to(cr, px(p), yy);
      else cairo_line_to(cr, px(p), yy);
    }
    c.colour(colours[s % BGL_COLOURS]);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    if (slot >= 6)
      for (int32_t p = 0; p < points; ++p) c.box(px(p) - 2, axis.at(v[p], y0, y1) - 2, px(p) + 2, axis.at(v[p], y0, y1) + 2,
                                                 colours[s % BGL_COLOURS], false);
  }
  drawCategories(c, labels, points, y0 - 2 - lh + c.descent(), px);
  drawTitle(c, header, x0, x1, y1 + lh / 2.0);
  // The legend: a swatch and the name of each series, right of the frame.
  for (int32_t s = 0; legends && s < series; ++s) {
    const double ly = y1 - (s + 1) * (lh + 2);
    if (ly < y0) break;
    c.box(x1 + 8, ly + 2, x1 + 8 + lh - 4, ly + lh - 2, colours[s % BGL_COLOURS], true);
    if (legends[s]) c.text(x1 + 8 + lh, ly + c.descent() + 1, legends[s]);
  }
  return 1;
}

}  // extern "C"
