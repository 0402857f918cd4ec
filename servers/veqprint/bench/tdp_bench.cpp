// Speed of veqprint: hardcopy_print of 5,000 lines to the file back end
// against the same lines drawn straight with cairo into a PDF; the merge of
// a 100 KB form with 1,000 placeholders against a plain copy of its bytes.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "../tests/tdp_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;

constexpr int kLines = 5000;

fs::path workDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tdp-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    std::ofstream(d / "queues") << "bench;Bench;;1\n";
    std::ofstream text(d / "lines.txt");
    for (int i = 0; i < kLines; ++i) text << "Line " << i << " of the hard copy, some text to fill it out a little\n";
    return d;
  }();
  return dir;
}

void BM_HardcopyFileBackEnd(benchmark::State &state) {
  const fs::path dir = workDir();
  setenv("VEQ_PRINT", "file", 1);
  setenv("VEQ_PRINT_DIR", (dir / "out").c_str(), 1);
  setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
  fs::create_directories(dir / "out");
  comOpenDll();
  {
    tdptest::Image print(tdptest::Image::Items{{"dp", (dir / "lines.txt").string()}, {"pr", "Bench"}});
    for (auto _ : state) {
      if (TdpHardcopyRequest(print.data()) != 0) state.SkipWithError("hardcopy_print failed");
      fs::remove_all(dir / "out");
      fs::create_directories(dir / "out");
    }
  }
  comCloseDll();
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CairoStraight(benchmark::State &state) {
  const fs::path dir = workDir();
  std::ifstream in(dir / "lines.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (auto _ : state) {
    cairo_surface_t *pdf = cairo_pdf_surface_create((dir / "straight.pdf").c_str(), 595, 842);
    cairo_t *cr = cairo_create(pdf);
    cairo_select_font_face(cr, "Courier", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    double y = 12;
    for (const std::string &l : lines) {
      cairo_move_to(cr, 1, y);
      cairo_show_text(cr, l.c_str());
      if ((y += 12) > 830) {
        cairo_show_page(cr);
        y = 12;
      }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// A form of about 100 KB with 1,000 placeholders, and its data.
struct Form {
  std::string text;
  tdptest::Image data{tdptest::Image::Items{{"name", "Ann Example"}, {"amount", "1234.50"}}};
  Form() {
    for (int i = 0; i < 1000; ++i) text += "&name;" + std::string(96, 'x');  // 102,000 bytes
  }
};

void BM_MergeForm(benchmark::State &state) {
  comOpenDll();
  std::size_t size = 0;
  {
    Form form;
    EfuData data(form.data.data());
    EfuMergeSpec spec;
    std::string out;
    for (auto _ : state) {
      efu_exec(form.text, data, spec, out);
      benchmark::DoNotOptimize(out.data());
    }
    size = form.text.size();
  }
  comCloseDll();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_CopyForm(benchmark::State &state) {
  comOpenDll();
  std::size_t size = 0;
  {
    Form form;
    std::string out;
    for (auto _ : state) {
      out.assign(form.text);
      benchmark::DoNotOptimize(out.data());
    }
    size = form.text.size();
  }
  comCloseDll();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_HardcopyFileBackEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyForm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
