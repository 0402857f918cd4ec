// Speed of veqprint: hardcopy_print of 5,000 lines to the file back end
// against the same lines drawn straight with cairo into a PDF; the merge of
// a 100 KB form with 1,000 placeholders against a plain copy of its bytes;
// document_print of a 50-page document against the same lines drawn with
// cairo and against hardcopy_print of its text.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dpf_tagged.h"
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
  // The folder goes at the program's end (registered once the path is
  // kept, so that it runs before the path itself goes).
  static const bool removed = std::atexit([] {
    std::error_code ec;
    fs::remove_all(workDir(), ec);
  }) == 0;
  (void)removed;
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

// A document of 50 pages: 50 blocks of 60 lines with a page break after
// each, on the default page layout; the same lines as a text file.
constexpr int kPages = 50, kPageLines = 60;

std::string docLine(int page, int line) {
  // Short lines: the whole document stays below 64 KB.
  return "P" + std::to_string(page) + " L" + std::to_string(line) + " 1,250.50";
}

fs::path documentFiles() {
  static const fs::path doc = [] {
    const fs::path dir = workDir();
    std::string text = "<dd>\n<ob>TPF_PL\n<fn>veq\n</dd>\n<pl>\n<ob>TPF_PL\n<fn>veq\n</pl>\n<de>\n"
                       "<r1 5>\n<d>\n<rx>body\n<ls>40\n<cs>24\n</d>\n</r1>\n</de>\n<do>\n";
    std::ofstream plain(dir / "doc.txt");
    for (int p = 0; p < kPages; ++p) {
      std::string body;
      for (int l = 0; l < kPageLines; ++l) {
        body += docLine(p, l) + "\\n";
        plain << docLine(p, l) << "\n";
      }
      text += "<t" + std::to_string(p) + " 2>\n<d>\n<rx>body\n</d>\n<tu>" + body + "\n</t" + std::to_string(p) + ">\n";
      if (p + 1 < kPages) text += "<b" + std::to_string(p) + " 6>\n</b" + std::to_string(p) + ">\n";
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!dpf_tagged(text, bytes, error)) return fs::path();
    std::ofstream(dir / "doc.dpf", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return dir / "doc.dpf";
  }();
  return doc;
}

void printTo(const fs::path &dir) {
  setenv("VEQ_PRINT", "file", 1);
  setenv("VEQ_PRINT_DIR", (dir / "out").c_str(), 1);
  setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
  setenv("VEQ_PATH", DPF_OBJECTS_DIR, 1);
  setenv("VEQ_SYSPATH", DPF_OBJECTS_DIR, 1);
  fs::create_directories(dir / "out");
}

void BM_DocumentPrint50Pages(benchmark::State &state) {
  const fs::path dir = workDir(), doc = documentFiles();
  if (doc.empty()) return state.SkipWithError("the document cannot be written");
  printTo(dir);
  comOpenDll();
  {
    tdptest::Image print(tdptest::Image::Items{{"dp", doc.string()}, {"qu", "x"}, {"pf", "x"}, {"pr", "Bench"}});
    for (auto _ : state) {
      if (TdpDocprintRequest(print.data(), nullptr) != 0) state.SkipWithError("document_print failed");
      fs::remove_all(dir / "out");
      fs::create_directories(dir / "out");
    }
  }
  comCloseDll();
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_DocumentCairoStraight(benchmark::State &state) {
  const fs::path dir = workDir();
  for (auto _ : state) {
    cairo_surface_t *pdf = cairo_pdf_surface_create((dir / "straight-doc.pdf").c_str(), 595, 842);
    cairo_t *cr = cairo_create(pdf);
    cairo_select_font_face(cr, "Courier", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (int p = 0; p < kPages; ++p) {
      double y = 40;
      for (int l = 0; l < kPageLines; ++l, y += 12) {
        cairo_move_to(cr, 34, y);
        cairo_show_text(cr, docLine(p, l).c_str());
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_DocumentAsHardcopy(benchmark::State &state) {
  const fs::path dir = workDir();
  documentFiles();
  printTo(dir);
  comOpenDll();
  {
    tdptest::Image print(tdptest::Image::Items{{"dp", (dir / "doc.txt").string()}, {"pr", "Bench"}});
    for (auto _ : state) {
      if (TdpHardcopyRequest(print.data()) != 0) state.SkipWithError("hardcopy_print failed");
      fs::remove_all(dir / "out");
      fs::create_directories(dir / "out");
    }
  }
  comCloseDll();
  state.SetItemsProcessed(state.iterations() * kPages);
}

BENCHMARK(BM_DocumentPrint50Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentCairoStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentAsHardcopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HardcopyFileBackEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyForm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
