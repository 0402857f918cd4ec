// 1,000 characters typed in insert mode into the first paragraph of a text
// of about 59,500 codes through the key loop, each rewrapped and drawn (a
// window of 40 rows that only counts its cells), and the whole text
// rewrapped after its ruler narrows from 77 to 50 columns; against the same
// paragraphs in a std::string re-broken by a greedy line breaker.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "veq/tse.h"

using namespace veq::tse;

namespace {

constexpr int kParagraphs = 196, kTyped = 1000;

// About 300 characters of single-spaced words per paragraph.
std::string paragraph(int i) {
  static const char *const kWords[] = {"interest", "on", "the", "savings", "account", "of", "customer",
                                       "for", "quarter", "transfer", "balance", "statement"};
  std::string p;
  for (int k = 0; p.size() < 300; ++k) {
    if (!p.empty()) p += ' ';
    p += kWords[static_cast<size_t>(i * 7 + k) % 12];
  }
  return p;
}

std::string stored_text() {
  std::string t;
  for (int i = 0; i < kParagraphs; ++i) t += paragraph(i) + (i + 1 < kParagraphs ? "\x1fH\n" : "");
  return t + "\x1f" "i";
}

// The whole text rewrapped once.
void rewrap_all() {
  E->ww_request = 3;
  E->ww_line = 0;
  ww();
}

struct Counting_Screen : Tse_Screen {
  size_t cells = 0;
  void put(int, int, const std::vector<Tse_Cell> &c) override { cells += c.size(); }
  void blank(int, int, int, int) override {}
  bool scroll(int, int, int, int, int, int) override { return true; }
};

int g_left = 0;
int typed_key(uint8_t *type, uint8_t *value) {
  if (g_left <= 0) {
    *type = 8;
    *value = 5;
    return 0;
  }
  --g_left;
  return g_left % 6 == 0 ? ' ' : 'x';
}

// Greedy breaking of one paragraph at width w: the number of lines.
int greedy_lines(const std::string &p, size_t w) {
  int lines = 0;
  size_t s = 0;
  while (p.size() - s > w) {
    size_t b = p.rfind(' ', s + w);
    if (b == std::string::npos || b <= s) b = s + w;
    else ++b;
    s = b;
    ++lines;
  }
  return lines + 1;
}

void BM_TseTypeThousand(benchmark::State &state) {
  const std::string text = stored_text();
  for (auto _ : state) {
    state.PauseTiming();
    Tse_Text t;
    tse_read_text(0, text);
    E->rows = 40;
    D->insert = 1;
    rewrap_all();
    Counting_Screen screen;
    tse_screen = &screen;
    E->cur_line = 1;
    E->cur_col = E->cur_scol = 5;
    g_left = kTyped;
    tse_key_source = typed_key;
    const int32_t before = E->text_len;
    state.ResumeTiming();
    edit();
    benchmark::DoNotOptimize(screen.cells);
    state.PauseTiming();
    state.counters["typed"] = E->text_len - before;
    state.counters["lines"] = E->nlines;
    tse_key_source = nullptr;
    tse_screen = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TseTypeThousand)->Unit(benchmark::kMillisecond);

void BM_StringTypeThousand(benchmark::State &state) {
  std::vector<std::string> paras;
  for (int i = 0; i < kParagraphs; ++i) paras.push_back(paragraph(i));
  for (auto _ : state) {
    std::string p = paras[0];
    int lines = 0;
    for (int k = kTyped; k > 0; --k) {
      p.insert(p.begin() + 82 + (kTyped - k), (k - 1) % 6 == 0 ? ' ' : 'x');
      lines += greedy_lines(p, 77);
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_StringTypeThousand)->Unit(benchmark::kMillisecond);

void BM_TseRulerNarrowed(benchmark::State &state) {
  const std::string text = stored_text();
  for (auto _ : state) {
    state.PauseTiming();
    Tse_Text t;
    tse_read_text(0, text);
    rewrap_all();
    D->rulers[0].columns[0].col_width = 50;
    const int before = E->nlines;
    state.ResumeTiming();
    rewrap_all();
    benchmark::DoNotOptimize(E->nlines);
    state.PauseTiming();
    state.counters["lines77"] = before;
    state.counters["lines50"] = E->nlines;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TseRulerNarrowed)->Unit(benchmark::kMillisecond);

void BM_StringRulerNarrowed(benchmark::State &state) {
  std::vector<std::string> paras;
  for (int i = 0; i < kParagraphs; ++i) paras.push_back(paragraph(i));
  for (auto _ : state) {
    int lines = 0;
    for (const std::string &p : paras) lines += greedy_lines(p, 50);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_StringRulerNarrowed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
