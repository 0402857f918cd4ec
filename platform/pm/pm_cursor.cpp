// The text cursor of the process (veq/pm.h): one record, owned by a window.
#include <mutex>

#include "veq/pm.h"

namespace {

std::mutex g_mu;
PM_CURSORINFO g_cursor{};

}  // namespace

extern "C" {

VEQ_API int pm_createCursor(PM_HWND hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t fs) {
  if (hwnd == 0 || pm_isWindow(0, hwnd) == 0) return 0;
  std::lock_guard lk(g_mu);
  if ((fs & CURSOR_SETPOS) != 0 && g_cursor.hwnd == hwnd) {
    g_cursor.x = x;
    g_cursor.y = y;
    return 1;
  }
  g_cursor = PM_CURSORINFO{hwnd, x, y, cx, cy, fs & ~CURSOR_SETPOS, 0};
  return 1;
}

VEQ_API int pm_showCursor(PM_HWND hwnd, int show) {
  std::lock_guard lk(g_mu);
  if (hwnd == 0 || g_cursor.hwnd != hwnd) return 0;
  g_cursor.shown = show != 0 ? 1 : 0;
  return 1;
}

VEQ_API int pm_destroyCursor(PM_HWND hwnd) {
  std::lock_guard lk(g_mu);
  if (hwnd == 0 || g_cursor.hwnd != hwnd) return 0;
  g_cursor = PM_CURSORINFO{};
  return 1;
}

VEQ_API int pm_queryCursorInfo(PM_CURSORINFO *info) {
  if (info == nullptr) return 0;
  std::lock_guard lk(g_mu);
  // A cursor whose window went away is gone with it.
  if (g_cursor.hwnd != 0 && pm_isWindow(0, g_cursor.hwnd) == 0) g_cursor = PM_CURSORINFO{};
  *info = g_cursor;
  return g_cursor.hwnd != 0 ? 1 : 0;
}

}  // extern "C"
