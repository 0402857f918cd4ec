// A sample bitmap library for dmidemo, loaded by name as "VEQBAMP2.DLL"
// from build/tools/dmibam in place of the system's, whose bitmap exports
// answer "no sequence" (2) until they draw: it shows a BMP file (found as
// given, or along VEQ_EXTPATH) in a child window of the dialogue's window,
// y counted down from its top. Animations it does not play: loading one
// answers 2, displaying ends at once.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace {

constexpr const char *kClass = "DmiDemoBitmap";

struct Shown {
  PM_HWND window = 0;
  PM_HBM bitmap = 0;
};
std::map<std::string, Shown> g_shown;  // "<parent>:<name>"

PM_MR bitmapProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_PAINT) return pm_defWindowProc(h, msg, mp1, mp2);
  auto bitmap = static_cast<PM_HBM>(reinterpret_cast<uintptr_t>(pm_queryWindowPtr(h, 0)));
  PM_RECT update{};
  PM_HPS ps = pm_beginPaint(h, &update);
  PM_RECT all{};
  pm_queryWindowRect(h, &all);
  if (bitmap != 0) pm_gpiDrawBitmap(ps, bitmap, &all, ROP_SRCCOPY);
  pm_endPaint(h, ps);
  return 0;
}

std::string find(const char *file) {
  std::string f = file != nullptr ? file : "";
  if (f.empty() || f[0] == '/' || access(f.c_str(), R_OK) == 0) return f;
  const char *path = std::getenv("VEQ_EXTPATH");
  std::string list = path != nullptr ? path : "";
  const char sep = list.find(';') != std::string::npos ? ';' : ':';
  size_t from = 0;
  while (from <= list.size()) {
    const size_t end = list.find(sep, from);
    const std::string dir = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!dir.empty() && access((dir + "/" + f).c_str(), R_OK) == 0) return dir + "/" + f;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return f;
}

std::string key(const char *name, PM_HWND parent) { return std::to_string(parent) + ":" + (name ? name : ""); }

int16_t show(const char *name, const char *file, PM_HWND parent, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  if (pm_isWindow(0, parent) == 0) return 14;
  if (name == nullptr) return 4;
  const std::string path = find(file);
  PM_HBM bitmap = pm_gpiLoadBitmapFile(path.c_str());
  if (bitmap == 0) return 7;
  PM_SIZE size{};
  int32_t bits = 0;
  pm_gpiQueryBitmapSize(bitmap, &size, &bits);
  const int32_t w = cx > 0 ? cx : size.cx, h = cy > 0 ? cy : size.cy;
  PM_RECT r{};
  pm_queryWindowRect(parent, &r);
  pm_registerClass(pm_queryAnchorBlock(parent), kClass, bitmapProc, 0, 8);
  Shown &s = g_shown[key(name, parent)];
  if (s.window != 0) pm_destroyWindow(s.window);
  if (s.bitmap != 0) pm_gpiDeleteBitmap(s.bitmap);
  s.bitmap = bitmap;
  s.window = pm_createWindow(parent, kClass, "", WS_VISIBLE, x, (r.yTop - r.yBottom) - y - h, w, h, parent,
                             PM_HWND_TOP, 0, nullptr, nullptr);
  if (s.window == 0) return 13;
  pm_setWindowPtr(s.window, 0, reinterpret_cast<void *>(static_cast<uintptr_t>(bitmap)));
  return 0;
}

}  // namespace

struct COM_DLL;

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int16_t bam_addBitmap(const char *name, const char *file, PM_HWND parent, int16_t x, int16_t y, int16_t cx,
                             int16_t cy, const char *, const char *, int16_t, COM_DLL *) {
  return show(name, file, parent, x, y, cx, cy);
}
EXPORT int16_t bam_replaceBitmap(const char *name, const char *file, PM_HWND parent, int16_t x, int16_t y,
                                 int16_t cx, int16_t cy, int16_t, COM_DLL *) {
  return show(name, file, parent, x, y, cx, cy);
}
EXPORT int16_t bam_removeBitmap(const char *name, PM_HWND parent) {
  auto it = g_shown.find(key(name, parent));
  if (it == g_shown.end()) return 12;
  if (it->second.window != 0) pm_destroyWindow(it->second.window);
  if (it->second.bitmap != 0) pm_gpiDeleteBitmap(it->second.bitmap);
  g_shown.erase(it);
  return 0;
}
EXPORT int16_t bam_loadAnimation(const char *, PM_HWND, COM_DLL *) { return 2; }
EXPORT int16_t bam_displayBitmap(const char *, PM_HWND) { return 0; }
EXPORT int16_t bam_displayAll(PM_HWND, int32_t *) { return 0; }
EXPORT void bam_paint(PM_HWND) {}
EXPORT int16_t bam_removeAll(PM_HWND) { return 0; }
EXPORT int16_t bam_cleanUp(void) { return 0; }
EXPORT int16_t bam_info(const char *, PM_HWND, void *) { return 0; }
EXPORT int16_t bam_stopAnimation(PM_HWND, int32_t) { return 0; }
