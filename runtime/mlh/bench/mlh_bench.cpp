// Messages written and erased per second (a box made, its text split and
// drawn, then removed) against opening and closing a bare list window of
// the same size, on the headless window manager.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/mlh.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

VTH_LS *world() {
  static VTH_LS *prim = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    KOZ_PB *pb = nullptr;
    hoi_pball(&pb, 0);
    hoi_ddstart(pb);
    vth_pmin();
    vth_init(hoi_cddr()->cur);
    VTH_LS *p = vth_opls("Bench", 25, 80, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(p, 0, 0, 0, 0, 0, 25, 80);
    return p;
  }();
  return prim;
}

void BM_MlhWriteErase(benchmark::State &state) {
  world();
  for (auto _ : state) {
    benchmark::DoNotOptimize(mlh_write(1, "The balance of account 4711 will be negative after this transfer.", 0x10));
    mlh_erase();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MlhWriteErase);

void BM_VthOplsClls(benchmark::State &state) {
  world();
  for (auto _ : state) {
    VTH_LS *ls = vth_opls("", 10, 43, 1, 0, VTH_KIND_MSGBOX, nullptr, 0, 0, 0);
    benchmark::DoNotOptimize(ls);
    vth_clls(ls);
    vth_peek();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VthOplsClls);

}  // namespace

BENCHMARK_MAIN();
