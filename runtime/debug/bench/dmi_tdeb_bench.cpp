// What the model debugger costs while it runs without stopping: a model of
// a sequence with a thousand leaf steps run by mode 'E' on the headless
// window handler,
//   DebuggerRunning  with the model debugger on (indicator 9): it stops at
//                    the first step and at the model's end, where the
//                    script's 13/10 runs on, and between them shows every
//                    step's cursor in its window without a stop;
//   StepLoopAlone    the same model with the debugger off.
// Items are steps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dmi_writer.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kLeaves = 1000;

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr, *cust = nullptr;
  VTH_LS *primary = nullptr;
  bool up() {
    setenv("VEQ_DISPLAY", "headless", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return false;
    cust = tlv_openUsr("customizing", 0, 2048);
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->customizing = cust;
    hoi_cddr()->curr = curr;
    hoi_cddr()->dial = dial;
    dd = hoi_cddr()->cur;
    dd->mode = HOI_DD_MODEL;
    if (vth_pmin() != 1 || vth_init(dd) != 0) return false;
    int32_t *status = nullptr;
    fih_Open(&status);
    primary = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (primary == nullptr || vth_opwi(primary, 0, 0, 0, 0, 0, 30, 100) == nullptr) return false;
    hoi_cddr()->background = 1;  // no operator: a read with nothing queued ends at once
    return curr != nullptr && dial != nullptr && dmi_init(dd) == 0 && dmi_open(dd) == 0;
  }
  void down() {
    dmi_close(dd);
    dmi_kill(dd);
    hoi_cddr()->background = 0;
    fih_Close();
    vth_kill(dd);
    hoi_cddr()->customizing = hoi_cddr()->curr = hoi_cddr()->dial = nullptr;
    tlv_close(cust);
    tlv_close(curr);
    tlv_close(dial);
    hoi_ddend();
    hoi_pbfree(&pb);
    comCloseDll();
  }
};

void runModel(benchmark::State &state, bool debugger) {
  Runtime rt;
  if (!rt.up()) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<dmitest::Step> steps{{"main", 0, 0, {{"wn", "ml"}}}, {"seq", 1, 5}};
  for (int i = 0; i < kLeaves; ++i) steps.emplace_back("leaf" + std::to_string(i), 2, 13);
  std::vector<uint8_t> obj = dmitest::modelObject(dmitest::Model(steps));
  DMI_STATE *st = dmi::state(rt.dd);
  slh_switch(debugger ? SLH_ON : SLH_OFF, 9);
  for (auto _ : state) {
    if (debugger) {
      // Run on at the first stop and at the model's end.
      vth_keybuf(nullptr, 13, 10);
      vth_keybuf(nullptr, 13, 10);
    }
    st->obj = obj.data();
    st->objSize = static_cast<uint32_t>(obj.size());
    dmi_eimod(rt.dd, nullptr, 0);
    st->mode = 'E';
    st->pmode = 'A';
    st->stage = DMI_ST_CPAT;
    int rc = dmi_exec(rt.dd);
    benchmark::DoNotOptimize(rc);
    vth_pmkb(1, nullptr, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * (kLeaves + 2));
  slh_switch(SLH_OFF, 9);
  st->obj = nullptr;
  rt.down();
}

void BM_DebuggerRunning(benchmark::State &state) { runModel(state, true); }
void BM_StepLoopAlone(benchmark::State &state) { runModel(state, false); }
BENCHMARK(BM_DebuggerRunning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepLoopAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
