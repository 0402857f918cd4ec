// BglBarChart: bars with a value axis, labels and a title. Raised bars
// (style 3) show a top and a side face in lighter and darker shades.
#include "bgl_int.h"
#include "veq/bgl.h"

using namespace veq::bgl;

extern "C" {

int BglBarChart(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t points, int32_t, int32_t,
                const char *header, const char *const *labels, const int32_t *values, const int32_t *colours,
                int32_t style) {
  if (cx <= 0 || cy <= 0 || points <= 0 || !values || !colours) return 0;
  const Canvas c(ps);
  if (!c.ok()) return 0;
  double lo = 0, hi = 0;
  for (int32_t i = 0; i < points; ++i) lo = std::min<double>(lo, values[i]), hi = std::max<double>(hi, values[i]);
  const int lh = c.lineHeight();
  const Axis axis(lo, hi, std::max(2, cy / (2 * lh)));
  const double x0 = x + axisLabelWidth(c, axis) + 6, x1 = x + cx;
  const double slot = (x1 - x0) / points;
  // Raised bars stand back by their depth; the plot leaves room for it.
  const double depth = style == 3 ? std::min(12.0, std::floor(slot * 0.3)) : 0;
  const double y0 = y, y1 = y + cy - depth;
  if (x1 - depth <= x0 || y1 <= y0) return 0;
  const double pslot = (x1 - depth - x0) / points;
  drawAxis(c, axis, x0, y0, x1 - depth, y1);
  const double zero = axis.at(0, y0, y1);
  cairo_t *cr = c.cr();
  for (int32_t i = 0; i < points; ++i) {
    const int32_t clr = colours[i % BGL_COLOURS];
    const double left = std::floor(x0 + i * pslot + pslot * 0.15), right = std::floor(x0 + (i + 1) * pslot - pslot * 0.15);
    const double top = std::floor(axis.at(values[i], y0, y1));
    const double bx1 = std::max(right, left + 1);
    if (depth > 0) {
      const double hiY = std::max(top, zero);
      cairo_move_to(cr, left, hiY);
      cairo_line_to(cr, left + depth, hiY + depth);
      cairo_line_to(cr, bx1 + depth, hiY + depth);
      cairo_line_to(cr, bx1, hiY);
      cairo_close_path(cr);
      c.colour(clr, 1.4);
      cairo_fill(cr);
      cairo_move_to(cr, bx1, std::min(top, zero));
      cairo_line_to(cr, bx1 + depth, std::min(top, zero) + depth);
      cairo_line_to(cr, bx1 + depth, hiY + depth);
      cairo_line_to(cr, bx1, hiY);
      cairo_close_path(cr);
      c.colour(clr, 0.6);
      cairo_fill(cr);
    }
    c.box(left, zero, bx1, top, clr, true);
  }
  drawCategories(c, labels, points, y0 - 2 - lh + c.descent(), [&](int32_t i) { return x0 + (i + 0.5) * pslot; });
  drawTitle(c, header, x0, x1, y + cy + lh / 2.0);
  return 1;
}

}  // extern "C"
