// Speed of CambiaBase, one process: a decimal number of up to ten digits to
// base 16 and to base 2, against strtoul and a plain digit writer doing the
// same conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/osd.h"

namespace {

std::vector<std::string> numbers() {
  std::vector<std::string> v;
  uint32_t x = 2463534242u;
  for (int i = 0; i < 1024; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v.push_back(std::to_string(x));
  }
  return v;
}

void BM_CambiaBase(benchmark::State &state) {
  OSD_HMODULE m = osd_lib_load("BASECONV");
  if (!m) {
    state.SkipWithError("BASECONV not loaded");
    return;
  }
  auto cambia = reinterpret_cast<int32_t (*)(int32_t, int32_t, char *, char *)>(osd_lib_getFunc(m, "CambiaBase"));
  const std::vector<std::string> in = numbers();
  const int to = static_cast<int>(state.range(0));
  std::size_t i = 0;
  char text[16], out[40];
  for (auto _ : state) {
    const std::string &n = in[i++ & 1023];
    n.copy(text, sizeof text - 1);
    text[n.size()] = '\0';
    benchmark::DoNotOptimize(cambia(10, to, text, out));
  }
  state.SetItemsProcessed(state.iterations());
  osd_lib_free(m);
}
BENCHMARK(BM_CambiaBase)->Arg(16)->Arg(2);

void BM_StrtoulAndDigits(benchmark::State &state) {
  const std::vector<std::string> in = numbers();
  const unsigned to = static_cast<unsigned>(state.range(0));
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::size_t i = 0;
  char out[40];
  for (auto _ : state) {
    unsigned long v = std::strtoul(in[i++ & 1023].c_str(), nullptr, 10);
    char *p = out + sizeof out - 1;
    *p = '\0';
    do {
      *--p = digits[v % to];
      v /= to;
    } while (v);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrtoulAndDigits)->Arg(16)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
