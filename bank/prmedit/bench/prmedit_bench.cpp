// Speed of the printer-parameter file, one process:
//   BM_LoadPRMEDITParams  LoadPRMEDITParams of a file of 10,000 records
//                         (the form table rebuilt each time)
//   BM_FreadSameFile      the same file read with fread into one buffer
//   BM_SavePRMEDITParams  SavePRMEDITParams of those 10,000 forms
//   BM_FwriteSameBytes    the same bytes written with one fwrite
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/prmedit.h"

namespace {

constexpr int kRecords = 10000;

const std::string &file() {
  static const std::string path = [] {
    const char *t = std::getenv("TMPDIR");
    std::string p = std::string(t && *t ? t : "/tmp") + "/prmedit_bench." + std::to_string(getpid());
    std::string bytes = "PRM";
    for (int i = 0; i < kRecords; ++i) {
      std::string rec(514, '\0');
      const std::string name = "Form" + std::to_string(i);
      rec.replace(101, name.size(), name);
      rec[184] = 100;  // tof
      rec[194] = 48;   // ls
      bytes += rec;
    }
    std::FILE *f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::atexit([] { std::remove(file().c_str()); });
    return p;
  }();
  return path;
}

void BM_LoadPRMEDITParams(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadPRMEDITParams(file().c_str()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadPRMEDITParams)->Unit(benchmark::kMillisecond);

void BM_FreadSameFile(benchmark::State &state) {
  std::vector<char> buf(3 + 514 * kRecords);
  for (auto _ : state) {
    std::FILE *f = std::fopen(file().c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buf.data(), 1, buf.size(), f));
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FreadSameFile)->Unit(benchmark::kMillisecond);

void BM_SavePRMEDITParams(benchmark::State &state) {
  LoadPRMEDITParams(file().c_str());
  const std::string out = file() + ".out";
  for (auto _ : state) benchmark::DoNotOptimize(SavePRMEDITParams(out.c_str(), 0));
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SavePRMEDITParams)->Unit(benchmark::kMillisecond);

void BM_FwriteSameBytes(benchmark::State &state) {
  std::vector<char> buf(3 + 514 * kRecords, 'x');
  const std::string out = file() + ".raw";
  for (auto _ : state) {
    std::FILE *f = std::fopen(out.c_str(), "wb");
    benchmark::DoNotOptimize(std::fwrite(buf.data(), 1, buf.size(), f));
    std::fclose(f);
  }
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
