// Message throughput: posting and dispatching on one thread, and a send
// from one thread to a window of another.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "veq/pm.h"

namespace {

PM_MR count_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER) return mp1 + 1;
  return pm_defWindowProc(h, msg, mp1, mp2);
}

PM_HAB start() {
  static PM_HAB hab = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    pm_registerClass(h, "Count", count_proc, 0, 0);
    return h;
  }();
  return hab;
}

// One million posts, then one million getMsg + dispatch, on one thread.
void BM_PostAndDispatchMillion(benchmark::State &state) {
  PM_HAB hab = start();
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Count", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
  constexpr int n = 1000000;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) pm_postMsg(w, WM_USER, i, 0);
    PM_QMSG m;
    for (int i = 0; i < n; ++i) {
      pm_getMsg(hab, &m, 0, 0, 0);
      pm_dispatchMsg(hab, &m);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  pm_destroyWindow(w);
}
BENCHMARK(BM_PostAndDispatchMillion)->Unit(benchmark::kMillisecond);

// A send to a window of a second thread, which runs its message loop.
void BM_SendAcrossThreads(benchmark::State &state) {
  start();
  std::atomic<PM_HWND> other{0};
  std::atomic<PM_HAB> other_hab{0};
  std::thread t([&] {
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    other = pm_createWindow(PM_HWND_OBJECT, "Count", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                            nullptr, nullptr);
    other_hab = h;
    PM_QMSG m;
    while (pm_getMsg(h, &m, 0, 0, 0)) pm_dispatchMsg(h, &m);
    pm_destroyMsgQueue(h);
    pm_terminate(h);
  });
  while (!other_hab) std::this_thread::yield();
  PM_MP i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pm_sendMsg(other, WM_USER, i++, 0));
  pm_postQueueMsg(other_hab, WM_QUIT, 0, 0);
  t.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendAcrossThreads);

}  // namespace

BENCHMARK_MAIN();
