// Sending rows into a plain-row section's row store, against building the
// same rows into a vector of strings with the same rule for tabs and
// controls. A row store is one TLV buffer (at most 65,520 bytes), so the
// send holds 2,000 short rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/pse.h"

namespace {

constexpr int kRows = 2000;

std::string sample() {
  std::string text;
  for (int r = 0; r < kRows; ++r) text += "Row " + std::to_string(r) + "\tnote\n";
  return text;
}

void BM_PseSendRows(benchmark::State &state) {
  comOpenDll();
  KOZ_PB *pb = nullptr;
  hoi_pball(&pb, 0);
  TLV_ADM *data = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
  PSE_SR sr{};
  sr.store = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  SSM_SD sd{};
  sd.type = SSM_PLAIN;
  sd.rows = 1;
  sd.cols = 78;
  sd.max_rows = 9999;
  sd.editor_data = &sr;
  const std::string text = sample();
  for (auto _ : state) {
    tlv_wall(data, 0, nullptr);
    tlv_wnid(data, 0xC715, static_cast<int32_t>(text.size() + 1), text.c_str());
    hoi_pbput32(pb, HOI_SUB_FUN, 4);  // replace all
    if (pse_send(pb, data, &sd, nullptr) != 0) state.SkipWithError("send failed");
  }
  benchmark::DoNotOptimize(pse_mxrow(&sd));
  tlv_close(sr.store);
  tlv_close(data);
  hoi_pbfree(&pb);
}
BENCHMARK(BM_PseSendRows)->Unit(benchmark::kMillisecond);

void BM_VectorRows(benchmark::State &state) {
  const std::string text = sample();
  for (auto _ : state) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      std::string row;
      for (size_t i = at; i < nl && i - at < 1023; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 9) {
          const size_t stop = row.size() - row.size() % 5 + 5;
          row.resize(stop, ' ');
        } else {
          row.push_back((c >= 32 && c <= 126) || c >= 160 ? static_cast<char>(c) : '?');
        }
      }
      rows.push_back(std::move(row));
      at = nl + 1;
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_VectorRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
