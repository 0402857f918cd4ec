// Unparser speed: lines printed per second of the generated 10,000-line
// routine (bench_src.h), with the compiler's bpa_routine on the same text
// measured in the same run as the reference. The routine is compiled and
// printed in slices of 500 lines, as a routine area holds at most 65,535
// bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_src.h"
#include "veq/bpa.h"
#include "veq/bun.h"

namespace {

constexpr int kSlice = 500;

std::vector<std::string> sources() {
  std::vector<std::string> slices;
  for (int i = 0; i < kBenchLines; i += kSlice) {
    std::string s;
    for (int j = i; j < i + kSlice; ++j) s += benchSourceLine(j, false) + "\n";
    slices.push_back(s);
  }
  return slices;
}

// The compiler's call, in one place.
int compile(BPA_CTX *ctx, const std::string &text, std::vector<uint8_t> &out) {
  out.resize(65535);
  uint16_t size = uint16_t(out.size());
  const int rc = bpa_routine(text.c_str(), out.data(), &size, ctx);
  bpa_remove_label_list(ctx);
  out.resize(rc == 0 ? size : 0);
  return rc;
}

void BM_UnparseRoutine(benchmark::State &state) {
  uint16_t format = 0;
  BPA_CTX *cc = bpa_open(nullptr, 5, &format, nullptr, -1);
  std::vector<std::vector<uint8_t>> codes;
  int rc = 0;
  for (const std::string &s : sources()) {
    codes.emplace_back();
    rc |= compile(cc, s, codes.back());
  }
  bpa_close(cc);
  BUN_CTX *uc = bun_open(nullptr, nullptr);
  std::vector<char> text(65535);
  for (auto _ : state)
    for (const std::vector<uint8_t> &c : codes)
      rc |= bun_routine(c.data(), c.data() + c.size(), text.data(), uint16_t(text.size()), uc);
  bun_close(uc);
  if (rc) state.SkipWithError("compile or unparse error");
  state.counters["lines/s"] = benchmark::Counter(double(kBenchLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UnparseRoutine)->Unit(benchmark::kMillisecond);

void BM_CompileRoutineReference(benchmark::State &state) {
  uint16_t format = 0;
  BPA_CTX *cc = bpa_open(nullptr, 5, &format, nullptr, -1);
  const std::vector<std::string> slices = sources();
  std::vector<uint8_t> out;
  int rc = 0;
  for (auto _ : state)
    for (const std::string &s : slices) rc |= compile(cc, s, out);
  bpa_close(cc);
  if (rc) state.SkipWithError("compile error");
  state.counters["lines/s"] = benchmark::Counter(double(kBenchLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileRoutineReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
