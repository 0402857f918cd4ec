// The loader: an image name to a new bitmap, through the pool for image
// files and through the current resource file for resource bitmaps.
//
// One library's resource file is kept read at a time, so consecutive
// bitmaps of one library read its file once; a bitmap of another library
// replaces it. Resource bitmaps do not enter the pool.
#include <limits.h>

#include "bam_int.h"
#include "veq/osd_win.h"

namespace {

constexpr const char *kTiffLibrary = "QOVSCUWI.DLL";

bool isImageFile(const std::string &suffix) { return suffix == "PCX" || suffix == "BMP" || suffix == "TIF"; }

// The animation code of an image file that cannot be read.
int16_t unreadable(const std::string &suffix) { return suffix == "PCX" ? 6 : suffix == "BMP" ? 7 : 8; }

// Decodes an image file: the record, or null with the code in `code`.
bam_dibPtr decode(const std::string &suffix, const std::string &file, int16_t &code) {
  DIB *d = nullptr;
  if (suffix == "PCX") {
    d = pcx_createDIB(file.c_str());
  } else if (suffix == "BMP") {
    d = bmp_createDIB(file.c_str());
  } else {
    OSD_HMODULE tiff = osd_lib_load(kTiffLibrary);
    if (!tiff) {
      code = 9;
      return nullptr;
    }
    d = tif_createDIB(file.c_str(), tiff);
    osd_lib_free(tiff);
  }
  if (!d) code = unreadable(suffix);
  return bam_dibPtr(d);
}

bam_loaded loadFile(const std::string &suffix, const char *name, PM_HWND hwnd, COM_DLL *ctx) {
  bam_loaded r;
  r.resolved = bam_resolveFile(name, ctx);
  if (r.resolved.empty()) {
    r.code = 1;
    return r;
  }
  bam_pool &pool = bam_global().pool;
  std::string key = bam_upper(r.resolved);
  if (bam_poolEntry *e = pool.find(key)) {
    pool.countUp(*e);
    r.bitmap = dib_createBitmap(e->image.get(), hwnd);
  } else {
    bam_dibPtr image = decode(suffix, r.resolved, r.code);
    if (!image) return r;
    // An image the pool does not take serves this bitmap only.
    if (pool.add(key, image))
      r.bitmap = dib_createBitmap(pool.find(key)->image.get(), hwnd);
    else
      r.bitmap = dib_createBitmap(image.get(), hwnd);
  }
  if (!r.bitmap) {
    pool.countDown(key);
    r.code = unreadable(suffix);
  }
  return r;
}

bam_loaded loadResource(const char *name, PM_HWND hwnd, COM_DLL *ctx) {
  bam_loaded r;
  r.code = 5;
  auto parts = bam_splitResource(name);
  char path[PATH_MAX];
  if (!parts || !osd_res_find(ctx, parts->library.c_str(), path, sizeof path)) return r;
  bam_state &s = bam_global();
  if (!s.resFile || s.resPath != path) {
    s.freeResource();
    s.resFile = osd_res_open(ctx, parts->library.c_str());
    if (!s.resFile) return r;
    s.resPath = osd_res_path(s.resFile);
  }
  r.bitmap = osd_res_bitmap(s.resFile, parts->bitmap.c_str(), hwnd);
  if (r.bitmap) {
    r.code = 0;
    r.resolved = s.resPath + "." + parts->bitmap;
  }
  return r;
}

}  // namespace

bam_loaded bam_load(const char *name, PM_HWND hwnd, COM_DLL *ctx) {
  std::string suffix = bam_suffix(name);
  if (suffix.empty()) return bam_loaded{10, 0, {}};
  return isImageFile(suffix) ? loadFile(suffix, name, hwnd, ctx) : loadResource(name, hwnd, ctx);
}

void bam_unload(const char *name, PM_HBM bitmap, COM_DLL *ctx) {
  std::string suffix = bam_suffix(name);
  if (isImageFile(suffix)) {
    std::string full = bam_resolveFile(name, ctx);
    if (full.empty()) return;
    bam_global().pool.countDown(bam_upper(full));
  } else {
    auto parts = bam_splitResource(name);
    char path[PATH_MAX];
    if (!parts || !osd_res_find(ctx, parts->library.c_str(), path, sizeof path)) return;
  }
  osd_bitmap_delete(bitmap);
}
