// A full 24 by 80 grid written as display strings with attribute escapes
// and repainted on the headless window manager, against the same texts
// drawn with cairo straight into an image surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/pm_gpi.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr int32_t kRows = 24, kCols = 80;

// The display string of one row: four fields of 20 cells, each with its
// own attribute.
std::vector<uint8_t> rowString(int32_t row) {
  std::vector<uint8_t> s;
  uint8_t buf[8];
  vth_bpcu(buf, row, 0);
  s.insert(s.end(), buf, buf + 5);
  for (int f = 0; f < 4; ++f) {
    const uint32_t a = vth_xtat(static_cast<uint8_t>((row + f) % 16));
    s.push_back(27);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(a >> (8 * i)));
    char text[24];
    std::snprintf(text, sizeof text, "field %02d/%d account ", row, f);
    s.insert(s.end(), text, text + 20);
  }
  return s;
}

std::vector<std::vector<uint8_t>> &rows() {
  static std::vector<std::vector<uint8_t>> r = [] {
    std::vector<std::vector<uint8_t>> v;
    for (int32_t i = 0; i < kRows; ++i) v.push_back(rowString(i));
    return v;
  }();
  return r;
}

int redisplay(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  for (int32_t r = first; r <= last && r < kRows; ++r)
    vth_geds(ls, 0, -1, -1, reinterpret_cast<const char *>(rows()[static_cast<size_t>(r)].data()),
             static_cast<int32_t>(rows()[static_cast<size_t>(r)].size()));
  return 1;
}

VTH_LS *grid() {
  static VTH_LS *ls = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    vth_pmin();
    vth_init(nullptr);
    VTH_LS *prim = vth_opls("Bench", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100);
    VTH_LS *w = vth_opls("Grid", kRows, kCols, 0, 0, VTH_KIND_TEXT, redisplay, 0, 0, 0);
    vth_opwi(w, 0, 0, 0, 0, 0, kRows, kCols);
    pm_updateWindow(w->client);
    return w;
  }();
  return ls;
}

void BM_GridWriteAndRepaint(benchmark::State &state) {
  VTH_LS *ls = grid();
  for (auto _ : state) {
    redisplay(ls, 0, kRows - 1, 0, kCols - 1, 0, 0, 0);
    pm_invalidateRect(ls->client, nullptr, 0);
    pm_updateWindow(ls->client);
  }
}
BENCHMARK(BM_GridWriteAndRepaint)->Unit(benchmark::kMicrosecond);

void BM_CairoSameTexts(benchmark::State &state) {
  VTH_LS *ls = grid();
  const int32_t cw = ls->cellCx, ch = ls->cellCy;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCols * cw + 4, kRows * ch + 4);
  cairo_t *cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, ch);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {  // written, then repainted
      for (int32_t r = 0; r < kRows; ++r) {
        const auto &row = rows()[static_cast<size_t>(r)];
        for (int f = 0; f < 4; ++f) {
          cairo_set_source_rgb(cr, (f & 1) ? 0 : 1, 1, 1);
          cairo_rectangle(cr, f * 20 * cw, r * ch, 20 * cw, ch);
          cairo_fill(cr);
          cairo_set_source_rgb(cr, 0, 0, (f & 2) ? 0.5 : 0);
          cairo_move_to(cr, f * 20 * cw, r * ch + ch - 3);
          const std::string text(reinterpret_cast<const char *>(row.data()) + 5 + f * 25 + 5, 20);
          cairo_show_text(cr, text.c_str());
        }
      }
    }
    cairo_surface_flush(s);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoSameTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
