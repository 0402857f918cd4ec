// Calls per second of an empty request ("noop") through upx_call to
// echosrv, found through the test ambassador: one client (this process), and
// eight clients (eight processes calling at the same time; the time runs
// from their start to the end of the last, start-up included).
//
// The programs testtam and echosrv are taken from the staged programs next
// to this benchmark's build directory (../stage/bin).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_spawn.h"
#include "veq/upx.h"

namespace {

std::string g_self;

using benchspawn::spawn;
using benchspawn::stageBin;

int clientMain(int calls) {
  int bad = 0;
  for (int i = 0; i < calls; ++i)
    if (upx_call("echosrv", "noop", nullptr) != 0) ++bad;
  upx_end();
  return bad == 0 ? 0 : 1;
}

void BM_UpxCallOneClient(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("echosrv", "noop", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpxCallOneClient)->UseRealTime();

void BM_UpxCallEightClients(benchmark::State &state) {
  const int clients = 8;
  const int calls = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < clients; ++i) pids.push_back(spawn({g_self, "--client", std::to_string(calls)}, {}));
    bool ok = true;
    for (pid_t p : pids) {
      int status = 0;
      if (p < 0 || waitpid(p, &status, 0) != p || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("a client failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetItemsProcessed(state.iterations() * clients * calls);
}
BENCHMARK(BM_UpxCallEightClients)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--client") == 0) return clientMain(std::atoi(argv[2]));
  g_self = argv[0][0] == '/' ? argv[0] : std::string(getcwd(nullptr, 0)) + "/" + argv[0];

  const std::string id = std::to_string(getpid());
  const std::string tamPort = "\\b\\upxtam" + id, echoPort = "\\b\\upxecho" + id;
  const std::string bin = stageBin();
  const std::string log = "/tmp/upx_bench_tam" + id + ".log";
  FILE *tam = popen(("exec " + bin + "testtam '" + tamPort + "' '" + log + "' 'echosrv=" + echoPort + "'").c_str(), "r");
  char line[64] = {};
  if (!tam || !std::fgets(line, sizeof line, tam) || std::strncmp(line, "ready ", 6) != 0) {
    std::fprintf(stderr, "upx_bench: the test ambassador did not start (%s)\n", bin.c_str());
    return 1;
  }
  const pid_t tamPid = std::atoi(line + 6);
  const pid_t echo = spawn({bin + "echosrv"}, {"UPS_PORT=" + echoPort});
  setenv("TAM_PORT", tamPort.c_str(), 1);

  int rc = 0;
  if (upx_call("echosrv", "noop", nullptr) != 0) {  // waits for echosrv's pipe
    std::fprintf(stderr, "upx_bench: echosrv does not answer\n");
    rc = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  kill(echo, SIGTERM);
  waitpid(echo, nullptr, 0);
  kill(tamPid, SIGTERM);
  pclose(tam);
  std::remove(log.c_str());
  return rc;
}
