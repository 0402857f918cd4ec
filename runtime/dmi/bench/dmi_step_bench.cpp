// Steps per second through all nine stages: one sequence with a thousand
// leaf children under the start step, run by mode 'E'; against as many runs
// of a one-line VEQ-Basic program through bas_ip in the same runtime, so
// that the stage machinery is seen against one interpreter call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/dmi_writer.h"
#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/vth.h"

namespace {

constexpr int kLeaves = 1000;

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr;
  bool up() {
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return false;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->curr = curr;
    hoi_cddr()->dial = dial;
    dd = hoi_cddr()->cur;
    dd->mode = HOI_DD_MODEL;
    return curr != nullptr && dial != nullptr && dmi_init(dd) == 0 && dmi_open(dd) == 0;
  }
  void down() {
    dmi_close(dd);
    dmi_kill(dd);
    hoi_cddr()->curr = hoi_cddr()->dial = nullptr;
    tlv_close(curr);
    tlv_close(dial);
    hoi_ddend();
    hoi_pbfree(&pb);
    // The runtime's end with no window handler started: the function-key
    // table the model's modes wrote goes with the context, so that the
    // next benchmark's context starts one of its own.
    vth_kill(nullptr);
    comCloseDll();
  }
};

void BM_StepsThroughAllStages(benchmark::State &state) {
  Runtime rt;
  if (!rt.up()) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<dmitest::Step> steps{{"main", 0, 0, {{"wn", "ml"}}}, {"seq", 1, 5}};
  for (int i = 0; i < kLeaves; ++i) steps.emplace_back("leaf" + std::to_string(i), 2, 13);
  std::vector<uint8_t> obj = dmitest::modelObject(dmitest::Model(steps));
  DMI_STATE *st = dmi::state(rt.dd);
  for (auto _ : state) {
    st->obj = obj.data();
    st->objSize = static_cast<uint32_t>(obj.size());
    dmi_eimod(rt.dd, nullptr, 0);
    st->mode = 'E';
    st->pmode = 'A';
    st->stage = DMI_ST_CPAT;
    int rc = dmi_exec(rt.dd);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations() * (kLeaves + 2));
  st->obj = nullptr;
  rt.down();
}
BENCHMARK(BM_StepsThroughAllStages)->Unit(benchmark::kMillisecond);

void BM_OneLineBasicRuns(benchmark::State &state) {
  Runtime rt;
  if (!rt.up()) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<uint8_t> code = dmitest::compiled("dial.x = 1");
  com_pcbas(code.data(), static_cast<uint32_t>(code.size()));  // back to the machine's order
  uint8_t keyType = 0, keyVal = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLeaves + 2; ++i) {
      BasicParamBlock pb{};
      pb.codeStart = code.data();
      pb.codeEnd = code.data() + code.size();
      pb.dial = pb.sect = rt.dial;
      pb.keyType = &keyType;
      pb.keyValue = &keyVal;
      benchmark::DoNotOptimize(bas_ip(&pb));
    }
  }
  state.SetItemsProcessed(state.iterations() * (kLeaves + 2));
  rt.down();
}
BENCHMARK(BM_OneLineBasicRuns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
