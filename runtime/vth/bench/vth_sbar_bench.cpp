// Laying out the scroll bars of a list window that changes its size
// (vth_sbar: decide, place, set range, thumb and position), against the
// same two scroll-bar windows moved and set straight with the window
// manager.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "veq/bind.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

VTH_LS *g_ls = nullptr;

void open() {
  static const bool done = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    vth_pmin();
    vth_init(nullptr);
    VTH_LS *prim = vth_opls("Bench", 40, 120, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(prim, 0, 0, 0, 0, 0, 40, 120);
    g_ls = vth_opls("List", 200, 200, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
    vth_sbarAllow(g_ls, 1);
    vth_opwi(g_ls, 0, 0, 0, 2, 2, 12, 30);
    return true;
  }();
  (void)done;
}

// The window grows and shrinks by a column between layouts, as while the
// operator drags its border.
void BM_SbarLayout(benchmark::State &state) {
  open();
  int32_t step = 0;
  for (auto _ : state) {
    g_ls->cx += (step++ & 1) != 0 ? -g_ls->cellCx : g_ls->cellCx;
    benchmark::DoNotOptimize(vth_sbar(g_ls));
  }
}
BENCHMARK(BM_SbarLayout)->Unit(benchmark::kMicrosecond);

void BM_ScrollBarsMovedStraight(benchmark::State &state) {
  open();
  const PM_HWND v = g_ls->vScroll, h = g_ls->hScroll;
  int32_t step = 0;
  for (auto _ : state) {
    const int32_t d = (step++ & 1) != 0 ? 0 : 8;
    pm_setWindowPos(v, PM_HWND_TOP, 200 + d, 15, 15, 180, SWP_MOVE | SWP_SIZE);
    pm_sendMsg(v, SBM_SETSCROLLBAR, 0, static_cast<PM_MP>(190u << 16));
    pm_sendMsg(v, SBM_SETTHUMBSIZE, static_cast<PM_MP>(10u | 200u << 16), 0);
    pm_sendMsg(v, SBM_SETPOS, 0, 0);
    pm_setWindowPos(h, PM_HWND_TOP, -1, -2, 200 + d, 15, SWP_MOVE | SWP_SIZE);
    pm_sendMsg(h, SBM_SETSCROLLBAR, 0, static_cast<PM_MP>(172u << 16));
    pm_sendMsg(h, SBM_SETTHUMBSIZE, static_cast<PM_MP>(28u | 200u << 16), 0);
    pm_sendMsg(h, SBM_SETPOS, 0, 0);
  }
}
BENCHMARK(BM_ScrollBarsMovedStraight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
