// Compiler speed: lines compiled per second for a generated 10,000-line
// routine that mixes the statement kinds (assignments, conditions, jumps,
// on-goto, gosub, return, messages, comments, labels).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "veq/bpa.h"

namespace {

constexpr int kLines = 10000;

// The i-th source line; numbered adds a line number, otherwise labels name
// the jump targets.
std::string sourceLine(int i, bool numbered) {
  const std::string n = std::to_string(i);
  const std::string target = numbered ? std::to_string((i / 10) * 10 + 10) : "L" + std::to_string(i / 10);
  std::string s;
  switch (i % 10) {
    case 0: s = numbered ? "rem block " + n : "L" + std::to_string(i / 10) + ":"; break;
    case 1: s = "total = total + amount * 3 - abs(delta) / 2"; break;
    case 2: s = "name = toupper(first) & \" \" & str(count) ; count = count + 1"; break;
    case 3: s = "if total > 1000 and flag = 0 then goto " + target; break;
    case 4: s = "if len(name) < 3 then msg_op write, bz, \"short name \" & name"; break;
    case 5: s = "on choice goto " + target + ", " + target; break;
    case 6: s = "gosub lib.check" + n + "; rem call the checker"; break;
    case 7: s = "err ul, \"value \" & str(total) & \" out of range\""; break;
    case 8: s = "#tab[idx + 1] = pos(name, \"x\", 2) + rpos(name, \"y\", 1)"; break;
    default: s = "if x <> 0 then return x * 2"; break;
  }
  return numbered ? std::to_string(i + 1) + " " + s : s;
}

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
