// Server calls per second: `call ups` from VEQ-Basic to echosrv (started by
// a real ambassador on the sample capability directory) against upi_exch
// from C++ to the same server; and a "nusk" graph-program function against
// a gosub of the same subroutine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_cobj.h"
#include "bas_env.h"
#include "tam_sample.h"
#include "veq/bas_ip.h"
#include "veq/bind_fih.h"
#include "veq/bpa.h"
#include "veq/upi.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> graph(const std::string &text) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  std::vector<uint8_t> b;
  if (bpa_graph(ctx, text.c_str(), &out, &len, 0, 0) == 0) b.assign(out, out + len);
  bpa_free(out);
  bpa_close(ctx);
  return b;
}

int runCode(BasEnv &env, const std::vector<uint8_t> &code) {
  BasicParamBlock pb;
  uint8_t kt, kv;
  env.block(pb, &kt, &kv, code.data(), code.size());
  return bas_ip(&pb);
}

std::string tag() { return "bench" + std::to_string(getpid()); }

std::unique_ptr<tamtest::SampleTam> &tam() {
  static std::unique_ptr<tamtest::SampleTam> t =
      std::make_unique<tamtest::SampleTam>("\\tam\\" + tag(), "\\tp\\" + tag());
  return t;
}

void BM_CallUpsFromBasic(benchmark::State &state) {
  if (!tam()->ok()) {
    state.SkipWithError("no ambassador");
    return;
  }
  BasEnv env;
  std::vector<uint8_t> code;
  if (!env.open(nullptr, nullptr) || bas_clines("10 call ups(\"echosrv\", \"noop\")\n", code) != 0) {
    state.SkipWithError("no runtime");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runCode(env, code));
  state.SetItemsProcessed(state.iterations());
  env.close();
}
BENCHMARK(BM_CallUpsFromBasic)->UseRealTime();

void BM_UpiExchFromCpp(benchmark::State &state) {
  if (!tam()->ok()) {
    state.SkipWithError("no ambassador");
    return;
  }
  UPI_PB *pb = nullptr;
  if (upi_pball(&pb) != 0 || upi_init(pb) != 0) {
    state.SkipWithError("no client");
    return;
  }
  for (auto _ : state) {
    upi_pbclr(pb);
    std::snprintf(pb->sn, sizeof pb->sn, "echosrv");
    upi_pastr(pb, "echosrv");
    upi_pastr(pb, "noop");
    benchmark::DoNotOptimize(upi_exch(pb));
  }
  state.SetItemsProcessed(state.iterations());
  upi_pbfree(pb);
}
BENCHMARK(BM_UpiExchFromCpp)->UseRealTime();

// The subroutine in an object directory of the benchmark's own.
struct Objects {
  fs::path base;
  bool ok = false;
  Objects() {
    const char *tmp = std::getenv("TMPDIR");
    base = fs::path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") / ("bas_ups_bench_" + std::to_string(getpid()));
    fs::create_directories(base / "gdir");
    setenv("VEQ_PATH", base.c_str(), 1);
    setenv("VEQ_SYSPATH", base.c_str(), 1);
    int32_t *st = nullptr;
    std::vector<uint8_t> obj;
    ok = fih_Open(&st) == 0 && bas_cobj(bas_splitRoutines("[twice]\n##n = ##n + ##n\n"), "bench", obj) == 0 &&
         bas_wobj("gdir", "subs", obj) == 0;
  }
  ~Objects() {
    fih_Close();
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

void BM_NuskFunction(benchmark::State &state) {
  BasEnv env;
  if (!env.open(nullptr, nullptr)) {
    state.SkipWithError("no runtime");
    return;
  }
  Objects o;
  const std::vector<uint8_t> decl = graph(
      "<1024 A>\n<7>\n<0>\n<201>twice\n<202>gdir.subs.twice\n<209>nusk\n<208>\n<1>\n<302>num\n<307>n\n</1>\n"
      "</208>\n</0>\n</7>\n</1024>\n");
  std::vector<uint8_t> code;
  if (!o.ok || decl.empty() || runCode(env, decl) != 0 || bas_clines("10 call twice(4)\n", code) != 0) {
    state.SkipWithError("no declaration");
    env.close();
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runCode(env, code));
  state.SetItemsProcessed(state.iterations());
  env.close();
}
BENCHMARK(BM_NuskFunction);

void BM_GosubOfTheSameSubroutine(benchmark::State &state) {
  BasEnv env;
  if (!env.open(nullptr, nullptr)) {
    state.SkipWithError("no runtime");
    return;
  }
  Objects o;
  std::vector<uint8_t> code;
  if (!o.ok || bas_clines("10 ##n = 4\n20 gosub gdir.subs.twice\n", code) != 0) {
    state.SkipWithError("no program");
    env.close();
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runCode(env, code));
  state.SetItemsProcessed(state.iterations());
  env.close();
}
BENCHMARK(BM_GosubOfTheSameSubroutine);

}  // namespace
BENCHMARK_MAIN();
