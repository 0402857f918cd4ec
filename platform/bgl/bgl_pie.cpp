// BglPieChart: a pie of labelled segments. Segments run clockwise from the
// top. A raised pie (depth) is seen from above at an angle: its top is an
// ellipse and the front of its rim shows `depth` pixels in darker shades;
// flag 16 moves every segment out along its middle.
#include <cmath>
#include <vector>

#include "bgl_int.h"
#include "veq/bgl.h"

using namespace veq::bgl;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kExploded = 16;

struct Segment {
  double from, to;  // angles in radians, mathematical sense (counter-clockwise)
  double dx, dy;    // how far it is moved out
  int32_t colour;
};

// Adds an elliptic arc from a to b (a > b: clockwise) around (mx, my).
void arc(cairo_t *cr, double mx, double my, double rx, double ry, double a, double b) {
  cairo_save(cr);
  cairo_translate(cr, mx, my);
  cairo_scale(cr, rx, ry);
  if (a > b) cairo_arc_negative(cr, 0, 0, 1, a, b);
  else cairo_arc(cr, 0, 0, 1, a, b);
  cairo_restore(cr);
}

}  // namespace

extern "C" {

int BglPieChart(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t points, const char *const *labels,
                const int32_t *values, const int32_t *colours, int32_t depth, int32_t flags) {
  if (cx <= 0 || cy <= 0 || points <= 0 || !values || !colours) return 0;
  double total = 0;
  for (int32_t i = 0; i < points; ++i) total += std::max(0, values[i]);
  if (total <= 0) return 0;
  const Canvas c(ps);
  if (!c.ok()) return 0;
  cairo_t *cr = c.cr();
  const double d = std::max(0, depth);
  const double r = std::max(1.0, (std::min<double>(cx, cy - d)) / 2);
  const double rx = r, ry = d > 0 ? r * 0.7 : r;
  const double mx = x + cx / 2.0, my = y + cy / 2.0 + d / 2;
  const double out = (flags & kExploded) ? r * 0.08 : 0;

  std::vector<Segment> segs;
  double at = kPi / 2;
  for (int32_t i = 0; i < points; ++i) {
    const double sweep = std::max(0, values[i]) / total * 2 * kPi;
    const double mid = at - sweep / 2;
    segs.push_back({at, at - sweep, out * std::cos(mid), out * std::sin(mid), colours[i % BGL_COLOURS]});
    at -= sweep;
  }
  cairo_set_line_width(cr, 1);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The rim: the front half (angles between pi and 2 pi) of each segment,
  // from its top edge down by the depth.
  if (d > 0)
    for (const Segment &s : segs) {
      const double a = std::fmod(s.from + 4 * kPi, 2 * kPi), sweep = s.from - s.to;
      // The part of [a - sweep, a] (clockwise) that lies in the front.
      for (double base = -2 * kPi; base <= 2 * kPi; base += 2 * kPi) {
        const double hiA = std::min(a + base, 2 * kPi), loA = std::max(a + base - sweep, kPi);
        if (hiA <= loA) continue;
        const double ox = mx + s.dx, oy = my + s.dy;
        arc(cr, ox, oy, rx, ry, hiA, loA);
        cairo_line_to(cr, ox + rx * std::cos(loA), oy + ry * std::sin(loA) - d);
        arc(cr, ox, oy - d, rx, ry, loA, hiA);
        cairo_close_path(cr);
        c.colour(s.colour, 0.6);
        cairo_fill_preserve(cr);
        c.rgb(0);
        cairo_stroke(cr);
      }
    }
  for (const Segment &s : segs) {
    if (s.from - s.to <= 0) continue;
    const double ox = mx + s.dx, oy = my + s.dy;
    cairo_move_to(cr, ox, oy);
    arc(cr, ox, oy, rx, ry, s.from, s.to);
    cairo_close_path(cr);
    c.colour(s.colour);
    cairo_fill_preserve(cr);
    c.rgb(0);
    cairo_stroke(cr);
  }
  // Labels outside the rim, along each segment's middle.
  const double half = c.lineHeight() / 2.0 - c.descent();
  for (int32_t i = 0; labels && i < points; ++i) {
    const Segment &s = segs[static_cast<size_t>(i)];
    if (!labels[i] || s.from - s.to <= 0) continue;
    const double mid = (s.from + s.to) / 2;
    const double lx = mx + s.dx + (rx + 6) * std::cos(mid);
    // Texts above and below the pie stand clear of it by half a line more.
    double ly = my + s.dy + (ry + 6 + c.lineHeight() / 2.0 * std::abs(std::sin(mid))) * std::sin(mid) - half;
    if (std::sin(mid) < 0) ly -= d;
    c.text(lx, ly, labels[i], std::cos(mid) >= 0.2 ? 0 : std::cos(mid) <= -0.2 ? 2 : 1);
  }
  return 1;
}

}  // extern "C"
