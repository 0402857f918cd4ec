// Fuzz target: a dialogue-model object as an object file may hold it. The
// interpreter selects its model (with the rest view of kind 15) and walks
// its steps through every stage, as mode 'E' does, with the input's own
// bytes as the object; nothing may read outside them. A model may loop by
// design (a repeat of a sequence), so the walk stops after a budget of
// stages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/lme.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kStageBudget = 20000;

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr;
  bool ok = false;
  // The runtime as the host starts it on the headless window manager: the
  // handler rows initialised and a dialogue driven by a model opened.
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);  // the walk calls the host from outside a model execute
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0) return;
    // The primary window that dialogue forms open in.
    VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return;
    if (hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    ok = dd != nullptr && dd->mode == HOI_DD_MODEL && dd->dmi != nullptr;
    // External-program steps would start, signal or wait for whatever
    // process the input names: they are passed over here like a step
    // without behaviour (their builders have a target of their own).
    dmi_setstab(DMI_T_EXTERN, dmi_stab(7)->row);
    // Document functions and inputs would run the application's filing
    // subroutine.
    dmi_setstab(17, dmi_stab(7)->row);
    dmi_setstab(18, dmi_stab(7)->row);
    // Menus and lists would wait for an operator: their list sections end
    // every receive at once with an error, as a section manager failure.
    listOps = lme_ftab;
    listOps.receiv = [](KOZ_PB *, TLV_ADM *, SSM_SD *, TLV_ADM *) { return 22; };
    listRow = *ssm_etab(SSM_LIST);
    listRow.ops = &listOps;
    ssm_esetrow(SSM_LIST, &listRow);
  }
  SSM_EOPS listOps{};
  SSM_EROW listRow{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Runtime rt;
  if (!rt.ok || size < 4 || size > 65535) return 0;
  std::vector<uint8_t> obj(data, data + size);
  if ((obj[0] << 8 | obj[1]) != 0xB45E) return 0;
  DMI_STATE *st = dmi::state(rt.dd);
  st->obj = obj.data();
  const uint32_t len = static_cast<uint32_t>(obj[2] << 8 | obj[3]);
  st->objSize = len < size ? len : static_cast<uint32_t>(size);
  if (dmi_eimod(rt.dd, nullptr, 1) == 0) {
    st->mode = st->pmode = 'E';
    st->executing = 1;
    st->stage = DMI_ST_CPAT;
    st->stop = 0;
    for (int n = 0; n < kStageBudget && st->stop == 0 && st->obj != nullptr; ++n) {
      const int stage = st->stage >= 0 && st->stage < DMI_STAGES ? st->stage : DMI_ST_NEXT;
      dmi_etab[stage](rt.dd);
    }
  }
  // The object is the fuzzer's: forget it without handing it to the pool.
  st->obj = obj.data();
  dmi_eed(rt.dd, 3);
  while (DMI_FRAME *f = dmi::newest(st)) {
    com_unlink(&f->link);
    dmi_ecdrop(rt.dd, f);
  }
  st->obj = nullptr;
  st->objSize = 0;
  st->cursor = nullptr;
  st->base = st->depth = 0;
  return 0;
}
