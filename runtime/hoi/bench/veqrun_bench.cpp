// Start-up to exit of the whole veqrun process with VEQ_OPT=Z (no main):
// spawn, start-up, shut-down, wait.
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_VeqrunStartZ(benchmark::State &state) {
  const std::string prog = std::string(VEQ_STAGE_DIR) + "/bin/veqrun";
  char *argv[] = {const_cast<char *>(prog.c_str()), nullptr};
  char opt[] = "VEQ_OPT=Z";
  char tmp[] = "TMP=/tmp";
  char *envp[] = {opt, tmp, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp) != 0) {
      state.SkipWithError("veqrun cannot be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("veqrun did not end with 0");
      break;
    }
  }
}
BENCHMARK(BM_VeqrunStartZ)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
