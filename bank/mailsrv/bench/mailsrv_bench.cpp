// Speed of MAILSRV, one client (this process), through upx_call:
//   BM_Getpid      "upf_getpid": the cost of a call
//   BM_PutGet      a put and a get of one alert (two calls)
//   BM_Read1000    "read" of one entry of a table of 1,000 names
// MAILSRV (the staged one) runs without a log, on a mailbox of its own
// name, so its central thread serves a pipe of its own.
#include <cstdio>
#include <string>

#include "../../upf/bench/bench_server.h"

namespace {

void BM_Getpid(benchmark::State &state) { benchspawn::getpidFloor(state, "MAILSRV"); }
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_PutGet(benchmark::State &state) {
  benchspawn::timeCalls(state, "put or get failed", [] {
    return upx_call("MAILSRV", "put", "7", "AVISO", "Caja cerrada", nullptr) == 0 &&
           upx_call("MAILSRV", "get", "7", "retd", nullptr) == 0;
  });
}
BENCHMARK(BM_PutGet)->UseRealTime();

void BM_Read1000(benchmark::State &state) {
  benchspawn::timeCalls(state, "read failed",
                        [] { return upx_call("MAILSRV", "read", "nombre0500", "retd", nullptr) == 0; });
}
BENCHMARK(BM_Read1000)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("mailsrv_bench");
  if (!b.made() || !b.start("MAILSRV", {"-nbench" + b.id()}, {"TMP=" + b.dir()})) return 1;
  bool ready = upx_call("MAILSRV", "alta", "7", "0", nullptr) == 0;
  for (int i = 0; ready && i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "nombre%04d", i);
    ready = upx_call("MAILSRV", "write", name, "un valor de la tabla", nullptr) == 0;
  }
  return b.run(argc, argv, ready, "MAILSRV does not answer");
}
