// Speed of the viewer's model, one process:
//   BM_SnapshotWithTree  a snapshot of this machine's /proc with its tree
//   BM_ProcessListOnly   the kernel's process list alone (the floor)
//   BM_PaintTree300      a 300-process tree drawn into a 640 x 480 window
//   BM_LabelsOnly300     the same labels without the lines
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "veq/kernel/process.h"
#include "veq/pm.h"
#include "veq/prvw2.h"

namespace {

void BM_SnapshotWithTree(benchmark::State &state) {
  prvw2::prv_snapshot s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prvw2::prv_take_snapshot(s));
  }
  state.counters["processes"] = static_cast<double>(s.procs.size());
}
BENCHMARK(BM_SnapshotWithTree)->Unit(benchmark::kMillisecond);

void BM_ProcessListOnly(benchmark::State &state) {
  std::vector<veq::kernel::process_info> list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(veq::kernel::process_list(list));
  }
}
BENCHMARK(BM_ProcessListOnly)->Unit(benchmark::kMillisecond);

// A tree of 300 processes: 10 top-level ones, each with 29 descendants in
// chains and fans.
void make_tree(prvw2::prv_snapshot &s) {
  s.procs.clear();
  for (int i = 0; i < 300; ++i) {
    prvw2::prv_process p;
    p.pid = 100 + i;
    p.ppid = i < 10 ? 1 : 100 + (i % 10) + 10 * ((i / 10 - 1) / 3);
    p.module = "/usr/bin/prog" + std::to_string(i) + ".bin";
    s.procs.push_back(p);
  }
  prvw2::prv_build_tree(s);
}

struct window {
  PM_HAB hab = 0;
  PM_HWND hwnd = 0;
  window() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    pm_registerClass(hab, "bench", pm_defWindowProc, 0, 0);
    hwnd = pm_createWindow(PM_HWND_DESKTOP, "bench", "", WS_VISIBLE, 0, 0, 640, 480, 0, PM_HWND_TOP, 1, nullptr,
                           nullptr);
  }
};

window &win() {
  static window w;
  return w;
}

template <bool Lines>
void paint(benchmark::State &state) {
  prvw2::prv_snapshot s;
  make_tree(s);
  const PM_RECT area{0, 0, 640, 480};
  prvw2::prv_look look;
  for (auto _ : state) {
    PM_HPS ps = pm_getPS(win().hwnd);
    if (Lines)
      prvw2::prv_draw_tree(s, ps, area, look);
    else
      prvw2::prv_draw_labels(s, ps, area, look);
    pm_releasePS(win().hwnd, ps);
  }
}
void BM_PaintTree300(benchmark::State &state) { paint<true>(state); }
void BM_LabelsOnly300(benchmark::State &state) { paint<false>(state); }
BENCHMARK(BM_PaintTree300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsOnly300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
