// Start-to-exit time of the system's programs against a program that links
// only libveqkernel (startup_floor), in one run: `veqres -date`, `echosrv`
// (no port: it ends at once) and `veqrun` with VEQ_OPT=Z (no main). Each
// iteration starts the program and then the floor, so both meet the same
// load of the machine; the time reported is the program's mean, the counter
// `x_floor` its median over the floor's median, `floor_ms` that median. The dynamic loader's work
// (objects mapped, relocations) is most of these times.
//
// Environment: VEQ_STAGE_BIN names another staged program folder (say, of
// an older build) to time instead of this build's stage/bin.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_spawn.h"

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// The folder of this benchmark program.
std::string selfDir() {
  const std::string bin = benchspawn::stageBin();  // "<build>/bench/../stage/bin/"
  return bin.substr(0, bin.size() - std::string("../stage/bin/").size());
}

std::string programDir() {
  const char *dir = std::getenv("VEQ_STAGE_BIN");
  return dir && *dir ? std::string(dir) + "/" : benchspawn::stageBin();
}

// Runs args to its end with its output to /dev/null; seconds from start to
// exit, -1 when it cannot be started or fails.
double timedRun(const std::vector<std::string> &args, const std::vector<std::string> &env) {
  const auto t0 = clk::now();
  const pid_t pid = benchspawn::spawn(args, env, true);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(clk::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// args[0] is the full path of the program.
void startToExit(benchmark::State &state, const std::vector<std::string> &args,
                 const std::vector<std::string> &env) {
  const std::vector<std::string> floor = {selfDir() + "startup_floor"};
  std::vector<double> times, floorTimes;
  for (auto _ : state) {
    const double t = timedRun(args, env);
    const double f = timedRun(floor, {});
    if (t < 0 || f < 0) {
      state.SkipWithError(("cannot run " + args[0]).c_str());
      break;
    }
    state.SetIterationTime(t);
    times.push_back(t);
    floorTimes.push_back(f);
  }
  // Medians: a run that the shared machine delays now and then moves them
  // less than it moves the means.
  const double f = median(floorTimes);
  if (f > 0) {
    state.counters["x_floor"] = median(times) / f;
    state.counters["floor_ms"] = f * 1000;
  }
}

void BM_Floor(benchmark::State &state) { startToExit(state, {selfDir() + "startup_floor"}, {}); }
void BM_VeqresDate(benchmark::State &state) { startToExit(state, {programDir() + "veqres", "-date"}, {}); }
void BM_Echosrv(benchmark::State &state) { startToExit(state, {programDir() + "echosrv"}, {}); }
void BM_VeqrunNoMain(benchmark::State &state) {
  startToExit(state, {programDir() + "veqrun"}, {"VEQ_OPT=Z"});
}

}  // namespace

BENCHMARK(BM_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqresDate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Echosrv)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqrunNoMain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv) {
  // The programs keep their run files in a folder of this build, without
  // a display, so that none of them opens a window system.
  const fs::path run = fs::path(selfDir()) / "rundir" / "startup_bench";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  setenv("VEQ_RUNDIR", run.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("VEQ_DISPLAY");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
