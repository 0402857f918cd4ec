// Post-field code of a data section run through dse_basic with the field
// code's hooks (section statement, gosub lookup, system fields, the key
// places), against the interpreter run on the same code without them, in
// the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bas_ip.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/com.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

KOZ_PB *g_pb = nullptr;

// The form CFEE (field A's post-field code computes a fee into "dial")
// attached from the built objects.
bool start() {
  static bool ok = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    static COM_RTBRIDGE bridge{};
    if (comOpenDll() == nullptr || hoi_pball(&g_pb, 0) != 0 || hoi_ddstart(g_pb) != 0) return false;
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    if (vth_pmin() < 0 || hoi_func(0, 0, &g_pb) != 0) return false;
    VTH_LS *prim = vth_opls("bench", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return false;
    hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
    if (hoi_func(2, 0, &g_pb) != 0) return false;
    HOI_DD *dd = hoi_cddr()->cur;
    std::free(dd->dirPath);
    dd->dirPath = strdup(DSE_CODE_DIR);
    int32_t *st = nullptr;
    fih_Open(&st);
    hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
    hoi_pbput16(g_pb, HOI_SEC_LEN, 5);
    hoi_pbput16(g_pb, HOI_SEC_WIDTH, 40);
    hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
    g_pb->bytes[HOI_SEC_PLACE] = 17;
    g_pb->bytes[HOI_SEC_EXP] = 0;
    std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(g_pb->bytes + HOI_SEC, "CFEE", 4);
    if (hoi_func(0x4007, 1 | SSM_DATA << 8 | 0x8000, &g_pb) != 0) return false;
    dse_cur->cur_no = 1;  // field A: its post-field code
    return true;
  }();
  return ok;
}

void BM_PostFieldCodeWithHooks(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no runtime");
    return;
  }
  for (auto _ : state) {
    BasicParamBlock bp{};
    benchmark::DoNotOptimize(dse_basic(&bp, 2, 1, nullptr));
  }
  state.counters["runs"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostFieldCodeWithHooks);

void BM_PostFieldCodeBareInterpreter(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no runtime");
    return;
  }
  uint32_t fd = 0;
  dse_dfp_g(dse_cur->sect, 1, &fd, nullptr, nullptr);
  const uint8_t *opt = dse_dfo_g(dse_cur->sect, fd, 1);
  if (opt == nullptr) {
    state.SkipWithError("no code");
    return;
  }
  const uint32_t len = opt[0] | uint32_t(opt[1]) << 8;
  uint8_t kt = 8, kv = 3;
  for (auto _ : state) {
    BasicParamBlock bp{};
    bp.codeStart = opt + 4;
    bp.codeEnd = opt + len;
    bp.dial = dse_cur->dial_buf;
    bp.sect = bp.step = dse_cur->values;
    bp.keyType = &kt;
    bp.keyValue = &kv;
    bas_ip(&bp);
    benchmark::DoNotOptimize(bp.state);
  }
  state.counters["runs"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostFieldCodeBareInterpreter);

}  // namespace

BENCHMARK_MAIN();
