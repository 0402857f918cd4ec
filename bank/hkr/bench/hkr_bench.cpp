// Speed of HKR, one client (this process), through upx_call:
//   BM_Getpid        "upf_getpid": the cost of a call
//   BM_SendReceive   a send and a receive of a 512-byte segment (two
//                    calls), the stand-in host echoing the segment
// and of TRACE32 in this process:
//   BM_TracePoint    TRC_tp of a 100-character point (lock, format, write)
//   BM_Fputs         fputs and fflush of the same line
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../../upf/bench/bench_tam.h"
#include "veq/bind.h"
#include "veq/trace32.h"
#include "veq/upx.h"

namespace {

std::string dir;

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("HKR", "upf_getpid", nullptr) < 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_SendReceive(benchmark::State &state) {
  const std::string segm(512, 'S');
  for (auto _ : state) {
    upx_pstr(1, "send");
    upx_pfld(2, "snd_segm", segm.c_str());
    upx_pfld(2, "snd_segm_len", "512");
    const int s = upx_exch("HKR");
    upx_pstr(1, "receive");
    upx_pfld(2, "rcv_timeout", "1");
    const int r = upx_exch("HKR");
    if (s != 0 || r != 0) {
      state.SkipWithError("send or receive failed");
      break;
    }
  }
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
  const std::string id = std::to_string(getpid());
  dir = "/tmp/hkr_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  {
    FILE *f = std::fopen((dir + "/echo.sim").c_str(), "w");
    if (!f) return 1;
    std::fputs("echo 010000\n", f);
    std::fclose(f);
  }
  const std::string tamPort = "\\b\\hkrtam" + id, srvPort = "\\b\\hkrsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"HKR=" + srvPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "hkr_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t srv = benchspawn::spawn({benchspawn::stageBin() + "HKR", "-l", "HKRBENCH", "-mSCSIM"},
                                      {"UPS_PORT=" + srvPort, "TMP=" + dir, "VEQ_DRIVE_C=" + dir,
                                       "VEQ_LIBPATH=" SCSIM_DIR, "SCSIM_SCRIPT=" + dir + "/echo.sim"});
  comOpenDll();
  int rc = 0;
  upx_pstr(1, "allocate");
  upx_pfld(2, "alloc_luname", "LUBENCH");
  upx_pfld(2, "alloc_hostname", "HOST");
  if (upx_exch("HKR") != 0) {
    std::fprintf(stderr, "hkr_bench: HKR does not answer\n");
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
