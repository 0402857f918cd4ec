// What the debuggers cost when nobody debugs:
//   LoopA     VEQ-Basic loop A (i = i + 1, s = s + i * 7, 100,000 passes)
//             with the tool box started (timers, server timing, "veqdeb")
//             against the same loop without it; items are passes.
//   PoolRead  reads of a pooled Basic object (get, reference and release)
//             with the object-pool trace writing a file against the trace
//             off; items are reads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_cobj.h"
#include "bas_env.h"
#include "veq/bas_ip.h"
#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/com_pool.h"
#include "veq/tdb.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPasses = 100000;
constexpr const char *kLoop = "  i = 0\n  s = 0\ntop:\n  i = i + 1\n  s = s + i * 7\n  if i < 100000 then goto top\n";

void loopA(benchmark::State &state, bool toolBox) {
  BasEnv env;
  if (!env.open()) {
    state.SkipWithError("no runtime");
    return;
  }
  if (toolBox) tdb_init();
  std::vector<uint8_t> code;
  if (bas_croutine(kLoop, code) != 0) state.SkipWithError("does not compile");
  for (auto _ : state) {
    BasicParamBlock pb{};
    pb.dial = env.dial;
    pb.sect = env.sect;
    pb.step = env.local;
    pb.codeStart = code.data();
    pb.codeEnd = code.data() + code.size();
    bas_ip(&pb);
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  if (toolBox) tdb_kill();
  env.close();
}

void BM_LoopA_Plain(benchmark::State &state) { loopA(state, false); }
void BM_LoopA_ToolBoxStarted(benchmark::State &state) { loopA(state, true); }
BENCHMARK(BM_LoopA_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopA_ToolBoxStarted)->Unit(benchmark::kMillisecond);

void poolRead(benchmark::State &state, bool trace) {
  const fs::path base = fs::temp_directory_path() / ("tdbbench-" + std::to_string(getpid()));
  fs::create_directories(base / "lib");
  setenv("VEQ_PATH", base.c_str(), 1);
  setenv("VEQ_SYSPATH", base.c_str(), 1);
  BasEnv env;
  if (!env.open()) {
    state.SkipWithError("no runtime");
    return;
  }
  int32_t *st = nullptr;
  fih_Open(&st);
  std::vector<uint8_t> obj;
  std::string failed;
  if (bas_cobj(bas_splitRoutines("[one]\n  a = 1\n"), "bench", obj, &failed) != 0 || bas_wobj("lib", "obj", obj) != 0)
    state.SkipWithError("no object");
  tdb_init();
  if (trace) tdb_pcmd(1, (base / "pool.log").c_str());
  COM_POOLRQ *req = nullptr;
  com_pool(11, &req);
  req->kind = 'V';
  req->max = 40960;
  req->bufsize = 512;
  com_pool(0, req);
  std::string dir = "lib", name = "obj";
  int64_t ok = 0;
  for (auto _ : state) {
    req->dir = dir.data();
    req->name = name.data();
    if (com_pool(3, req) == 0) {
      com_pool(7, req);
      ++ok;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (ok != static_cast<int64_t>(state.iterations())) state.SkipWithError("a read failed");
  com_pool(1, req);
  com_pool(12, req);
  tdb_kill();
  fih_Close();
  env.close();
  std::error_code ec;
  fs::remove_all(base, ec);
}

void BM_PoolRead_TraceOff(benchmark::State &state) { poolRead(state, false); }
void BM_PoolRead_TraceFile(benchmark::State &state) { poolRead(state, true); }
BENCHMARK(BM_PoolRead_TraceOff);
BENCHMARK(BM_PoolRead_TraceFile);

}  // namespace

BENCHMARK_MAIN();
