// The scroll bar: a range (first..last, signed 16-bit), a position, a
// thumb sized by visible / total, arrows at both ends. It tells its owner
// with WM_VSCROLL / WM_HSCROLL (mp1 id, mp2 position | SB_* << 16); the
// owner moves the thumb with SBM_SETPOS. While the thumb is dragged the
// bar shows it where the pointer has it (SB_SLIDERTRACK) and reports the
// place where it is let go (SB_SLIDERPOSITION); SB_ENDSCROLL ends every
// action.
#include <algorithm>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_scroll {
namespace {

enum class track { none, line_up, line_down, page_up, page_down, thumb };

struct scroll_state {
  int32_t first = 0, last = 0, pos = 0;
  int32_t visible = 0, total = 0;
  track mode = track::none;
  int32_t grab = 0;       // pointer offset inside the thumb while dragging
  int32_t track_pos = 0;  // position shown while dragging
};

bool vertical(PM_HWND hwnd) { return pm_queryWindowStyle(hwnd) & SBS_VERT; }

// Geometry along the bar, measured from its start (top or left).
struct geometry {
  int32_t length = 0;  // whole bar
  int32_t arrow = 0;   // each arrow
  int32_t thumb = 0;   // thumb length
  int32_t travel = 0;  // room for the thumb to move
};

geometry geometry_of(PM_HWND hwnd, const scroll_state &s) {
  PM_RECT r = rect_of(hwnd);
  bool v = vertical(hwnd);
  geometry g;
  g.length = v ? r.yTop : r.xRight;
  int32_t across = v ? r.xRight : r.yTop;
  g.arrow = std::min(across, g.length / 2);
  int32_t shaft = std::max(0, g.length - 2 * g.arrow);
  if (s.total > 0 && s.visible > 0 && s.visible < s.total)
    g.thumb = std::max(8, shaft * s.visible / s.total);
  else if (s.total > 0 && s.visible >= s.total)
    g.thumb = shaft;
  else
    g.thumb = std::min(shaft, std::max(8, across));
  g.thumb = std::min(g.thumb, shaft);
  g.travel = shaft - g.thumb;
  return g;
}

int32_t thumb_start(const geometry &g, const scroll_state &s, int32_t pos) {
  int32_t n = s.last - s.first;
  if (n <= 0) return g.arrow;
  return g.arrow + static_cast<int32_t>(static_cast<int64_t>(g.travel) * (pos - s.first) / n);
}

int32_t pos_from_thumb(const geometry &g, const scroll_state &s, int32_t start) {
  int32_t n = s.last - s.first;
  if (n <= 0 || g.travel <= 0) return s.first;
  int32_t off = std::clamp(start - g.arrow, 0, g.travel);
  return s.first + static_cast<int32_t>((static_cast<int64_t>(off) * n + g.travel / 2) / g.travel);
}

// Offset along the bar of a window point.
int32_t along(PM_HWND hwnd, PM_POINT p) {
  return vertical(hwnd) ? rect_of(hwnd).yTop - 1 - p.y : p.x;
}

// The rectangle of a stretch [a, b) along the bar.
PM_RECT stretch(PM_HWND hwnd, int32_t a, int32_t b) {
  PM_RECT r = rect_of(hwnd);
  if (vertical(hwnd)) return PM_RECT{0, r.yTop - b, r.xRight, r.yTop - a};
  return PM_RECT{a, 0, b, r.yTop};
}

void tell(PM_HWND hwnd, uint32_t cmd, int32_t pos) {
  PM_HWND o = owner_of(hwnd);
  if (!o) return;
  pm_sendMsg(o, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, pm_queryWindowId(hwnd),
             mp2s(static_cast<uint32_t>(pos), cmd));
}

// A triangle pointing to the start (up / left) or the end of the bar.
void arrow_glyph(PM_HPS ps, const PM_RECT &r, bool vert, bool to_start) {
  int32_t cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2;
  int32_t size = std::max(2, std::min(r.xRight - r.xLeft, r.yTop - r.yBottom) / 4);
  for (int32_t i = 0; i < size; ++i) {
    int32_t half = i;  // row i from the tip has width 2 * i + 1
    int32_t off = to_start ? i - size / 2 : size / 2 - i;
    if (vert)
      fill(ps, {cx - half, cy - off, cx + half + 1, cy - off + 1}, kInk);
    else
      fill(ps, {cx + off, cy - half, cx + off + 1, cy + half + 1}, kInk);
  }
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  scroll_state *s = state_of<scroll_state>(hwnd);
  PM_RECT r = rect_of(hwnd);
  fill(ps, r, kFace);
  if (s) {
    geometry g = geometry_of(hwnd, *s);
    bool v = vertical(hwnd);
    PM_RECT a0 = stretch(hwnd, 0, g.arrow), a1 = stretch(hwnd, g.length - g.arrow, g.length);
    fill(ps, stretch(hwnd, g.arrow, g.length - g.arrow), kField);
    edge3d(ps, a0, s->mode != track::line_up);
    edge3d(ps, a1, s->mode != track::line_down);
    bool enabled = pm_isWindowEnabled(hwnd) && s->last > s->first;
    if (enabled) {
      arrow_glyph(ps, a0, v, true);
      arrow_glyph(ps, a1, v, false);
      int32_t t0 = thumb_start(g, *s, s->mode == track::thumb ? s->track_pos : s->pos);
      PM_RECT th = stretch(hwnd, t0, t0 + g.thumb);
      fill(ps, th, kFace);
      outline(ps, th, kInk);
      edge3d(ps, inset(th, 1), true);
    }
  }
  pm_endPaint(hwnd, ps);
}

void set_pos(PM_HWND hwnd, scroll_state &s, int32_t pos) {
  pos = s.last >= s.first ? std::clamp(pos, s.first, s.last) : s.first;
  if (pos != s.pos) {
    s.pos = pos;
    pm_invalidateRect(hwnd, nullptr, 0);
  }
}

PM_MR scroll_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  scroll_state *s = state_of<scroll_state>(hwnd);
  switch (msg) {
    case WM_CREATE:
      make_state<scroll_state>(hwnd);
      return 0;
    case WM_DESTROY:
      free_state<scroll_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case SBM_SETSCROLLBAR:
      s->first = shi16(mp2) < slo16(mp2) ? shi16(mp2) : slo16(mp2);
      s->last = shi16(mp2) < slo16(mp2) ? slo16(mp2) : shi16(mp2);
      s->pos = s->first;
      set_pos(hwnd, *s, slo16(mp1));
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    case SBM_SETPOS:
      set_pos(hwnd, *s, slo16(mp1));
      return 1;
    case SBM_QUERYPOS:
      return static_cast<uint16_t>(s->pos);
    case SBM_QUERYRANGE:
      return mp2s(static_cast<uint32_t>(s->first), static_cast<uint32_t>(s->last));
    case SBM_SETTHUMBSIZE:
      s->visible = lo16(mp1);
      s->total = hi16(mp1);
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    case WM_ENABLE:
      pm_invalidateRect(hwnd, nullptr, 0);
      return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (!pm_isWindowEnabled(hwnd) || s->last <= s->first) return 1;
      geometry g = geometry_of(hwnd, *s);
      int32_t t = along(hwnd, mouse_of(mp1));
      int32_t t0 = thumb_start(g, *s, s->pos);
      uint32_t cmd = 0;
      if (t < g.arrow) {
        s->mode = track::line_up, cmd = SB_LINEUP;
      } else if (t >= g.length - g.arrow) {
        s->mode = track::line_down, cmd = SB_LINEDOWN;
      } else if (t < t0) {
        s->mode = track::page_up, cmd = SB_PAGEUP;
      } else if (t >= t0 + g.thumb) {
        s->mode = track::page_down, cmd = SB_PAGEDOWN;
      } else {
        s->mode = track::thumb;
        s->grab = t - t0;
        s->track_pos = s->pos;
      }
      pm_setCapture(hwnd);
      pm_invalidateRect(hwnd, nullptr, 0);
      if (cmd) tell(hwnd, cmd, s->pos);
      return 1;
    }
    case WM_MOUSEMOVE:
      if (s->mode == track::thumb) {
        geometry g = geometry_of(hwnd, *s);
        int32_t p = pos_from_thumb(g, *s, along(hwnd, mouse_of(mp1)) - s->grab);
        if (p != s->track_pos) {
          s->track_pos = p;
          if (pm_queryWindowStyle(hwnd) & SBS_AUTOTRACK) s->pos = p;
          pm_invalidateRect(hwnd, nullptr, 0);
          tell(hwnd, SB_SLIDERTRACK, p);
        }
      }
      return 1;
    case WM_BUTTON1UP: {
      if (s->mode == track::none) return 1;
      track m = s->mode;
      s->mode = track::none;
      pm_setCapture(0);
      pm_invalidateRect(hwnd, nullptr, 0);
      if (m == track::thumb) tell(hwnd, SB_SLIDERPOSITION, s->track_pos);
      tell(hwnd, SB_ENDSCROLL, 0);
      return 1;
    }
    case WM_CHAR: {
      key k = key_of(mp1, mp2);
      if (!(k.flags & KC_VIRTUALKEY) || k.alt() || !pm_isWindowEnabled(hwnd)) break;
      bool v = vertical(hwnd);
      uint32_t cmd = 0;
      int32_t pos = s->pos;
      switch (k.vk) {
        case VK_UP: cmd = v ? SB_LINEUP : 0; break;
        case VK_DOWN: cmd = v ? SB_LINEDOWN : 0; break;
        case VK_LEFT: cmd = v ? 0 : SB_LINELEFT; break;
        case VK_RIGHT: cmd = v ? 0 : SB_LINERIGHT; break;
        case VK_PAGEUP: cmd = SB_PAGEUP; break;
        case VK_PAGEDOWN: cmd = SB_PAGEDOWN; break;
        case VK_HOME: cmd = SB_SLIDERPOSITION, pos = s->first; break;
        case VK_END: cmd = SB_SLIDERPOSITION, pos = s->last; break;
        default: break;
      }
      if (!cmd) break;
      if (!k.up()) tell(hwnd, cmd, pos);
      else tell(hwnd, SB_ENDSCROLL, 0);
      return 1;
    }
    case WM_QUERYDLGCODE:
      return DLGC_SCROLLBAR;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_scroll(WC_SCROLLBAR, scroll_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_scroll
