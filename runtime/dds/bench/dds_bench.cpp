// A DDE request between two processes against a bare post and reply
// between them: this process is the client, ddepeer (a second process)
// the server.
//   BM_DdeRequestRoundTrip  request of a text item, until its data arrives
//   BM_PostRoundTrip        WM_USER + 1 posted, until WM_USER + 2 comes back
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "veq/pm.h"
#include "veq/pm_dde.h"

extern char **environ;

namespace {

PM_HAB g_hab = 0;
PM_HWND g_client = 0, g_server = 0;
int g_answers = 0;
pid_t g_peer = 0;

PM_MR clientProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_DDE_INITIATEACK) {
    if (!g_server) g_server = static_cast<PM_HWND>(mp1);
    pm_ddeFree(static_cast<PM_DDESEG>(mp2));
    return 0;
  }
  if (msg == WM_DDE_DATA || msg == WM_DDE_ACK) {
    pm_ddeFree(static_cast<PM_DDESEG>(mp2));
    ++g_answers;
    return 0;
  }
  if (msg == WM_USER + 2) {
    ++g_answers;
    return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

void waitAnswer(int want) {
  PM_QMSG m;
  while (g_answers < want) {
    if (pm_peekMsg(g_hab, &m, 0, 0, 0, PM_REMOVE))
      pm_dispatchMsg(g_hab, &m);
    else
      std::this_thread::yield();
  }
}

bool start() {
  static bool ok = [] {
    std::string dir = "/tmp/dds_bench_" + std::to_string(getpid());
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    g_hab = pm_initialize();
    if (!g_hab || !pm_createMsgQueue(g_hab, 0) || !pm_openPostPort(nullptr, nullptr)) return false;
    pm_registerClass(g_hab, "BenchClient", clientProc, 0, 0);
    g_client = pm_createWindow(PM_HWND_OBJECT, "BenchClient", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0, nullptr,
                               nullptr);
    const char *argv[] = {DDEPEER, "serve", "Bench", "T", "EUR=1.08", nullptr};
    if (posix_spawn(&g_peer, DDEPEER, nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return false;
    for (int i = 0; i < 500 && !g_server; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pm_ddeInitiate(g_client, "Bench", "T");
    }
    std::atexit([] {
      kill(g_peer, SIGTERM);
      waitpid(g_peer, nullptr, 0);
      std::system(("rm -rf /tmp/dds_bench_" + std::to_string(getpid())).c_str());
    });
    return g_server != 0;
  }();
  return ok;
}

void BM_DdeRequestRoundTrip(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no partner");
    return;
  }
  for (auto _ : state) {
    int want = g_answers + 1;
    PM_DDESEG s = pm_ddeAlloc("EUR", 0, DDEFMT_TEXT, nullptr, 0);
    pm_ddePost(g_server, g_client, WM_DDE_REQUEST, s);
    waitAnswer(want);
  }
}
BENCHMARK(BM_DdeRequestRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_PostRoundTrip(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no partner");
    return;
  }
  for (auto _ : state) {
    int want = g_answers + 1;
    pm_postMsg(g_server, WM_USER + 1, g_client, 0);
    waitAnswer(want);
  }
}
BENCHMARK(BM_PostRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
