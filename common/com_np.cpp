// Moving a window's frame under a new parent (com_np_ChangeParent), for
// windows that a program moves into another program's or window's area.
#include <algorithm>
#include <vector>

#include "veq/com_np.h"
#include "veq/pm.h"

namespace {

int collect(PM_HWND child, void *user) {
  static_cast<std::vector<PM_HWND> *>(user)->push_back(child);
  return 1;
}

// Moves the child inside 0, 0, cx, cy: first its left and bottom edges, then
// its right and top edges (so a child larger than the window ends up
// passing the left or bottom edge).
void keepInside(PM_HWND child, int32_t cx, int32_t cy) {
  PM_SWP swp;
  if (!pm_queryWindowPos(child, &swp)) return;
  int32_t x = std::max(swp.x, 0), y = std::max(swp.y, 0);
  if (x + swp.cx > cx) x = cx - swp.cx;
  if (y + swp.cy > cy) y = cy - swp.cy;
  if (x != swp.x || y != swp.y) pm_setWindowPos(child, 0, x, y, 0, 0, SWP_MOVE);
}

}  // namespace

extern "C" {

int com_np_ChangeParent(PM_HWND hwnd, PM_HWND newParent) {
  PM_HWND frame = pm_queryWindow(hwnd, QW_PARENT);
  if (!frame || frame == PM_HWND_DESKTOP) return 0;
  PM_HWND oldParent = pm_queryWindow(frame, QW_PARENT);
  if (!pm_setParent(frame, newParent)) return 0;
  if (oldParent) pm_updateWindow(oldParent);

  PM_RECT area;
  if (!pm_queryWindowRect(newParent, &area)) return 0;
  pm_setWindowStyle(frame, pm_queryWindowStyle(frame) & ~(WS_MINIMIZED | WS_MAXIMIZED));
  pm_setWindowPos(frame, 0, 0, 0, area.xRight, area.yTop,
                  SWP_MOVE | SWP_SIZE | SWP_ACTIVATE | SWP_SHOW);

  PM_RECT own;
  if (!pm_queryWindowRect(hwnd, &own)) return 0;
  std::vector<PM_HWND> children;
  pm_enumChildren(hwnd, collect, &children);
  for (PM_HWND c : children) keepInside(c, own.xRight, own.yTop);
  return 1;
}

}  // extern "C"
