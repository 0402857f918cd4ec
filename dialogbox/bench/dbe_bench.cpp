// The dialog-box editor's plug-ins on a box of 40 controls (20 push
// buttons, 20 static texts), on the headless back end:
//  - ctlInit and the first ctlExecute (unpacking with the form data of
//    every control, the dialog, its first paint and the selection frame)
//    beside dbr_init and the first dbr_execute of the runtime on the same
//    box;
//  - ctlPack of the shown box beside a bare walk of its packet with the
//    sdp_ read levels (every node entered, every item visited).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "db_bench_block.h"
#include "db_bench_env.h"
#include "dbox_writer.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dbe.h"
#include "veq/dbe_host.h"
#include "veq/dbr.h"

namespace {

using namespace dbxtest;

const char *data_ref(DbrBox *, const char *r) { return r; }

intptr_t click(GTC_HOST) { return 4; }

struct env : dbbench::headless {
  PM_HWND runtime = 0;
  std::vector<uint8_t> packed;
  GTC_CB cb{};
  env() {
    packed = fx_pack(dbbench::forty());
    uint32_t fcf = 0;
    runtime = pm_createStdWindow(PM_HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "VEQ", 0, 1, nullptr);
    pm_setWindowPos(runtime, 0, 0, 0, 900, 600, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    cb.click = click;
    cb.unpack = dbe_host_unpack;
    cb.pack = dbe_host_pack;
    cb.remove = dbe_host_remove;
    cb.exchange = dbe_host_exchange;
  }
};
env &the_env() {
  static env e;
  return e;
}

void ctlExecute_first(benchmark::State &state) {
  env &e = the_env();
  for (auto _ : state) {
    SDP_ADM *h = sdp_oprdl(nullptr, e.packed.data(), static_cast<uint32_t>(e.packed.size()));
    DbeBox *box = ctlInit(0, e.runtime, e.runtime, 0, &e.cb, "", 0, 0, 900, 600, "");
    if (ctlExecute(box, 0, &e.cb, h, 1) != 4) state.SkipWithError("the box was not shown");
    state.PauseTiming();
    ctlExit(box);
    sdp_close(h);
    state.ResumeTiming();
  }
}
BENCHMARK(ctlExecute_first)->Unit(benchmark::kMicrosecond);

void dbr_init_and_first_execute(benchmark::State &state) {
  env &e = the_env();
  for (auto _ : state) {
    SDP_ADM *h = sdp_oprdl(nullptr, e.packed.data(), static_cast<uint32_t>(e.packed.size()));
    DbrInitBlock b = dbbench::block(h, e.data, e.curr, data_ref);
    DbrBox *box = dbr_init(&b);
    DbrExecRequest r{};
    r.box = box;
    dbr_execute(&r);
    if (r.kind != DBR_SHOWN) state.SkipWithError("the first run did not show the box");
    state.PauseTiming();
    dbr_exit(box);
    sdp_close(h);
    state.ResumeTiming();
  }
}
BENCHMARK(dbr_init_and_first_execute)->Unit(benchmark::kMicrosecond);

void ctlPack_forty(benchmark::State &state) {
  env &e = the_env();
  SDP_ADM *h = sdp_oprdl(nullptr, e.packed.data(), static_cast<uint32_t>(e.packed.size()));
  DbeBox *box = ctlInit(0, e.runtime, e.runtime, 0, &e.cb, "", 0, 0, 900, 600, "");
  ctlExecute(box, 0, &e.cb, h, 1);
  for (auto _ : state) {
    SDP_ADM *out = sdp_open(nullptr, 4096);
    if (ctlPack(box, out) != 0) state.SkipWithError("ctlPack failed");
    benchmark::DoNotOptimize(sdp_bufused(out));
    sdp_close(out);
  }
  ctlExit(box);
  sdp_close(h);
}
BENCHMARK(ctlPack_forty)->Unit(benchmark::kMicrosecond);

// Every node entered, every item visited: the least a reader of the
// packet does.
size_t walk(SDP_ADM *h) {
  size_t n = 0;
  for (SDP_ITEM *it = sdp_first(h); it; it = sdp_next(h, SDP_ANY)) {
    ++n;
    if (sdp_constr(it) && sdp_nrdlev(h)) {
      n += walk(h);
      sdp_erdlev(h);
    }
  }
  return n;
}

void sdp_walk_forty(benchmark::State &state) {
  env &e = the_env();
  for (auto _ : state) {
    SDP_ADM *h = sdp_oprdl(nullptr, e.packed.data(), static_cast<uint32_t>(e.packed.size()));
    benchmark::DoNotOptimize(walk(h));
    sdp_close(h);
  }
}
BENCHMARK(sdp_walk_forty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
