// Presentation spaces: the handle table of drawing objects, creation and
// destruction of PSs, their clip, and the cairo context every drawing
// operation starts from.
#include <unordered_map>

#include "gpi_internal.h"

namespace veq::pm::gpi {

namespace {

struct Table {
  std::mutex m;      // guards the map
  std::mutex links;  // guards the links between objects (selected, clip)
  std::unordered_map<uint32_t, std::shared_ptr<Object>> objects;
  uint32_t next = 0x10000;  // distinct from window handles at a glance
};

Table &table() {
  static Table *t = new Table;  // never destroyed: used until process end
  return *t;
}

}  // namespace

std::mutex &table_mutex() { return table().links; }

uint32_t add_object(std::shared_ptr<Object> obj) {
  Table &t = table();
  std::lock_guard lock(t.m);
  uint32_t h;
  do {
    h = t.next++;
    if (t.next == 0 || t.next == PM_HBM_ERROR) t.next = 0x10000;
  } while (h < 0x10000 || t.objects.count(h));
  t.objects.emplace(h, std::move(obj));
  return h;
}

std::shared_ptr<Object> find_object(uint32_t handle) {
  Table &t = table();
  std::lock_guard lock(t.m);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<Object> remove_object(uint32_t handle) {
  Table &t = table();
  std::lock_guard lock(t.m);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return nullptr;
  auto obj = std::move(it->second);
  t.objects.erase(it);
  return obj;
}

void PS::reset_attributes() {
  colour = CLR_NEUTRAL;
  back = CLR_BACKGROUND;
  mix = FM_OVERPAINT;
  backMix = BM_LEAVEALONE;
  lineType = LINETYPE_SOLID;
  lineWidth = lineWidthGeom = 1;
  pos = {0, 0};
  std::copy(kDefaultTable.begin(), kDefaultTable.end(), table.begin());
  tableSize = 16;
  rgbMode = false;
  inPath = pathReady = false;
  path.clear();
  fonts.clear();
  charSet = LCID_DEFAULT;
  boxX = boxY = 0;
  if (!defaultFont) defaultFont = make_font("System", 16, 0, 0);
  codePage = 850;
}

const Font &PS::font() const {
  if (charSet != LCID_DEFAULT) {
    auto it = fonts.find(charSet);
    if (it != fonts.end()) return *it->second;
  }
  return *defaultFont;
}

cairo_region_t *clip_region_of(const PS &ps) {
  cairo_rectangle_int_t all{0, 0, ps.w, ps.h};
  cairo_region_t *r = cairo_region_create_rectangle(&all);
  if (ps.clipRect) {
    const PM_RECT &c = *ps.clipRect;
    cairo_rectangle_int_t cr{c.xLeft, c.yBottom, std::max(0, c.xRight - c.xLeft),
                             std::max(0, c.yTop - c.yBottom)};
    cairo_region_intersect_rectangle(r, &cr);
  }
  if (ps.clipRgn) {
    if (auto rg = find<Region>(ps.clipRgn)) cairo_region_intersect(r, rg->rgn);
  }
  return r;
}

void apply_space(cairo_t *cr, const PS &ps, int32_t ox, int32_t oyTop) {
  cairo_translate(cr, ox, oyTop + ps.h);
  cairo_scale(cr, 1, -1);
  cairo_region_t *clip = clip_region_of(ps);
  int n = cairo_region_num_rectangles(clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t rc;
    cairo_region_get_rectangle(clip, i, &rc);
    cairo_rectangle(cr, rc.x, rc.y, rc.width, rc.height);
  }
  cairo_region_destroy(clip);
  cairo_clip(cr);  // no rectangles: everything clipped away
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
}

cairo_t *context_for(const PS &ps) {
  if (!ps.surface.s || ps.w <= 0 || ps.h <= 0) return nullptr;
  cairo_t *cr = cairo_create(ps.surface.s);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return nullptr;
  }
  apply_space(cr, ps, ps.ox, ps.oyTop);
  return cr;
}

Pixels::Pixels(cairo_surface_t *surface) : s(surface) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_format_t f = cairo_image_surface_get_format(s);
  if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return;
  cairo_surface_flush(s);
  data = cairo_image_surface_get_data(s);
  stride = cairo_image_surface_get_stride(s);
  width = cairo_image_surface_get_width(s);
  height = cairo_image_surface_get_height(s);
}

Pixels::~Pixels() {
  if (data && written) cairo_surface_mark_dirty(s);
}

void notify_fill(const PS &ps, const PM_RECT &r, int32_t colour) {
  if (ps.observer) ps.observer(ps.observerUser, ps.handle, PM_GPIOBS_FILL, &r, nullptr, 0, colour, 0);
}

namespace {

std::shared_ptr<PS> new_ps() {
  auto ps = std::make_shared<PS>();
  ps->reset_attributes();
  if (!ps->defaultFont) return nullptr;
  return ps;
}

// Frees what the PS holds: the selected bitmap, the clip region, fonts.
void release_ps_links(PS &ps) {
  std::lock_guard lock(table_mutex());
  if (ps.bitmap) {
    if (auto b = find<Bitmap>(ps.bitmap)) b->selectedIn = 0;
    ps.bitmap = 0;
  }
  ps.surface.reset();
  if (ps.clipRgn) {
    remove_object(ps.clipRgn);
    ps.clipRgn = 0;
  }
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

PM_HPS pm_gpiCreatePS(cairo_surface_t *surface, int32_t x, int32_t yTop, int32_t width,
                      int32_t height) {
  if (!surface || width < 0 || height < 0) return 0;
  auto ps = new_ps();
  if (!ps) return 0;
  ps->surface.reset(cairo_surface_reference(surface));
  ps->ox = x;
  ps->oyTop = yTop;
  ps->w = width;
  ps->h = height;
  ps->handle = add_object(ps);
  return ps->handle;
}

PM_HPS pm_gpiCreateMemoryPS(void) {
  auto ps = new_ps();
  if (!ps) return 0;
  ps->memory = true;
  ps->handle = add_object(ps);
  return ps->handle;
}

void pm_gpiSetClipRect(PM_HPS h, const PM_RECT *rect) {
  auto ps = find<PS>(h);
  if (!ps) return;
  if (rect)
    ps->clipRect = *rect;
  else
    ps->clipRect.reset();
}

int pm_gpiDestroyPS(PM_HPS h) {
  auto ps = find<PS>(h);
  if (!ps) return 0;
  remove_object(h);
  release_ps_links(*ps);
  return 1;
}

int pm_gpiQueryPSSize(PM_HPS h, PM_SIZE *size) {
  auto ps = find<PS>(h);
  if (!ps || !size) return 0;
  size->cx = ps->w;
  size->cy = ps->h;
  return 1;
}

cairo_surface_t *pm_gpiQuerySurface(PM_HPS h, PM_RECT *area) {
  auto ps = find<PS>(h);
  if (!ps) return nullptr;
  if (area) *area = PM_RECT{ps->ox, ps->oyTop + ps->h, ps->ox + ps->w, ps->oyTop};
  return ps->surface.s;
}

int pm_gpiWritePng(cairo_surface_t *surface, const char *path) {
  if (!surface || !path) return 0;
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}

int pm_gpiResetPS(PM_HPS h) {
  auto ps = find<PS>(h);
  if (!ps) return 0;
  ps->reset_attributes();
  PM_HRGN old = 0;
  {
    std::lock_guard lock(table_mutex());
    std::swap(old, ps->clipRgn);
  }
  if (old) remove_object(old);
  return 1;
}

void pm_gpiSetObserver(PM_HPS h, PM_GPIOBSERVER fn, void *user) {
  auto ps = find<PS>(h);
  if (!ps) return;
  ps->observer = fn;
  ps->observerUser = user;
}

}  // extern "C"
