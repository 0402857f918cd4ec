// Starting and ending a plug-in control of the sample note pair against
// loading and freeing the same two libraries.
//   BM_GtcInitExit   gtc_init + gtc_exit (loads, ctlInit, ctlExit, frees)
//   BM_DlopenClose   dlopen + dlclose of both libraries
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/gtc_rt.h"

namespace {

bool start() {
  static bool ok = [] {
    setenv("VEQ_LIBPATH", GTC_TEST_LIBDIR, 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    return comOpenDll() != nullptr && bas_init() == 0;
  }();
  return ok;
}

void BM_GtcInitExit(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no context");
    return;
  }
  GTC_START s{};
  s.ctlDll = "gtcnote$$";
  s.frmDll = "gtcnotef$$";
  s.current = "note";
  s.x = s.y = s.cx = s.cy = -1;
  for (auto _ : state) {
    GTC_OBJ *o = gtc_init(&s);
    if (!o) {
      state.SkipWithError("gtc_init failed");
      return;
    }
    gtc_exit(o);
  }
}
BENCHMARK(BM_GtcInitExit)->Unit(benchmark::kMicrosecond);

void BM_DlopenClose(benchmark::State &state) {
  std::string dir = GTC_TEST_LIBDIR;
  std::string a = dir + "/libgtcnotep2.so", b = dir + "/libgtcnotefp2.so";
  for (auto _ : state) {
    void *x = dlopen(a.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *y = dlopen(b.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!x || !y) {
      state.SkipWithError("dlopen failed");
      return;
    }
    dlclose(y);
    dlclose(x);
  }
}
BENCHMARK(BM_DlopenClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
