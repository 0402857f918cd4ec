// Calls per second of an empty request ("noop") through upx_call to
// echosrv, found through the test ambassador: one client (this process), and
// eight clients (eight processes calling at the same time; the time runs
// from their start to the end of the last, start-up included).
//
// BM_ColdFirstCall: a client's first call to a server that the real
// ambassador (veqtam) starts for it, against what that start cannot avoid.
// Each iteration measures three things one after the other: the time from
// the start of a client process to the answer of its first "noop" to
// echoone (one echosrv per client, not running before: the reported time);
// the time from the start of an echosrv of its own pipe to its pipe taking
// a client (`listen_ms`, polled every 0.2 ms); and a warm call of the same
// client (`warm_ms`, the median of nine). `x_target` is the median cold
// time over the sum of the other two medians.
//
// The programs testtam, veqtam and echosrv are taken from the staged
// programs next to this benchmark's build directory (../stage/bin).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_spawn.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/upx.h"

namespace {

using clk = std::chrono::steady_clock;

std::string g_self;
std::string g_coldTamPort;  // the real ambassador's pipe, "" when it did not start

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

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clk::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The client of BM_ColdFirstCall: its first call to echoone through the
// ambassador on tamPort, then nine warm calls; writes "<steady clock of the
// first answer, ns> <median warm call, ns>" to fd.
int coldClientMain(const char *tamPort, int fd) {
  setenv("TAM_PORT", tamPort, 1);
  if (upx_call("echoone", "noop", nullptr) != 0) return 1;
  const int64_t answered = nowNs();
  std::vector<double> warm;
  for (int i = 0; i < 9; ++i) {
    const int64_t t0 = nowNs();
    if (upx_call("echoone", "noop", nullptr) != 0) return 1;
    warm.push_back(static_cast<double>(nowNs() - t0));
  }
  upx_end();
  const std::string out = std::to_string(answered) + " " + std::to_string(static_cast<int64_t>(median(warm))) + "\n";
  return write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
}

// One cold client: the seconds from its start to its first answer and of
// its warm call; false when it fails.
bool coldClient(double &cold, double &warm) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const int childFd = fcntl(fds[1], F_DUPFD, 10);  // inherited: no close-on-exec
  if (childFd < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  const int64_t t0 = nowNs();
  const pid_t pid = benchspawn::spawn({g_self, "--cold", g_coldTamPort, std::to_string(childFd)}, {});
  close(childFd);
  close(fds[1]);
  char buf[64] = {};
  size_t got = 0;
  for (ssize_t n; got < sizeof buf - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  long long answered = 0, warmNs = 0;
  if (std::sscanf(buf, "%lld %lld", &answered, &warmNs) != 2) return false;
  cold = static_cast<double>(answered - t0) / 1e9;
  warm = static_cast<double>(warmNs) / 1e9;
  return true;
}

// An echosrv of its own pipe: the seconds from its start to its pipe taking
// a client; < 0 when it does not within 10 s.
double startToListen() {
  static int round = 0;
  const std::string port = "\\b\\upxlisten" + std::to_string(getpid()) + "_" + std::to_string(++round);
  char name[DNP_NAMELEN];
  if (dnp_pipename(port.c_str(), name, 0) != 0) return -1;
  const auto t0 = clk::now();
  const pid_t pid = benchspawn::spawn({benchspawn::stageBin() + "echosrv"}, {"UPS_PORT=" + port});
  if (pid < 0) return -1;
  double took = -1;
  veq::kernel::pipe_end end;
  while (clk::now() - t0 < std::chrono::seconds(10)) {
    if (veq::kernel::pipe_open(name, end, std::chrono::seconds(5)) == veq::kernel::err::ok) {
      took = std::chrono::duration<double>(clk::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  end.close();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return took;
}

void BM_ColdFirstCall(benchmark::State &state) {
  if (g_coldTamPort.empty()) {
    state.SkipWithError("veqtam did not start");
    return;
  }
  std::vector<double> cold, listen, warm;
  for (auto _ : state) {
    double c = 0, w = 0;
    const double l = startToListen();
    if (!coldClient(c, w) || l < 0) {
      state.SkipWithError(l < 0 ? "echosrv did not listen" : "a cold client failed");
      break;
    }
    state.SetIterationTime(c);
    cold.push_back(c);
    listen.push_back(l);
    warm.push_back(w);
  }
  const double mc = median(cold), ml = median(listen), mw = median(warm);
  state.counters["cold_ms"] = mc * 1000;
  state.counters["listen_ms"] = ml * 1000;
  state.counters["warm_ms"] = mw * 1000;
  if (ml + mw > 0) state.counters["x_target"] = mc / (ml + mw);
}
BENCHMARK(BM_ColdFirstCall)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--client") == 0) return clientMain(std::atoi(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "--cold") == 0) return coldClientMain(argv[2], std::atoi(argv[3]));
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

  // The real ambassador for BM_ColdFirstCall, with one capability: echoone,
  // an echosrv for every client, found along its PATH.
  const std::string capDir = "/tmp/upx_bench_cap" + id, coldPort = "\\b\\upxcold" + id;
  std::system(("mkdir -p '" + capDir + "'").c_str());
  std::ofstream(capDir + "/cold.tb") << "echoone : fn=echosrv : us=single : cl=test\n";
  FILE *realTam = popen(("exec env TAM_PORT='" + coldPort + "' VEQ_PPORT='\\b\\upxcoldsrv" + id + "' VEQ_RADAZE='" +
                         capDir + "' VEQ_DISPLAY=headless VEQ_RECOVERY=no PATH='" + bin + ":/usr/bin:/bin' " + bin +
                         "veqtam")
                            .c_str(),
                        "r");
  pid_t realTamPid = 0;
  for (char l[256] = {}; realTam && std::fgets(l, sizeof l, realTam);)
    if (std::strncmp(l, "ready ", 6) == 0) {
      realTamPid = std::atoi(l + 6);
      g_coldTamPort = coldPort;
      break;
    }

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
  if (realTamPid > 0) kill(realTamPid, SIGTERM);  // stops the servers it started too
  if (realTam) pclose(realTam);
  std::system(("rm -rf '" + capDir + "'").c_str());
  std::remove(log.c_str());
  return rc;
}
