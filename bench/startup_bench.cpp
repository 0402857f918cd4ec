// Start-to-exit time of the system's programs against a program that links
// only libveqkernel (startup_floor), in one run: `veqres -date`, `echosrv`
// (no port: it ends at once) and `veqrun` with VEQ_OPT=Z (no main), that
// run also as the launcher `veq -Z` starts it (veq replaces itself by
// veqrun with its words) against `veqrun` started directly with the same
// words. Each
// iteration starts the program and then the floor, so both meet the same
// load of the machine; the time reported is the program's mean wall time,
// the counter `x_floor` its median over the floor's median, `floor_ms` that
// median, and `cpu_x_floor` the same ratio for the CPU time the processes
// used. The dynamic loader's work
// (objects mapped, relocations) is most of these times.
//
// Environment: VEQ_STAGE_BIN names another staged program folder (say, of
// an older build) to time instead of this build's stage/bin.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

std::string programDir() {
  const char *dir = std::getenv("VEQ_STAGE_BIN");
  return dir && *dir ? std::string(dir) + "/" : benchspawn::stageBin();
}

// One run: wall time from start to exit and the CPU time (user + system)
// the process used, in seconds; wall < 0 when it cannot be started or fails.
struct RunTimes {
  double wall = -1, cpu = 0;
};

// Runs args to its end with its output to /dev/null.
RunTimes timedRun(const std::vector<std::string> &args, const std::vector<std::string> &env) {
  RunTimes r;
  const auto t0 = clk::now();
  const pid_t pid = benchspawn::spawn(args, env, true);
  if (pid < 0) return r;
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.wall = std::chrono::duration<double>(clk::now() - t0).count();
  r.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
          static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// args[0] is the full path of the program.
void startToExit(benchmark::State &state, const std::vector<std::string> &args,
                 const std::vector<std::string> &env) {
  const std::vector<std::string> floor = {benchspawn::selfDir() + "startup_floor"};
  std::vector<double> wall, cpu, floorWall, floorCpu;
  for (auto _ : state) {
    const RunTimes t = timedRun(args, env);
    const RunTimes f = timedRun(floor, {});
    if (t.wall < 0 || f.wall < 0) {
      state.SkipWithError(("cannot run " + args[0]).c_str());
      break;
    }
    state.SetIterationTime(t.wall);
    wall.push_back(t.wall);
    cpu.push_back(t.cpu);
    floorWall.push_back(f.wall);
    floorCpu.push_back(f.cpu);
  }
  // Medians: a run that the shared machine delays now and then moves them
  // less than it moves the means. The CPU time of the process is the
  // steadier measure on a loaded machine, the wall time the one a user sees.
  const double fw = median(floorWall), fc = median(floorCpu);
  if (fw > 0) {
    state.counters["x_floor"] = median(wall) / fw;
    state.counters["floor_ms"] = fw * 1000;
  }
  if (fc > 0) state.counters["cpu_x_floor"] = median(cpu) / fc;
}

void BM_Floor(benchmark::State &state) { startToExit(state, {benchspawn::selfDir() + "startup_floor"}, {}); }
void BM_VeqresDate(benchmark::State &state) { startToExit(state, {programDir() + "veqres", "-date"}, {}); }
void BM_Echosrv(benchmark::State &state) { startToExit(state, {programDir() + "echosrv"}, {}); }
void BM_VeqrunNoMain(benchmark::State &state) {
  startToExit(state, {programDir() + "veqrun"}, {"VEQ_OPT=Z"});
}

// The words `veq -Z` hands the runtime (VEQ_OPT=Zds: no main).
const std::vector<std::string> kVeqWords = {"VEQ_OPT=Zds", "VEQ_SDIR=", "VEQ_SMOD=", "", "-end"};
void BM_VeqLaunchesVeqrun(benchmark::State &state) { startToExit(state, {programDir() + "veq", "-Z"}, {}); }
void BM_VeqrunAsVeqStartsIt(benchmark::State &state) {
  std::vector<std::string> args{programDir() + "veqrun"};
  args.insert(args.end(), kVeqWords.begin(), kVeqWords.end());
  startToExit(state, args, {});
}

}  // namespace

BENCHMARK(BM_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqresDate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Echosrv)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqrunNoMain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqLaunchesVeqrun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VeqrunAsVeqStartsIt)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv) {
  // The programs keep their run files in a folder of this build, without
  // a display, so that none of them opens a window system.
  const fs::path run = fs::path(benchspawn::selfDir()) / "rundir" / "startup_bench";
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
