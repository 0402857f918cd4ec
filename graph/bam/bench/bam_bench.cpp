// Bitmaps from image files: decoding a 640 x 480 8-bit BMP into a bitmap
// against cairo reading the same picture as PNG, and a pooled bitmap handle
// against decoding the file afresh for every handle. Animations: 1,000
// ticks of a moving bitmap (the picture shown at 64 x 48) against 1,000
// draws of the same bitmap.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bam_int.h"
#include "veq/com.h"
#include "veq/env.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

namespace {

constexpr int kW = 640, kH = 480;

uint32_t colourOf(int i) { return static_cast<uint32_t>(i * 0x010203 + (i << 17)) & 0xFFFFFF; }
uint8_t indexAt(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13 + (x ^ y)) & 0xFF); }

void put32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The picture as a Windows 8-bit BMP and as a PNG, in a directory of its own.
struct Files {
  std::string dir, bmp, png;
  Files() {
    char tmpl[] = "/tmp/bambenchXXXXXX";
    dir = mkdtemp(tmpl);
    bmp = dir + "/pic.bmp";
    png = dir + "/pic.png";
    std::string b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, 54 + 1024 + kW * kH);
    put32(b, 10, 54 + 1024);
    put32(b, 14, 40);
    put32(b, 18, kW);
    put32(b, 22, kH);
    b[26] = 1;
    b[28] = 8;
    for (int i = 0; i < 256; ++i) {
      std::string e(4, '\0');
      put32(e, 0, colourOf(i));
      b += e;
    }
    for (int y = kH - 1; y >= 0; --y)
      for (int x = 0; x < kW; ++x) b += static_cast<char>(indexAt(x, y));
    std::ofstream(bmp, std::ios::binary) << b;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    uint8_t *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        reinterpret_cast<uint32_t *>(data + y * stride)[x] = colourOf(indexAt(x, y));
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
  }
  ~Files() {
    std::remove(bmp.c_str());
    std::remove(png.c_str());
    rmdir(dir.c_str());
  }
};

Files &files() {
  static Files f;
  return f;
}

void BM_DecodeBmpIntoBitmap(benchmark::State &state) {
  const char *name = files().bmp.c_str();
  for (auto _ : state) {
    bam_dibPtr d(bmp_createDIB(name));
    PM_HBM bmp = dib_createBitmap(d.get(), 0);
    if (!bmp) state.SkipWithError("no bitmap");
    pm_gpiDeleteBitmap(bmp);
  }
}
BENCHMARK(BM_DecodeBmpIntoBitmap)->Unit(benchmark::kMillisecond);

// Reference: cairo reads the same picture from a PNG file.
void BM_CairoReadsPng(benchmark::State &state) {
  const char *name = files().png.c_str();
  for (auto _ : state) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(name);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) state.SkipWithError("no png");
    cairo_surface_destroy(s);
  }
}
BENCHMARK(BM_CairoReadsPng)->Unit(benchmark::kMillisecond);

COM_DLL *context() {
  static COM_DLL *ctx = [] {
    COM_DLL *c = comxOpenDll();
    comOpenAll(c);
    compenv(c, "VEQ_EXTPATH", files().dir.c_str());
    return c;
  }();
  return ctx;
}

// A handle of a pooled image: the file is decoded once, before the loop.
void BM_PooledBitmapHandle(benchmark::State &state) {
  COM_DLL *ctx = context();
  bam_freeBitmapHandle("pic.bmp", bam_getBitmapHandle("pic.bmp", 0, ctx), 0, ctx);
  for (auto _ : state) {
    PM_HBM h = bam_getBitmapHandle("pic.bmp", 0, ctx);
    if (!h) state.SkipWithError("no handle");
    bam_freeBitmapHandle("pic.bmp", h, 0, ctx);
  }
  bam_cleanUp();
}
BENCHMARK(BM_PooledBitmapHandle)->Unit(benchmark::kMillisecond);

// Reference: the image leaves the pool after every handle, so each handle
// decodes the file again.
void BM_FreshDecodeHandle(benchmark::State &state) {
  COM_DLL *ctx = context();
  for (auto _ : state) {
    PM_HBM h = bam_getBitmapHandle("pic.bmp", 0, ctx);
    if (!h) state.SkipWithError("no handle");
    bam_freeBitmapHandle("pic.bmp", h, 0, ctx);
    bam_delFromPool("pic.bmp", ctx);
  }
  bam_cleanUp();
}
BENCHMARK(BM_FreshDecodeHandle)->Unit(benchmark::kMillisecond);

// A headless parent window with a message queue for the animation.
struct Window {
  PM_HAB hab = 0;
  PM_HWND parent = 0;
  Window() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    pm_registerClass(hab, "BenchParent", pm_defWindowProc, 0, 0);
    parent = pm_createWindow(PM_HWND_DESKTOP, "BenchParent", "", WS_VISIBLE, 0, 0, 1200, 200, 0, PM_HWND_TOP, 1,
                             nullptr, nullptr);
  }
};
Window &window() {
  static Window w;
  return w;
}

constexpr int kTicks = 1000;

// One leg of 1,000 ticks of one pel, each tick as its timer message.
void BM_MovingBitmapTicks(benchmark::State &state) {
  Window &w = window();
  if (bam_loadAnimation("bench mover pic.bmp TOP 1 1 2 0 0 64 48 1000 0 64 48", w.parent, context()) != 0) {
    state.SkipWithError("no animation");
    return;
  }
  bam_bmi *b = anm_sequenceOf(w.parent)->bitmaps.front().get();
  pm_showWindow(b->hwndBitmap, 1);
  for (auto _ : state) {
    b->posSizeInfo = 0;
    pm_sendMsg(b->hwndBitmap, 0x1002, 0, 0);  // the leg
    pm_stopTimer(w.hab, b->hwndBitmap, 1);     // its ticks come from here
    for (int i = 0; i < kTicks; ++i) pm_sendMsg(b->hwndBitmap, WM_TIMER, 1, 0);
    pm_updateWindow(w.parent);
  }
  bam_removeAll(w.parent);
}
BENCHMARK(BM_MovingBitmapTicks)->Unit(benchmark::kMillisecond);

// Reference: the same bitmap drawn 1,000 times, one pel further each time.
void BM_DrawBitmapReference(benchmark::State &state) {
  Window &w = window();
  PM_HBM bmp = bam_getBitmapHandle("pic.bmp", 0, context());
  PM_HPS ps = pm_getPS(w.parent);
  for (auto _ : state) {
    for (int i = 0; i < kTicks; ++i) {
      PM_RECT r{i, 0, i + 64, 48};
      pm_gpiDrawBitmap(ps, bmp, &r, ROP_SRCCOPY);
    }
  }
  pm_releasePS(w.parent, ps);
  bam_freeBitmapHandle("pic.bmp", bmp, 0, context());
}
BENCHMARK(BM_DrawBitmapReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
