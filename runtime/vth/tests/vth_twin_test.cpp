// Worker threads for blocking operations: the first worker serves one
// operation after the other, an operation started while another waits gets
// a worker of its own that ends after it, the window thread keeps
// dispatching (timers fire) meanwhile, and ending the workers with VEQ_PWIN
// set dispatches nothing.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "veq/dih.h"
#include "veq/vth_twin.h"
#include "vth_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Kind : intptr_t { kQuick = 1, kBlock = 2, kTicks = 3 };

std::atomic<int> g_ticks{0};
std::atomic<bool> g_release{false};
std::vector<std::thread::id> g_ran;  // threads the operations ran on, in order
std::thread::id g_blockThread;       // the thread of the last kBlock
std::mutex g_ranMu;

// Operation 6 of the tests: kQuick answers 2 at once; kBlock waits until
// released, kTicks until three timer ticks were dispatched (both give up
// after 20 s with -2).
int testOp(void *arg1, void *) {
  {
    std::lock_guard lk(g_ranMu);
    g_ran.push_back(std::this_thread::get_id());
    if (reinterpret_cast<intptr_t>(arg1) == kBlock) g_blockThread = std::this_thread::get_id();
  }
  const auto kind = reinterpret_cast<intptr_t>(arg1);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  auto waitFor = [&](auto cond) {
    while (!cond()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };
  switch (kind) {
    case kQuick: return 2;
    case kBlock: return waitFor([] { return g_release.load(); }) ? 1 : -2;
    case kTicks: return waitFor([] { return g_ticks.load() >= 3; }) ? g_ticks.load() : -2;
    default: return -3;
  }
}

class VthTwin : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    unsetenv("VEQ_PWIN");
    g_ticks = 0;
    g_release = false;
    g_ran.clear();
    ASSERT_EQ(vth_twin_setOperation(VTH_TWIN_OSOP, testOp), 0);
  }
  void TearDown() override {
    vth_twin_terminateThread();
    vth_twin_setOperation(VTH_TWIN_OSOP, nullptr);
    unsetenv("VEQ_PWIN");
    VthTest::TearDown();
  }
  void openPrimary() {
    prim_ = vth_opls("Desk", 10, 40, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
  }
  static void *arg(Kind k) { return reinterpret_cast<void *>(static_cast<intptr_t>(k)); }
  VTH_LS *prim_ = nullptr;
};

TEST_F(VthTwin, BeforeThePrimaryWindowOperationsRunWhereCalled) {
  EXPECT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr), 2);
  ASSERT_EQ(g_ran.size(), 1u);
  EXPECT_EQ(g_ran[0], std::this_thread::get_id());
  EXPECT_EQ(vth_twin_workers(), 0);
  EXPECT_EQ(vth_twin(VTH_TWIN_BCR, nullptr, nullptr), -1) << "no card-reader read in this build";
  EXPECT_EQ(vth_twin(VTH_TWIN_END, nullptr, nullptr), -1);
  EXPECT_EQ(vth_twin(-2, nullptr, nullptr), -1);
  EXPECT_EQ(vth_twin_setOperation(VTH_TWIN_GET, testOp), -1) << "the transport's operations stay";
}

TEST_F(VthTwin, TwoOperationsInARowUseTheSameWorker) {
  openPrimary();
  EXPECT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr), 2);
  EXPECT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr), 2);
  ASSERT_EQ(g_ran.size(), 2u);
  EXPECT_NE(g_ran[0], std::this_thread::get_id());
  EXPECT_EQ(g_ran[0], g_ran[1]);
  EXPECT_EQ(vth_twin_workers(), 1);
  EXPECT_EQ(vth_twin(-1, nullptr, nullptr), 0);
  EXPECT_EQ(vth_twin_workers(), 0);
}

TEST_F(VthTwin, AnOperationStartedWhileAnotherWaitsGetsItsOwnWorker) {
  openPrimary();
  static int nested = 0, workersAfter = -1;
  static bool started = false;
  nested = 0;
  workersAfter = -1;
  started = false;
  // The first timer tick, dispatched while the blocking operation waits,
  // starts another operation.
  vth_glob()->timerHook = [](VTH_GLOB *) {
    if (!started) {  // ticks while the nested operation waits start nothing more
      started = true;
      nested = vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr);
      workersAfter = vth_twin_workers();
      g_release = true;
    }
    return 0;
  };
  vth_timer(1, 1, 5);
  EXPECT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kBlock), nullptr), 1);
  vth_timer(0, 1, 0);
  vth_glob()->timerHook = nullptr;
  EXPECT_EQ(nested, 2);
  EXPECT_EQ(workersAfter, 1) << "the extra worker ends after its operation";
  ASSERT_EQ(g_ran.size(), 2u);
  EXPECT_NE(g_ran[0], g_ran[1]);
  EXPECT_EQ(vth_twin_workers(), 1);
  // The first worker serves the next operation.
  EXPECT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr), 2);
  EXPECT_EQ(g_ran.back(), g_blockThread);
}

TEST_F(VthTwin, AWindowTimerKeepsFiringWhileAnOperationBlocks) {
  openPrimary();
  vth_glob()->timerHook = [](VTH_GLOB *) {
    ++g_ticks;
    return 0;
  };
  vth_timer(1, 1, 5);
  EXPECT_GE(vth_twin(VTH_TWIN_OSOP, arg(kTicks), nullptr), 3);
  vth_timer(0, 1, 0);
  vth_glob()->timerHook = nullptr;
}

TEST_F(VthTwin, EndingTheWorkersWithVeqPwinSetDispatchesNothing) {
  openPrimary();
  vth_glob()->timerHook = [](VTH_GLOB *) {
    ++g_ticks;
    return 0;
  };
  for (const bool pwin : {true, false}) {
    SCOPED_TRACE(pwin ? "VEQ_PWIN set" : "VEQ_PWIN unset");
    if (pwin)
      setenv("VEQ_PWIN", "A[640,480][10,0]", 1);
    else
      unsetenv("VEQ_PWIN");
    ASSERT_EQ(vth_twin(VTH_TWIN_OSOP, arg(kQuick), nullptr), 2);
    ASSERT_EQ(vth_twin_workers(), 1);
    g_ticks = 0;
    pm_postMsg(prim_->client, WM_TIMER, 1, 0);
    vth_twin_terminateThread();
    EXPECT_EQ(vth_twin_workers(), 0);
    EXPECT_EQ(g_ticks.load(), pwin ? 0 : 1);
    vth_peek();
    EXPECT_EQ(g_ticks.load(), 1) << "the message waited in the queue";
  }
  vth_glob()->timerHook = nullptr;
}

TEST_F(VthTwin, TheTransportRunsItsPortOperationsThroughTheWorkers) {
  openPrimary();
  // dih_func hands an operation to the installed callback (vth_init put
  // vth_twin there); a write without a message fails on the worker.
  DIH_CB cb{};
  EXPECT_EQ(dih_func(DIH_WRITE, &cb, nullptr), 95);
  EXPECT_EQ(vth_twin_workers(), 1);
  vth_twin(-1, nullptr, nullptr);
  EXPECT_EQ(vth_twin_workers(), 0);
}

}  // namespace
