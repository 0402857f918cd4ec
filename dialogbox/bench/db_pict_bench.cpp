// The display form of amounts: 100,000 values laid out by the picture
// ZZ,ZZZ,ZZ9.99 (dbr_edit_getFormatedCtrlData, the entry field's path)
// beside snprintf with "%.2f" of the same values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbr_int.h"

namespace {

constexpr int kValues = 100000;

const std::vector<std::string> &amounts() {
  static std::vector<std::string> v = [] {
    std::vector<std::string> out;
    unsigned x = 12345;
    for (int i = 0; i < kValues; ++i) {
      x = x * 1103515245u + 12345u;
      out.push_back(std::to_string(x % 100000000u / 100) + "." + std::to_string(x % 100 / 10) + std::to_string(x % 10));
    }
    return out;
  }();
  return v;
}

void DisplayFormByPicture(benchmark::State &state) {
  dbr_pict *p = dbr_pictNew("ZZ,ZZZ,ZZ9.99");
  FET_TEMPLATE t;
  fet_ifd(&t, nullptr);
  const auto &v = amounts();
  for (auto _ : state) {
    for (const std::string &a : v) {
      int out = 0;
      char *d = dbr_edit_getFormatedCtrlData(a.c_str(), p, 1, 0, &t, &out);
      benchmark::DoNotOptimize(d);
      dbr_edit_freeFormatedCtrlData(a.c_str(), d);
    }
  }
  dbr_pictDelete(p);
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(DisplayFormByPicture)->Unit(benchmark::kMillisecond);

void SnprintfTwoDecimals(benchmark::State &state) {
  const auto &v = amounts();
  std::vector<double> d;
  for (const std::string &a : v) d.push_back(std::stod(a));
  char buf[32];
  for (auto _ : state) {
    for (double x : d) {
      std::snprintf(buf, sizeof buf, "%.2f", x);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(SnprintfTwoDecimals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
