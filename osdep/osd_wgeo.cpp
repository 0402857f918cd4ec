// Windows: geometry, coordinate mapping, z-order and the mouse pointer.
//
// Coordinates grow to the right and upwards; a window's own coordinates
// have their origin at its bottom-left corner, desktop coordinates are the
// screen's.
#include "veq/osd_win.h"
#include "veq/pm.h"

namespace {

// The window's rectangle in desktop coordinates.
bool desktopRect(PM_HWND hwnd, PM_RECT &r) {
  if (!pm_queryWindowRect(hwnd, &r)) return false;
  PM_POINT lowerLeft{r.xLeft, r.yBottom}, upperRight{r.xRight, r.yTop};
  if (!pm_mapWindowPoints(hwnd, PM_HWND_DESKTOP, &lowerLeft, 1) ||
      !pm_mapWindowPoints(hwnd, PM_HWND_DESKTOP, &upperRight, 1))
    return false;
  r = PM_RECT{lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y};
  return true;
}

}  // namespace

extern "C" {

int osd_win_setWindowPos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y, int32_t cx,
                         int32_t cy) {
  return pm_setWindowPos(hwnd, behind, x, y, cx, cy, SWP_ZORDER | SWP_HIDE);
}

int osd_win_bringToTop(PM_HWND hwnd) {
  return pm_setWindowPos(hwnd, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
}

int osd_win_getWindowRect(PM_HWND hwnd, PM_RECT *rect) {
  PM_RECT r;
  if (!rect || !desktopRect(hwnd, r)) return 0;
  *rect = r;
  return 1;
}

int osd_win_getClientRect(PM_HWND hwnd, PM_RECT *rect) {
  if (!rect) return 0;
  return pm_queryWindowRect(hwnd, rect);
}

int osd_win_mapPoint(PM_HWND from, PM_HWND to, PM_POINT *pt) {
  if (!pt) return 0;
  return pm_mapWindowPoints(from, to, pt, 1);
}

int osd_win_windowToScreen(PM_HWND hwnd, PM_POINT *pt) {
  return osd_win_mapPoint(hwnd, PM_HWND_DESKTOP, pt);
}

int osd_win_getCursorPos(PM_HWND hwnd, PM_POINT *pt) {
  PM_POINT p;
  if (!pt || !pm_queryPointerPos(&p) || !pm_mapWindowPoints(PM_HWND_DESKTOP, hwnd, &p, 1))
    return 0;
  *pt = p;
  return 1;
}

PM_HWND osd_win_childWindowFromPoint(PM_HWND hwnd, const PM_POINT *pt) {
  return pm_windowFromPoint(hwnd, pt, 0);
}

int osd_win_pointInChildWindow(PM_HWND parent, PM_HWND child, const PM_POINT *pt) {
  PM_RECT r;
  if (!pt || !desktopRect(child, r)) return 0;
  int32_t cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
  PM_POINT corner{r.xLeft, r.yBottom};
  if (!pm_mapWindowPoints(PM_HWND_DESKTOP, parent, &corner, 1)) return 0;
  // Edges included: the right and top edge count as inside too.
  return pt->x >= corner.x && pt->x <= corner.x + cx && pt->y >= corner.y &&
                 pt->y <= corner.y + cy
             ? 1
             : 0;
}

int osd_win_leftButtonClick(PM_HWND hwnd, int32_t x, int32_t y) {
  PM_MP pos = (static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) & 0xFFFFu) << 16;
  int down = pm_postMsg(hwnd, WM_BUTTON1DOWN, pos, 0);
  int up = pm_postMsg(hwnd, WM_BUTTON1UP, pos, 0);
  return down && up ? 1 : 0;
}

void osd_win_wmButtonDownPoint(PM_POINT *pt, PM_MP mp1, PM_MP) {
  if (!pt) return;
  pt->x = static_cast<int32_t>(mp1 & 0xFFFFu);
  pt->y = static_cast<int32_t>((mp1 >> 16) & 0xFFFFu);
}

}  // extern "C"
