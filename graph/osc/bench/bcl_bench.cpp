// bclList: inserting and walking 100,000 items, against std::list doing the
// same with its default allocator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>

#include "veq/bcl.h"
#include "veq/bind.h"

namespace {

constexpr intptr_t kItems = 100000;

void BM_BclListInsertAndWalk(benchmark::State &state) {
  comOpenDll();
  for (auto _ : state) {
    bclList l;
    for (intptr_t i = 1; i <= kItems; ++i) l.linkin(reinterpret_cast<void *>(i));
    intptr_t sum = 0;
    if (l.start() == 0) do sum += reinterpret_cast<intptr_t>(l.get());
      while (l.fwd() == 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BclListInsertAndWalk)->Unit(benchmark::kMillisecond);

// Reference: std::list.
void BM_StdListInsertAndWalk(benchmark::State &state) {
  for (auto _ : state) {
    std::list<void *> l;
    for (intptr_t i = 1; i <= kItems; ++i) l.push_back(reinterpret_cast<void *>(i));
    intptr_t sum = 0;
    for (void *p : l) sum += reinterpret_cast<intptr_t>(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdListInsertAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
