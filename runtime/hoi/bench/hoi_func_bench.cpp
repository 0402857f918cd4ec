// Dispatches per second through hoi_func: a send on a handler row that does
// nothing, with the call log off.
#include <benchmark/benchmark.h>

#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"

namespace {

int nothing(HOI_DD *) { return 0; }

void BM_DispatchSend(benchmark::State &state) {
  if (comOpenDll() == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  const HOI_HROW row{{nothing, nothing, nothing, nothing, nothing, nothing}};
  hoi_esetrow(12, &row);
  KOZ_PB *main = nullptr;
  if (hoi_pball(&main, 0) != 0 || hoi_ddstart(main) != 0) {
    state.SkipWithError("no runtime");
    return;
  }
  KOZ_PB *pb = main;
  hoi_func(0, 0, &pb);
  hoi_func(2, 0, &pb);
  for (auto _ : state) {
    int rc = hoi_func(0x6005, 0, &pb);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations());
  hoi_func(1, 0, &pb);
  hoi_ddend();
  hoi_pbfree(&main);
  hoi_esetrow(12, nullptr);
  comCloseDll();
}
BENCHMARK(BM_DispatchSend);

}  // namespace

BENCHMARK_MAIN();
