// Input and screen changes reported by the back ends (and injected by
// tests), turned into messages on the threads that own the windows.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "pm_internal.h"
#include "veq/pm_ctl.h"

namespace veq::pm {
namespace {

bool is_button_down(uint32_t msg) {
  return msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN;
}

// Runs fn on the thread owning hwnd; false when the window is not known.
bool on_owner(PM_HWND hwnd, std::function<void()> fn) {
  std::shared_ptr<queue> q;
  {
    std::lock_guard lk(core().mu);
    window *w = find(hwnd);
    if (!w || !w->q) return false;
    q = w->q;
  }
  run_on(q, std::move(fn));
  return true;
}

// The nearest frame holding w (w itself included), or null (under the lock).
window *frame_of(window *w) {
  for (; w && w->hwnd != PM_HWND_DESKTOP; w = find(w->parent)) {
    if (w->class_name == WC_FRAME) return w;
  }
  return nullptr;
}

// A button went down over the disabled window w (under the lock): its
// frame is asked on its own thread, and a window it names other than
// itself comes to the top of its siblings and takes the focus.
void ask_focus_chain(window *w) {
  window *f = frame_of(w);
  if (!f || !f->q) return;
  const PM_HWND frame = f->hwnd;
  run_on(f->q, [frame] {
    const auto chosen = static_cast<PM_HWND>(pm_sendMsg(frame, WM_QUERYFOCUSCHAIN, QFC_ACTIVE, frame));
    if (chosen == 0 || chosen == frame) return;
    pm_setWindowPos(chosen, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    pm_setFocus(chosen);
  });
}

}  // namespace

void back_mouse(uint32_t msg, int32_t x, int32_t y, uint16_t kc) {
  core().set_pointer(PM_POINT{x, y});
  if (!msg) return;
  std::lock_guard lk(core().mu);
  core_state &s = core();
  // The buttons are keys too (VK_BUTTON1..3 of pm_getKeyState), down from
  // the press (or second press) to the release, wherever the pointer is.
  if (msg >= WM_BUTTON1DOWN && msg <= WM_BUTTON3DBLCLK) {
    uint32_t i = msg - WM_BUTTON1DOWN;
    uint8_t vk = static_cast<uint8_t>(VK_BUTTON1 + i / 3);
    if (i % 3 == 1) {
      s.key_down[vk] = 0;
    } else {
      if (!s.key_down[vk]) ++s.key_toggle[vk];
      s.key_down[vk] = 1;
    }
  }
  window *desk = find(PM_HWND_DESKTOP);
  if (!desk) return;
  PM_HWND target = s.capture;
  if (!target) {
    target = window_from_point_locked(desk, PM_POINT{x, y}, true);
    window *t = find(target);
    // No window there, or a disabled one: the input is dropped. A button
    // pressed over a disabled window asks its frame where the focus goes.
    if (!t || target == PM_HWND_DESKTOP) return;
    if (!enabled_chain(t)) {
      if (is_button_down(msg)) ask_focus_chain(t);
      return;
    }
  }
  window *t = find(target);
  if (!t || !t->q) return;
  PM_POINT o = origin_of(t);
  PM_MP mp1 = static_cast<uint16_t>(x - o.x) | static_cast<PM_MP>(static_cast<uint16_t>(y - o.y)) << 16;
  PM_MP mp2 = static_cast<PM_MP>(kc) << 16;
  if (!is_button_down(msg)) {
    post_local(t, msg, mp1, mp2);
    return;
  }
  // The window is asked with WM_HITTEST first (it sees which window is
  // active before the click). HT_DISCARD drops the click, HT_ERROR drops
  // it with the alarm; otherwise the click activates the top-level window
  // it lands in and is then delivered. The click waits in its place in the
  // queue while the owner thread decides (it runs the hit test before it
  // takes any posted message).
  window *top = top_of(t);
  PM_HWND th = top && top->hwnd != s.active ? top->hwnd : 0;
  static std::atomic<uint32_t> holds{0};
  uint32_t hold = ++holds;
  if (hold == 0) hold = ++holds;  // 0 marks a message not held
  const std::shared_ptr<queue> q = t->q;
  std::lock_guard ql(q->mu);
  if (!q->alive) return;
  q->posted.push_back(posted_msg{make_msg(target, msg, mp1, mp2), false, hold});
  q->actions.push_back([q, target, mp1, th, hold] {
    const auto hit = static_cast<int32_t>(pm_sendMsg(target, WM_HITTEST, mp1, 0));
    const bool drop = hit == HT_DISCARD || hit == HT_ERROR;
    if (hit == HT_ERROR) pm_alarm();
    if (!drop && th) {
      const PM_MR chosen = pm_sendMsg(th, WM_QUERYFOCUSCHAIN, QFC_SELECTACTIVE, th);
      pm_setActiveWindow(chosen != 0 ? static_cast<PM_HWND>(chosen) : th);
    }
    std::lock_guard lk(q->mu);
    auto it = std::find_if(q->posted.begin(), q->posted.end(), [hold](const posted_msg &p) { return p.hold == hold; });
    if (it == q->posted.end()) return;
    if (drop)
      q->posted.erase(it);
    else
      it->hold = 0;
    q->cv.notify_all();
  });
  q->cv.notify_all();
}

void back_key(uint16_t flags, uint8_t repeat, uint8_t scan, uint16_t ch, uint16_t vk) {
  std::lock_guard lk(core().mu);
  core_state &s = core();
  if ((flags & KC_VIRTUALKEY) && vk < 256) {
    if (flags & KC_KEYUP) {
      s.key_down[vk] = 0;
    } else {
      if (!s.key_down[vk]) ++s.key_toggle[vk];
      s.key_down[vk] = 1;
      // Insert alone switches the insert mode of every edit control.
      if (vk == VK_INSERT && !(flags & (KC_SHIFT | KC_CTRL | KC_ALT))) s.insert_mode = !s.insert_mode;
    }
  }
  window *t = find(s.focus ? s.focus : s.active);
  if (!t || !enabled_chain(t)) return;
  PM_MP mp1 = flags | static_cast<PM_MP>(repeat) << 16 | static_cast<PM_MP>(scan) << 24;
  PM_MP mp2 = ch | static_cast<PM_MP>(vk) << 16;
  post_key(t, mp1, mp2);
}

void back_configure(PM_HWND hwnd, const PM_RECT &rect) {
  PM_RECT r = rect;
  on_owner(hwnd, [hwnd, r] {
    set_window_pos(hwnd, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                   SWP_MOVE | SWP_SIZE, true);
  });
}

void back_close(PM_HWND hwnd) { pm_postMsg(hwnd, WM_CLOSE, 0, 0); }

void back_activate(PM_HWND hwnd, bool active) {
  on_owner(hwnd, [hwnd, active] {
    if (active)
      pm_setActiveWindow(hwnd);
    else if (pm_queryActiveWindow() == hwnd)
      deactivate_all();
  });
}

void back_expose(PM_HWND hwnd, const PM_RECT *rect) {
  PM_RECT r{0, 0, 0, 0};
  bool all = rect == nullptr;
  if (rect) r = *rect;
  on_owner(hwnd, [hwnd, r, all] {
    PM_RECT area = r;
    if (all) {
      std::lock_guard lk(core().mu);
      window *w = find(hwnd);
      if (!w) return;
      area = PM_RECT{0, 0, w->cx, w->cy};
    }
    present(hwnd, area);
  });
}

}  // namespace veq::pm

using namespace veq::pm;

extern "C" {

VEQ_API int pm_headlessMouse(uint32_t msg, int32_t x, int32_t y, uint16_t kc) {
  if (!core_start()) return 0;
  back_mouse(msg, x, y, kc);
  return 1;
}

VEQ_API int pm_headlessKey(uint16_t flags, uint8_t scan, uint16_t ch, uint16_t vk) {
  if (!core_start()) return 0;
  back_key(flags, 1, scan, ch, vk);
  return 1;
}

VEQ_API int pm_headlessChars(const char *text) {
  if (!text || !core_start()) return 0;
  for (const char *p = text; *p; ++p) back_key(KC_CHAR, 1, 0, static_cast<uint8_t>(*p), 0);
  return 1;
}

}  // extern "C"
