// Regions: pixel sets made of rectangles (cairo regions), their combination,
// and their use as clip region or painted area of a presentation space.
#include "gpi_internal.h"

namespace veq::pm::gpi {

int32_t region_complexity(const cairo_region_t *r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? RGN_NULL : n == 1 ? RGN_RECT : RGN_COMPLEX;
}

namespace {

// Union of count rectangles; empty rectangles are ignored, inverted ones
// are refused.
cairo_region_t *region_from(int32_t count, const PM_RECT *rects) {
  if (count < 0 || (count > 0 && !rects)) return nullptr;
  cairo_region_t *r = cairo_region_create();
  for (int32_t i = 0; i < count; ++i) {
    const PM_RECT &p = rects[i];
    if (p.xRight < p.xLeft || p.yTop < p.yBottom) {
      cairo_region_destroy(r);
      return nullptr;
    }
    if (p.xRight == p.xLeft || p.yTop == p.yBottom) continue;
    cairo_rectangle_int_t rc{p.xLeft, p.yBottom, p.xRight - p.xLeft, p.yTop - p.yBottom};
    cairo_region_union_rectangle(r, &rc);
  }
  return r;
}

PM_RECT to_rect(const cairo_rectangle_int_t &rc) {
  return PM_RECT{rc.x, rc.y, rc.x + rc.width, rc.y + rc.height};
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

PM_HRGN pm_gpiCreateRegion(PM_HPS, int32_t count, const PM_RECT *rects) {
  cairo_region_t *r = region_from(count, rects);
  if (!r) return 0;
  auto rg = std::make_shared<Region>();
  cairo_region_destroy(rg->rgn);
  rg->rgn = r;
  return add_object(rg);
}

int pm_gpiSetRegion(PM_HPS, PM_HRGN h, int32_t count, const PM_RECT *rects) {
  auto rg = find<Region>(h);
  if (!rg) return 0;
  cairo_region_t *r = region_from(count, rects);
  if (!r) return 0;
  std::swap(rg->rgn, r);
  cairo_region_destroy(r);
  return 1;
}

int32_t pm_gpiCombineRegion(PM_HPS, PM_HRGN dest, PM_HRGN src1, PM_HRGN src2, int32_t mode) {
  auto d = find<Region>(dest);
  auto a = find<Region>(src1);
  auto b = mode == CRGN_COPY ? nullptr : find<Region>(src2);
  if (!d || !a || (mode != CRGN_COPY && !b)) return RGN_ERROR;
  cairo_region_t *r = cairo_region_copy(a->rgn);
  cairo_status_t st = CAIRO_STATUS_SUCCESS;
  switch (mode) {
    case CRGN_OR: st = cairo_region_union(r, b->rgn); break;
    case CRGN_COPY: break;
    case CRGN_XOR: st = cairo_region_xor(r, b->rgn); break;
    case CRGN_AND: st = cairo_region_intersect(r, b->rgn); break;
    case CRGN_DIFF: st = cairo_region_subtract(r, b->rgn); break;
    default: st = CAIRO_STATUS_INVALID_STATUS; break;
  }
  if (st != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(r);
    return RGN_ERROR;
  }
  std::swap(d->rgn, r);
  cairo_region_destroy(r);
  return region_complexity(d->rgn);
}

int32_t pm_gpiQueryRegionBox(PM_HPS, PM_HRGN h, PM_RECT *box) {
  auto rg = find<Region>(h);
  if (!rg || !box) return RGN_ERROR;
  cairo_rectangle_int_t rc;
  cairo_region_get_extents(rg->rgn, &rc);
  *box = to_rect(rc);
  return region_complexity(rg->rgn);
}

int32_t pm_gpiQueryRegionRects(PM_HPS, PM_HRGN h, PM_RECT *rects, int32_t max) {
  auto rg = find<Region>(h);
  if (!rg) return -1;
  int n = cairo_region_num_rectangles(rg->rgn);
  for (int i = 0; i < n && i < max && rects; ++i) {
    cairo_rectangle_int_t rc;
    cairo_region_get_rectangle(rg->rgn, i, &rc);
    rects[i] = to_rect(rc);
  }
  return n;
}

int32_t pm_gpiPtInRegion(PM_HPS, PM_HRGN h, const PM_POINT *pt) {
  auto rg = find<Region>(h);
  if (!rg || !pt) return PRGN_ERROR;
  return cairo_region_contains_point(rg->rgn, pt->x, pt->y) ? PRGN_INSIDE : PRGN_OUTSIDE;
}

int pm_gpiOffsetRegion(PM_HPS, PM_HRGN h, const PM_POINT *off) {
  auto rg = find<Region>(h);
  if (!rg || !off) return 0;
  cairo_region_translate(rg->rgn, off->x, off->y);
  return 1;
}

int pm_gpiPaintRegion(PM_HPS hps, PM_HRGN h) {
  auto ps = find<PS>(hps);
  auto rg = find<Region>(h);
  if (!ps || !rg) return 0;
  int64_t rgb = ps->rgb_of(ps->colour);
  if (rgb < 0) return 0;
  cairo_region_t *r = cairo_region_copy(rg->rgn);
  bool ok = paint_shape(
      *ps,
      [r](cairo_t *cr) {
        int n = cairo_region_num_rectangles(r);
        for (int i = 0; i < n; ++i) {
          cairo_rectangle_int_t rc;
          cairo_region_get_rectangle(r, i, &rc);
          cairo_rectangle(cr, rc.x, rc.y, rc.width, rc.height);
        }
      },
      true, CAIRO_FILL_RULE_WINDING, static_cast<uint32_t>(rgb), ps->mix);
  cairo_region_destroy(r);
  return ok ? 1 : 0;
}

int32_t pm_gpiSetClipRegion(PM_HPS hps, PM_HRGN h, PM_HRGN *previous) {
  auto ps = find<PS>(hps);
  if (!ps) return RGN_ERROR;
  std::shared_ptr<Region> rg;
  if (h) {
    rg = find<Region>(h);
    if (!rg) return RGN_ERROR;
  }
  PM_HRGN old;
  {
    std::lock_guard lock(table_mutex());
    if (rg && rg->clipOf && rg->clipOf != hps) return RGN_ERROR;
    old = ps->clipRgn;
    if (old == h) old = 0;  // set again: stays the clip region
    if (old) {
      if (auto o = find<Region>(old)) o->clipOf = 0;
    }
    if (rg) rg->clipOf = hps;
    ps->clipRgn = h;
  }
  if (previous)
    *previous = old;
  else if (old)
    remove_object(old);
  return rg ? region_complexity(rg->rgn) : RGN_NULL;
}

int pm_gpiDestroyRegion(PM_HPS, PM_HRGN h) {
  auto rg = find<Region>(h);
  if (!rg) return 0;
  std::lock_guard lock(table_mutex());
  if (rg->clipOf) return 0;
  remove_object(h);
  return 1;
}

}  // extern "C"
