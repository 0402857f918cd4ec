// Inside the charting kit: a canvas over a presentation space, and the
// value axis the bar and line charts share.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "veq/kernel/lazy.h"
#include "veq/pm_gpi.h"

// cairo is opened when a chart is first drawn, not at start: a program
// that links the kit (veqchart) then maps neither cairo nor what it needs
// until it draws (veq/kernel/lazy.h). A cairo function newly called here
// is added to this list, or the program does not link.
inline kn_lazy_lib bgl_cairo_lib{"libcairo.so.2"};

#define cairo_arc KN_LAZY(bgl_cairo_lib, cairo_arc)
#define cairo_arc_negative KN_LAZY(bgl_cairo_lib, cairo_arc_negative)
#define cairo_clip KN_LAZY(bgl_cairo_lib, cairo_clip)
#define cairo_close_path KN_LAZY(bgl_cairo_lib, cairo_close_path)
#define cairo_create KN_LAZY(bgl_cairo_lib, cairo_create)
#define cairo_destroy KN_LAZY(bgl_cairo_lib, cairo_destroy)
#define cairo_fill KN_LAZY(bgl_cairo_lib, cairo_fill)
#define cairo_fill_preserve KN_LAZY(bgl_cairo_lib, cairo_fill_preserve)
#define cairo_line_to KN_LAZY(bgl_cairo_lib, cairo_line_to)
#define cairo_move_to KN_LAZY(bgl_cairo_lib, cairo_move_to)
#define cairo_rectangle KN_LAZY(bgl_cairo_lib, cairo_rectangle)
#define cairo_restore KN_LAZY(bgl_cairo_lib, cairo_restore)
#define cairo_save KN_LAZY(bgl_cairo_lib, cairo_save)
#define cairo_scale KN_LAZY(bgl_cairo_lib, cairo_scale)
#define cairo_set_line_join KN_LAZY(bgl_cairo_lib, cairo_set_line_join)
#define cairo_set_line_width KN_LAZY(bgl_cairo_lib, cairo_set_line_width)
#define cairo_set_source_rgb KN_LAZY(bgl_cairo_lib, cairo_set_source_rgb)
#define cairo_status KN_LAZY(bgl_cairo_lib, cairo_status)
#define cairo_stroke KN_LAZY(bgl_cairo_lib, cairo_stroke)
#define cairo_translate KN_LAZY(bgl_cairo_lib, cairo_translate)

namespace veq::bgl {

// Drawing on a PS: a cairo context on the PS's surface whose user space is
// the PS's coordinates (y upwards) clipped to its area, and texts through
// the PS in its current font.
class Canvas {
 public:
  explicit Canvas(PM_HPS ps);
  ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;
  bool ok() const { return cr_ != nullptr; }
  cairo_t *cr() const { return cr_; }

  // Source colour of a colour index, darker (f < 1) or lighter (f > 1).
  void colour(int32_t index, double f = 1.0) const;
  void rgb(uint32_t rgb) const;
  // Axis-aligned rectangle filled (and outlined in black when outline).
  void box(double x0, double y0, double x1, double y1, int32_t index, bool outline) const;
  void line(double x0, double y0, double x1, double y1, uint32_t rgb, double width = 1) const;

  // Texts: width in pixels, the font's line height and descent.
  int32_t width(const std::string &text) const;
  int32_t lineHeight() const { return lineHeight_; }
  int32_t descent() const { return descent_; }
  // Draws text with its baseline at y: align 0 left of x, 1 centred, 2
  // right of x (ending there).
  void text(double x, double y, const std::string &text, int align = 0) const;

 private:
  PM_HPS ps_;
  cairo_t *cr_ = nullptr;
  int32_t lineHeight_ = 16, descent_ = 4;
};

// A value axis from lo to hi (0 always included) in "nice" steps.
struct Axis {
  double lo = 0, hi = 1, step = 1;
  // At most about `ticks` steps.
  Axis(double low, double high, int ticks);
  // Pixel position of a value on a span [p0, p1].
  double at(double v, double p0, double p1) const { return p0 + (v - lo) / (hi - lo) * (p1 - p0); }
  std::string label(double v) const;
};

// Draws the axis's labels, grid lines and zero line on the plot area
// [x0, x1] x [y0, y1] (labels left of x0) and the frame around it.
void drawAxis(const Canvas &c, const Axis &a, double x0, double y0, double x1, double y1);
// The widest label of the axis.
int32_t axisLabelWidth(const Canvas &c, const Axis &a);
// Draws the category labels under the plot: label i centred at xs(i),
// thinned out so that they never overlap.
template <class Pos>
void drawCategories(const Canvas &c, const char *const *labels, int32_t n, double y, Pos xs) {
  if (!labels || n <= 0) return;
  int32_t widest = 0;
  for (int32_t i = 0; i < n; ++i) widest = std::max(widest, c.width(labels[i] ? labels[i] : ""));
  const double slot = n > 1 ? std::abs(xs(1) - xs(0)) : widest + 1.0;
  const int32_t every = slot > 0 ? std::max<int32_t>(1, static_cast<int32_t>((widest + 6) / slot) + 1) : n;
  for (int32_t i = 0; i < n; i += every)
    if (labels[i]) c.text(xs(i), y, labels[i], 1);
}
// The title centred over [x0, x1] with its baseline at y.
void drawTitle(const Canvas &c, const char *header, double x0, double x1, double y);

}  // namespace veq::bgl
