// Speed of the ambassador with the sample capability directory:
//   BM_LoadToFirstCall  a client's first call of a server that is not
//                       running: the load request, the start of a new
//                       echosrv and the call answered (a single-usage entry
//                       closed after each round, so every round starts one)
//   BM_LoadToPipeReady  the same start without the client's connect retries:
//                       the load request answered and the new server's
//                       pipe accepting (polled every 0.2 ms)
//   BM_SharedLoad       load requests per second for the shared echosrv
//                       that is running already
// The ambassador runs in a private run directory made for the program.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>
#include <memory>
#include <string>

#include "veq/bind.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/tai.h"
#include "veq/upi.h"
#include "../tests/tam_sample.h"

namespace {

// The sample ambassador in a private run directory made for the program.
class Ambassador {
 public:
  Ambassador() {
    char dir[] = "/tmp/tambenchXXXXXX";
    if (!mkdtemp(dir)) return;
    run_ = dir;
    setenv("VEQ_RUNDIR", dir, 1);
    tam_ = std::make_unique<tamtest::SampleTam>("\\b\\tam", "\\b\\srv");
  }
  ~Ambassador() {
    tam_.reset();
    if (!run_.empty()) std::system(("rm -rf '" + run_ + "'").c_str());
  }
  bool ok() const { return tam_ && tam_->ok(); }

 private:
  std::string run_;
  std::unique_ptr<tamtest::SampleTam> tam_;
};

Ambassador &tam() {
  static Ambassador a;
  return a;
}

using tamtest::block;

void BM_LoadToFirstCall(benchmark::State &state) {
  if (!tam().ok()) {
    state.SkipWithError("veqtam did not start");
    return;
  }
  comOpenDll();
  UPI_PB *pb = nullptr;
  upi_pball(&pb);
  upi_init(pb);
  for (auto _ : state) {
    upi_pbclr(pb);
    std::strcpy(pb->sn, "echoone");
    upi_pastr(pb, "echoone");
    upi_pastr(pb, "echo");
    upi_pastr(pb, "x");
    if (upi_exch(pb) != 0 || pb->sr != 1) {
      state.SkipWithError("the call failed");
      break;
    }
    state.PauseTiming();
    // The close stops the server; the ident request waits for that work.
    upi_close(pb);
    tai_func(TAI_IDENT, block(""));
    state.ResumeTiming();
  }
  upi_kill(pb);
  upi_pbfree(pb);
}
BENCHMARK(BM_LoadToFirstCall)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_LoadToPipeReady(benchmark::State &state) {
  if (!tam().ok()) {
    state.SkipWithError("veqtam did not start");
    return;
  }
  comOpenDll();
  int32_t client = 1000000;  // a client of its own each round: a new instance
  for (auto _ : state) {
    TAI_PB *pb = block("echoone");
    pb->pi = ++client;
    char pipe[DNP_NAMELEN];
    if (tai_func(TAI_LOAD, pb) != 0 || !pb->pn || dnp_pipename(pb->pn, pipe, 0) != 0) {
      state.SkipWithError("the load failed");
      break;
    }
    veq::kernel::pipe_end end;
    while (veq::kernel::pipe_open(pipe, end, std::chrono::seconds(5)) != veq::kernel::err::ok)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    end.close();
    pb = block("echoone");
    pb->pi = client;
    tai_func(TAI_CLOSE, pb);
    tai_func(TAI_IDENT, block(""));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadToPipeReady)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_SharedLoad(benchmark::State &state) {
  if (!tam().ok()) {
    state.SkipWithError("veqtam did not start");
    return;
  }
  comOpenDll();
  if (tai_func(TAI_LOAD, block("echosrv")) != 0) {
    state.SkipWithError("the first load failed");
    return;
  }
  for (auto _ : state) {
    if (tai_func(TAI_LOAD, block("echosrv")) != 0) {
      state.SkipWithError("a load failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
