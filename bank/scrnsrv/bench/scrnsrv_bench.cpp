// Speed of SCRNSRV, one client (this process), against hostsim3270 with the
// sample screens:
//   BM_ReadLine    command 05 (line 1 into an item) through upx_exch: the
//                  reconnect, EHLLAPI function 8 and the reply
//   BM_Hllapi8     EHLLAPI function 8 called in this process on its own
//                  s3270 and the same host
//   BM_Show        command 99, no EHLLAPI call: the floor of the server hop
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../upf/bench/bench_tam.h"
#include "veq/bind.h"
#include "veq/hllapi.h"
#include "veq/upx.h"

namespace {

int call(const char *code, std::initializer_list<std::pair<const char *, const char *>> fields) {
  upx_pstr(1, code);
  for (const auto &[n, v] : fields) upx_pfld(2, n, v);
  if (upx_exch("SCRNSRV") != 0) return -1;
  const char *r = upx_gfld("stat", "ret_lu2");
  return r ? std::atoi(r) : -1;
}

void BM_ReadLine(benchmark::State &state) {
  for (auto _ : state)
    if (call("05", {{"l", "1"}, {"b", "pan"}, {"i", "linea"}}) != 0) {
      state.SkipWithError("05 failed");
      break;
    }
}
BENCHMARK(BM_ReadLine)->UseRealTime();

void BM_Hllapi8(benchmark::State &state) {
  for (auto _ : state) {
    int32_t fn = 8, len = 80, rc = 1;
    char data[2001] = {};
    HLLAPI(&fn, data, &len, &rc);
    if (rc != 0) {
      state.SkipWithError("function 8 failed");
      break;
    }
  }
}
BENCHMARK(BM_Hllapi8)->UseRealTime();

void BM_Show(benchmark::State &state) {
  for (auto _ : state)
    if (call("99", {{"n", ""}}) != 0) {
      state.SkipWithError("99 failed");
      break;
    }
}
BENCHMARK(BM_Show)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/scrnsrv_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t host = fork();
  if (host == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(HOSTSIM3270, "hostsim3270", SCRNSRV_SAMPLE "/screens.txt", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE *out = fdopen(fds[0], "r");
  char line[64] = {};
  if (!out || !std::fgets(line, sizeof line, out)) {
    std::fprintf(stderr, "scrnsrv_bench: hostsim3270 did not start\n");
    return 1;
  }
  std::string addr = line;
  addr.erase(addr.find_last_not_of('\n') + 1);
  setenv("VEQ_HLLAPI_A", addr.c_str(), 1);
  const std::string tamPort = "\\b\\scrtam" + id, srvPort = "\\b\\scrnsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"SCRNSRV=" + srvPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "scrnsrv_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t srv = benchspawn::spawn({benchspawn::stageBin() + "SCRNSRV"},
                                      {"UPS_PORT=" + srvPort, "TMP=" + dir, "VEQ_HLLAPI_A=" + addr});
  comOpenDll();
  int32_t fn = 1, len = 1, rc = 0;
  char data[2001] = "A";
  HLLAPI(&fn, data, &len, &rc);
  int ret = 0;
  if (rc != 0 || call("01", {{"s", "A"}}) != 0) {
    std::fprintf(stderr, "scrnsrv_bench: session A does not connect\n");
    ret = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  if (srv > 0) {
    kill(srv, SIGTERM);
    waitpid(srv, nullptr, 0);
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  std::fclose(out);
  std::system(("rm -rf '" + dir + "'").c_str());
  return ret;
}
