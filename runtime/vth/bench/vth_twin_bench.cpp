// A round trip of an empty operation through the window handler's worker
// thread (hand-off, the operation, the completion message dispatched by the
// window thread's loop), against a bare hand-off to a thread and back with
// std::condition_variable.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "veq/bind.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_twin.h"

namespace {

int empty(void *, void *) { return 0; }

void open() {
  static const bool done = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    vth_pmin();
    vth_init(nullptr);
    vth_opls("Bench", 10, 40, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_twin_setOperation(VTH_TWIN_OSOP, empty);
    return true;
  }();
  (void)done;
}

void BM_TwinRoundTrip(benchmark::State &state) {
  open();
  for (auto _ : state) benchmark::DoNotOptimize(vth_twin(VTH_TWIN_OSOP, nullptr, nullptr));
}
BENCHMARK(BM_TwinRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ConditionVariableHandOff(benchmark::State &state) {
  std::mutex mu;
  std::condition_variable cv;
  int posted = 0, done = 0;
  bool stop = false;
  std::thread worker([&] {
    int seen = 0;
    for (;;) {
      std::unique_lock lk(mu);
      cv.wait(lk, [&] { return stop || posted != seen; });
      if (stop) return;
      seen = posted;
      done = seen;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lk(mu);
    const int want = ++posted;
    cv.notify_all();
    cv.wait(lk, [&] { return done == want; });
  }
  {
    std::lock_guard lk(mu);
    stop = true;
  }
  cv.notify_all();
  worker.join();
}
BENCHMARK(BM_ConditionVariableHandOff)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
