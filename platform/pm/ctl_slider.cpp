// The slider: an arm moving along a shaft of `track length` pixels (arm
// positions 0 .. length - 1 from the home end), scale 1 with
// usScale1Increments ticks spread over the track, tick lengths, scale texts
// and detents. The user moves the arm with the cursor keys (one tick) or
// the mouse (SLN_SLIDERTRACK while dragging); each move by the user ends
// with SLN_CHANGE (mp2 the arm position in pixels). Setting the arm with
// SLM_SETSLIDERINFO does not notify.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_slider {
namespace {

constexpr int32_t kArmLong = 10;   // along the shaft
constexpr int32_t kArmCross = 16;  // across it
constexpr int32_t kMargin = kArmLong / 2 + 1;

struct slider_state {
  uint32_t increments = 1;
  uint32_t spacing = 0;
  int32_t arm = 0;  // pixels from home
  std::vector<uint32_t> tick_size;
  std::vector<std::string> scale_text;
  std::map<uint32_t, int32_t> detents;  // id -> pixels from home
  uint32_t next_detent = 1;
  bool dragging = false;
};

bool vertical(PM_HWND hwnd) { return pm_queryWindowStyle(hwnd) & SLS_VERTICAL; }

int32_t track_length(PM_HWND hwnd, const slider_state &s) {
  PM_RECT r = rect_of(hwnd);
  int32_t room = (vertical(hwnd) ? r.yTop : r.xRight) - 2 * kMargin;
  int32_t len = s.spacing && s.increments > 1 ? static_cast<int32_t>(s.spacing * (s.increments - 1) + 1)
                                              : room;
  return std::max(1, std::min(len, std::max(1, room)));
}

int32_t tick_pixel(PM_HWND hwnd, const slider_state &s, uint32_t tick) {
  if (s.increments <= 1) return 0;
  int32_t len = track_length(hwnd, s);
  return static_cast<int32_t>((static_cast<int64_t>(tick) * (len - 1) + (s.increments - 1) / 2) /
                              (s.increments - 1));
}

uint32_t nearest_tick(PM_HWND hwnd, const slider_state &s, int32_t px) {
  uint32_t best = 0;
  int32_t dist = INT32_MAX;
  for (uint32_t i = 0; i < s.increments; ++i) {
    int32_t d = std::abs(tick_pixel(hwnd, s, i) - px);
    if (d < dist) dist = d, best = i;
  }
  return best;
}

// Window point of an offset along the track, and back. Home is left or
// bottom unless SLS_HOMERIGHT / SLS_HOMETOP.
PM_POINT point_of(PM_HWND hwnd, const slider_state &s, int32_t px) {
  PM_RECT r = rect_of(hwnd);
  bool far_home = pm_queryWindowStyle(hwnd) & SLS_HOMERIGHT;
  int32_t len = track_length(hwnd, s);
  int32_t off = far_home ? len - 1 - px : px;
  if (vertical(hwnd)) return PM_POINT{r.xRight / 2, kMargin + off};
  return PM_POINT{kMargin + off, r.yTop / 2};
}

int32_t offset_of(PM_HWND hwnd, const slider_state &s, PM_POINT p) {
  bool far_home = pm_queryWindowStyle(hwnd) & SLS_HOMERIGHT;
  int32_t len = track_length(hwnd, s);
  int32_t off = std::clamp((vertical(hwnd) ? p.y : p.x) - kMargin, 0, len - 1);
  return far_home ? len - 1 - off : off;
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  slider_state *s = state_of<slider_state>(hwnd);
  PM_RECT r = rect_of(hwnd);
  fill(ps, r, kFace);
  if (s) {
    bool v = vertical(hwnd);
    int32_t len = track_length(hwnd, *s);
    PM_POINT a = point_of(hwnd, *s, 0), b = point_of(hwnd, *s, len - 1);
    PM_RECT shaft = v ? PM_RECT{a.x - 2, std::min(a.y, b.y), a.x + 2, std::max(a.y, b.y) + 1}
                      : PM_RECT{std::min(a.x, b.x), a.y - 2, std::max(a.x, b.x) + 1, a.y + 2};
    fill(ps, shaft, kField);
    edge3d(ps, shaft, false);
    PM_POINT arm = point_of(hwnd, *s, s->arm);
    if (pm_queryWindowStyle(hwnd) & SLS_RIBBONSTRIP) {
      PM_RECT rib = v ? PM_RECT{a.x - 1, std::min(a.y, arm.y), a.x + 1, std::max(a.y, arm.y) + 1}
                      : PM_RECT{std::min(a.x, arm.x), a.y - 1, std::max(a.x, arm.x) + 1, a.y + 1};
      fill(ps, rib, kSelBack);
    }
    for (uint32_t i = 0; i < s->increments && i < s->tick_size.size(); ++i) {
      int32_t size = static_cast<int32_t>(s->tick_size[i]);
      PM_POINT t = point_of(hwnd, *s, tick_pixel(hwnd, *s, i));
      if (size > 0) {
        if (v)
          fill(ps, {t.x + kArmCross / 2 + 1, t.y, t.x + kArmCross / 2 + 1 + size, t.y + 1}, kInk);
        else
          fill(ps, {t.x, t.y - kArmCross / 2 - 1 - size, t.x + 1, t.y - kArmCross / 2 - 1}, kInk);
      }
      if (i < s->scale_text.size() && !s->scale_text[i].empty()) {
        const std::string &st = s->scale_text[i];
        int32_t w = text_width(st, st.size()), h = char_box().cy;
        PM_RECT tr = v ? PM_RECT{t.x + kArmCross / 2 + 2 + size, t.y - h / 2,
                                 t.x + kArmCross / 2 + 2 + size + w + 1, t.y - h / 2 + h}
                       : PM_RECT{t.x - w / 2, t.y - kArmCross / 2 - 2 - size - h, t.x - w / 2 + w + 1,
                                 t.y - kArmCross / 2 - 2 - size};
        text(ps, st, tr, kInk, DT_LEFT);
      }
    }
    for (auto &d : s->detents) {
      PM_POINT p = point_of(hwnd, *s, d.second);
      if (v)
        fill(ps, {p.x - kArmCross / 2 - 4, p.y, p.x - kArmCross / 2 - 1, p.y + 1}, kInk);
      else
        fill(ps, {p.x, p.y + kArmCross / 2 + 1, p.x + 1, p.y + kArmCross / 2 + 4}, kInk);
    }
    PM_RECT box = v ? PM_RECT{arm.x - kArmCross / 2, arm.y - kArmLong / 2, arm.x + kArmCross / 2,
                              arm.y + kArmLong / 2}
                    : PM_RECT{arm.x - kArmLong / 2, arm.y - kArmCross / 2, arm.x + kArmLong / 2,
                              arm.y + kArmCross / 2};
    fill(ps, box, kFace);
    outline(ps, box, kInk);
    edge3d(ps, inset(box, 1), true);
  }
  pm_endPaint(hwnd, ps);
}

void move_arm(PM_HWND hwnd, slider_state &s, int32_t px, uint32_t code) {
  px = std::clamp(px, 0, track_length(hwnd, s) - 1);
  if (px != s.arm) {
    s.arm = px;
    pm_invalidateRect(hwnd, nullptr, 0);
  }
  if (code) notify(hwnd, code, static_cast<PM_MP>(s.arm));
}

PM_MR slider_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  slider_state *s = state_of<slider_state>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      s = make_state<slider_state>(hwnd);
      auto *cd = reinterpret_cast<const PM_SLDCDATA *>(mp1);
      if (cd && cd->cbSize >= sizeof(PM_SLDCDATA)) {
        bool second = pm_queryWindowStyle(hwnd) & SLS_PRIMARYSCALE2;
        s->increments = std::max<uint32_t>(1, second ? cd->usScale2Increments : cd->usScale1Increments);
        s->spacing = second ? cd->usScale2Spacing : cd->usScale1Spacing;
      }
      s->tick_size.assign(s->increments, 0);
      s->scale_text.assign(s->increments, std::string());
      return 0;
    }
    case WM_DESTROY:
      free_state<slider_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  bool readonly = pm_queryWindowStyle(hwnd) & SLS_READONLY;
  switch (msg) {
    case WM_SIZE:
      s->arm = std::min(s->arm, track_length(hwnd, *s) - 1);
      return 0;
    case WM_SETFOCUS:
      notify(hwnd, mp2 ? SLN_SETFOCUS : SLN_KILLFOCUS);
      return 0;
    case SLM_QUERYSLIDERINFO: {
      int32_t len = track_length(hwnd, *s);
      switch (lo16(mp1)) {
        case SMA_SLIDERARMPOSITION:
          if (hi16(mp1) == SMA_INCREMENTVALUE) return nearest_tick(hwnd, *s, s->arm);
          return mp2s(static_cast<uint32_t>(s->arm), static_cast<uint32_t>(len));
        case SMA_SLIDERARMDIMENSIONS:
          return vertical(hwnd) ? mp2s(kArmCross, kArmLong) : mp2s(kArmLong, kArmCross);
        case SMA_SHAFTDIMENSIONS:
          return vertical(hwnd) ? mp2s(4, static_cast<uint32_t>(len)) : mp2s(static_cast<uint32_t>(len), 4);
        case SMA_SHAFTPOSITION: {
          PM_POINT p = point_of(hwnd, *s, 0);
          return mp2s(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
        }
      }
      return 0;
    }
    case SLM_SETSLIDERINFO:
      if (lo16(mp1) != SMA_SLIDERARMPOSITION) return 0;
      if (hi16(mp1) == SMA_INCREMENTVALUE) {
        if (lo16(mp2) >= s->increments) return 0;
        move_arm(hwnd, *s, tick_pixel(hwnd, *s, lo16(mp2)), 0);
      } else {
        move_arm(hwnd, *s, lo16(mp2), 0);
      }
      return 1;
    case SLM_SETTICKSIZE: {
      uint32_t tick = lo16(mp1), size = hi16(mp1);
      if (tick == SMA_SETALLTICKS) {
        std::fill(s->tick_size.begin(), s->tick_size.end(), size);
      } else {
        if (tick >= s->increments) return 0;
        s->tick_size[tick] = size;
      }
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    }
    case SLM_QUERYTICKSIZE:
      return lo16(mp1) < s->increments ? s->tick_size[lo16(mp1)] : 0;
    case SLM_QUERYTICKPOS: {
      if (lo16(mp1) >= s->increments) return 0;
      PM_POINT p = point_of(hwnd, *s, tick_pixel(hwnd, *s, lo16(mp1)));
      return mp2s(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
    }
    case SLM_SETSCALETEXT: {
      uint32_t tick = lo16(mp1);
      if (tick >= s->increments) return 0;
      const char *t = reinterpret_cast<const char *>(mp2);
      s->scale_text[tick] = t ? t : "";
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    }
    case SLM_QUERYSCALETEXT: {
      uint32_t tick = lo16(mp1), size = hi16(mp1);
      if (tick >= s->increments) return 0;
      const std::string &t = s->scale_text[tick];
      if (mp2 && size) {
        size_t n = std::min<size_t>(t.size(), size - 1);
        std::memcpy(reinterpret_cast<char *>(mp2), t.data(), n);
        reinterpret_cast<char *>(mp2)[n] = 0;
        return n;
      }
      return t.size();
    }
    case SLM_ADDDETENT: {
      int32_t px = lo16(mp1);
      if (px >= track_length(hwnd, *s)) return 0;
      uint32_t id = s->next_detent++;
      s->detents[id] = px;
      pm_invalidateRect(hwnd, nullptr, 0);
      return id;
    }
    case SLM_QUERYDETENTPOS: {
      auto it = s->detents.find(static_cast<uint32_t>(mp1));
      return it == s->detents.end() ? 0 : mp2s(static_cast<uint32_t>(it->second), 0);
    }
    case SLM_REMOVEDETENT: {
      bool ok = s->detents.erase(static_cast<uint32_t>(mp1)) > 0;
      if (ok) pm_invalidateRect(hwnd, nullptr, 0);
      return ok;
    }
    case WM_CHAR: {
      key k = key_of(mp1, mp2);
      if (!(k.flags & KC_VIRTUALKEY) || k.alt()) break;
      bool v = vertical(hwnd);
      bool far_home = pm_queryWindowStyle(hwnd) & SLS_HOMERIGHT;
      int dir = 0;
      if (k.vk == (v ? VK_UP : VK_RIGHT)) dir = far_home ? -1 : 1;
      else if (k.vk == (v ? VK_DOWN : VK_LEFT)) dir = far_home ? 1 : -1;
      else if (k.vk == VK_HOME) dir = -2;
      else if (k.vk == VK_END) dir = 2;
      if (!dir) break;
      if (k.up() || readonly) return 1;
      uint32_t tick = nearest_tick(hwnd, *s, s->arm);
      int32_t at = tick_pixel(hwnd, *s, tick);
      uint32_t to = tick;
      if (dir == -2) to = 0;
      else if (dir == 2) to = s->increments - 1;
      else if (dir > 0) to = at > s->arm ? tick : std::min(tick + 1, s->increments - 1);
      else to = at < s->arm ? tick : (tick ? tick - 1 : 0);
      move_arm(hwnd, *s, tick_pixel(hwnd, *s, to), SLN_CHANGE);
      return 1;
    }
    case WM_BUTTON1DOWN: {
      if (!pm_isWindowEnabled(hwnd)) return 1;
      pm_setFocus(hwnd);
      if (readonly) return 1;
      s->dragging = true;
      pm_setCapture(hwnd);
      int32_t px = offset_of(hwnd, *s, mouse_of(mp1));
      if (pm_queryWindowStyle(hwnd) & SLS_SNAPTOINCREMENT)
        px = tick_pixel(hwnd, *s, nearest_tick(hwnd, *s, px));
      move_arm(hwnd, *s, px, SLN_SLIDERTRACK);
      return 1;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        int32_t px = offset_of(hwnd, *s, mouse_of(mp1));
        if (px != s->arm) move_arm(hwnd, *s, px, SLN_SLIDERTRACK);
      }
      return 1;
    case WM_BUTTON1UP: {
      if (!s->dragging) return 1;
      s->dragging = false;
      pm_setCapture(0);
      int32_t px = s->arm;
      if (pm_queryWindowStyle(hwnd) & SLS_SNAPTOINCREMENT)
        px = tick_pixel(hwnd, *s, nearest_tick(hwnd, *s, px));
      move_arm(hwnd, *s, px, SLN_CHANGE);
      return 1;
    }
    case WM_QUERYDLGCODE:
      return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_slider(WC_SLIDER, slider_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_slider
