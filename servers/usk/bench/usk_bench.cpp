// Requests per second of small servers through the ambassador, one client
// (this process), each request a whole round trip through upx_call:
//   BM_EchoNoop      echosrv's empty request "noop": the floor
//   BM_CasMonth      veqcas "month" of February 2021 (the month table)
//   BM_CtsRead1000   veqcts "read" of a key conversion table of 1,000 lines
// The ambassador veqtam runs on a private capability directory and pipe;
// the programs are the staged ones next to this benchmark's build directory.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../../bench/bench_spawn.h"
#include "veq/bind.h"
#include "veq/kernel/process.h"
#include "veq/upx.h"

namespace {

std::string g_obj;

void BM_EchoNoop(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("echosrv", "noop", nullptr) != 0) state.SkipWithError("echosrv failed");
}
BENCHMARK(BM_EchoNoop)->UseRealTime();

void BM_CasMonth(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("veqcas", "month", "2021", "2", nullptr) != 0) state.SkipWithError("veqcas failed");
}
BENCHMARK(BM_CasMonth)->UseRealTime();

void BM_CtsRead1000(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("veqcts", "read", g_obj.c_str(), "big", "", nullptr) != 0) state.SkipWithError("veqcts failed");
}
BENCHMARK(BM_CtsRead1000)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/usk_bench_" + id, bin = benchspawn::stageBin();
  g_obj = dir + "/obj";
  std::system(("mkdir -p '" + dir + "/cap' '" + g_obj + "'").c_str());
  std::ofstream(dir + "/cap/bench.tb") << "echosrv : fn=echosrv : us=multi : as=all\n"
                                          "veqcas : fn=veqcas : us=multi : as=all\n"
                                          "veqcts : fn=veqcts : us=multi : as=all\n";
  const std::string tamPort = "\\b\\usktam" + id;
  int fds[2];
  if (pipe(fds) != 0) return 1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> env;
  const std::vector<std::string> own{"TAM_PORT=" + tamPort, "VEQ_PPORT=\\b\\uskp" + id, "VEQ_RADAZE=" + dir + "/cap",
                              "VEQ_DISPLAY=headless", "VEQ_RECOVERY=no", "PATH=" + bin + ":/usr/bin:/bin"};
  // This process's environment but for the names set here (the first of two
  // entries of one name is the one a program sees).
  for (char **e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string &o : own) replaced = replaced || v.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) env.push_back(v);
  }
  env.insert(env.end(), own.begin(), own.end());
  std::vector<char *> envp;
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string tamBin = bin + "veqtam";
  char *tamArgv[] = {const_cast<char *>(tamBin.c_str()), nullptr};
  pid_t tam = -1;
  if (posix_spawn(&tam, tamBin.c_str(), &fa, nullptr, tamArgv, envp.data()) != 0) return 1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  FILE *out = fdopen(fds[0], "r");
  char line[512] = {};
  bool ready = false;
  while (!ready && std::fgets(line, sizeof line, out)) ready = std::strncmp(line, "ready ", 6) == 0;
  if (!ready) {
    std::fprintf(stderr, "usk_bench: the ambassador did not start\n");
    return 1;
  }
  setenv("TAM_PORT", tamPort.c_str(), 1);
  comOpenDll();

  std::string table;
  for (int i = 0; i < 1000; ++i) {
    char l[64];
    std::snprintf(l, sizeof l, "ESC 0x%x 0x%x -> S action %d\n", 0x20 + i / 32, 0x20 + i % 32, i);
    table += l;
  }
  int rc = upx_call("veqcts", "write", g_obj.c_str(), "big", table.c_str(), nullptr);
  if (rc == 0) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } else {
    std::fprintf(stderr, "usk_bench: the table was not written (%d, upx_errno %d)\n", rc, upx_get_errno());
  }
  upx_end();
  std::vector<pid_t> servers;
  veq::kernel::process_descendants(tam, servers);
  kill(tam, SIGKILL);
  for (pid_t k : servers) kill(k, SIGKILL);
  waitpid(tam, nullptr, 0);
  fclose(out);
  std::system(("rm -rf '" + dir + "'").c_str());
  return rc == 0 ? 0 : 1;
}
