// The bitmap library's binding (veq/vth_bm.h).
#include "veq/vth_bm.h"

#include <cctype>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/osd.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"

namespace {

using LoadAnimation = int16_t (*)(const char *, PM_HWND, COM_DLL *);
using DisplayBitmap = int16_t (*)(const char *, PM_HWND);
using DisplayAll = int16_t (*)(PM_HWND, int32_t *);
using Paint = void (*)(PM_HWND);
using AddBitmap = int16_t (*)(const char *, const char *, PM_HWND, int16_t, int16_t, int16_t, int16_t, const char *,
                              const char *, int16_t, COM_DLL *);
using ReplaceBitmap = int16_t (*)(const char *, const char *, PM_HWND, int16_t, int16_t, int16_t, int16_t, int16_t,
                                  COM_DLL *);
using RemoveBitmap = int16_t (*)(const char *, PM_HWND);
using RemoveAll = int16_t (*)(PM_HWND);
using CleanUp = int16_t (*)(void);
using Info = int16_t (*)(const char *, PM_HWND, void *);
using StopAnimation = int16_t (*)(PM_HWND, int32_t);

struct Library {
  OSD_HMODULE lib = nullptr;
  LoadAnimation loadAnimation = nullptr;
  DisplayBitmap displayBitmap = nullptr;
  DisplayAll displayAll = nullptr;
  Paint paint = nullptr;
  AddBitmap addBitmap = nullptr;
  ReplaceBitmap replaceBitmap = nullptr;
  RemoveBitmap removeBitmap = nullptr;
  RemoveAll removeAll = nullptr;
  CleanUp cleanUp = nullptr;
  Info info = nullptr;
  StopAnimation stopAnimation = nullptr;
};
Library g_bam;
int g_loads = 0;

template <typename F>
bool bmLookUp(const char *name, F *out) {
  *out = reinterpret_cast<F>(osd_lib_getFunc(g_bam.lib, name));
  return *out != nullptr;
}

void bmUnload() {
  if (g_bam.lib != nullptr) osd_lib_free(g_bam.lib);
  g_bam = Library{};
}

// The first two words of a style text (separated by blanks, form feeds,
// line feeds, carriage returns, tabs and vertical tabs).
void words(const char *style, std::string *first, std::string *second, bool *hasSecond) {
  *hasSecond = false;
  if (style == nullptr) {
    *first = "TOP";
    return;
  }
  const std::string s = style;
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t i = 0;
  auto word = [&](std::string *out) {
    while (i < s.size() && space(s[i])) ++i;
    const size_t from = i;
    while (i < s.size() && !space(s[i])) ++i;
    *out = s.substr(from, i - from);
    return i > from;
  };
  word(first);
  *hasSecond = word(second);
}

}  // namespace

extern "C" {

int vth_bmld(int mode) {
  if (mode == 0) {
    bmUnload();
    return 0;
  }
  if (mode != 1 || g_bam.lib != nullptr) return 0;
  g_bam.lib = osd_lib_load("VEQBAMP2.DLL");
  if (g_bam.lib == nullptr) return -1;
  ++g_loads;
  if (!bmLookUp("bam_loadAnimation", &g_bam.loadAnimation) || !bmLookUp("bam_displayBitmap", &g_bam.displayBitmap) ||
      !bmLookUp("bam_displayAll", &g_bam.displayAll) || !bmLookUp("bam_paint", &g_bam.paint) ||
      !bmLookUp("bam_addBitmap", &g_bam.addBitmap) || !bmLookUp("bam_replaceBitmap", &g_bam.replaceBitmap) ||
      !bmLookUp("bam_removeBitmap", &g_bam.removeBitmap) || !bmLookUp("bam_removeAll", &g_bam.removeAll) ||
      !bmLookUp("bam_cleanUp", &g_bam.cleanUp) || !bmLookUp("bam_info", &g_bam.info) ||
      !bmLookUp("bam_stopAnimation", &g_bam.stopAnimation)) {
    bmUnload();
    return -1;
  }
  return 0;
}

int vth_bm_loads(void) { return g_loads; }

int vth_bmad(PM_HWND window, const char *name, const char *file, int16_t size1, int16_t size2, int16_t x,
             int16_t y, const char *style, int flag) {
  if (vth_bmld(1) != 0) return -1;
  std::string first, second;
  bool hasSecond = false;
  words(style, &first, &second, &hasSecond);
  return g_bam.addBitmap(name, file, window, x, y, size1, size2, first.c_str(), hasSecond ? second.c_str() : nullptr,
                         static_cast<int16_t>(flag), comGetDllHandle());
}

int vth_bmrp(PM_HWND window, const char *name, const char *file, int16_t size1, int16_t size2, int16_t x,
             int16_t y, int flag) {
  if (vth_bmld(1) != 0) return -1;
  return g_bam.replaceBitmap(name, file, window, x, y, size1, size2, static_cast<int16_t>(flag), comGetDllHandle());
}

int vth_bmre(PM_HWND window, const char *name) {
  if (vth_bmld(1) != 0) return -1;
  return g_bam.removeBitmap(name, window);
}

int vth_bmda(PM_HWND window, int32_t *reason) {
  if (vth_bmld(1) != 0) return -1;
  return g_bam.displayAll(window, reason);
}

int vth_bmlo(PM_HWND window, const char *description) {
  if (vth_bmld(1) != 0) return -1;
  return g_bam.loadAnimation(description, window, comGetDllHandle());
}

int vth_bmStopAnimation(PM_HWND window, int32_t value) {
  if (vth_bmld(1) != 0) return 0;
  return g_bam.stopAnimation(window, value);
}

int vth_bmev(PM_HWND, uint8_t *keyType, uint8_t *keyValue) {
  vth_peek();
  if (vth_evme_pending() == 0) return 0;
  const int next = vth_pmkb(-1, nullptr, 0, 0);
  if (next < 0) return 0;
  if (next >= 32) {
    vth_pmkb(0, nullptr, 0, 0);
    return 0;
  }
  int type = 0, value = 0;
  if (vth_evme_takeKey(&type, &value) == 0) return 0;
  if (type == 4) {
    char text[2] = {};
    int t = 0, v = 0;
    if (skh_getkey(type, value, text, 0, &t, &v) == 0) {
      type = t;
      value = v;
      vth_pmkb(1, nullptr, 0, 0);
    }
  }
  *keyType = static_cast<uint8_t>(type);
  *keyValue = static_cast<uint8_t>(value);
  return type > 22 ? 1 : 0;
}

}  // extern "C"
