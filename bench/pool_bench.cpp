// The object pool against the object file: the same 2 KB dialogue model
// read 10,000 times through the pool (one read from the file, then served
// from memory) and 10,000 times from its file with fihRead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veq/com.h"
#include "veq/com_pool.h"
#include "veq/fih.h"

namespace {

namespace fs = std::filesystem;

constexpr int kReads = 10000;
constexpr int kKind = 'I';  // files "<name>.DM"

// A context whose VEQ_PATH is a private directory holding the object.
struct Setup {
  fs::path root;
  std::vector<std::string> env;
  std::vector<char *> envp;
  COM_DLL *ctx = nullptr;

  Setup() {
    const char *run = std::getenv("VEQ_RUNDIR");
    fs::path base = run && *run ? run : fs::temp_directory_path();
    fs::create_directories(base);
    std::string tmpl = (base / "poolbenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    fs::create_directories(root / "objs");
    // One bytes item of 2,048 bytes (length counts the 4 header bytes).
    std::vector<uint8_t> obj = {0xC4, 0x00, 0x08, 0x04};
    for (int i = 0; i < 2048; ++i) obj.push_back(static_cast<uint8_t>(i));
    std::ofstream(root / "objs" / "MODEL.DM", std::ios::binary)
        .write(reinterpret_cast<const char *>(obj.data()), static_cast<std::streamsize>(obj.size()));
    env = {"VEQ_PATH=" + root.string(), "VEQ_SYSPATH=" + root.string()};
    for (std::string &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    ctx = comxOpenDll();
    comOpenAll(ctx);
    comSetenviron(ctx, envp.data());
    int32_t *st = nullptr;
    if (fihOpen(ctx, &st) != 0) std::abort();
  }
  ~Setup() {
    fihClose(ctx);
    comCloseAll(ctx);
    comxCloseDll(ctx);
    fs::remove_all(root);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_ThroughPool(benchmark::State &state) {
  COM_DLL *ctx = setup().ctx;
  char name[] = "MODEL", dir[] = "objs";
  for (auto _ : state) {
    COM_POOLRQ *cb = nullptr;
    compool(ctx, 11, &cb);
    cb->kind = kKind;
    cb->max = 1 << 20;
    cb->bufsize = 256;
    compool(ctx, 0, cb);
    cb->name = name;
    cb->dir = dir;
    for (int i = 0; i < kReads; ++i) {
      if (compool(ctx, 3, cb) != 0) state.SkipWithError("pool get failed");
      benchmark::DoNotOptimize(cb->buf);
      compool(ctx, 7, cb);
    }
    compool(ctx, 1, cb);
    compool(ctx, 12, cb);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ThroughPool)->Unit(benchmark::kMillisecond);

void BM_FromFile(benchmark::State &state) {
  COM_DLL *ctx = setup().ctx;
  for (auto _ : state) {
    uint8_t *buf = nullptr;
    fihBufAlloc(ctx, 256, &buf);
    for (int i = 0; i < kReads; ++i) {
      int32_t *st = nullptr;
      if (fihRead(ctx, &st, kKind, "MODEL", "objs", &buf) != 0) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(buf);
    }
    fihBufFree(ctx, &buf);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_FromFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
