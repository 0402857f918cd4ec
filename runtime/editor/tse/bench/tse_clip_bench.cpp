// The search, the hyphenation rules and the clipboard of the text section
// editor against their plain counterparts: srch_buf of a 12-letter pattern
// through a text of 60,000 codes against memmem of the same bytes;
// hyph_split of 10,000 words against the system's pattern hyphenation of
// the same words; a block of 10,000 codes copied and pasted through the
// clipboard against writing and reading the same range as stored text.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/tse.h"
#include "veq/vth_clip.h"

using namespace veq::tse;

namespace {

// Words of 3 to 12 letters from a fixed seed.
std::vector<std::string> words(size_t n) {
  std::vector<std::string> out;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t m) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % m;
  };
  const char *letters = "etaoinshrdlcumwfgypbvk";
  for (size_t i = 0; i < n; ++i) {
    std::string w;
    const uint32_t len = 3 + next(10);
    for (uint32_t k = 0; k < len; ++k) w += letters[next(22)];
    if (i % 5 == 0) w += "ing";
    out.push_back(w);
  }
  return out;
}

// A text of about size codes in lines of 60 letters with paragraph ends;
// the pattern stands once near its end.
std::string stored_text(const std::string &pattern, size_t size) {
  std::string t;
  const std::vector<std::string> ws = words(20000);
  size_t i = 0;
  while (t.size() < size) {
    std::string line;
    while (line.size() < 60) line += ws[i++ % ws.size()] + " ";
    t += line + "\x1fH\n";
  }
  t += pattern + "\x1fH\n";
  return t;
}

struct Text {
  explicit Text(size_t size = 59000) {
    comOpenDll();
    tse_read_text(0, stored_text(kPattern, size));
  }
  static constexpr const char *kPattern = "qqzzqqzzqqzz";
  Tse_Text text;
};

void BM_SrchBuf(benchmark::State &state) {
  Text t;
  const auto *pat = reinterpret_cast<const uint8_t *>(Text::kPattern);
  int32_t skipped = 0;
  for (auto _ : state) benchmark::DoNotOptimize(srch_buf(0, 1, 0, pat, 12, &skipped));
  state.SetItemsProcessed(state.iterations() * E->text_len);
}
BENCHMARK(BM_SrchBuf);

void BM_Memmem(benchmark::State &state) {
  Text t;
  std::string codes;
  for (int32_t p = 0; p < E->text_len; ++p) codes += static_cast<char>(tse_code(p));
  for (auto _ : state) benchmark::DoNotOptimize(memmem(codes.data(), codes.size(), Text::kPattern, 12));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_Memmem);

void BM_HyphSplit(benchmark::State &state) {
  const std::vector<std::string> ws = words(10000);
  for (auto _ : state)
    for (const std::string &w : ws)
      benchmark::DoNotOptimize(hyph_split(reinterpret_cast<const uint8_t *>(w.data()), static_cast<int32_t>(w.size())));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_HyphSplit);

void BM_HyphenPatterns(benchmark::State &state) {
  HyphenDict *dict = hnj_hyphen_load("/usr/share/hyphen/hyph_en_US.dic");
  if (dict == nullptr) {
    state.SkipWithError("no hyphenation patterns");
    return;
  }
  const std::vector<std::string> ws = words(10000);
  std::vector<char> hyphens(64);
  for (auto _ : state) {
    for (const std::string &w : ws) {
      char **rep = nullptr;
      int *pos = nullptr, *cut = nullptr;
      hnj_hyphen_hyphenate2(dict, w.c_str(), static_cast<int>(w.size()), hyphens.data(), nullptr, &rep, &pos, &cut);
    }
  }
  hnj_hyphen_free(dict);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_HyphenPatterns);

// The block: the first 10,000 codes.
void BM_ClipboardCopyPaste(benchmark::State &state) {
  Text t(30000);
  for (auto _ : state) {
    put_aside(0, 9999);
    paste_text(E->text_len - 2);
    state.PauseTiming();
    del_text(E->text_len - 2 - 10000, E->text_len - 3);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClipboardCopyPaste);

void BM_WriteRead(benchmark::State &state) {
  Text t(30000);
  for (auto _ : state) {
    const std::string s = tse_write_text(0, 9999);
    tse_read_text(E->text_len - 2, s);
    state.PauseTiming();
    del_text(E->text_len - 2 - 10000, E->text_len - 3);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteRead);

}  // namespace

BENCHMARK_MAIN();
