// Lines, boxes, arcs, pixels and paths of a presentation space.
//
// Every shape is built as a cairo path in PS coordinates and rasterised
// without antialiasing. Overpaint goes straight to cairo; any other mix
// renders the shape's coverage into an A8 mask first and then combines the
// colour with each covered destination pixel bit by bit.
#include <cmath>

#include "gpi_internal.h"

namespace veq::pm::gpi {

bool paint_shape(const PS &ps, const std::function<void(cairo_t *)> &build, bool fill,
                 cairo_fill_rule_t rule, uint32_t rgb, int32_t mix,
                 const std::function<void(cairo_t *)> &setup) {
  if (mix == FM_LEAVEALONE) return true;
  if (!ps.surface.s || ps.w <= 0 || ps.h <= 0) return true;  // nothing to draw on
  if (mix == FM_OVERPAINT || mix == FM_DEFAULT) {
    cairo_t *cr = context_for(ps);
    if (!cr) return false;
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    if (setup) setup(cr);
    build(cr);
    if (fill) {
      cairo_set_fill_rule(cr, rule);
      cairo_fill(cr);
    } else {
      cairo_stroke(cr);
    }
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
  }
  uint32_t table = mix_table(mix);
  if (table == 0xFFFFFFFF) return false;
  SurfaceRef mask(cairo_image_surface_create(CAIRO_FORMAT_A8, ps.w, ps.h));
  if (cairo_surface_status(mask.s) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t *mc = cairo_create(mask.s);
  apply_space(mc, ps, 0, 0);
  cairo_set_source_rgba(mc, 0, 0, 0, 1);
  if (setup) setup(mc);
  build(mc);
  if (fill) {
    cairo_set_fill_rule(mc, rule);
    cairo_fill(mc);
  } else {
    cairo_stroke(mc);
  }
  cairo_destroy(mc);
  cairo_surface_flush(mask.s);
  const uint8_t *m = cairo_image_surface_get_data(mask.s);
  int ms = cairo_image_surface_get_stride(mask.s);
  Pixels px(ps.surface.s);
  if (!px.ok()) return false;
  for (int row = 0; row < ps.h; ++row) {
    int sy = ps.oyTop + row;
    if (sy < 0 || sy >= px.height) continue;
    for (int col = 0; col < ps.w; ++col) {
      if (m[row * ms + col] < 128) continue;
      int sx = ps.ox + col;
      if (sx < 0 || sx >= px.width) continue;
      px.set(sx, sy, apply_mix(table, rgb, px.get(sx, sy)));
    }
  }
  return true;
}

namespace {

// Dash patterns of the line types, in pixels (on, off, ...).
void set_line_type(cairo_t *cr, int32_t type) {
  static const double dot[] = {1, 2}, shortdash[] = {4, 4}, dashdot[] = {6, 2, 1, 2},
                      doubledot[] = {1, 2, 1, 4}, longdash[] = {8, 4},
                      dashdoubledot[] = {6, 2, 1, 2, 1, 2}, alternate[] = {1, 1};
  const double *d = nullptr;
  int n = 0;
  switch (type) {
    case LINETYPE_DOT: d = dot, n = 2; break;
    case LINETYPE_SHORTDASH: d = shortdash, n = 2; break;
    case LINETYPE_DASHDOT: d = dashdot, n = 4; break;
    case LINETYPE_DOUBLEDOT: d = doubledot, n = 4; break;
    case LINETYPE_LONGDASH: d = longdash, n = 2; break;
    case LINETYPE_DASHDOUBLEDOT: d = dashdoubledot, n = 6; break;
    case LINETYPE_ALTERNATE: d = alternate, n = 2; break;
    default: break;
  }
  if (d) {
    cairo_set_dash(cr, d, n, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  } else {
    // square caps make a line cover both of its end pixels
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  }
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

std::function<void(cairo_t *)> cosmetic(const PS &ps) {
  int32_t type = ps.lineType, width = ps.lineWidth;
  return [type, width](cairo_t *cr) {
    cairo_set_line_width(cr, width);
    set_line_type(cr, type);
  };
}

double cx(int32_t v) { return v + 0.5; }  // pixel centre

uint32_t colour_rgb(const PS &ps) {
  int64_t v = ps.rgb_of(ps.colour);
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

// Draws (or records in the open path) a line path.
bool draw_lines(PS &ps, const std::vector<PM_POINT> &pts) {
  if (ps.inPath) {
    ps.path.push_back([pts](cairo_t *cr) {
      for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 && cairo_has_current_point(cr)) continue;  // continues the figure
        if (i == 0)
          cairo_move_to(cr, cx(pts[i].x), cx(pts[i].y));
        else
          cairo_line_to(cr, cx(pts[i].x), cx(pts[i].y));
      }
    });
    return true;
  }
  if (ps.lineType == LINETYPE_INVISIBLE) return true;
  if (ps.observer)
    for (size_t i = 1; i < pts.size(); ++i) {
      const PM_RECT seg{pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y};
      ps.observer(ps.observerUser, ps.handle, PM_GPIOBS_LINE, &seg, nullptr, 0, ps.colour, 0);
    }
  return paint_shape(
      ps,
      [&pts](cairo_t *cr) {
        cairo_move_to(cr, cx(pts[0].x), cx(pts[0].y));
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, cx(pts[i].x), cx(pts[i].y));
        if (pts.size() == 1) cairo_close_path(cr);  // a single pixel
      },
      false, CAIRO_FILL_RULE_WINDING, colour_rgb(ps), ps.mix, cosmetic(ps));
}

// A rectangle from (x0, y0) to (x1, y1) with elliptic corners of radii rx, ry.
void rounded_rect(cairo_t *cr, double x0, double y0, double x1, double y1, double rx,
                  double ry) {
  rx = std::min(rx, (x1 - x0) / 2);
  ry = std::min(ry, (y1 - y0) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  auto corner = [&](double ccx, double ccy, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, ccx, ccy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x1 - rx, y0 + ry, -M_PI / 2, 0);
  corner(x1 - rx, y1 - ry, 0, M_PI / 2);
  corner(x0 + rx, y1 - ry, M_PI / 2, M_PI);
  corner(x0 + rx, y0 + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void ellipse(cairo_t *cr, double x, double y, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;
  cairo_new_sub_path(cr);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
}

// The cosmetic and the geometric line width: 0 to 1000, where 0 draws as 1.
int set_line_width(PM_HPS h, int32_t PS::*field, int32_t width) {
  auto ps = find<PS>(h);
  if (!ps || width < 0 || width > 1000) return 0;
  (*ps).*field = std::max(1, width);
  return 1;
}

// Fills the rectangle r (not empty) in rgb with mix; 1, or 0 on failure.
int fill_box(const PS &ps, PM_RECT r, uint32_t rgb, int32_t mix) {
  return paint_shape(
             ps,
             [r](cairo_t *cr) {
               cairo_rectangle(cr, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom);
             },
             true, CAIRO_FILL_RULE_WINDING, rgb, mix)
             ? 1
             : 0;
}

int32_t query_line_width(PM_HPS h, int32_t PS::*field) {
  auto ps = find<PS>(h);
  return ps ? (*ps).*field : 0;
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

int pm_gpiSetLineType(PM_HPS h, int32_t type) {
  auto ps = find<PS>(h);
  if (!ps || type < LINETYPE_DEFAULT || type > LINETYPE_ALTERNATE) return 0;
  ps->lineType = type == LINETYPE_DEFAULT ? LINETYPE_SOLID : type;
  return 1;
}

int32_t pm_gpiQueryLineType(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->lineType : 0;
}

int pm_gpiSetLineWidth(PM_HPS h, int32_t width) { return set_line_width(h, &PS::lineWidth, width); }

int32_t pm_gpiQueryLineWidth(PM_HPS h) { return query_line_width(h, &PS::lineWidth); }

int pm_gpiSetLineWidthGeom(PM_HPS h, int32_t width) { return set_line_width(h, &PS::lineWidthGeom, width); }

int32_t pm_gpiQueryLineWidthGeom(PM_HPS h) { return query_line_width(h, &PS::lineWidthGeom); }

int pm_gpiMove(PM_HPS h, const PM_POINT *pt) {
  auto ps = find<PS>(h);
  if (!ps || !pt) return 0;
  ps->pos = *pt;
  if (ps->inPath) {
    PM_POINT p = *pt;
    ps->path.push_back([p](cairo_t *cr) { cairo_move_to(cr, cx(p.x), cx(p.y)); });
  }
  return 1;
}

int pm_gpiQueryCurrentPosition(PM_HPS h, PM_POINT *pt) {
  auto ps = find<PS>(h);
  if (!ps || !pt) return 0;
  *pt = ps->pos;
  return 1;
}

int pm_gpiLine(PM_HPS h, const PM_POINT *pt) {
  auto ps = find<PS>(h);
  if (!ps || !pt) return 0;
  std::vector<PM_POINT> pts{ps->pos, *pt};
  ps->pos = *pt;
  return draw_lines(*ps, pts) ? 1 : 0;
}

int pm_gpiPolyLine(PM_HPS h, int32_t count, const PM_POINT *pts) {
  auto ps = find<PS>(h);
  if (!ps || count < 0 || (count > 0 && !pts)) return 0;
  if (count == 0) return 1;
  std::vector<PM_POINT> v;
  v.reserve(count + 1);
  v.push_back(ps->pos);
  v.insert(v.end(), pts, pts + count);
  ps->pos = pts[count - 1];
  return draw_lines(*ps, v) ? 1 : 0;
}

int pm_gpiBox(PM_HPS h, int32_t control, const PM_POINT *corner, int32_t hround,
              int32_t vround) {
  auto ps = find<PS>(h);
  if (!ps || !corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return 0;
  double x0 = std::min(ps->pos.x, corner->x), x1 = std::max(ps->pos.x, corner->x);
  double y0 = std::min(ps->pos.y, corner->y), y1 = std::max(ps->pos.y, corner->y);
  double rx = std::max(0, hround) / 2.0, ry = std::max(0, vround) / 2.0;
  if (ps->inPath) {
    ps->path.push_back([=](cairo_t *cr) {
      rounded_rect(cr, x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5, rx, ry);
    });
    return 1;
  }
  if (control & DRO_FILL) {
    // The filled box covers the outline's pixels too, so "outline and fill"
    // in one colour is the fill (a second pass would undo an XOR mix).
    return paint_shape(
               *ps, [=](cairo_t *cr) { rounded_rect(cr, x0, y0, x1 + 1, y1 + 1, rx, ry); }, true,
               CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix)
               ? 1
               : 0;
  }
  if (ps->lineType == LINETYPE_INVISIBLE) return 1;
  return paint_shape(
             *ps,
             [=](cairo_t *cr) { rounded_rect(cr, x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5, rx, ry); },
             false, CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix,
             [](cairo_t *cr) {
               cairo_set_line_width(cr, 1);
               cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
               cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             })
             ? 1
             : 0;
}

int pm_gpiFillRect(PM_HPS h, const PM_RECT *r, int32_t colour) {
  auto ps = find<PS>(h);
  if (!ps || !r) return 0;
  int64_t rgb = ps->rgb_of(colour, true);
  if (rgb < 0) return 0;
  if (r->xRight <= r->xLeft || r->yTop <= r->yBottom) return 1;
  PM_RECT rc = *r;
  notify_fill(*ps, rc, colour);
  return fill_box(*ps, rc, static_cast<uint32_t>(rgb), FM_OVERPAINT);
}

int pm_gpiInvertRect(PM_HPS h, const PM_RECT *r) {
  auto ps = find<PS>(h);
  if (!ps || !r) return 0;
  if (r->xRight <= r->xLeft || r->yTop <= r->yBottom) return 1;
  return fill_box(*ps, *r, 0, FM_INVERT);
}

int pm_gpiFullArc(PM_HPS h, int32_t control, int32_t rx, int32_t ry) {
  auto ps = find<PS>(h);
  if (!ps || control < DRO_FILL || control > DRO_OUTLINEFILL || rx < 0 || ry < 0) return 0;
  double x = cx(ps->pos.x), y = cx(ps->pos.y);
  if (ps->inPath) {
    ps->path.push_back([=](cairo_t *cr) { ellipse(cr, x, y, rx, ry); });
    return 1;
  }
  if (control & DRO_FILL)
    return paint_shape(
               *ps, [=](cairo_t *cr) { ellipse(cr, x, y, rx + 0.5, ry + 0.5); }, true,
               CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix)
               ? 1
               : 0;
  if (ps->lineType == LINETYPE_INVISIBLE) return 1;
  return paint_shape(
             *ps, [=](cairo_t *cr) { ellipse(cr, x, y, rx, ry); }, false, CAIRO_FILL_RULE_WINDING,
             colour_rgb(*ps), ps->mix, cosmetic(*ps))
             ? 1
             : 0;
}

int pm_gpiPartialArc(PM_HPS h, const PM_POINT *centre, int32_t rx, int32_t ry, double startDeg,
                     double sweepDeg) {
  auto ps = find<PS>(h);
  if (!ps || !centre || rx < 0 || ry < 0 || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
    return 0;
  double a0 = startDeg * M_PI / 180, a1 = (startDeg + sweepDeg) * M_PI / 180;
  double ccx = cx(centre->x), ccy = cx(centre->y);
  PM_POINT from = ps->pos;
  auto build = [=](cairo_t *cr) {
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, cx(from.x), cx(from.y));
    double sx = ccx + rx * std::cos(a0), sy = ccy + ry * std::sin(a0);
    cairo_line_to(cr, sx, sy);
    if (rx > 0 && ry > 0) {
      cairo_save(cr);
      cairo_translate(cr, ccx, ccy);
      cairo_scale(cr, rx, ry);
      if (a1 >= a0)
        cairo_arc(cr, 0, 0, 1, a0, a1);
      else
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
      cairo_restore(cr);
    }
  };
  ps->pos = PM_POINT{static_cast<int32_t>(std::lround(centre->x + rx * std::cos(a1))),
                     static_cast<int32_t>(std::lround(centre->y + ry * std::sin(a1)))};
  if (ps->inPath) {
    ps->path.push_back(build);
    return 1;
  }
  if (ps->lineType == LINETYPE_INVISIBLE) return 1;
  return paint_shape(*ps, build, false, CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix,
                     cosmetic(*ps))
             ? 1
             : 0;
}

int pm_gpiSetPel(PM_HPS h, const PM_POINT *pt) {
  auto ps = find<PS>(h);
  if (!ps || !pt) return 0;
  PM_POINT p = *pt;
  return paint_shape(
             *ps, [p](cairo_t *cr) { cairo_rectangle(cr, p.x, p.y, 1, 1); }, true,
             CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix)
             ? 1
             : 0;
}

int32_t pm_gpiQueryPel(PM_HPS h, const PM_POINT *pt) {
  auto ps = find<PS>(h);
  if (!ps || !pt || pt->x < 0 || pt->y < 0 || pt->x >= ps->w || pt->y >= ps->h)
    return PM_CLR_ERROR;
  Pixels px(ps->surface.s);
  int sx = ps->ox + pt->x, sy = ps->oyTop + ps->h - 1 - pt->y;
  if (!px.ok() || sx < 0 || sy < 0 || sx >= px.width || sy >= px.height) return PM_CLR_ERROR;
  return static_cast<int32_t>(px.get(sx, sy));
}

int pm_gpiBeginPath(PM_HPS h, int32_t id) {
  auto ps = find<PS>(h);
  if (!ps || id != 1 || ps->inPath) return 0;
  ps->inPath = true;
  ps->pathReady = false;
  ps->path.clear();
  return 1;
}

int pm_gpiEndPath(PM_HPS h) {
  auto ps = find<PS>(h);
  if (!ps || !ps->inPath) return 0;
  ps->inPath = false;
  ps->pathReady = true;
  return 1;
}

int pm_gpiCloseFigure(PM_HPS h) {
  auto ps = find<PS>(h);
  if (!ps || !ps->inPath) return 0;
  ps->path.push_back([](cairo_t *cr) { cairo_close_path(cr); });
  return 1;
}

int pm_gpiFillPath(PM_HPS h, int32_t id, int32_t options) {
  auto ps = find<PS>(h);
  if (!ps || id != 1 || !ps->pathReady) return 0;
  auto ops = std::move(ps->path);
  ps->path.clear();
  ps->pathReady = false;
  return paint_shape(
             *ps,
             [&ops](cairo_t *cr) {
               for (auto &op : ops) op(cr);
             },
             true, options == FPATH_WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD,
             colour_rgb(*ps), ps->mix)
             ? 1
             : 0;
}

int pm_gpiStrokePath(PM_HPS h, int32_t id, int32_t) {
  auto ps = find<PS>(h);
  if (!ps || id != 1 || !ps->pathReady) return 0;
  auto ops = std::move(ps->path);
  ps->path.clear();
  ps->pathReady = false;
  int32_t width = ps->lineWidthGeom;
  return paint_shape(
             *ps,
             [&ops](cairo_t *cr) {
               for (auto &op : ops) op(cr);
             },
             false, CAIRO_FILL_RULE_WINDING, colour_rgb(*ps), ps->mix,
             [width](cairo_t *cr) {
               cairo_set_line_width(cr, width);
               cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
               cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
             })
             ? 1
             : 0;
}

}  // extern "C"
