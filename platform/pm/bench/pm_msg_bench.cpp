// Message throughput: posting and dispatching on one thread, and a send
// from one thread to a window of another.
//   BM_PostAndDispatchMillion  one million pm_postMsg, then one million
//                              pm_getMsg + pm_dispatchMsg
//   BM_PlainQueueMillion       the same through a plain std::deque guarded
//                              by a mutex and a condition variable: the
//                              floor any message queue is measured against
//   BM_PostAndDispatch/n       n queued messages posted and taken, for n
//                              of 1,000, 8,000 and 64,000: the time per message
//                              stays flat when the queue stays linear
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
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

// n posts to one window, then n getMsg + dispatch, on one thread.
void post_and_dispatch(benchmark::State &state, int n) {
  PM_HAB hab = start();
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "Count", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1,
                              nullptr, nullptr);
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

void BM_PostAndDispatchMillion(benchmark::State &state) { post_and_dispatch(state, 1000000); }
BENCHMARK(BM_PostAndDispatchMillion)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A thread's queue at its plainest: post appends under the lock and wakes a
// waiter, get waits until something is there and takes the first.
class plain_queue {
 public:
  void post(const PM_QMSG &m) {
    {
      std::lock_guard lk(mu_);
      q_.push_back(m);
    }
    cv_.notify_one();
  }
  PM_QMSG get() {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return !q_.empty(); });
    PM_QMSG m = q_.front();
    q_.pop_front();
    return m;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<PM_QMSG> q_;
};

void BM_PlainQueueMillion(benchmark::State &state) {
  plain_queue q;
  PM_WNDPROC volatile proc = count_proc;  // called as a dispatch calls it
  constexpr int n = 1000000;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      PM_QMSG m{};
      m.hwnd = 1;
      m.msg = WM_USER;
      m.mp1 = static_cast<PM_MP>(i);
      q.post(m);
    }
    for (int i = 0; i < n; ++i) {
      PM_QMSG m = q.get();
      benchmark::DoNotOptimize(proc(m.hwnd, m.msg, m.mp1, m.mp2));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainQueueMillion)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PostAndDispatch(benchmark::State &state) { post_and_dispatch(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_PostAndDispatch)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);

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
