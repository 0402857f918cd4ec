// Speed of the printer-parameter file, one process:
//   BM_LoadPRMEDITParams  LoadPRMEDITParams of a file of 10,000 records
//                         (the form table rebuilt each time)
//   BM_FreadSameFile      the same file read with fread into one buffer
//   BM_SavePRMEDITParams  SavePRMEDITParams of those 10,000 forms
//   BM_FwriteSameBytes    the same bytes written with one fwrite
//   BM_SavePRNSRVParams   SavePRNSRVParams of 500 forms, all printers with
//                         the KWE sections, and its warnings file
//   BM_FwriteSamePRNSRV   the teller-printer file it writes, written with
//                         one fwrite
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/prmedit.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kTellerForms = 500;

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
    return p;
  }();
  // Registered once the path is kept, so that the removal runs before the
  // path itself goes at the program's end.
  static const bool removed = std::atexit([] {
    std::remove(file().c_str());
    std::remove((file() + ".tp").c_str());
  }) == 0;
  (void)removed;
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

// The first 500 forms of the file, varied so that every printer's branches
// and some warnings are taken.
const std::string &teller_forms() {
  static const std::string path = [] {
    std::string bytes = "PRM";
    for (int i = 0; i < kTellerForms; ++i) {
      std::string rec(514, '\0');
      const std::string name = "Form" + std::to_string(i), comment = "Comment of form " + std::to_string(i);
      rec.replace(0, comment.size(), comment);
      rec.replace(101, name.size(), name);
      rec[182] = static_cast<char>(i % 2);      // tipo
      rec[184] = static_cast<char>(100 + i % 50);  // tof
      rec[188] = static_cast<char>(3 + i % 4);  // lm
      rec[190] = 60;                            // dl
      rec[192] = static_cast<char>(i % 3 == 0);  // lomo
      rec[194] = static_cast<char>(i % 5 == 0 ? 40 : 48);  // ls
      rec[198] = static_cast<char>(i % 6);      // pitch
      rec[200] = static_cast<char>(i % 4);      // font
      rec[202] = static_cast<char>(i % 3);      // posinic
      rec.replace(204, 15, "Insert document");
      rec[366] = static_cast<char>(830 & 0xFF), rec[367] = static_cast<char>(830 >> 8);   // ancho_doc_inch
      rec[370] = static_cast<char>(1100 & 0xFF), rec[371] = static_cast<char>(1100 >> 8);  // long_doc_inch
      rec[374] = 25;                             // ancho_centro
      rec[412] = static_cast<char>(i % 3);       // ConLector
      bytes += rec;
    }
    const std::string p = file() + ".tp";
    std::FILE *f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_SavePRNSRVParams(benchmark::State &state) {
  LoadPRMEDITParams(teller_forms().c_str());
  const std::string out = file() + ".ini", warn = file() + ".warn";
  int32_t warned = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(SavePRNSRVParams(out.c_str(), warn.c_str(), &warned, 1, 1, 1, 1));
  std::remove(out.c_str());
  std::remove(warn.c_str());
  state.SetItemsProcessed(state.iterations() * kTellerForms);
}
BENCHMARK(BM_SavePRNSRVParams)->Unit(benchmark::kMillisecond);

void BM_FwriteSamePRNSRV(benchmark::State &state) {
  LoadPRMEDITParams(teller_forms().c_str());
  const std::string made = file() + ".ini0", warn = file() + ".warn0", out = file() + ".ini1";
  int32_t warned = 0;
  SavePRNSRVParams(made.c_str(), warn.c_str(), &warned, 1, 1, 1, 1);
  std::vector<char> buf;
  if (std::FILE *f = std::fopen(made.c_str(), "rb")) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) buf.insert(buf.end(), chunk, chunk + n);
    std::fclose(f);
  }
  for (auto _ : state) {
    std::FILE *f = std::fopen(out.c_str(), "wb");
    benchmark::DoNotOptimize(std::fwrite(buf.data(), 1, buf.size(), f));
    std::fclose(f);
  }
  state.counters["bytes"] = static_cast<double>(buf.size());
  for (const std::string *p : {&made, &warn, &out}) std::remove(p->c_str());
  state.SetItemsProcessed(state.iterations() * kTellerForms);
}
BENCHMARK(BM_FwriteSamePRNSRV)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
