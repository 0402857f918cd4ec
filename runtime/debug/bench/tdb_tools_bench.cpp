// The debuggers' windows on the headless window handler.
//
// What the model debugger costs while it runs without stopping: a model of
// a sequence with a thousand leaf steps run by mode 'E',
//   DebuggerRunning  with the model debugger on (indicator 9): it stops at
//                    the first step and at the model's end, where the
//                    script's 13/10 runs on, and between them shows every
//                    step's cursor in its window without a stop;
//   StepLoopAlone    the same model with the debugger off.
// Items are steps.
//
// The buffer list over 190 named buffers, built, shown and closed by a
// scripted 8/15 (BufferList), against the named-buffer list and the
// compaction of 40 of them alone (BufferListAlone). The pool access
// statistics "all" over 2,000 statistics records, built into five sorted
// sections and shown (PoolStatisticsAll), against std::sort of the same
// keys (SortAlone).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "veq/tdb.h"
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

constexpr int kNamed = 150, kSections = 40, kRecords = 2000;

void bufferList(benchmark::State &state, bool list) {
  Runtime rt;
  if (!rt.up()) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<TLV_ADM *> buffers;
  for (int i = 0; i < kNamed + kSections; ++i) {
    TLV_ADM *h = tlv_openUsr(("bench" + std::to_string(i)).c_str(), 0, 512);
    const std::string v = "value " + std::to_string(i);
    tlv_witem(h, TLV_TEXT, "item", static_cast<int32_t>(v.size() + 1), v.c_str());
    buffers.push_back(h);
  }
  for (auto _ : state) {
    if (list) {
      vth_keybuf(nullptr, 8, 15);
      benchmark::DoNotOptimize(tdb_lbids(0, 1));
    } else {
      TLV_LBID *l = tlv_lbid();
      int n = 0;
      for (COM_LINK *x = l != nullptr ? l->list.next : nullptr; x != nullptr && x != &l->list; x = x->next) ++n;
      com_free(l);
      for (int i = kNamed; i < kNamed + kSections; ++i) n += tlv_opt(buffers[static_cast<size_t>(i)]);
      benchmark::DoNotOptimize(n);
    }
  }
  for (TLV_ADM *h : buffers) tlv_close(h);
  rt.down();
}
void BM_BufferList(benchmark::State &state) { bufferList(state, true); }
void BM_BufferListAlone(benchmark::State &state) { bufferList(state, false); }
BENCHMARK(BM_BufferList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferListAlone)->Unit(benchmark::kMicrosecond);

int64_t g_clock = 0;

void BM_PoolStatisticsAll(benchmark::State &state) {
  Runtime rt;
  if (!rt.up()) {
    state.SkipWithError("no runtime");
    return;
  }
  tdb_setClock([] { return g_clock; });
  tdb_init();
  tdb_pcmd(1, "NUL");
  for (int i = 0; i < kRecords; ++i) {
    const std::string name = "o" + std::to_string(i);
    tdb_ptrace(0, 0, "lib", name.c_str(), 'V', 0);
    g_clock += (i * 7919) % 97;
    tdb_ptrace(1, i % 3, "lib", name.c_str(), 'V', 100);
  }
  for (auto _ : state) benchmark::DoNotOptimize(tdb_pstatShow(3));  // no operator: the view ends at once
  state.SetItemsProcessed(state.iterations() * kRecords * 5);
  tdb_kill();
  tdb_setClock(nullptr);
  rt.down();
}
BENCHMARK(BM_PoolStatisticsAll)->Unit(benchmark::kMillisecond);

void BM_SortAlone(benchmark::State &state) {
  std::vector<int64_t> keys(kRecords);
  for (auto _ : state) {
    for (int s = 0; s < 5; ++s) {
      for (int i = 0; i < kRecords; ++i) keys[static_cast<size_t>(i)] = (i * 7919 + s) % 97;
      std::sort(keys.begin(), keys.end(), std::greater<>());
      benchmark::DoNotOptimize(keys.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 5);
}
BENCHMARK(BM_SortAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
