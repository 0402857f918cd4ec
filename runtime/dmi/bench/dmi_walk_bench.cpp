// Walking the model: passes per second of a 10,000-pass iteration whose
// child selects by program between two leaves, against the children per
// second of a plain sequence (1,000 leaves: a model object holds at most
// 64 KB); and start-to-exit of /bin/true through the
// external-program step (a start and a wait step) against the process
// library's spawn and wait alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/dmi_writer.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/kernel/process.h"

namespace {

constexpr int kPasses = 10000;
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
  // Runs the model object to its end as mode 'E' does.
  int run(std::vector<uint8_t> &obj) {
    DMI_STATE *st = dmi::state(dd);
    st->obj = obj.data();
    st->objSize = static_cast<uint32_t>(obj.size());
    dmi_eimod(dd, nullptr, 0);
    st->mode = 'E';
    st->pmode = 'A';
    st->stage = DMI_ST_CPAT;
    const int rc = dmi_exec(dd);
    st->obj = nullptr;
    return rc;
  }
};

// One runtime for the whole run: the window handler's function-key table
// outlives a context that is closed and opened again.
Runtime *runtime() {
  static Runtime rt;
  static const bool ok = rt.up();
  return ok ? &rt : nullptr;
}

void walk(benchmark::State &state, std::vector<dmitest::Step> steps, int items) {
  Runtime *p = runtime();
  if (p == nullptr) {
    state.SkipWithError("no runtime");
    return;
  }
  Runtime &rt = *p;
  std::vector<uint8_t> obj = dmitest::modelObject(dmitest::Model(std::move(steps)));
  tlv_witem(rt.dial, TLV_TEXT, "k", 0, "B");
  for (auto _ : state) benchmark::DoNotOptimize(rt.run(obj));
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_IterationPassesSelectingByProgram(benchmark::State &state) {
  walk(state,
       {{"main", 0, 0, {{"wn", "ml"}}},
        {"it", 1, 3, {{"ii", "dial.n"}, {"nr", std::to_string(kPasses)}}},
        {"sel", 2, 2, {{"st", "db"}, {"si", "dial.k"}}},
        {"A", 3, 13},
        {"B", 3, 13}},
       kPasses);
}
BENCHMARK(BM_IterationPassesSelectingByProgram)->Unit(benchmark::kMillisecond);

void BM_SequenceChildren(benchmark::State &state) {
  std::vector<dmitest::Step> steps{{"main", 0, 0, {{"wn", "ml"}}}, {"seq", 1, 5}};
  for (int i = 0; i < kLeaves; ++i) steps.emplace_back("leaf" + std::to_string(i), 2, 13);
  walk(state, std::move(steps), kLeaves);
}
BENCHMARK(BM_SequenceChildren)->Unit(benchmark::kMillisecond);

void BM_TrueThroughTheStep(benchmark::State &state) {
  walk(state,
       {{"main", 0, 0, {{"wn", "ml"}}},
        {"start", 1, 10, {{"ex", "ex"}, {"pn", "/bin/true"}, {"pt", "pg"}, {"sy", "ba"}, {"fi", "dial.pid"}}},
        {"wait", 1, 10, {{"ex", "wa"}, {"pr", "%dial.pid"}}}},
       1);
}
BENCHMARK(BM_TrueThroughTheStep)->Unit(benchmark::kMicrosecond);

void BM_TrueThroughSpawn(benchmark::State &state) {
  for (auto _ : state) {
    veq::kernel::spawn_options o;
    o.program = "/bin/true";
    o.env = veq::kernel::environment_copy();
    veq::kernel::child c;
    if (veq::kernel::spawn(o, c) != veq::kernel::err::ok) {
      state.SkipWithError("no start");
      return;
    }
    veq::kernel::exit_status st;
    c.wait(st);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrueThroughSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
