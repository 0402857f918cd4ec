// Speed of SCRNSRV, one client (this process), against hostsim3270 with the
// sample screens:
//   BM_ReadLine    command 05 (line 1 into an item) through upx_exch: the
//                  reconnect, EHLLAPI function 8 and the reply
//   BM_Hllapi8     EHLLAPI function 8 called in this process on its own
//                  s3270 and the same host
//   BM_Show        command 99, no EHLLAPI call: the floor of the server hop
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../upf/bench/bench_server.h"
#include "veq/hllapi.h"

namespace {

int call(const char *code, std::initializer_list<std::pair<const char *, const char *>> fields) {
  upx_pstr(1, code);
  for (const auto &[n, v] : fields) upx_pfld(2, n, v);
  if (upx_exch("SCRNSRV") != 0) return -1;
  const char *r = upx_gfld("stat", "ret_lu2");
  return r ? std::atoi(r) : -1;
}

void BM_ReadLine(benchmark::State &state) {
  benchspawn::timeCalls(state, "05 failed", [] { return call("05", {{"l", "1"}, {"b", "pan"}, {"i", "linea"}}) == 0; });
}
BENCHMARK(BM_ReadLine)->UseRealTime();

void BM_Hllapi8(benchmark::State &state) {
  benchspawn::timeCalls(state, "function 8 failed", [] {
    int32_t fn = 8, len = 80, rc = 1;
    char data[2001] = {};
    HLLAPI(&fn, data, &len, &rc);
    return rc == 0;
  });
}
BENCHMARK(BM_Hllapi8)->UseRealTime();

void BM_Show(benchmark::State &state) {
  benchspawn::timeCalls(state, "99 failed", [] { return call("99", {{"n", ""}}) == 0; });
}
BENCHMARK(BM_Show)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("scrnsrv_bench");
  if (!b.made()) return 1;
  const benchspawn::reporting_child host(HOSTSIM3270, {SCRNSRV_SAMPLE "/screens.txt"});
  if (host.first().empty()) {
    std::fprintf(stderr, "scrnsrv_bench: hostsim3270 did not start\n");
    return 1;
  }
  const std::string &addr = host.first();
  setenv("VEQ_HLLAPI_A", addr.c_str(), 1);
  if (!b.start("SCRNSRV", {}, {"TMP=" + b.dir(), "VEQ_HLLAPI_A=" + addr})) return 1;
  int32_t fn = 1, len = 1, rc = 0;
  char data[2001] = "A";
  HLLAPI(&fn, data, &len, &rc);
  const int ret = b.run(argc, argv, rc == 0 && call("01", {{"s", "A"}}) == 0, "session A does not connect");
  b.stop();  // the server before its host
  return ret;
}
