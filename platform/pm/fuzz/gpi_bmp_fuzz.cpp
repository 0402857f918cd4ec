// Fuzz target: bitmap files, bitmap information blocks and icon files over
// arbitrary bytes, as a damaged or hostile file may deliver them. Loading
// must fail cleanly or give a bitmap that can be drawn; nothing may read
// outside the bytes.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "veq/pm_gpi.h"

// fontconfig keeps part of its parsed configuration unreachable for the
// life of the process (one-time, on the first font); not a leak of ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  static PM_HPS ps = pm_gpiCreatePS(surface, 0, 0, 64, 64);
  if (PM_HBM bmp = pm_gpiLoadBitmapBmp(data, size)) {
    PM_RECT r{0, 0, 64, 64};
    pm_gpiDrawBitmap(ps, bmp, &r, ROP_SRCCOPY);
    pm_gpiDeleteBitmap(bmp);
  }
  // the same bytes as information block followed by its bits
  if (size > 8) {
    size_t split = data[0] % size;
    if (PM_HBM bmp = pm_gpiCreateBitmap(data, split, data + split, size - split))
      pm_gpiDeleteBitmap(bmp);
  }
  if (PM_HPTR ptr = pm_gpiLoadIcon(data, size)) {
    pm_gpiDrawPointer(ps, 0, 0, ptr);
    pm_gpiDestroyPointer(ptr);
  }
  return 0;
}
