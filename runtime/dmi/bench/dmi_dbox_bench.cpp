// Keys per second through a dialog-box step: each key is handed back to the
// box, which reports it at once as result kind 7; the step's dispatch hands
// it to the key handler (dmi_eret_key), which keeps the box waiting, and
// the loop goes back into dbr_execute. Against the same keys through a bare
// dbr_execute loop on the same box in the same run, so that the
// interpreter's share of a key is seen against the box runtime's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../tests/dmi_sample_box.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

// Key 8/1: a function key that no handler ends the wait with.
constexpr uint8_t kType = 8, kValue = 1;

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr;
  std::vector<uint8_t> packed;
  DbrAdm adm{};
  DMI_FRAME frame{};
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0 || hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    packed = dbxtest::fx_pack(dmisample::transferBox());
    com_ilink(&adm.link);
    com_ilink(&adm.tabs);
    adm.data = dial;
    adm.dial = dd;
    adm.frame = &frame;
    frame.type = DMI_T_DBOX;
    adm.init.type = DMI_DB_STEP;
    adm.init.x = adm.init.y = -1;
    adm.init.packed = sdp_oprdl(nullptr, reinterpret_cast<const SDP_ITEM *>(packed.data()),
                                static_cast<uint32_t>(packed.size()));
    ok = dd != nullptr && adm.init.packed != nullptr && dmi_dbox_create(&adm, dd) == 0;
    // The box's first results (shown) before the keys.
    if (ok) {
      adm.req.box = adm.box;
      dbr_execute(&adm.req);
    }
  }
};

Runtime &runtime() {
  static Runtime rt;
  return rt;
}

void BM_KeysThroughTheDialogBoxStep(benchmark::State &state) {
  Runtime &rt = runtime();
  if (!rt.ok) {
    state.SkipWithError("no runtime");
    return;
  }
  DbrAdm *cur = &rt.adm;
  for (auto _ : state) {
    cur->req.keyType = kType;
    cur->req.keyValue = kValue;
    if (dbr_execute(&cur->req) != 0 || cur->req.kind != DBR_KEY) {
      state.SkipWithError("the box did not report the key");
      break;
    }
    bool goOn = false;
    int r = dmi_dbox_dispatch(&cur, &rt.adm, true, &goOn);
    if (r == DMI_ERET_KEY) r = dmi_dbox_keyLoop(dmi_eret_key, rt.dd, &rt.frame, cur);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeysThroughABareBoxLoop(benchmark::State &state) {
  Runtime &rt = runtime();
  if (!rt.ok) {
    state.SkipWithError("no runtime");
    return;
  }
  DbrExecRequest &req = rt.adm.req;
  for (auto _ : state) {
    req.keyType = kType;
    req.keyValue = kValue;
    if (dbr_execute(&req) != 0 || req.kind != DBR_KEY) {
      state.SkipWithError("the box did not report the key");
      break;
    }
    req.keyType = req.keyValue = 0;
    benchmark::DoNotOptimize(req.kind);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_KeysThroughTheDialogBoxStep);
BENCHMARK(BM_KeysThroughABareBoxLoop);

}  // namespace

BENCHMARK_MAIN();
