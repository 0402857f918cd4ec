// Speed of a request's round trip between two processes, one run:
//   BM_RequestRoundTrip  PETICION_crear to "ECO" in another process, 101 at
//                        its window, its PETICION_consultar and
//                        PETICION_modificar, 102 at ours, PETICION_borrar
//   BM_PostPingPong      the floor: a bare cross-process pm_postMsg to the
//                        same process and its post back
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../../../bench/bench_spawn.h"
#include "veq/pm.h"
#include "veq/reqdist.h"

namespace {

struct setup {
  std::string dir;
  pid_t echo = -1;
  PM_HAB hab = 0;
  PM_HWND mine = 0, theirs = 0;
  uint32_t app = 0;
  bool ok = false;

  setup() {
    const char *t = std::getenv("TMPDIR");
    dir = std::string(t && *t ? t : "/tmp") + "/reqdist_bench." + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/run");
    chmod((dir + "/run").c_str(), 0700);
    setenv("VEQ_RUNDIR", (dir + "/run").c_str(), 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    pm_openPostPort(nullptr, nullptr);
    pm_registerClass(hab, "RQBENCH", pm_defWindowProc, 0, 0);
    mine = pm_createWindow(PM_HWND_OBJECT, "RQBENCH", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0, nullptr, nullptr);
    const std::string handle_file = dir + "/echo.txt";
    echo = benchspawn::spawn({benchspawn::selfDir() + "rqd_echo", handle_file}, {});
    for (int i = 0; i < 2000 && theirs == 0; ++i) {
      std::ifstream in(handle_file);
      if (!(in >> theirs)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ok = echo > 0 && theirs != 0 &&
         APLICACION_crear("CLIENTE", mine, 4200, 101, mine, 4200, 102, mine, 4200, 103, 1, &app) == 0;
  }
  ~setup() {
    if (echo > 0) {
      kill(echo, SIGTERM);
      waitpid(echo, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }
  // Waits for message msg at our window.
  bool wait_for(uint32_t msg) {
    PM_QMSG m{};
    while (pm_getMsg(hab, &m, 0, 0, 0)) {
      if (m.msg == msg) return true;
      pm_dispatchMsg(hab, &m);
    }
    return false;
  }
};

setup &S() {
  static setup s;
  return s;
}

void BM_RequestRoundTrip(benchmark::State &state) {
  setup &s = S();
  if (!s.ok) {
    state.SkipWithError("the echo server did not start");
    return;
  }
  for (auto _ : state) {
    char buf[256] = {};
    uint32_t req = 0;
    if (PETICION_crear("PING", s.app, "ECO", "datos", buf, &req) != 0 || !s.wait_for(4200)) {
      state.SkipWithError("round trip failed");
      return;
    }
    PETICION_borrar(req);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PostPingPong(benchmark::State &state) {
  setup &s = S();
  if (!s.ok) {
    state.SkipWithError("the echo server did not start");
    return;
  }
  for (auto _ : state) {
    pm_postMsg(s.theirs, 4300, s.mine, 0);
    if (!s.wait_for(4301)) {
      state.SkipWithError("ping failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RequestRoundTrip)->UseRealTime();
BENCHMARK(BM_PostPingPong)->UseRealTime();
BENCHMARK_MAIN();
