// Speed of MAILSRV, one client (this process), through upx_call:
//   BM_Getpid      "upf_getpid": the cost of a call
//   BM_PutGet      a put and a get of one alert (two calls)
//   BM_Read1000    "read" of one entry of a table of 1,000 names
// MAILSRV (the staged one) runs without a log, on a mailbox of its own
// name, so its central thread serves a pipe of its own.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../../upf/bench/bench_tam.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("MAILSRV", "upf_getpid", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_PutGet(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("MAILSRV", "put", "7", "AVISO", "Caja cerrada", nullptr) != 0 ||
        upx_call("MAILSRV", "get", "7", "retd", nullptr) != 0) {
      state.SkipWithError("put or get failed");
      break;
    }
}
BENCHMARK(BM_PutGet)->UseRealTime();

void BM_Read1000(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("MAILSRV", "read", "nombre0500", "retd", nullptr) != 0) {
      state.SkipWithError("read failed");
      break;
    }
}
BENCHMARK(BM_Read1000)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/mailsrv_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  const std::string tamPort = "\\b\\mailtam" + id, srvPort = "\\b\\mailsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"MAILSRV=" + srvPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "mailsrv_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t srv =
      benchspawn::spawn({benchspawn::stageBin() + "MAILSRV", "-nbench" + id}, {"UPS_PORT=" + srvPort, "TMP=" + dir});
  comOpenDll();
  int rc = 0;
  bool ready = upx_call("MAILSRV", "alta", "7", "0", nullptr) == 0;
  for (int i = 0; ready && i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "nombre%04d", i);
    ready = upx_call("MAILSRV", "write", name, "un valor de la tabla", nullptr) == 0;
  }
  if (!ready) {
    std::fprintf(stderr, "mailsrv_bench: MAILSRV does not answer\n");
    rc = 1;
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
  std::system(("rm -rf '" + dir + "'").c_str());
  return rc;
}
