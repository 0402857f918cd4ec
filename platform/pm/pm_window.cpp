// Windows: the process's core state and back-end choice, classes, creation
// and destruction, state bits, relations, text, window words, geometry and
// coordinate mapping, focus, activation, z-order and capture.
#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "gpi_internal.h"
#include "pm_internal.h"
#include "veq/pm_ctl.h"

namespace veq::pm {

core_state &core() {
  static core_state *s = new core_state;  // lives to the end of the process
  return *s;
}

namespace {

window *make_root(PM_HWND h, int32_t cx, int32_t cy) {
  auto w = std::make_unique<window>();
  w->hwnd = h;
  w->style = WS_VISIBLE;
  w->cx = cx;
  w->cy = cy;
  window *raw = w.get();
  core().windows.emplace(h, std::move(w));
  return raw;
}

bool is_root(PM_HWND h) { return h == PM_HWND_DESKTOP || h == PM_HWND_OBJECT; }

// Position of `h` among its parent's children after applying `behind`.
void place(window *parent, PM_HWND h, PM_HWND behind) {
  auto &c = parent->children;
  c.erase(std::remove(c.begin(), c.end(), h), c.end());
  if (behind == PM_HWND_BOTTOM) {
    c.push_back(h);
    return;
  }
  auto it = std::find(c.begin(), c.end(), behind);
  if (behind == PM_HWND_TOP || it == c.end())
    c.insert(c.begin(), h);
  else
    c.insert(it + 1, h);
}

// Hands a top-level window's z-position to the back end (core().mu held;
// the call itself is made by the caller after unlocking).
struct restack_job {
  back_window *w = nullptr;
  back_window *above = nullptr;
  bool due = false;
};

restack_job restack_of(window *w) {
  restack_job j;
  if (w->parent != PM_HWND_DESKTOP || !w->back) return j;
  window *desk = find(PM_HWND_DESKTOP);
  auto &c = desk->children;
  auto it = std::find(c.begin(), c.end(), w->hwnd);
  j.w = w->back.get();
  for (auto p = c.begin(); p != it; ++p) {
    window *s = find(*p);
    if (s && s->back) j.above = s->back.get();
  }
  j.due = true;
  return j;
}

void run_restack(const restack_job &j) {
  if (j.due && core().back) core().back->restack(*j.w, j.above);
}

PM_HWND top_handle(PM_HWND h) {
  std::lock_guard lk(core().mu);
  window *w = find(h);
  window *t = w ? top_of(w) : nullptr;
  return t ? t->hwnd : 0;
}

}  // namespace

bool core_start() {
  static std::mutex start_mu;
  std::lock_guard sl(start_mu);
  core_state &s = core();
  if (s.back) return true;
  const char *want = std::getenv("VEQ_DISPLAY");
  const char *display = std::getenv("DISPLAY");
  std::unique_ptr<backend> b;
  if (want && std::strcmp(want, "x11") == 0) {
    std::string error;
    b = x11_load(error);
    if (!b) return false;
  } else if (want && std::strcmp(want, "headless") == 0) {
    b = headless_open();
  } else if (want && *want) {
    return false;  // an unknown back end is an error, not a silent fallback
  } else {
    if (display && *display) {
      std::string error;
      b = x11_load(error);
    }
    if (!b) b = headless_open();
  }
  if (!b) return false;
  PM_SIZE screen = b->screen_size();
  std::lock_guard lk(s.mu);
  s.back_name = b->name();
  s.back = std::move(b);
  make_root(PM_HWND_DESKTOP, screen.cx, screen.cy);
  make_root(PM_HWND_OBJECT, screen.cx, screen.cy);
  return true;
}

window *find(PM_HWND h) {
  core_state &s = core();
  if (h && h == s.found_hwnd) return s.found;
  auto it = s.windows.find(h);
  if (it == s.windows.end()) return nullptr;
  s.found_hwnd = h;
  s.found = it->second.get();
  return s.found;
}

window *top_of(window *w) {
  while (w && w->parent != PM_HWND_DESKTOP) {
    if (w->parent == 0 || w->parent == PM_HWND_OBJECT) return nullptr;
    w = find(w->parent);
  }
  return w;
}

bool visible_chain(const window *w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (is_root(w->hwnd)) return w->hwnd == PM_HWND_DESKTOP;
    w = find(w->parent);
  }
  return false;
}

bool enabled_chain(const window *w) {
  while (w && !is_root(w->hwnd)) {
    if (w->style & WS_DISABLED) return false;
    w = find(w->parent);
  }
  return true;
}

bool is_descendant(const window *w, PM_HWND ancestor) {
  while (w) {
    if (w->hwnd == ancestor) return true;
    if (is_root(w->hwnd)) return false;
    w = find(w->parent);
  }
  return false;
}

PM_POINT origin_of(const window *w) {
  PM_POINT p{0, 0};
  while (w && !is_root(w->hwnd)) {
    p.x += w->x;
    p.y += w->y;
    w = find(w->parent);
  }
  return p;
}

PM_RECT rect_intersect(const PM_RECT &a, const PM_RECT &b) {
  PM_RECT r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
            std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
  if (rect_empty(r)) r = PM_RECT{0, 0, 0, 0};
  return r;
}

PM_RECT rect_union(const PM_RECT &a, const PM_RECT &b) {
  if (rect_empty(a)) return b;
  if (rect_empty(b)) return a;
  return PM_RECT{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom),
                 std::max(a.xRight, b.xRight), std::max(a.yTop, b.yTop)};
}

PM_RECT visible_rect(const window *w) {
  PM_RECT r{0, 0, w->cx, w->cy};
  int32_t dx = 0, dy = 0;  // origin of w relative to the ancestor at hand
  const window *a = w;
  while (a && a->parent != PM_HWND_DESKTOP && !is_root(a->hwnd)) {
    dx += a->x;
    dy += a->y;
    a = find(a->parent);
    if (!a || is_root(a->hwnd)) break;
    PM_RECT pa{-dx, -dy, a->cx - dx, a->cy - dy};
    r = rect_intersect(r, pa);
  }
  return r;
}

PM_HWND window_from_point_locked(window *parent, PM_POINT pt, bool deep) {
  if (!is_root(parent->hwnd) &&
      (pt.x < 0 || pt.y < 0 || pt.x >= parent->cx || pt.y >= parent->cy))
    return 0;
  for (PM_HWND c : parent->children) {
    window *w = find(c);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    PM_POINT q{pt.x - w->x, pt.y - w->y};
    if (q.x >= 0 && q.y >= 0 && q.x < w->cx && q.y < w->cy)
      return deep ? window_from_point_locked(w, q, true) : c;
  }
  return parent->hwnd;
}

}  // namespace veq::pm

using namespace veq::pm;

extern "C" {

// ---- Classes and procedures ------------------------------------------------

VEQ_API int pm_registerClass(PM_HAB, const char *name, PM_WNDPROC proc,
                             uint32_t style, uint32_t windowBytes) {
  if (!name || !*name || !proc || !core_start()) return 0;
  std::lock_guard lk(core().mu);
  core().classes[name] = window_class{proc, style, windowBytes};
  return 1;
}

VEQ_API int32_t pm_queryClassName(PM_HWND hwnd, char *buf, int32_t size) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || w->class_name.empty()) return 0;
  if (buf && size > 0) {
    size_t n = std::min<size_t>(w->class_name.size(), size - 1);
    std::memcpy(buf, w->class_name.data(), n);
    buf[n] = 0;
  }
  return static_cast<int32_t>(w->class_name.size());
}

VEQ_API uint32_t pm_queryClassStyle(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  auto c = core().classes.find(w->class_name);
  return c != core().classes.end() ? c->second.style : 0;
}

VEQ_API PM_WNDPROC pm_queryWindowProc(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w ? w->proc : nullptr;
}

VEQ_API PM_WNDPROC pm_subclassWindow(PM_HWND hwnd, PM_WNDPROC proc) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || is_root(hwnd) || !proc) return nullptr;
  PM_WNDPROC old = w->proc;
  w->proc = proc;
  core().proc_epoch.fetch_add(1, std::memory_order_release);
  return old;
}

// ---- Creation and destruction ---------------------------------------------

VEQ_API PM_HWND pm_createWindow(PM_HWND parent, const char *className,
                                const char *text, uint32_t style, int32_t x,
                                int32_t y, int32_t cx, int32_t cy,
                                PM_HWND owner, PM_HWND insertBehind,
                                uint32_t id, void *ctlData, void *presParams) {
  std::shared_ptr<queue> q = thread_queue();
  if (!q || !className || cx < 0 || cy < 0) return 0;
  PM_HWND h;
  restack_job rj;
  {
    std::lock_guard lk(core().mu);
    // The class by its name as registered, else in any letter case (a
    // dialog template may write a class name in its own case).
    auto cls = core().classes.find(className);
    if (cls == core().classes.end())
      cls = std::find_if(core().classes.begin(), core().classes.end(), [&](const auto &c) {
        return strcasecmp(c.first.c_str(), className) == 0;
      });
    window *pw = find(parent);
    if (cls == core().classes.end() || !pw) return 0;
    if (owner && !find(owner)) owner = 0;
    h = alloc_handle();
    if (!h) return 0;
    auto w = std::make_unique<window>();
    w->hwnd = h;
    w->class_name = cls->first;
    w->proc = cls->second.proc;
    w->style = style & ~WS_VISIBLE;
    w->id = id;
    w->parent = parent;
    w->owner = owner;
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    w->text = text ? text : "";
    w->words.assign((cls->second.window_bytes + 3) / 4, 0);
    w->q = q;
    window *raw = w.get();
    core().windows.emplace(h, std::move(w));
    place(pw, h, insertBehind ? insertBehind : PM_HWND_TOP);
    if (parent == PM_HWND_DESKTOP) {
      PM_RECT r{x, y, x + cx, y + cy};
      if (core().back) raw->back = core().back->create(h, r, raw->text);
      rj = restack_of(raw);
    }
  }
  run_restack(rj);
  PM_CREATESTRUCT cs{presParams, ctlData, id, insertBehind, owner, cy, cx,
                     y, x, style, text, className, parent};
  if (pm_sendMsg(h, WM_CREATE, reinterpret_cast<PM_MP>(ctlData),
                 reinterpret_cast<PM_MP>(&cs)) != 0) {
    pm_destroyWindow(h);
    return 0;
  }
  if (!pm_isWindow(0, h)) return 0;  // destroyed while being created
  if (cx || cy) pm_sendMsg(h, WM_SIZE, 0, static_cast<PM_MP>((cx & 0xFFFF) | (cy & 0xFFFF) << 16));
  if (style & WS_VISIBLE) pm_showWindow(h, 1);
  return h;
}

VEQ_API int pm_destroyWindow(PM_HWND hwnd) {
  std::vector<PM_HWND> owned;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    if (w->destroying) return 1;
    w->destroying = true;
    for (auto &[h, o] : core().windows)
      if (o->owner == hwnd && !o->destroying && !is_descendant(o.get(), hwnd))
        owned.push_back(h);
  }
  for (PM_HWND o : owned) pm_destroyWindow(o);
  if (pm_isWindowVisible(hwnd)) pm_showWindow(hwnd, 0);
  pm_sendMsg(hwnd, WM_DESTROY, 0, 0);
  std::vector<PM_HWND> kids;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (w) kids = w->children;
  }
  for (PM_HWND c : kids) pm_destroyWindow(c);
  std::unique_ptr<window> gone;
  bool had_capture = false;
  {
    std::lock_guard lk(core().mu);
    core_state &s = core();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end()) return 1;
    gone = std::move(it->second);
    s.windows.erase(it);
    if (s.found_hwnd == hwnd) s.found_hwnd = 0;
    s.proc_epoch.fetch_add(1, std::memory_order_release);
    if (window *p = find(gone->parent)) {
      auto &c = p->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    if (s.focus == hwnd) s.focus = 0;
    if (s.active == hwnd) s.active = 0;
    if (s.capture == hwnd) {
      s.capture = 0;
      had_capture = true;
    }
    if (gone->q) {
      if (gone->invalid) --gone->q->invalid_count;
      drop_timers(*gone->q, hwnd);
    }
  }
  if (had_capture && core().back) core().back->capture(nullptr);
  // The text cursor goes with its window, off the screen as well (the top
  // level window that shows it may stay).
  pm_destroyCursor(hwnd);
  gone.reset();  // the surface and the back end's window go here, unlocked
  return 1;
}

// ---- State -----------------------------------------------------------------

VEQ_API int pm_isWindow(PM_HAB hab, PM_HWND hwnd) {
  if (hwnd == PM_HWND_DESKTOP) return 1;
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || is_root(hwnd) || w->destroying) return 0;
  return hab == 0 || (w->q && w->q->hab == hab);
}

VEQ_API PM_HAB pm_queryAnchorBlock(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w && w->q ? w->q->hab : 0;
}

VEQ_API int pm_showWindow(PM_HWND hwnd, int show) {
  back_window *bw = nullptr;
  bool changed = false;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    bool now = (w->style & WS_VISIBLE) != 0;
    changed = now != (show != 0);
    if (!changed) return 1;
    if (show) {
      w->style |= WS_VISIBLE;
      invalidate_locked(w, PM_RECT{0, 0, w->cx, w->cy});
    } else {
      w->style &= ~WS_VISIBLE;
      window *p = find(w->parent);
      if (p && !is_root(p->hwnd))
        invalidate_locked(p, PM_RECT{w->x, w->y, w->x + w->cx, w->y + w->cy});
    }
    bw = w->back.get();
  }
  if (bw && core().back) core().back->show(*bw, show != 0);
  pm_sendMsg(hwnd, WM_SHOW, show ? 1 : 0, 0);
  if (!show) {
    std::lock_guard lk(core().mu);
    core_state &s = core();
    window *f = find(s.focus);
    if (f && is_descendant(f, hwnd)) s.focus = 0;
  }
  return 1;
}

VEQ_API int pm_enableWindow(PM_HWND hwnd, int enable) {
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    bool now = !(w->style & WS_DISABLED);
    if (now == (enable != 0)) return 1;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  pm_sendMsg(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return 1;
}

VEQ_API int pm_isWindowVisible(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w && visible_chain(w) ? 1 : 0;
}

VEQ_API int pm_isWindowEnabled(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w && enabled_chain(w) ? 1 : 0;
}

VEQ_API PM_HWND pm_queryWindow(PM_HWND hwnd, int32_t rel) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  switch (rel) {
    case QW_PARENT:
      return w->parent;
    case QW_OWNER:
      return w->owner;
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.back();
    case QW_NEXT:
    case QW_PREV: {
      window *p = find(w->parent);
      if (!p) return 0;
      auto &c = p->children;
      auto it = std::find(c.begin(), c.end(), hwnd);
      if (it == c.end()) return 0;
      if (rel == QW_NEXT) return it + 1 == c.end() ? 0 : *(it + 1);
      return it == c.begin() ? 0 : *(it - 1);
    }
  }
  return 0;
}

VEQ_API int pm_enumChildren(PM_HWND hwnd, PM_ENUMFN fn, void *user) {
  if (!fn) return 0;
  std::vector<PM_HWND> kids;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w) return 0;
    kids = w->children;
  }
  int r = 1;
  for (PM_HWND c : kids) {
    if (!pm_isWindow(0, c)) continue;
    r = fn(c, user);
    if (!r) break;
  }
  return r;
}

VEQ_API int pm_setParent(PM_HWND hwnd, PM_HWND newParent) {
  restack_job rj;
  bool shown = false;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    window *np = find(newParent);
    if (!w || !np || is_root(hwnd) || is_descendant(np, hwnd)) return 0;
    if (w->parent == newParent) return 1;
    if (w->parent == PM_HWND_DESKTOP || newParent == PM_HWND_DESKTOP) {
      // A window that becomes or stops being top-level changes surfaces;
      // it is repainted in its new place.
      if (w->back && core().back) core().back->show(*w->back, false);
      w->back.reset();
      w->surface.reset();
    }
    if (window *op = find(w->parent)) {
      auto &c = op->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
      if (!is_root(op->hwnd) && (w->style & WS_VISIBLE))
        invalidate_locked(op, PM_RECT{w->x, w->y, w->x + w->cx, w->y + w->cy});
    }
    w->parent = newParent;
    place(np, hwnd, PM_HWND_TOP);
    if (newParent == PM_HWND_DESKTOP) {
      PM_RECT r{w->x, w->y, w->x + w->cx, w->y + w->cy};
      if (core().back) w->back = core().back->create(hwnd, r, w->text);
      rj = restack_of(w);
      shown = (w->style & WS_VISIBLE) != 0;
    }
    if (w->style & WS_VISIBLE) invalidate_locked(w, PM_RECT{0, 0, w->cx, w->cy});
  }
  run_restack(rj);
  if (shown && rj.w && core().back) core().back->show(*rj.w, true);
  return 1;
}

VEQ_API int pm_setOwner(PM_HWND hwnd, PM_HWND newOwner) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || is_root(hwnd) || (newOwner && !find(newOwner))) return 0;
  w->owner = newOwner;
  return 1;
}

VEQ_API uint32_t pm_queryWindowId(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w ? w->id : 0;
}

VEQ_API PM_HWND pm_windowFromId(PM_HWND parent, uint32_t id) {
  std::lock_guard lk(core().mu);
  window *p = find(parent);
  if (!p) return 0;
  for (PM_HWND c : p->children) {
    window *w = find(c);
    if (w && w->id == id) return c;
  }
  return 0;
}

// ---- Text, style, words ----------------------------------------------------

VEQ_API int pm_setWindowText(PM_HWND hwnd, const char *text) {
  back_window *bw = nullptr;
  std::string title;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    w->text = text ? text : "";
    bw = w->back.get();
    title = w->text;
  }
  if (bw && core().back) core().back->set_title(*bw, title);
  // Tells the window's procedure (controls repaint, subclasses watch it).
  PM_WNDPARAMS wp{WPM_TEXT, static_cast<uint32_t>(title.size()), title.data(), 0, nullptr, 0, nullptr};
  pm_sendMsg(hwnd, WM_SETWINDOWPARAMS, reinterpret_cast<PM_MP>(&wp), 0);
  return 1;
}

VEQ_API int32_t pm_queryWindowText(PM_HWND hwnd, char *buf, int32_t size) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || !buf || size <= 0) {
    if (buf && size > 0) buf[0] = 0;
    return 0;
  }
  size_t n = std::min<size_t>(w->text.size(), size - 1);
  std::memcpy(buf, w->text.data(), n);
  buf[n] = 0;
  return static_cast<int32_t>(n);
}

VEQ_API int32_t pm_queryWindowTextLength(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w ? static_cast<int32_t>(w->text.size()) : 0;
}

VEQ_API uint32_t pm_queryWindowStyle(PM_HWND hwnd) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  return w ? w->style : 0;
}

VEQ_API uint32_t pm_setWindowStyle(PM_HWND hwnd, uint32_t style) {
  uint32_t old;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    old = w->style;
    w->style = (style & ~(WS_VISIBLE | WS_DISABLED)) |
               (old & (WS_VISIBLE | WS_DISABLED));
  }
  if ((old ^ style) & WS_VISIBLE) pm_showWindow(hwnd, (style & WS_VISIBLE) != 0);
  if ((old ^ style) & WS_DISABLED) pm_enableWindow(hwnd, !(style & WS_DISABLED));
  return old;
}

VEQ_API int pm_setWindowPtr(PM_HWND hwnd, int32_t offset, void *value) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || offset < 0 || offset % 4 || static_cast<size_t>(offset / 4) >= w->words.size())
    return 0;
  w->words[offset / 4] = reinterpret_cast<uintptr_t>(value);
  return 1;
}

VEQ_API void *pm_queryWindowPtr(PM_HWND hwnd, int32_t offset) {
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w || offset < 0 || offset % 4 || static_cast<size_t>(offset / 4) >= w->words.size())
    return nullptr;
  return reinterpret_cast<void *>(w->words[offset / 4]);
}

VEQ_API int pm_setWindowULong(PM_HWND hwnd, int32_t offset, uint32_t value) {
  return pm_setWindowPtr(hwnd, offset, reinterpret_cast<void *>(static_cast<uintptr_t>(value)));
}

VEQ_API uint32_t pm_queryWindowULong(PM_HWND hwnd, int32_t offset) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pm_queryWindowPtr(hwnd, offset)));
}

// ---- Geometry ----------------------------------------------------------------

VEQ_API int pm_setWindowPos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y,
                            int32_t cx, int32_t cy, uint32_t fl) {
  return set_window_pos(hwnd, behind, x, y, cx, cy, fl, false);
}

VEQ_API int pm_queryWindowPos(PM_HWND hwnd, PM_SWP *swp) {
  if (!swp) return 0;
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  swp->fl = w->style & (WS_VISIBLE | WS_MINIMIZED | WS_MAXIMIZED);
  swp->x = w->x;
  swp->y = w->y;
  swp->cx = w->cx;
  swp->cy = w->cy;
  swp->hwnd = hwnd;
  swp->hwndInsertBehind = PM_HWND_TOP;
  if (window *p = find(w->parent)) {
    auto &c = p->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    if (it != c.end() && it != c.begin()) swp->hwndInsertBehind = *(it - 1);
  }
  return 1;
}

VEQ_API int pm_queryWindowRect(PM_HWND hwnd, PM_RECT *rect) {
  if (!rect) return 0;
  std::lock_guard lk(core().mu);
  window *w = find(hwnd);
  if (!w) return 0;
  *rect = PM_RECT{0, 0, w->cx, w->cy};
  return 1;
}

VEQ_API int pm_mapWindowPoints(PM_HWND from, PM_HWND to, PM_POINT *pts,
                               int32_t count) {
  if (!pts || count < 0) return 0;
  std::lock_guard lk(core().mu);
  window *a = find(from);
  window *b = find(to);
  if (!a || !b) return 0;
  PM_POINT oa = origin_of(a), ob = origin_of(b);
  for (int32_t i = 0; i < count; ++i) {
    pts[i].x += oa.x - ob.x;
    pts[i].y += oa.y - ob.y;
  }
  return 1;
}

VEQ_API PM_HWND pm_windowFromPoint(PM_HWND parent, const PM_POINT *pt, int deep) {
  if (!pt) return 0;
  std::lock_guard lk(core().mu);
  window *p = find(parent);
  if (!p) return 0;
  return window_from_point_locked(p, *pt, deep != 0);
}

VEQ_API int pm_queryPointerPos(PM_POINT *pt) {
  if (!pt || !core_start()) return 0;
  PM_POINT p;
  if (core().back->pointer_pos(p)) core().set_pointer(p);
  *pt = core().pointer();
  return 1;
}

VEQ_API int pm_setPointerPos(int32_t x, int32_t y) {
  if (!core_start()) return 0;
  core().set_pointer(PM_POINT{x, y});
  core().back->set_pointer_pos(PM_POINT{x, y});
  return 1;
}

VEQ_API int32_t pm_getKeyState(int32_t vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard lk(core().mu);
  return (core().key_down[vk] ? 0x8000 : 0) | (core().key_toggle[vk] & 1);
}

VEQ_API int32_t pm_querySysValue(int32_t item) {
  if (!core_start()) return 0;
  std::lock_guard lk(core().mu);
  window *d = find(PM_HWND_DESKTOP);
  switch (item) {
    case SV_CXSCREEN:
      return d->cx;
    case SV_CYSCREEN:
      return d->cy;
    case SV_DBLCLKTIME:
      return 500;
    case SV_INSERTMODE:
      return core().insert_mode;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
      return PM_CTL_BORDER_CX;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
      return PM_CTL_DLGBORDER_CX;
    case SV_CYTITLEBAR:
      return PM_CTL_TITLE_CY;
    case SV_CXICON:
    case SV_CYICON:
      return 32;
    case SV_CXBORDER:
    case SV_CYBORDER:
      return 1;
  }
  return 0;
}

VEQ_API uint32_t pm_queryVersion(void) { return 20u | 45u << 8; }

namespace {
using veq::pm::gpi::kSysPointerBase;
std::atomic<PM_HPTR> g_pointer{kSysPointerBase + SPTR_ARROW};
}  // namespace

VEQ_API PM_HPTR pm_querySysPointer(int32_t id) {
  return id >= SPTR_ARROW && id <= SPTR_ICONWARNING ? kSysPointerBase + static_cast<PM_HPTR>(id) : 0;
}

VEQ_API int pm_setPointer(PM_HPTR pointer) {
  if (pointer == 0) return 0;
  if (g_pointer.exchange(pointer) != pointer && core_start() && core().back) {
    const bool sys = pointer > kSysPointerBase && pointer <= kSysPointerBase + SPTR_ICONWARNING;
    core().back->pointer_shape(sys ? static_cast<int32_t>(pointer - kSysPointerBase) : 0);
  }
  return 1;
}

VEQ_API PM_HPTR pm_queryPointer(void) { return g_pointer.load(); }

VEQ_API int pm_setSysValue(int32_t item, int32_t value) {
  if (item != SV_INSERTMODE || !core_start()) return 0;
  std::lock_guard lk(core().mu);
  core().insert_mode = value != 0;
  return 1;
}

VEQ_API int pm_alarm(void) {
  if (!core_start()) return 0;
  {
    std::lock_guard lk(core().mu);
    ++core().alarms;
  }
  core().back->beep();
  return 1;
}

VEQ_API int32_t pm_headlessAlarms(void) {
  std::lock_guard lk(core().mu);
  return core().alarms;
}

// ---- Focus, activation, capture ---------------------------------------------

VEQ_API int pm_setFocus(PM_HWND hwnd) {
  PM_HWND old, oldActive, oldTop = 0, newTop = 0;
  {
    std::lock_guard lk(core().mu);
    core_state &s = core();
    if (hwnd) {
      window *w = find(hwnd);
      if (!w || is_root(hwnd) || w->destroying) return 0;
      window *t = top_of(w);
      newTop = t ? t->hwnd : 0;
    }
    old = s.focus;
    if (old == hwnd) return 1;
    if (window *o = find(old)) {
      window *t = top_of(o);
      oldTop = t ? t->hwnd : 0;
    }
    oldActive = s.active;
  }
  // The top-level window that would become active may refuse.
  uint32_t fl = 0;
  if (hwnd && newTop && newTop != oldActive) {
    fl = adjust_window_pos(newTop, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE).fl;
    if (!(fl & SWP_ACTIVATE)) return 0;
  }
  {
    std::lock_guard lk(core().mu);
    core_state &s = core();
    if (s.focus != old || (hwnd && !find(hwnd))) return 0;  // changed meanwhile
    s.focus = hwnd;
    if (hwnd && newTop != oldActive) s.active = newTop;
  }
  if (oldTop && oldTop != newTop) pm_sendMsg(oldTop, WM_FOCUSCHANGE, hwnd, 0);
  if (newTop) pm_sendMsg(newTop, WM_FOCUSCHANGE, old, 1);
  if (old) pm_sendMsg(old, WM_SETFOCUS, hwnd, 0);
  if (hwnd && newTop != oldActive) {
    if (oldActive) pm_sendMsg(oldActive, WM_ACTIVATE, 0, oldActive);
    if (newTop) {
      if (fl & SWP_ZORDER) apply_window_pos(newTop, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER, false);
      pm_sendMsg(newTop, WM_ACTIVATE, 1, newTop);
    }
  }
  if (hwnd && core().focus == hwnd) pm_sendMsg(hwnd, WM_SETFOCUS, old, 1);
  return 1;
}

VEQ_API PM_HWND pm_queryFocus(void) {
  std::lock_guard lk(core().mu);
  return core().focus;
}

VEQ_API int pm_setActiveWindow(PM_HWND hwnd) {
  PM_HWND top = top_handle(hwnd);
  if (!top) return 0;
  bool focus_inside;
  PM_HWND old_active = 0;
  {
    std::lock_guard lk(core().mu);
    window *f = find(core().focus);
    focus_inside = f && is_descendant(f, top);
    old_active = core().active;
    if (focus_inside && old_active == top) return 1;
  }
  // Without the focus inside, focusing the window activates it.
  if (!focus_inside) return pm_setFocus(top);
  uint32_t fl = adjust_window_pos(top, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE).fl;
  if (!(fl & SWP_ACTIVATE)) return 0;
  {
    std::lock_guard lk(core().mu);
    core().active = top;
  }
  if (old_active) pm_sendMsg(old_active, WM_ACTIVATE, 0, old_active);
  if (fl & SWP_ZORDER) apply_window_pos(top, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER, false);
  pm_sendMsg(top, WM_ACTIVATE, 1, top);
  return 1;
}

VEQ_API PM_HWND pm_queryActiveWindow(void) {
  std::lock_guard lk(core().mu);
  return core().active;
}

VEQ_API int pm_setCapture(PM_HWND hwnd) {
  back_window *bw = nullptr;
  {
    std::lock_guard lk(core().mu);
    if (hwnd) {
      window *w = find(hwnd);
      if (!w || is_root(hwnd)) return 0;
      window *t = top_of(w);
      bw = t ? t->back.get() : nullptr;
    }
    core().capture = hwnd;
  }
  if (core().back) core().back->capture(bw);
  return 1;
}

VEQ_API PM_HWND pm_queryCapture(void) {
  std::lock_guard lk(core().mu);
  return core().capture;
}

}  // extern "C"

namespace veq::pm {

PM_SWP adjust_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y, int32_t cx,
                         int32_t cy, uint32_t fl) {
  PM_SWP swp{fl, cy, cx, y, x, behind, hwnd};
  pm_sendMsg(hwnd, WM_ADJUSTWINDOWPOS, reinterpret_cast<PM_MP>(&swp), 0);
  return swp;
}

int set_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y,
                   int32_t cx, int32_t cy, uint32_t fl, bool from_back) {
  if (!from_back && (fl & (SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_ACTIVATE))) {
    if (is_root(hwnd) || !pm_isWindow(0, hwnd)) return 0;
    PM_SWP swp = adjust_window_pos(hwnd, behind, x, y, cx, cy, fl);
    return apply_window_pos(hwnd, swp.hwndInsertBehind, swp.x, swp.y, swp.cx, swp.cy, swp.fl, false);
  }
  return apply_window_pos(hwnd, behind, x, y, cx, cy, fl, from_back);
}

int apply_window_pos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     uint32_t fl, bool from_back) {
  bool moved = false, sized = false;
  int32_t ocx = 0, ocy = 0;
  restack_job rj;
  back_window *bw = nullptr;
  PM_RECT desk{};
  PM_SWP changed[2]{};
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || is_root(hwnd)) return 0;
    if ((fl & SWP_SIZE) && (cx < 0 || cy < 0)) return 0;
    window *p = find(w->parent);
    PM_RECT before{w->x, w->y, w->x + w->cx, w->y + w->cy};
    ocx = w->cx;
    ocy = w->cy;
    changed[1] = PM_SWP{fl, w->cy, w->cx, w->y, w->x, behind, hwnd};
    if ((fl & SWP_MOVE) && (x != w->x || y != w->y)) {
      w->x = x;
      w->y = y;
      moved = true;
    }
    if ((fl & SWP_SIZE) && (cx != w->cx || cy != w->cy)) {
      w->cx = cx;
      w->cy = cy;
      sized = true;
      if (w->parent == PM_HWND_DESKTOP && w->surface) make_surface(w);
    }
    if ((fl & SWP_ZORDER) && p && behind != hwnd) {
      if (behind == PM_HWND_TOP || behind == PM_HWND_BOTTOM ||
          std::find(p->children.begin(), p->children.end(), behind) != p->children.end()) {
        place(p, hwnd, behind);
        if (!from_back) rj = restack_of(w);
        if (p && !is_root(p->hwnd) && (w->style & WS_VISIBLE))
          invalidate_locked(w, PM_RECT{0, 0, w->cx, w->cy});
      }
    }
    if ((moved || sized) && (w->style & WS_VISIBLE)) {
      if (p && !is_root(p->hwnd)) invalidate_locked(p, before);
      invalidate_locked(w, PM_RECT{0, 0, w->cx, w->cy});
    }
    bw = w->back.get();
    desk = PM_RECT{w->x, w->y, w->x + w->cx, w->y + w->cy};
    changed[0] = PM_SWP{fl, w->cy, w->cx, w->y, w->x, behind, hwnd};
  }
  run_restack(rj);
  if (bw && (moved || sized) && !from_back && core().back) core().back->move(*bw, desk);
  if (moved) pm_sendMsg(hwnd, WM_MOVE, 0, 0);
  if (sized)
    pm_sendMsg(hwnd, WM_SIZE, static_cast<PM_MP>((ocx & 0xFFFF) | (ocy & 0xFFFF) << 16),
               static_cast<PM_MP>((cx & 0xFFFF) | (cy & 0xFFFF) << 16));
  if (fl & SWP_SHOW) pm_showWindow(hwnd, 1);
  if (fl & SWP_HIDE) pm_showWindow(hwnd, 0);
  if (fl & SWP_ACTIVATE) pm_setActiveWindow(hwnd);
  if (fl & SWP_DEACTIVATE) {
    PM_HWND top = top_handle(hwnd);
    if (top && pm_queryActiveWindow() == top) deactivate_all();
  }
  // The window hears of the call, whether anything changed or not.
  if (pm_isWindow(0, hwnd)) pm_sendMsg(hwnd, WM_WINDOWPOSCHANGED, reinterpret_cast<PM_MP>(changed), 0);
  return 1;
}

void deactivate_all() {
  PM_HWND old, act, old_top = 0;
  {
    std::lock_guard lk(core().mu);
    old = core().focus;
    act = core().active;
    if (window *o = find(old)) {
      window *t = top_of(o);
      old_top = t ? t->hwnd : 0;
    }
    core().focus = 0;
    core().active = 0;
  }
  if (old_top) pm_sendMsg(old_top, WM_FOCUSCHANGE, 0, 0);
  if (old) pm_sendMsg(old, WM_SETFOCUS, 0, 0);
  if (act) pm_sendMsg(act, WM_ACTIVATE, 0, act);
}

}  // namespace veq::pm
