// The cost of a box of 40 controls (20 push buttons, 20 static texts):
// dbr_init (unpacking, the dialog window, the item objects, the initial
// values), the first dbr_execute (refresh, show and paint: result kind 8)
// and dbr_exit, beside pm_createDlg and pm_destroyWindow of the same
// template, on the headless back end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "db_bench_block.h"
#include "db_bench_env.h"
#include "dbox_writer.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dbr.h"

namespace {

using namespace dbxtest;

const char *data_ref(DbrBox *, const char *r) { return r; }

struct env : dbbench::headless {
  std::vector<uint8_t> packed, tmpl;
  env() {
    packed = fx_pack(dbbench::forty());
    tmpl = fx_template(dbbench::forty());
  }
  DbrInitBlock block(SDP_ADM *h) { return dbbench::block(h, data, curr, data_ref); }
};
env &the_env() {
  static env e;
  return e;
}

// phase 0 times dbr_init, 1 the first dbr_execute, 2 dbr_exit.
void box_phase(benchmark::State &state) {
  env &e = the_env();
  const int phase = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SDP_ADM *h = sdp_oprdl(nullptr, e.packed.data(), static_cast<uint32_t>(e.packed.size()));
    DbrInitBlock b = e.block(h);
    if (phase == 0) state.ResumeTiming();
    DbrBox *box = dbr_init(&b);
    if (phase == 0) state.PauseTiming();
    DbrExecRequest r{};
    r.box = box;
    if (phase == 1) state.ResumeTiming();
    dbr_execute(&r);
    if (phase == 1) state.PauseTiming();
    if (r.kind != DBR_SHOWN) state.SkipWithError("the first run did not show the box");
    if (phase == 2) state.ResumeTiming();
    dbr_exit(box);
    if (phase == 2) state.PauseTiming();
    sdp_close(h);
    state.ResumeTiming();
  }
}
BENCHMARK(box_phase)->Arg(0)->Name("dbr_init")->Unit(benchmark::kMicrosecond);
BENCHMARK(box_phase)->Arg(1)->Name("dbr_execute_first")->Unit(benchmark::kMicrosecond);
BENCHMARK(box_phase)->Arg(2)->Name("dbr_exit")->Unit(benchmark::kMicrosecond);

PM_MR dlg_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defDlgProc(h, msg, mp1, mp2); }

// phase 0 times pm_createDlg, 1 pm_destroyWindow.
void dialog_phase(benchmark::State &state) {
  env &e = the_env();
  const int phase = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (phase != 0) state.PauseTiming();
    PM_HWND d = pm_createDlg(PM_HWND_DESKTOP, 0, dlg_proc, e.tmpl.data(), e.tmpl.size(), nullptr);
    if (phase == 0) state.PauseTiming();
    if (!d) state.SkipWithError("no dialog");
    if (phase == 1) state.ResumeTiming();
    pm_destroyWindow(d);
    if (phase == 0) state.ResumeTiming();
  }
}
BENCHMARK(dialog_phase)->Arg(0)->Name("pm_createDlg")->Unit(benchmark::kMicrosecond);
BENCHMARK(dialog_phase)->Arg(1)->Name("pm_destroyWindow")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
