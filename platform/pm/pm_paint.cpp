// Painting: invalid areas and WM_PAINT, presentation spaces of windows,
// surfaces of top-level windows, scrolling, the character-grid copy and the
// window images used by tests.
//
// Each top-level window owns a cairo ARGB32 image surface of its size, white
// when made (on first use: top_surface); its children draw into it at their
// offsets. A window's invalid
// area is kept as one bounding rectangle. Invalidating a window invalidates
// the children under the area too: a parent's painting covers them, and
// WM_PAINT goes to parents before children, lower siblings before upper.
#include <algorithm>
#include <cstring>

#include "pm_internal.h"
#include "veq/pm_gpi.h"

namespace veq::pm {
namespace {

// Offset of w inside its top-level window's surface, in the top-level's
// coordinates (bottom-left origin).
PM_POINT offset_in_top(const window *w, const window *top) {
  PM_POINT o = origin_of(w);
  return PM_POINT{o.x - top->x, o.y - top->y};
}

// The next invalid visible window of this thread's queue inside `root`
// (paint order as for the message loop).
PM_HWND next_to_paint(PM_HWND root, const queue *q) {
  std::lock_guard lk(core().mu);
  window *r = find(root);
  if (!r || !visible_chain(r)) return 0;
  std::vector<PM_HWND> level{root};
  while (!level.empty()) {
    std::vector<PM_HWND> next;
    for (PM_HWND h : level) {
      window *w = find(h);
      if (!w || !(w->style & WS_VISIBLE)) continue;
      if (w->invalid && w->q.get() == q) return h;
      next.insert(next.end(), w->children.rbegin(), w->children.rend());
    }
    level.swap(next);
  }
  return 0;
}

// A presentation space on window h clipped to `area` (h's coordinates; null:
// all). Registers it for pm_endPaint / pm_releasePS.
PM_HPS make_ps(PM_HWND h, const PM_RECT *area, bool paint, PM_RECT *update) {
  std::lock_guard lk(core().mu);
  window *w = find(h);
  if (!w || !w->q) return 0;
  window *top = top_of(w);
  if (!top) return 0;
  PM_RECT full{0, 0, w->cx, w->cy};
  PM_RECT want = area ? rect_intersect(*area, full) : full;
  if (paint) {
    want = w->invalid ? w->update : full;
    validate_locked(w);
    w->paint_begun = true;
    if (update) *update = want;
  }
  PM_RECT clip = rect_intersect(visible_rect(w), want);
  PM_POINT o = offset_in_top(w, top);
  PM_HPS ps = pm_gpiCreatePS(top_surface(top), o.x, top->cy - (o.y + w->cy), w->cx, w->cy);
  if (!ps) return 0;
  pm_gpiSetClipRect(ps, &clip);
  PM_RECT dirty{clip.xLeft + o.x, clip.yBottom + o.y, clip.xRight + o.x, clip.yTop + o.y};
  core().ps_in_use[ps] = core_state::ps_use{h, top->hwnd, dirty};
  return ps;
}

int end_ps(PM_HWND h, PM_HPS ps) {
  core_state::ps_use use;
  {
    std::lock_guard lk(core().mu);
    auto it = core().ps_in_use.find(ps);
    if (it == core().ps_in_use.end() || it->second.hwnd != h) return 0;
    use = it->second;
    core().ps_in_use.erase(it);
  }
  pm_gpiDestroyPS(ps);
  if (!rect_empty(use.dirty)) present(use.top, use.dirty);
  return 1;
}

void grid_clear(window *w, int32_t rows, int32_t cols) {
  w->grid_rows = rows;
  w->grid_cols = cols;
  w->grid_text.assign(static_cast<size_t>(rows) * cols, ' ');
  w->grid_attr.assign(static_cast<size_t>(rows) * cols, 0);
}

// The grid window of hwnd with the block (inclusive corners) cut to its
// grid; null without a grid. Under the core's lock.
window *grid_block(PM_HWND hwnd, int32_t &row0, int32_t &col0, int32_t &row1, int32_t &col1) {
  window *w = find(hwnd);
  if (!w || !w->grid_rows) return nullptr;
  row0 = std::max(row0, 0);
  col0 = std::max(col0, 0);
  row1 = std::min(row1, w->grid_rows - 1);
  col1 = std::min(col1, w->grid_cols - 1);
  return w;
}

}  // namespace

void invalidate_locked(window *w, const PM_RECT &area) {
  if (!w || !w->q) return;
  PM_RECT r = rect_intersect(area, PM_RECT{0, 0, w->cx, w->cy});
  if (rect_empty(r)) return;
  if (!w->invalid) {
    w->invalid = true;
    w->update = r;
    ++w->q->invalid_count;
  } else {
    w->update = rect_union(w->update, r);
  }
  wake_for_paint(*w->q);
  for (PM_HWND c : w->children) {
    window *k = find(c);
    if (!k || !(k->style & WS_VISIBLE)) continue;
    invalidate_locked(k, PM_RECT{r.xLeft - k->x, r.yBottom - k->y, r.xRight - k->x,
                                 r.yTop - k->y});
  }
}

void validate_locked(window *w) {
  if (!w->invalid) return;
  w->invalid = false;
  if (w->q) --w->q->invalid_count;
}

void make_surface(window *w) {
  cairo_surface_t *s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w->cx, 0), std::max(w->cy, 0));
  cairo_t *cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (w->surface) {
    // Keep what was shown, anchored at the bottom-left corner.
    int oh = cairo_image_surface_get_height(w->surface.get());
    cairo_set_source_surface(cr, w->surface.get(), 0, w->cy - oh);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  w->surface.reset(s);
}

cairo_surface_t *top_surface(window *top) {
  if (!top->surface) make_surface(top);
  return top->surface.get();
}

void present(PM_HWND top, const PM_RECT &dirty) {
  back_window *bw;
  cairo_surface_t *s;
  {
    std::lock_guard lk(core().mu);
    window *w = find(top);
    if (!w || !w->back || !(w->style & WS_VISIBLE)) return;
    bw = w->back.get();
    s = cairo_surface_reference(top_surface(w));
  }
  cairo_surface_flush(s);
  if (core().back) core().back->present(*bw, s, dirty);
  cairo_surface_destroy(s);
}

void update_subtree(PM_HWND h) {
  std::shared_ptr<queue> q = thread_queue();
  if (!q) return;
  // A procedure that invalidates itself while painting could loop; the
  // bound ends such a round (the rest is painted by the message loop).
  for (int i = 0; i < 10000; ++i) {
    PM_HWND w = next_to_paint(h, q.get());
    if (!w) return;
    PM_QMSG m{w, WM_PAINT, 0, 0, now_ms(), core().pointer()};
    pm_dispatchMsg(thread_hab(), &m);
  }
}

}  // namespace veq::pm

using namespace veq::pm;

extern "C" {

VEQ_API int pm_invalidateRect(PM_HWND hwnd, const PM_RECT *rect, int) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  if (hwnd == PM_HWND_DESKTOP) {
    for (PM_HWND c : w->children) {
      window *k = find(c);
      if (!k) continue;
      PM_RECT r = rect ? PM_RECT{rect->xLeft - k->x, rect->yBottom - k->y,
                                 rect->xRight - k->x, rect->yTop - k->y}
                       : PM_RECT{0, 0, k->cx, k->cy};
      invalidate_locked(k, r);
    }
    return 1;
  }
  invalidate_locked(w, rect ? *rect : PM_RECT{0, 0, w->cx, w->cy});
  return 1;
}

VEQ_API int pm_validateRect(PM_HWND hwnd, const PM_RECT *rect) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  if (!w->invalid) return 1;
  // The invalid area is one rectangle: a part of it stays invalid unless
  // the given rectangle covers it.
  if (!rect || (rect->xLeft <= w->update.xLeft && rect->yBottom <= w->update.yBottom &&
                rect->xRight >= w->update.xRight && rect->yTop >= w->update.yTop))
    validate_locked(w);
  return 1;
}

VEQ_API int pm_queryUpdateRect(PM_HWND hwnd, PM_RECT *rect) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || !w->invalid) {
    if (rect) *rect = PM_RECT{0, 0, 0, 0};
    return 0;
  }
  if (rect) *rect = w->update;
  return 1;
}

VEQ_API int pm_updateWindow(PM_HWND hwnd) {
  if (!pm_isWindow(0, hwnd)) return 0;
  update_subtree(hwnd);
  return 1;
}

VEQ_API PM_HPS pm_beginPaint(PM_HWND hwnd, PM_RECT *update) {
  return make_ps(hwnd, nullptr, true, update);
}

VEQ_API int pm_endPaint(PM_HWND hwnd, PM_HPS ps) { return end_ps(hwnd, ps); }

VEQ_API PM_HPS pm_getPS(PM_HWND hwnd) { return make_ps(hwnd, nullptr, false, nullptr); }

VEQ_API int pm_releasePS(PM_HWND hwnd, PM_HPS ps) { return end_ps(hwnd, ps); }

VEQ_API int pm_scrollWindow(PM_HWND hwnd, int32_t dx, int32_t dy, const PM_RECT *rect) {
  PM_RECT area, dirty;
  PM_HWND toph;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || !w->q) return 0;
    PM_RECT full{0, 0, w->cx, w->cy};
    area = rect_intersect(visible_rect(w), rect ? rect_intersect(*rect, full) : full);
    window *top = top_of(w);
    if (rect_empty(area)) return 1;
    if (top && (dx || dy)) {
      PM_POINT o = offset_in_top(w, top);
      int sx = o.x + area.xLeft, sy = top->cy - (o.y + area.yTop);
      int cw = area.xRight - area.xLeft, ch = area.yTop - area.yBottom;
      cairo_surface_t *surf = top_surface(top);
      cairo_surface_t *tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
      cairo_t *c = cairo_create(tmp);
      cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(c, surf, -sx, -sy);
      cairo_paint(c);
      cairo_destroy(c);
      c = cairo_create(surf);
      cairo_rectangle(c, sx, sy, cw, ch);
      cairo_clip(c);
      cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(c, tmp, sx + dx, sy - dy);
      cairo_paint(c);
      cairo_destroy(c);
      cairo_surface_destroy(tmp);
      toph = top->hwnd;
      dirty = PM_RECT{area.xLeft + o.x, area.yBottom + o.y, area.xRight + o.x, area.yTop + o.y};
    } else {
      toph = 0;
    }
    // What scrolled in from outside is painted anew.
    if (dx > 0) invalidate_locked(w, PM_RECT{area.xLeft, area.yBottom, area.xLeft + dx, area.yTop});
    if (dx < 0) invalidate_locked(w, PM_RECT{area.xRight + dx, area.yBottom, area.xRight, area.yTop});
    if (dy > 0) invalidate_locked(w, PM_RECT{area.xLeft, area.yBottom, area.xRight, area.yBottom + dy});
    if (dy < 0) invalidate_locked(w, PM_RECT{area.xLeft, area.yTop + dy, area.xRight, area.yTop});
    if (!toph) return 1;
  }
  present(toph, dirty);
  return 1;
}

// ---- Character grids ----------------------------------------------------------

VEQ_API int pm_cellGridSet(PM_HWND hwnd, int32_t rows, int32_t cols, int32_t cellCx,
                           int32_t cellCy) {
  if (rows < 0 || cols < 0 || rows > 10000 || cols > 10000) return 0;
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || !w->q) return 0;
  w->cell_cx = cellCx;
  w->cell_cy = cellCy;
  if (rows == w->grid_rows && cols == w->grid_cols) return 1;
  // Keep the cells that stay inside the new size.
  std::vector<char> ot = std::move(w->grid_text);
  std::vector<uint32_t> oa = std::move(w->grid_attr);
  int32_t orows = w->grid_rows, ocols = w->grid_cols;
  grid_clear(w, rows, cols);
  for (int32_t r = 0; r < std::min(rows, orows); ++r)
    for (int32_t c = 0; c < std::min(cols, ocols); ++c) {
      w->grid_text[static_cast<size_t>(r) * cols + c] = ot[static_cast<size_t>(r) * ocols + c];
      w->grid_attr[static_cast<size_t>(r) * cols + c] = oa[static_cast<size_t>(r) * ocols + c];
    }
  return 1;
}

namespace {
PM_CELLWATCH g_cellWatch = nullptr;  // under core().mu
void *g_cellWatchUser = nullptr;
}  // namespace

VEQ_API void pm_cellGridWatch(PM_CELLWATCH watch, void *user) {
  std::lock_guard lk(core().mu);
  g_cellWatch = watch;
  g_cellWatchUser = user;
}

VEQ_API int pm_cellGridWrite(PM_HWND hwnd, int32_t row, int32_t col, const char *text,
                             int32_t length, uint32_t attr) {
  PM_CELLWATCH watch = nullptr;
  void *user = nullptr;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || !text || length < 0 || row < 0 || col < 0 || row >= w->grid_rows ||
        col >= w->grid_cols)
      return 0;
    int32_t n = std::min(length, w->grid_cols - col);
    size_t at = static_cast<size_t>(row) * w->grid_cols + col;
    std::memcpy(&w->grid_text[at], text, n);
    std::fill_n(&w->grid_attr[at], n, attr);
    watch = g_cellWatch;
    user = g_cellWatchUser;
  }
  // Outside the lock: the watcher may read the grid.
  if (watch != nullptr) watch(hwnd, row, col, text, length, attr, user);
  return 1;
}

VEQ_API int pm_cellGridFill(PM_HWND hwnd, int32_t row0, int32_t col0, int32_t row1,
                            int32_t col1, char ch, uint32_t attr) {
  std::lock_guard lk(core().mu);
  window *w = grid_block(hwnd, row0, col0, row1, col1);
  if (!w) return 0;
  for (int32_t r = row0; r <= row1; ++r)
    for (int32_t c = col0; c <= col1; ++c) {
      size_t at = static_cast<size_t>(r) * w->grid_cols + c;
      w->grid_text[at] = ch;
      w->grid_attr[at] = attr;
    }
  return 1;
}

VEQ_API int pm_cellGridMove(PM_HWND hwnd, int32_t row0, int32_t col0, int32_t row1,
                            int32_t col1, int32_t dRows, int32_t dCols) {
  std::lock_guard lk(core().mu);
  window *w = grid_block(hwnd, row0, col0, row1, col1);
  if (!w) return 0;
  if (row0 > row1 || col0 > col1) return 1;
  const auto cols = static_cast<size_t>(w->grid_cols);
  auto at = [cols](int32_t r, int32_t c) { return static_cast<size_t>(r) * cols + static_cast<size_t>(c); };
  // Walk away from the direction of the move, so that no cell is read after
  // it was written.
  const bool down = dRows > 0, right = dCols > 0;
  for (int32_t i = 0; i <= row1 - row0; ++i) {
    const int32_t r = down ? row1 - i : row0 + i;
    for (int32_t j = 0; j <= col1 - col0; ++j) {
      const int32_t c = right ? col1 - j : col0 + j;
      const int32_t fr = r - dRows, fc = c - dCols;
      const bool inside = fr >= row0 && fr <= row1 && fc >= col0 && fc <= col1;
      w->grid_text[at(r, c)] = inside ? w->grid_text[at(fr, fc)] : ' ';
      w->grid_attr[at(r, c)] = inside ? w->grid_attr[at(fr, fc)] : 0;
    }
  }
  return 1;
}

VEQ_API int32_t pm_cellGridRead(PM_HWND hwnd, int32_t row, int32_t col, int32_t count,
                                char *text, uint32_t *attrs) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || !w->grid_rows) return -1;
  if (!text || count < 0 || row < 0 || col < 0 || row >= w->grid_rows || col > w->grid_cols) {
    if (text) text[0] = 0;
    return 0;
  }
  int32_t n = std::min(count, w->grid_cols - col);
  size_t at = static_cast<size_t>(row) * w->grid_cols + col;
  std::memcpy(text, &w->grid_text[at], n);
  text[n] = 0;
  if (attrs) std::copy_n(&w->grid_attr[at], n, attrs);
  return n;
}

// ---- Window images -------------------------------------------------------------

VEQ_API int pm_headlessWritePng(PM_HWND hwnd, const char *path) {
  if (!path) return 0;
  cairo_surface_t *img;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    window *top = w ? top_of(w) : nullptr;
    if (!top || w->cx <= 0 || w->cy <= 0) return 0;
    PM_POINT o = offset_in_top(w, top);
    cairo_surface_flush(top_surface(top));
    img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w->cx, w->cy);
    cairo_t *c = cairo_create(img);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, top->surface.get(), -o.x, -(top->cy - (o.y + w->cy)));
    cairo_paint(c);
    cairo_destroy(c);
  }
  bool ok = cairo_surface_write_to_png(img, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(img);
  return ok ? 1 : 0;
}

VEQ_API uint32_t pm_headlessPixel(PM_HWND hwnd, int32_t x, int32_t y) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  window *top = w ? top_of(w) : nullptr;
  if (!top || x < 0 || y < 0 || x >= w->cx || y >= w->cy) return 0;
  PM_POINT o = offset_in_top(w, top);
  int sx = o.x + x, sy = top->cy - 1 - (o.y + y);
  cairo_surface_t *s = top_surface(top);
  if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(s) ||
      sy >= cairo_image_surface_get_height(s))
    return 0;
  cairo_surface_flush(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  uint32_t px;
  std::memcpy(&px, data + static_cast<size_t>(sy) * cairo_image_surface_get_stride(s) + sx * 4, 4);
  return px;
}

}  // extern "C"
