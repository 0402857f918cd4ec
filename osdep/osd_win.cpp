// Windows: creation and destruction, state, focus, subclassing, properties
// (window words), child enumeration, text and painting, and the colour and
// brush operations that have no meaning on this platform.
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace {

struct EnumCall {
  OSD_ENUMPROC fn;
  void *user;
};

// Every child is visited whatever the callback answers.
int enumOne(PM_HWND child, void *user) {
  auto *call = static_cast<EnumCall *>(user);
  call->fn(child, call->user);
  return 1;
}

}  // namespace

extern "C" {

PM_HWND osd_win_create(const char *className, const char *text, uint32_t style, int32_t x,
                       int32_t y, int32_t cx, int32_t cy, PM_HWND parent, PM_HWND owner,
                       PM_HWND insertBehind, uint32_t id) {
  return pm_createWindow(parent, className, text, style, x, y, cx, cy, owner, insertBehind, id,
                         nullptr, nullptr);
}

int osd_win_destroy(PM_HWND hwnd) { return pm_destroyWindow(hwnd); }

int osd_win_show(PM_HWND hwnd) { return pm_showWindow(hwnd, 1); }

int osd_win_hide(PM_HWND hwnd) { return pm_showWindow(hwnd, 0); }

int osd_win_showNoActive(PM_HWND hwnd) { return pm_showWindow(hwnd, 1); }

int osd_win_enable(PM_HWND hwnd) { return pm_enableWindow(hwnd, 1); }

int osd_win_disable(PM_HWND hwnd) { return pm_enableWindow(hwnd, 0); }

int osd_win_isEnabled(PM_HWND hwnd) { return pm_isWindowEnabled(hwnd); }

int osd_win_isDisabled(PM_HWND hwnd) { return pm_isWindowEnabled(hwnd) ? 0 : 1; }

int osd_win_isVisible(PM_HWND hwnd) { return pm_isWindowVisible(hwnd); }

int osd_win_isWindow(PM_HWND hwnd) {
  if (hwnd == PM_HWND_DESKTOP) return 1;
  PM_HAB hab = pm_queryAnchorBlock(hwnd);
  if (!hab) return 0;
  return pm_isWindow(hab, hwnd) ? 1 : 0;
}

int osd_win_IsIconic(PM_HWND hwnd) { return (pm_queryWindowStyle(hwnd) & WS_MINIMIZED) ? 1 : 0; }

int osd_win_setFocus(PM_HWND hwnd) { return pm_setFocus(hwnd); }

PM_HWND osd_win_getFocus(void) { return pm_queryFocus(); }

int osd_win_activate(PM_HWND hwnd) { return pm_setActiveWindow(hwnd); }

PM_HWND osd_win_getParentHandle(PM_HWND hwnd) { return pm_queryWindow(hwnd, QW_PARENT); }

uint32_t osd_win_getWindowStyle(PM_HWND hwnd) { return pm_queryWindowStyle(hwnd); }

uint32_t osd_win_setWindowStyle(PM_HWND hwnd, uint32_t style) {
  return pm_setWindowStyle(hwnd, style);
}

PM_WNDPROC osd_win_setSubClass(PM_HWND hwnd, PM_WNDPROC proc) {
  return pm_subclassWindow(hwnd, proc);
}

PM_WNDPROC osd_win_removeSubClass(PM_HWND hwnd, PM_WNDPROC previous) {
  return pm_subclassWindow(hwnd, previous);
}

PM_WNDPROC osd_win_getWindowProc(PM_HWND hwnd) { return pm_queryWindowProc(hwnd); }

int osd_win_addProperty(PM_HWND hwnd, int32_t offset, void *value) {
  return pm_setWindowPtr(hwnd, offset, value);
}

void *osd_win_getProperty(PM_HWND hwnd, int32_t offset) {
  return pm_queryWindowPtr(hwnd, offset);
}

int osd_win_removeProperty(PM_HWND hwnd, int32_t offset) {
  return pm_setWindowPtr(hwnd, offset, nullptr);
}

int osd_win_enumChildWindows(PM_HWND hwnd, OSD_ENUMPROC fn, void *user) {
  if (!fn) return 0;
  EnumCall call{fn, user};
  return pm_enumChildren(hwnd, enumOne, &call) ? 1 : 0;
}

int32_t osd_win_getText(PM_HWND hwnd, char *buf, int32_t length) {
  if (!buf || length < 0) return 0;
  return pm_queryWindowText(hwnd, buf, length + 1);
}

int32_t osd_win_getTextLength(PM_HWND hwnd) { return pm_queryWindowTextLength(hwnd); }

int osd_win_setText(PM_HWND hwnd, const char *text) { return pm_setWindowText(hwnd, text); }

PM_HPS osd_win_beginPaint(PM_HWND hwnd, PM_RECT *update) { return pm_beginPaint(hwnd, update); }

int osd_win_endPaint(PM_HWND hwnd, PM_RECT *, PM_HPS ps) { return pm_endPaint(hwnd, ps); }

int osd_win_update(PM_HWND hwnd) { return pm_updateWindow(hwnd); }

int osd_win_invalidateRect(PM_HWND hwnd, const PM_RECT *rect) {
  return pm_invalidateRect(hwnd, rect, 1);
}

int32_t osd_win_drawText(PM_HPS ps, const char *text, int32_t len, uint32_t flags,
                         PM_RECT *rect) {
  if (!text || !rect) return -1;
  return pm_gpiDrawText(ps, text, len, rect, 0, 0, flags | DT_TEXTATTRS);
}

int osd_win_getTextExtent(PM_HPS ps, const char *text, int32_t len, int32_t extent[2]) {
  PM_POINT box[TXTBOX_COUNT];
  if (!text || !extent || !pm_gpiQueryTextBox(ps, text, len, box)) return 0;
  extent[0] = box[TXTBOX_BOTTOMRIGHT].x - box[TXTBOX_BOTTOMLEFT].x;
  extent[1] = box[TXTBOX_BOTTOMRIGHT].y - box[TXTBOX_BOTTOMLEFT].y;
  return 1;
}

int32_t osd_win_getTextExtentWidth(PM_HPS ps, const char *text, int32_t len) {
  int32_t extent[2];
  return osd_win_getTextExtent(ps, text, len, extent) ? extent[0] : 0;
}

PM_HPS osd_win_getWindowDC(PM_HWND hwnd) { return pm_getPS(hwnd); }

int osd_win_releaseWindowDC(PM_HWND hwnd, PM_HPS ps) { return pm_releasePS(hwnd, ps); }

int32_t osd_win_getBkBrush(PM_HWND) { return 0; }
int32_t osd_win_setBkBrush(PM_HWND, int32_t) { return 0; }
int32_t osd_win_setTextColor(PM_HPS, int32_t) { return 0; }
int32_t osd_win_setBackColor(PM_HPS, int32_t) { return 0; }
int32_t osd_win_setBackMode(PM_HPS, int32_t) { return 0; }
int32_t osd_win_getSystemColor(int32_t) { return 0; }

}  // extern "C"
