// Windows: messages, the message loop, classes, and the functions that read
// and rewrite keyboard messages.
//
// A keyboard message (WM_CHAR) carries its KC_ flags in the low byte of mp1
// and its value in mp2: the character in the low word, the virtual key in
// the high word.
#include "veq/osd_win.h"
#include "veq/pm.h"

namespace {

// Flags and value as the keyboard functions see them: the low byte of mp1,
// the 32-bit value of mp2.
uint32_t flagsOf(PM_MP mp1) { return static_cast<uint32_t>(mp1) & 0xFFu; }
uint32_t valueOf(PM_MP mp2) { return static_cast<uint32_t>(mp2); }

}  // namespace

extern "C" {

PM_MR osd_win_sendMessage(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return pm_sendMsg(hwnd, msg, mp1, mp2);
}

int osd_win_postMessage(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return pm_postMsg(hwnd, msg, mp1, mp2);
}

PM_MR osd_win_defProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

int osd_win_getMessage(PM_HAB hab, PM_QMSG *msg) {
  if (!msg) return 0;
  return pm_getMsg(hab, msg, 0, 0, 0);
}

int osd_win_translateMessage(PM_QMSG *) { return 0; }

PM_MR osd_win_dispatchMessage(PM_HAB hab, PM_QMSG *msg) {
  if (!msg) return 0;
  return pm_dispatchMsg(hab, msg);
}

PM_MR osd_win_callWindowProc(PM_WNDPROC proc, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return proc ? proc(hwnd, msg, mp1, mp2) : 0;
}

int osd_win_registerClass(PM_HAB hab, const char *name, uint32_t style, PM_WNDPROC proc) {
  if (!name || !proc) return 0;
  return pm_registerClass(hab, name, proc, style, 0) ? 1 : 0;
}

int osd_win_getClassName(PM_HWND hwnd, char *buf, int32_t size) {
  if (!buf || size <= 0) return 0;
  return pm_queryClassName(hwnd, buf, size) > 0 ? 1 : 0;
}

int32_t osd_win_getInputChar(PM_MP mp1, PM_MP mp2) {
  if (flagsOf(mp1) & (KC_CHAR | KC_CTRL | KC_ALT)) return valueOf(mp2) & 0xFFu;
  return 0;
}

int32_t osd_win_getVirtualKey(PM_MP mp1, PM_MP mp2) {
  if (flagsOf(mp1) & KC_VIRTUALKEY) return valueOf(mp2) >> 16;
  return 0;
}

int32_t osd_win_wMKeyDownGetVK(PM_MP mp1, PM_MP mp2) {
  uint32_t flags = flagsOf(mp1), value = valueOf(mp2);
  if (flags & KC_CHAR) return value > 0xFFFFu ? value >> 16 : value & 0xFFFFu;
  if (flags & KC_VIRTUALKEY) return value >> 16;
  if (flags & (KC_CTRL | KC_ALT)) return value & 0xFFFFu;
  return 0;
}

PM_MP osd_win_wMKeyDownSetVK(PM_MP *mp1, PM_MP *mp2, uint16_t code) {
  if (!mp1 || !mp2) return 0;
  *mp1 = (*mp1 & ~static_cast<PM_MP>(KC_CHAR | KC_VIRTUALKEY)) | KC_CHAR;
  *mp2 = code;
  return *mp2;
}

}  // extern "C"
