// The text cursor of the process (veq/pm.h): one record, owned by a window,
// and drawn by the back end over the window on the screen.
#include <mutex>

#include "pm_internal.h"
#include "veq/pm.h"

namespace {

using namespace veq::pm;

std::mutex g_mu;
PM_CURSORINFO g_cursor{};

// Hands the cursor as it now is to the back end: its top-level window and
// its place there, or nothing when it is hidden or gone. Called without any
// lock held, as the back end's calls must be.
void pm_cursorToScreen(const PM_CURSORINFO &c) {
  if (!core().back) return;
  back_window *bw = nullptr;
  PM_RECT r{};
  if (c.hwnd != 0 && c.shown != 0) {
    PM_HWND top = c.hwnd;
    for (PM_HWND p; (p = pm_queryWindow(top, QW_PARENT)) != 0 && p != PM_HWND_DESKTOP;) top = p;
    PM_POINT pt{c.x, c.y};
    pm_mapWindowPoints(c.hwnd, top, &pt, 1);
    r = PM_RECT{pt.x, pt.y, pt.x + c.cx, pt.y + c.cy};
    std::lock_guard lk(core().mu);
    window *w = find(top);
    if (w && w->back && (w->style & WS_VISIBLE)) bw = w->back.get();
  }
  core().back->cursor(bw, r, (c.fs & CURSOR_FLASH) != 0);
}

}  // namespace

extern "C" {

VEQ_API int pm_createCursor(PM_HWND hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t fs) {
  if (hwnd == 0 || pm_isWindow(0, hwnd) == 0) return 0;
  PM_CURSORINFO now;
  {
    std::lock_guard lk(g_mu);
    if ((fs & CURSOR_SETPOS) != 0 && g_cursor.hwnd == hwnd) {
      g_cursor.x = x;
      g_cursor.y = y;
    } else {
      g_cursor = PM_CURSORINFO{hwnd, x, y, cx, cy, fs & ~CURSOR_SETPOS, 0};
    }
    now = g_cursor;
  }
  pm_cursorToScreen(now);
  return 1;
}

VEQ_API int pm_showCursor(PM_HWND hwnd, int show) {
  PM_CURSORINFO now;
  {
    std::lock_guard lk(g_mu);
    if (hwnd == 0 || g_cursor.hwnd != hwnd) return 0;
    g_cursor.shown = show != 0 ? 1 : 0;
    now = g_cursor;
  }
  pm_cursorToScreen(now);
  return 1;
}

VEQ_API int pm_destroyCursor(PM_HWND hwnd) {
  {
    std::lock_guard lk(g_mu);
    if (hwnd == 0 || g_cursor.hwnd != hwnd) return 0;
    g_cursor = PM_CURSORINFO{};
  }
  pm_cursorToScreen(PM_CURSORINFO{});
  return 1;
}

VEQ_API int pm_queryCursorInfo(PM_CURSORINFO *info) {
  if (info == nullptr) return 0;
  std::lock_guard lk(g_mu);
  *info = g_cursor;
  return g_cursor.hwnd != 0 ? 1 : 0;
}

}  // extern "C"
