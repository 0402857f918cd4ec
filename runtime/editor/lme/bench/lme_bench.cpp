// Type-ahead over 10,000 list entries (the entry found from each position)
// against std::find_if with strncasecmp over the same texts, and sorting
// 10,000 entries against std::sort with the same folding.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/lme.h"
#include "../lme_int.h"

namespace {

constexpr int kEntries = 10000;

std::vector<std::string> names() {
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < kEntries; ++i) {
    std::string s;
    for (int k = 0; k < 8; ++k) s += static_cast<char>('a' + rng() % 26);
    if (rng() % 2 != 0) s[0] = static_cast<char>(s[0] - 32);
    out.push_back(s);
  }
  return out;
}

// A list section outside any form, holding the entries.
struct List {
  KOZ_PB *pb = nullptr;
  SSM_SD sd{};
  std::vector<LmeItem> original;
  List() {
    comOpenDll();
    hoi_pball(&pb, 0);
    lme_init();
    hoi_pbput32(pb, HOI_SUB_FUN, 0x80000000u);
    lme_newsec(pb, nullptr, &sd, nullptr);
    for (const std::string &n : names())
      original.push_back(lme_mkcons(0xD400, {lme_mktext("mn", n)}));
    lme_record(&sd)->list->ents = original;
    lme_cur->sect = &sd;
    lme_cur->pb = pb;
  }
  ~List() {
    lme_delete(&sd);
    hoi_pbfree(&pb);
  }
};

void BM_LmeTypeAhead(benchmark::State &state) {
  List l;
  const std::vector<std::string> n = names();
  for (auto _ : state) {
    for (int p = 0; p < kEntries; ++p) {
      lme_cur->cur = p;
      const char x[2] = {n[static_cast<size_t>((p + 5000) % kEntries)][0], 0};
      benchmark::DoNotOptimize(lme_sfirst(0, x));
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LmeTypeAhead)->Unit(benchmark::kMillisecond);

void BM_FindIfStrncasecmp(benchmark::State &state) {
  const std::vector<std::string> n = names();
  for (auto _ : state) {
    for (int p = 0; p < kEntries; ++p) {
      const char x[2] = {n[static_cast<size_t>((p + 5000) % kEntries)][0], 0};
      auto match = [&](const std::string &s) { return strncasecmp(s.c_str(), x, 1) == 0; };
      auto it = std::find_if(n.begin() + p + 1, n.end(), match);
      if (it == n.end()) it = std::find_if(n.begin(), n.begin() + p + 1, match);
      benchmark::DoNotOptimize(it);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindIfStrncasecmp)->Unit(benchmark::kMillisecond);

void BM_LmeSort(benchmark::State &state) {
  List l;
  for (auto _ : state) {
    state.PauseTiming();
    lme_record(&l.sd)->list->ents = l.original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(lme_sort(0x20000000u));
  }
}
BENCHMARK(BM_LmeSort)->Unit(benchmark::kMillisecond);

void BM_StdSortFolded(benchmark::State &state) {
  const std::vector<std::string> original = names();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> v = original;
    state.ResumeTiming();
    std::sort(v.begin(), v.end(), [](const std::string &a, const std::string &b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return lme_fold(static_cast<unsigned char>(x)) < lme_fold(static_cast<unsigned char>(y));
      });
    });
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_StdSortFolded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
