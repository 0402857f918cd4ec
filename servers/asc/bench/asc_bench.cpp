// Speed of the object text forms: "obj2asc" and "asc2obj" in mode "file"
// on a Basic subroutine set of about 60,000 bytes whose subroutines hold
// the compiled lines of the generated source of the compiler's benchmark
// (bench_src.h). Measured in the same run as references: the TLV buffer
// dump of the same object (to /dev/null), and the xxd program turning the
// object's bytes into hexadecimal text and back. Throughput is counted in
// bytes of the object per second of wall time (files are written, and xxd
// runs as two processes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../common/tests/tlv_bytes.h"
#include "bench_src.h"
#include "veq/asc_conv.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/bpa.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace {

namespace fs = std::filesystem;
using tlvbytes::Bytes;
using tlvbytes::item;
using tlvbytes::text;

constexpr size_t kTarget = 60000;  // bytes of the object
constexpr int kSlice = 40;         // source lines of a subroutine

// The compiler's call, in one place: a routine's code in the newer form,
// in stored byte order.
Bytes storedCode(const std::string &src) {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  Bytes out(65535);
  uint16_t size = uint16_t(out.size());
  const int rc = bpa_routine(src.c_str(), out.data(), &size, ctx);
  bpa_close(ctx);
  out.resize(rc == 0 ? size : 0);
  SDP_ADM *h = sdp_open(nullptr, 4096);
  com_bconv(out.data(), uint32_t(out.size()), h);
  Bytes packet(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  com_pcbas(packet.data(), uint32_t(packet.size()));
  return packet;
}

// The subroutine set: subroutines until the object holds about kTarget bytes.
Bytes subroutineSet() {
  Bytes inner = item(0xD4FF, "", item(0xCE00, "fr", text("7")));
  const Bytes root = item(0xDC00, "", item(0xDC0F, "d", {}));
  inner.insert(inner.end(), root.begin(), root.end());
  for (int n = 0; inner.size() < kTarget - 1600; ++n) {
    std::string src;
    for (int i = 0; i < kSlice; ++i) src += benchSourceLine((n * kSlice + i) % kBenchLines, false) + "\n";
    // The jumps of a slice go to labels of its own lines only.
    src = "L" + std::to_string((n * kSlice) / 10 - 1) + ":\n" + src + "L" + std::to_string((n * kSlice + kSlice) / 10) + ":\n";
    const Bytes sub = item(0xDC01, "sub" + std::to_string(n),
                           [&] {
                             Bytes v = item(0xDC17, "d", {});
                             const Bytes c = item(0xCF00, "c", text("subroutine " + std::to_string(n)));
                             const Bytes r = item(0xCC00, "r", storedCode(src));
                             v.insert(v.end(), c.begin(), c.end());
                             v.insert(v.end(), r.begin(), r.end());
                             return v;
                           }());
    if (inner.size() + sub.size() > kTarget) break;
    inner.insert(inner.end(), sub.begin(), sub.end());
  }
  return item(0xB455, "", inner);
}

struct Fixture {
  fs::path dir, objFile, txtFile, hexFile, binFile;
  Bytes obj;
  size_t textSize = 0;
  Fixture() {
    comOpenDll();
    dir = fs::temp_directory_path() / ("asc-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    obj = subroutineSet();
    objFile = dir / "bench.BS";
    txtFile = dir / "bench.txt";
    hexFile = dir / "bench.hex";
    binFile = dir / "bench.bin";
    std::ofstream(objFile, std::ios::binary).write(reinterpret_cast<const char *>(obj.data()), long(obj.size()));
    ASC_CONV cv;
    if (asc_obj2asc(txtFile.c_str(), "BS", dir.c_str(), "bench", &cv)) {
      std::fprintf(stderr, "obj2asc: %s (%d)\n", cv.err.msg.c_str(), cv.err.rc);
      std::exit(1);
    }
    textSize = fs::file_size(txtFile);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

void BM_Obj2Asc(benchmark::State &state) {
  Fixture &f = fixture();
  ASC_CONV cv;
  for (auto _ : state)
    if (asc_obj2asc(f.txtFile.c_str(), "BS", f.dir.c_str(), "bench", &cv)) state.SkipWithError(cv.err.msg.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.obj.size()));
  state.counters["object"] = double(f.obj.size());
  state.counters["text"] = double(f.textSize);
}

void BM_Asc2Obj(benchmark::State &state) {
  Fixture &f = fixture();
  ASC_CONV cv;
  for (auto _ : state)
    if (asc_asc2obj(f.txtFile.c_str(), "BS", f.dir.c_str(), "copy", 0, &cv)) state.SkipWithError(cv.err.msg.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.obj.size()));
}

void BM_TlvDump(benchmark::State &state) {
  Fixture &f = fixture();
  FILE *null = std::fopen("/dev/null", "w");
  for (auto _ : state) tlv_fprint(null, f.obj.data(), int32_t(f.obj.size()));
  std::fclose(null);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.obj.size()));
}

void BM_XxdHexAndBack(benchmark::State &state) {
  Fixture &f = fixture();
  const std::string cmd = "xxd -p " + f.objFile.string() + " " + f.hexFile.string() + " && xxd -r -p " +
                          f.hexFile.string() + " " + f.binFile.string();
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("xxd failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.obj.size()));
}

}  // namespace

BENCHMARK(BM_Obj2Asc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Asc2Obj)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlvDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XxdHexAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
