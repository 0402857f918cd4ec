// Speed of HKR, one client (this process), through upx_call:
//   BM_Getpid        "upf_getpid": the cost of a call
//   BM_SendReceive   a send and a receive of a 512-byte segment (two
//                    calls), the stand-in host echoing the segment
// and of TRACE32 in this process:
//   BM_TracePoint    TRC_tp of a 100-character point (lock, format, write)
//   BM_Fputs         fputs and fflush of the same line
#include <cstdio>
#include <string>

#include "../../upf/bench/bench_server.h"
#include "veq/trace32.h"

namespace {

std::string dir;

// HKR's "upf_getpid" answers its verbose level: only a negative code fails.
void BM_Getpid(benchmark::State &state) {
  benchspawn::timeCalls(state, "call failed", [] { return upx_call("HKR", "upf_getpid", nullptr) >= 0; });
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_SendReceive(benchmark::State &state) {
  const std::string segm(512, 'S');
  benchspawn::timeCalls(state, "send or receive failed", [&] {
    upx_pstr(1, "send");
    upx_pfld(2, "snd_segm", segm.c_str());
    upx_pfld(2, "snd_segm_len", "512");
    const int s = upx_exch("HKR");
    upx_pstr(1, "receive");
    upx_pfld(2, "rcv_timeout", "1");
    const int r = upx_exch("HKR");
    return s == 0 && r == 0;
  });
}
BENCHMARK(BM_SendReceive)->UseRealTime();

const std::string kPoint(100, 'p');

void BM_TracePoint(benchmark::State &state) {
  TRC_init((dir + "/bench.trc").c_str(), 5);
  for (auto _ : state) {
    TRC_lock();
    TRC_tp("BENCH", __LINE__, trc_pushargs("%s", kPoint.c_str()));
    TRC_unlock();
  }
  TRC_init(nullptr, 0);
}
BENCHMARK(BM_TracePoint);

void BM_Fputs(benchmark::State &state) {
  FILE *f = std::fopen((dir + "/bench.txt").c_str(), "w");
  const std::string line = "1234:1234\tBENCH     \t42\t" + kPoint + "\n";
  for (auto _ : state) {
    std::fputs(line.c_str(), f);
    std::fflush(f);
  }
  std::fclose(f);
}
BENCHMARK(BM_Fputs);

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("hkr_bench");
  if (!b.made()) return 1;
  dir = b.dir();
  {
    FILE *f = std::fopen((dir + "/echo.sim").c_str(), "w");
    if (!f) return 1;
    std::fputs("echo 010000\n", f);
    std::fclose(f);
  }
  if (!b.start("HKR", {"-l", "HKRBENCH", "-mSCSIM"},
               {"TMP=" + dir, "VEQ_DRIVE_C=" + dir, "VEQ_LIBPATH=" SCSIM_DIR, "SCSIM_SCRIPT=" + dir + "/echo.sim"}))
    return 1;
  upx_pstr(1, "allocate");
  upx_pfld(2, "alloc_luname", "LUBENCH");
  upx_pfld(2, "alloc_hostname", "HOST");
  return b.run(argc, argv, upx_exch("HKR") == 0, "HKR does not answer");
}
