// Window services of the dialog boxes: one pointer per window (the item
// object of a control) in window word 0, enabling and activating a dialog
// box, and the lookup of a child by its predefined class.
#include <cstdio>
#include <cstring>

#include "veq/dbw.h"
#include "veq/osd_win.h"
#include "veq/pm.h"

namespace {
constexpr int32_t kPropertyWord = 0;
}  // namespace

extern "C" {

int dbw_win_addProperty(PM_HWND hwnd, void *value) {
  if (!hwnd) return 0;
  return osd_win_addProperty(hwnd, kPropertyWord, value);
}

void *dbw_win_getProperty(PM_HWND hwnd) {
  if (!hwnd) return nullptr;
  return osd_win_getProperty(hwnd, kPropertyWord);
}

int dbw_win_removeProperty(PM_HWND hwnd) { return osd_win_removeProperty(hwnd, kPropertyWord); }

int dbw_enable_dbox(PM_HWND hwnd, int enable, int activate) {
  if (!enable) return osd_win_disable(hwnd);
  int rc = osd_win_enable(hwnd);
  if (activate) {
    osd_win_activate(hwnd);
    rc = osd_win_bringToTop(hwnd);
  }
  return rc;
}

PM_HWND dbw_apiGetChildHwnd(PM_HWND parent, int classNumber) {
  char want[16];
  std::snprintf(want, sizeof want, "#%u", static_cast<unsigned>(classNumber & 0xFFFF));
  for (PM_HWND w = pm_queryWindow(parent, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT)) {
    char cls[33] = {};
    if (osd_win_getClassName(w, cls, sizeof cls) && std::strcmp(cls, want) == 0) return w;
  }
  return 0;
}

}  // extern "C"
