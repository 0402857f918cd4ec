// Compiler speed: lines compiled per second for a generated 10,000-line
// routine that mixes the statement kinds (assignments, conditions, jumps,
// on-goto, gosub, return, messages, comments, labels).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_src.h"
#include "veq/bpa.h"

namespace {

constexpr int kLines = kBenchLines;

std::string sourceLine(int i, bool numbered) { return benchSourceLine(i, numbered); }

void BM_RoutineLabelForm(benchmark::State &state) {
  std::vector<uint8_t> out(65535);
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, 5, &format, nullptr, -1);
  // A routine area is at most 65,535 bytes: the routine is compiled in
  // slices of 500 lines, each jumping only to its own labels.
  std::vector<std::string> slices;
  for (int i = 0; i < kLines; i += 500) {
    std::string s;
    for (int j = i; j < i + 500; ++j) s += sourceLine(j, false) + "\n";
    slices.push_back(s);
  }
  int rc = 0;
  for (auto _ : state) {
    for (const std::string &s : slices) {
      uint16_t size = 65535;
      rc |= bpa_routine(s.c_str(), out.data(), &size, ctx);
      bpa_remove_label_list(ctx);
    }
  }
  bpa_close(ctx);
  if (rc) state.SkipWithError("compile error");
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RoutineLabelForm)->Unit(benchmark::kMillisecond);

void BM_NumberedLines(benchmark::State &state) {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(sourceLine(i, true));
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, 5, &format, nullptr, -1);
  uint8_t line[256];
  int rc = 0;
  for (auto _ : state) {
    for (const std::string &l : lines) {
      const char *cur = l.c_str();
      rc |= bpa_line(&cur, line, ctx);
    }
  }
  bpa_close(ctx);
  if (rc) state.SkipWithError("compile error");
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NumberedLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
