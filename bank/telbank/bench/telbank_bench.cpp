// Speed of ProcesaCuentas, one process, the same 200 accounts each time:
//   BM_ProcesaCuentas   the input buffer files written, then ProcesaCuentas
//                       (load, sort, format, save the five output buffers)
//   BM_LoadSaveOnly     the same input files written, loaded and saved as
//                       five output buffers of the raw values: the buffer
//                       file work without the formatting
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "veq/buffile.h"
#include "veq/dllkit.h"
#include "veq/osd.h"

namespace {

constexpr int kAccounts = 200;
const char *const kTypes[] = {"VS", "CR", "AH", "IP", "EX", "TC", "PR", "VA", "FP", "FI", "SE", "BT"};

struct data {
  std::string dir, list, cuentas_file, saldos_file;
  std::vector<std::pair<std::string, std::string>> cuentas;
};

const data &sample() {
  static const data d = [] {
    data s;
    const char *t = std::getenv("TMPDIR");
    s.dir = std::string(t && *t ? t : "/tmp") + "/telbank_bench." + std::to_string(getpid());
    std::filesystem::create_directories(s.dir);
    setenv("TMP", s.dir.c_str(), 1);
    std::vector<std::pair<std::string, std::string>> saldos;
    for (int i = 0; i < kAccounts; ++i) {
      std::string folio = std::to_string(10000000 + i * 7919);
      folio.insert(0, 14 - folio.size(), '0');
      const std::string type = kTypes[i % 12];
      const std::string rec = "X0049" + std::to_string(1000 + i % 50) + "001" + type + (type == "TC" ? "41111111111111" : folio);
      s.list += rec + "|";
      std::string cta = "TIT   1 ";
      cta.resize(88, 'c');
      s.cuentas.push_back({rec, cta});
      saldos.push_back({rec.substr(1, 11) + rec.substr(20, 8),
                        "S           " + std::string("    -12345") + "   " + "      1234" + "EUR" +
                            "         12345" + "       123456"});
    }
    s.cuentas_file = BufImage(s.cuentas);
    s.saldos_file = BufImage(saldos);
    return s;
  }();
  // The folder goes at the program's end (registered once the sample is
  // kept, so that it runs before the sample itself goes).
  static const bool removed = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(sample().dir, ec);
  }) == 0;
  (void)removed;
  return d;
}

void write_inputs(const data &d) {
  const std::string pid = std::to_string(dll_pid16());
  std::ofstream(d.dir + "/I" + pid + ".1", std::ios::binary) << d.cuentas_file;
  std::ofstream(d.dir + "/I" + pid + ".2", std::ios::binary) << d.saldos_file;
}

void BM_ProcesaCuentas(benchmark::State &state) {
  const data &d = sample();
  OSD_HMODULE m = osd_lib_load("TELBANK");
  if (!m) {
    state.SkipWithError("TELBANK not loaded");
    return;
  }
  auto call = reinterpret_cast<int32_t (*)(char *, uint32_t, char *, const char *, const char *, int32_t)>(
      osd_lib_getFunc(m, "ProcesaCuentas"));
  for (auto _ : state) {
    write_inputs(d);
    std::string list = d.list, weights = "01111111111111111\n09212121212121212\n";
    benchmark::DoNotOptimize(call(list.data(), 29, weights.data(), "", "", 7));
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
  osd_lib_free(m);
}
BENCHMARK(BM_ProcesaCuentas)->Unit(benchmark::kMillisecond);

void BM_LoadSaveOnly(benchmark::State &state) {
  const data &d = sample();
  for (auto _ : state) {
    write_inputs(d);
    BufOpClear(0);
    char refs[] = "CUENTAS@SALDOS@";
    BufOpLoad(refs, nullptr);
    for (const char *b : {"FORMA", "FORMASIN", "FORMALIST", "LISTACTASIN", "LISTACTA"})
      for (const auto &[rec, value] : d.cuentas) WriteInBuffer(b, rec.c_str(), value.c_str(), 0);
    benchmark::DoNotOptimize(BufOpSave());
  }
  BufOpClear(0);
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_LoadSaveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
