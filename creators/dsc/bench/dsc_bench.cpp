// The make step and the grid build of a full form of 200 rows and 25 columns, beside zlib's
// compress2 (level 1) and uncompress of the same cells, in one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "veq/dscobj.h"

namespace {

// A form of 200 rows and 25 columns, every cell used: on each row a label,
// a field (127 of them, alphanumeric and numeric pictures, underlined) or
// a repeated rule, and a frame column; every third label boxed.
struct Form {
  dsc::Object obj;
  dsc::Ses ses;
  dsc::Xrf xrf;
  dsc::Prototypes proto;
  Form() {
    dsc::Sattr sa;
    sa.ml = 200;
    sa.mc = 25;
    if (dsc::rez_i5_default_values(sa, dsc::Fattr{}, obj, proto)) abort();
    if (dsc::dsr_13_make_sect_edit_struct(obj, ses)) abort();
    for (int r = 0; r < 200; ++r) {
      int c = 0;
      auto text = [&](const char *s, uint32_t deco) {
        for (; *s; ++s, ++c) ses.at(r, c) = dsc::Cell{uint8_t(*s), 0, deco, 0};
      };
      char label[16];
      snprintf(label, sizeof label, "Line %03d ", r);
      text(label, r % 3 ? 0 : dsc::D_BL | dsc::D_TO | dsc::D_RI | dsc::D_UL);
      if (r < 127) {
        const char *pic = r % 2 ? "ZZZ.ZZ9,99- " : "XXXXXXXXXXX ";
        for (; *pic; ++pic, ++c) ses.at(r, c) = dsc::Cell{uint8_t(*pic), uint8_t(*pic == ' ' ? 0 : r + 1), dsc::D_UL, 0};
      } else {
        text("============", 0);
      }
      text("   |", 0);
    }
    if (dsc::dsm_c0_make_obj(obj, ses, xrf, proto)) abort();
  }
  // The cells as bytes: character, field and decoration word of each.
  std::vector<uint8_t> cells() const {
    std::vector<uint8_t> out;
    for (int r = 0; r < ses.rows; ++r)
      for (int c = 0; c < ses.cols; ++c) {
        const dsc::Cell &cell = ses.at(r, c);
        out.insert(out.end(), {cell.ch, cell.field, uint8_t(cell.deco), uint8_t(cell.deco >> 8),
                               uint8_t(cell.deco >> 16), uint8_t(cell.deco >> 24)});
      }
    return out;
  }
};

const Form &form() {
  static const Form f;
  return f;
}

void BM_MakeStep(benchmark::State &state) {
  Form f = form();
  for (auto _ : state) {
    if (dsc::dsm_c0_make_obj(f.obj, f.ses, f.xrf, f.proto)) abort();
    benchmark::DoNotOptimize(f.obj.data());
  }
  state.counters["object_bytes"] = double(f.obj.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * 200 * 25);
}
BENCHMARK(BM_MakeStep);

void BM_GridBuild(benchmark::State &state) {
  const Form &f = form();
  dsc::Ses ses;
  for (auto _ : state) {
    if (dsc::dsr_13_make_sect_edit_struct(f.obj, ses)) abort();
    benchmark::DoNotOptimize(ses.cells.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 200 * 25);
}
BENCHMARK(BM_GridBuild);

void BM_ZlibCompress1(benchmark::State &state) {
  std::vector<uint8_t> in = form().cells();
  std::vector<uint8_t> out(compressBound(uLong(in.size())));
  uLongf len = 0;
  for (auto _ : state) {
    len = uLongf(out.size());
    if (compress2(out.data(), &len, in.data(), uLong(in.size()), 1) != Z_OK) abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed_bytes"] = double(len);
  state.SetBytesProcessed(int64_t(state.iterations()) * 200 * 25);
}
BENCHMARK(BM_ZlibCompress1);

void BM_ZlibUncompress(benchmark::State &state) {
  std::vector<uint8_t> in = form().cells();
  std::vector<uint8_t> packed(compressBound(uLong(in.size())));
  uLongf plen = uLongf(packed.size());
  if (compress2(packed.data(), &plen, in.data(), uLong(in.size()), 1) != Z_OK) abort();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    uLongf len = uLongf(out.size());
    if (uncompress(out.data(), &len, packed.data(), plen) != Z_OK) abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 200 * 25);
}
BENCHMARK(BM_ZlibUncompress);

}  // namespace

BENCHMARK_MAIN();
