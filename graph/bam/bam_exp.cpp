// The exports of veqbamp2: the request exports for other components, the
// animation exports with their argument checks, the clean-up, the entry and
// exit of the library and its ordinal table.
//
// The animation exports check their arguments in the order below, make the
// animation root where they may, hand the work to the sequences
// (bam_seq.cpp) and map the error numbers found there for the caller.
#include <ctime>
#include <new>
#include <string>

#include "bam_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/kernel/module.h"
#include "veq/osd_win.h"

namespace {

constexpr int16_t kNoRoot = 3, kNoName = 4, kNoFile = 1, kNoText = 10, kNoMemory = 13, kBadWindow = 14;

bool validWindow(PM_HWND hwnd) { return osd_win_isWindow(hwnd) != 0; }

// The animation root, made on first use; false without memory.
bool makeRoot() {
  bam_state &s = bam_global();
  if (!s.root) s.root.reset(new (std::nothrow) bam_animRoot);
  return s.root != nullptr;
}

bool haveRoot() { return bam_global().root != nullptr; }

}  // namespace

bam_state::~bam_state() { freeResource(); }

void bam_state::freeResource() {
  osd_res_close(resFile);
  resFile = nullptr;
  resPath.clear();
}

bam_state &bam_global() {
  static bam_state s;
  return s;
}

time_t bam_now() {
  bam_state &s = bam_global();
  return s.clock ? s.clock() : std::time(nullptr);
}

extern "C" {

PM_HBM bam_getBitmapHandle(const char *name, PM_HWND hwnd, COM_DLL *ctx) {
  if (!name || (hwnd && !validWindow(hwnd))) return 0;
  std::string copy(name);
  if (bam_suffix(copy).empty()) return 0;
  return bam_load(copy.c_str(), hwnd, ctx).bitmap;
}

void bam_freeBitmapHandle(const char *name, PM_HBM bitmap, PM_HWND hwnd, COM_DLL *ctx) {
  if (!name || !bitmap || (hwnd && !validWindow(hwnd))) return;
  bam_unload(name, bitmap, ctx);
}

int16_t bam_delFromPool(const char *name, COM_DLL *ctx) {
  std::string full = bam_resolveFile(name, ctx);
  return !full.empty() && bam_global().pool.remove(bam_upper(full)) ? 0 : 1;
}

int16_t bam_cleanUp(void) {
  bam_state &s = bam_global();
  s.freeResource();
  s.pool.clear();
  if (!s.root) {
    s.parents.clear();
    return kNoRoot;
  }
  int16_t rc = anm_deleteAll();
  s.parents.clear();
  s.root.reset();
  return rc == 0 || rc == 21 ? 0 : bam_mapError(rc);
}

int16_t bam_loadAnimation(const char *description, PM_HWND parent, COM_DLL *ctx) {
  if (!validWindow(parent)) return kBadWindow;
  if (!description) return kNoText;
  if (!makeRoot()) return kNoMemory;
  return bam_mapError(anm_parse(description, parent, ctx));
}

int16_t bam_displayBitmap(const char *name, PM_HWND parent) {
  if (!validWindow(parent)) return kBadWindow;
  if (!name) return kNoName;
  if (!haveRoot()) return kNoRoot;
  return bam_mapError(anm_displayBitmap(name, parent));
}

int16_t bam_displayAll(PM_HWND parent, int32_t *stopValue) {
  if (!validWindow(parent)) return kBadWindow;
  if (!haveRoot()) return kNoRoot;
  if (!stopValue) return kNoMemory;
  return bam_mapError(anm_displayAll(parent, stopValue));
}

void bam_paint(PM_HWND parent) {
  if (validWindow(parent) && haveRoot()) anm_paint(parent);
}

int16_t bam_addBitmap(const char *name, const char *fileName, PM_HWND parent, int16_t x, int16_t y, int16_t cx,
                      int16_t cy, const char *placement, const char *reference, int16_t displayNow, COM_DLL *ctx) {
  if (!validWindow(parent)) return kBadWindow;
  if (!name) return kNoName;
  if (!fileName) return kNoFile;
  if (!makeRoot()) return kNoMemory;
  return bam_mapError(anm_addBitmap(name, fileName, parent, bam_psi{x, y, cx, cy}, placement, reference, displayNow, ctx));
}

int16_t bam_replaceBitmap(const char *name, const char *fileName, PM_HWND parent, int16_t x, int16_t y, int16_t cx,
                          int16_t cy, int16_t displayNow, COM_DLL *ctx) {
  if (!validWindow(parent)) return kBadWindow;
  if (!name) return kNoName;
  if (!fileName) return kNoFile;
  if (!haveRoot()) return kNoRoot;
  return bam_mapError(anm_replaceBitmap(name, fileName, parent, bam_psi{x, y, cx, cy}, displayNow, ctx));
}

int16_t bam_removeBitmap(const char *name, PM_HWND parent) {
  if (!validWindow(parent)) return kBadWindow;
  if (!name) return kNoName;
  if (!haveRoot()) return kNoRoot;
  return bam_mapError(anm_removeBitmap(name, parent));
}

int16_t bam_removeAll(PM_HWND parent) {
  if (!validWindow(parent)) return kBadWindow;
  if (!haveRoot()) return kNoRoot;
  return bam_mapError(anm_removeAll(parent));
}

int16_t bam_info(const char *name, PM_HWND parent, BAM_INFO *info) {
  if (!validWindow(parent)) return kBadWindow;
  if (!name) return kNoName;
  if (!info) return kNoMemory;
  if (!haveRoot()) return kNoRoot;
  return bam_mapError(anm_info(name, parent, info));
}

int16_t bam_stopAnimation(PM_HWND parent, int32_t stopValue) { return anm_stopAnimation(parent, stopValue); }

// Called by the module loader when the library comes into the process: the
// library starts with no animation, an empty pool and no resource file.
VEQ_API int veq_module_init(void) {
  bam_state &s = bam_global();
  s.root.reset();
  s.pool.clear();
  s.freeResource();
  return 0;
}

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {
    {1, reinterpret_cast<void *>(&bam_cleanUp)},
    {2, reinterpret_cast<void *>(&bam_removeAll)},
    {3, reinterpret_cast<void *>(&bam_addBitmap)},
    {4, reinterpret_cast<void *>(&bam_displayAll)},
    {5, reinterpret_cast<void *>(&bam_removeBitmap)},
    {6, reinterpret_cast<void *>(&bam_delFromPool)},
    {7, reinterpret_cast<void *>(&bmi_ChildWndProc)},
    {8, reinterpret_cast<void *>(&bam_loadAnimation)},
    {9, reinterpret_cast<void *>(&bam_replaceBitmap)},
    {10, reinterpret_cast<void *>(&bam_stopAnimation)},
    {11, reinterpret_cast<void *>(&bam_displayBitmap)},
    {12, reinterpret_cast<void *>(&seq_parentSubProc)},
    {13, reinterpret_cast<void *>(&bam_info)},
    {14, reinterpret_cast<void *>(&bam_paint)},
    {15, reinterpret_cast<void *>(&veq_ident)},
    {16, reinterpret_cast<void *>(&bam_getBitmapHandle)},
    {17, reinterpret_cast<void *>(&bam_freeBitmapHandle)},
    {0, nullptr},
};

}  // extern "C"

// At unload the module's common-library context goes (when one was opened).
__attribute__((destructor)) static void bam_exit() { comCloseDll(); }
