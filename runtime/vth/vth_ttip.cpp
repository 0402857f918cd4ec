// The runtime's one tooltip window (veq/vth_ttip.h): a small yellow window
// next to the mouse pointer, of the private class "VeqTipClass".
#include "veq/vth_ttip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/vth.h"

namespace {

constexpr const char kClass[] = "VeqTipClass";
constexpr uint32_t kShowAt = 0x1400, kHide = 0x1401, kSize = 0x1402;
constexpr int32_t kFontId = 200;
constexpr size_t kMost = 127;
// Parent-clip and save-bits: kept with the window for the window managers
// that use them.
constexpr uint32_t kParentClipSaveBits = 0x0C000000u;

PM_HWND g_tip = 0;
bool g_registered = false;
// The tip keeps its own copy of the text: callers' texts (a soft key's "t"
// action, a control's help) may live only during their request.
char g_text[kMost + 1] = {};

// Makes the tip's font in ps and selects it.
void font(PM_HPS ps) {
  pm_gpiCreateLogFont(ps, kFontId, "Helv", 0, 0);
  pm_gpiSetCharSet(ps, kFontId);
}
void unfont(PM_HPS ps) {
  pm_gpiSetCharSet(ps, LCID_DEFAULT);
  pm_gpiDeleteSetId(ps, kFontId);
}

const char *tipText(PM_HWND hwnd) {
  const char *t = static_cast<const char *>(pm_queryWindowPtr(hwnd, 0));
  return t != nullptr ? t : "";
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (ps == 0) return;
  const char *text = tipText(hwnd);
  if (text[0] != '\0') {
    PM_RECT r{};
    pm_queryWindowRect(hwnd, &r);
    pm_gpiFillRect(ps, &r, CLR_BLACK);
    const PM_RECT inner{r.xLeft + 1, r.yBottom + 2, r.xRight - 2, r.yTop - 1};
    pm_gpiFillRect(ps, &inner, CLR_YELLOW);
    font(ps);
    pm_gpiSetColor(ps, CLR_BLACK);
    const PM_POINT at{3, 6};
    pm_gpiCharStringAt(ps, &at, text, static_cast<int32_t>(strnlen(text, kMost)));
    unfont(ps);
  }
  pm_endPaint(hwnd, ps);
}

void sizeToText(PM_HWND hwnd) {
  PM_HPS ps = pm_getPS(hwnd);
  if (ps == 0) return;
  font(ps);
  const char *text = tipText(hwnd);
  PM_POINT box[TXTBOX_COUNT] = {};
  pm_gpiQueryTextBox(ps, text, static_cast<int32_t>(strnlen(text, kMost)), box);
  unfont(ps);
  pm_releasePS(hwnd, ps);
  const int32_t cx = box[TXTBOX_CONCAT].x + 7;
  const int32_t cy = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y + 4;
  pm_setWindowPos(hwnd, PM_HWND_TOP, 0, 0, cx, cy, SWP_SIZE);
}

void showAt(PM_HWND hwnd, int32_t x, int32_t y) {
  PM_SWP swp{};
  pm_queryWindowPos(hwnd, &swp);
  const int32_t screenCx = pm_querySysValue(SV_CXSCREEN);
  const int32_t screenCy = pm_querySysValue(SV_CYSCREEN);
  y -= pm_querySysValue(SV_CYICON);  // below the pointer
  while (x + swp.cx > screenCx && x > 0) x -= 8;
  while (x < 0) x += 8;
  while (y + swp.cy > screenCy && y > 0) y -= 8;
  while (y < 0) y += 8;
  pm_setWindowPos(hwnd, PM_HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

PM_MR tipProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case kSize: {
      char cls[32] = {};
      pm_queryClassName(static_cast<PM_HWND>(mp1), cls, sizeof cls);
      if (std::strcmp(cls, kClass) != 0) sizeToText(hwnd);
      return 0;
    }
    case kShowAt: {
      const auto v = static_cast<uint32_t>(mp2);
      showAt(hwnd, static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16));
      return 0;
    }
    case kHide:
      if (pm_isWindowVisible(hwnd) != 0) pm_setWindowPos(hwnd, PM_HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
      return 0;
    default:
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

extern "C" {

int vth_ttip_new(void) {
  VTH_GLOB *g = vth_glob();
  if (!g_registered && g != nullptr && g->hab != 0) {
    g_registered = pm_registerClass(g->hab, kClass, tipProc, CS_SIZEREDRAW, 120) != 0;
  }
  if (g_tip != 0) vth_ttip_delete();
  if (!g_registered) return 0;
  g_tip = pm_createWindow(PM_HWND_DESKTOP, kClass, "", WS_CLIPSIBLINGS | kParentClipSaveBits, 0, 0, 0, 0, 0,
                          PM_HWND_TOP, 0, nullptr, nullptr);
  return g_tip != 0 ? 1 : 0;
}

int vth_ttip_delete(void) {
  if (g_tip == 0) return 0;
  pm_destroyWindow(g_tip);
  g_tip = 0;
  return 1;
}

int vth_ttip_hide(void) {
  if (g_tip == 0) return 0;
  pm_sendMsg(g_tip, kHide, 0, 0);
  return 1;
}

int vth_ttip_show(PM_HWND window, const char *text) {
  if (g_tip == 0) return 0;
  vth_ttip_hide();
  if (window == 0 || pm_isWindowVisible(window) == 0 || pm_isWindowEnabled(window) == 0 || text == nullptr ||
      text[0] == '\0')
    return 0;
  PM_POINT pointer{};
  pm_queryPointerPos(&pointer);
  PM_RECT r{};
  pm_queryWindowRect(window, &r);
  PM_POINT corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
  pm_mapWindowPoints(window, PM_HWND_DESKTOP, corners, 2);
  if (pointer.x < corners[0].x || pointer.x >= corners[1].x || pointer.y < corners[0].y || pointer.y >= corners[1].y)
    return 1;
  std::memset(g_text, 0, sizeof g_text);
  std::memcpy(g_text, text, strnlen(text, kMost));
  pm_setOwner(g_tip, window);
  pm_setWindowPtr(g_tip, 0, g_text);
  pm_sendMsg(g_tip, kSize, static_cast<PM_MP>(window), 0);
  const uint32_t at = (static_cast<uint32_t>(pointer.y) & 0xFFFF) << 16 | (static_cast<uint32_t>(pointer.x) & 0xFFFF);
  pm_sendMsg(g_tip, kShowAt, 0, static_cast<PM_MP>(at));
  pm_updateWindow(g_tip);
  vth_peek();
  return 1;
}

PM_HWND vth_ttip_window(void) { return g_tip; }
const char *vth_ttip_text(void) { return g_text; }

}  // extern "C"
