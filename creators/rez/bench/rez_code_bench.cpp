// The field code of the 200 x 25 sample form, post-Basic code on each of its
// fields: collecting it into the cross-reference table and removing it from
// the object (rez_03_build_tables), and merging it back for filing
// (rez_02_merge_basic); against compiling and printing the same texts alone
// (bpa_graph, bun_graph).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsc_text.h"
#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/rez.h"

namespace {

std::string graphText(const std::string &basic) {
  return "<1024 A>\n<4>\n<0 +>\n<100 b>\n" + basic + "\n</0>\n</4>\n</1024>\n";
}

struct Setup {
  dsc::Object filed;             // the sample with code on every field
  std::vector<std::string> texts;  // the fields' code texts
  Setup() {
    std::ifstream in(BIG_SECTION);
    std::stringstream text;
    text << in.rdbuf();
    dsc::Object big;
    if (dsc::dsc_text_make(text.str(), big)) abort();
    big.resize(dsc::rd16(big.data(), dsc::H_LENGTH) + 72);
    rez::State &s = rez::st();
    s = rez::State{};
    s.sss = big;
    rez::rez_03_build_tables(false);
    const uint32_t n = dsc::rd16(s.sss.data(), dsc::H_FIELDS);
    for (uint32_t k = 1; k <= n; ++k) {
      const std::string name = s.xrf.at(k).name;
      texts.push_back(graphText("let " + name + " = " + name + "\nrem the field keeps its value\nlet " + name + " = " + name));
      if (rez::dsb_d4_basic(texts.back(), 2, int(k)) != 0) abort();
    }
    if (dsc::rez_02_merge_basic(s.sss, s.xrf, filed)) abort();
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_CollectAndMerge(benchmark::State &state) {
  Setup &su = setup();
  for (auto _ : state) {
    rez::State &s = rez::st();
    s.sss = su.filed;
    s.sss.resize(s.sss.size() + 72);
    rez::rez_03_build_tables(false);
    dsc::Object out;
    if (dsc::rez_02_merge_basic(s.sss, s.xrf, out)) abort();
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CollectAndMerge)->Unit(benchmark::kMillisecond);

void BM_CompileAndPrintAlone(benchmark::State &state) {
  Setup &su = setup();
  uint16_t format = 8;
  const BPA_FIELD none[] = {{nullptr, 0}};
  for (auto _ : state) {
    std::unique_ptr<BPA_CTX, decltype(&bpa_close)> c(bpa_open(nullptr, BPA_KIND_SUBR, &format, none, 0), &bpa_close);
    std::unique_ptr<BUN_CTX, decltype(&bun_close)> u(bun_open(nullptr, nullptr), &bun_close);
    for (const std::string &t : su.texts) {
      uint8_t *out = nullptr;
      uint32_t len = 0;
      if (bpa_graph(c.get(), t.c_str(), &out, &len, 0, 0) != 0) abort();
      char *back = nullptr;
      bun_graph(u.get(), out, &back, 0);
      bun_free(back);
      bpa_free(out);
    }
  }
}
BENCHMARK(BM_CompileAndPrintAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
