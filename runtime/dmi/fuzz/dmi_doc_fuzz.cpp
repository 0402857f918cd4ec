// Fuzz target: a stored document as a file the filing handler retrieved
// may hold it. The input's bytes become the document item of the filing
// level; the dialogue is built again from it (the current layout, or the
// older one), then it is inserted into what that left. The section editors
// are recording stand-ins that unpack nothing but their own text; nothing
// may read outside the item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

int newsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd, const char *) {
  // A data section named "GONE" has lost its object.
  return sd->type == SSM_DATA && std::strcmp(sd->name, "GONE") == 0 ? 20 : 0;
}

int uded(SSM_SD *, TLV_ADM *rec) {
  char tu[64];
  tlv_ritem(rec, TLV_TEXT, "tu", sizeof tu, tu);
  return 0;
}

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr, *veqdoc = nullptr;
  SSM_EOPS ops{};
  SSM_EROW row{};
  uint8_t *block = nullptr;
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    veqdoc = tlv_openUsr("veqdoc", 0, 1024);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || veqdoc == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0) return;
    VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return;
    if (hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    if (dd == nullptr || dd->dmi == nullptr) return;
    dd->mode = HOI_DD_MODEL;
    ops = ssm_zeroedit;
    ops.newsec = newsec;
    ops.uded = uded;
    ops.ue1_3 = uded;
    row = {&ops, 1, 1, 0, 0};
    for (int t : {SSM_DATA, SSM_PLAIN, SSM_TEXT}) ssm_esetrow(t, &row);
    // The filing handler's block and level: retrieved documents lie there.
    // The handler itself is not started (no filing subroutine runs here).
    ok = srh_sr(1, nullptr, &block) == 0 && srh_level() != nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Runtime rt;
  if (!rt.ok || size > 60000) return 0;
  TLV_ADM *level = srh_level();
  while (tlv_ditem(level, 0xB458, nullptr) == 0) {
  }
  if (tlv_wnid(level, 0xB458, static_cast<int32_t>(size), data) == nullptr) return 0;
  dmi_udoc(rt.dd);
  if (TLV_ADM *doc = tlv_lor(srh_level(), 0xB458, nullptr, nullptr)) {
    dmi_idoc(rt.dd, doc, 4, 1, 0);
    tlv_close(doc);
  }
  while (SSM_FD *fd = ssm_firstfd(rt.dd)) {
    if (ssm_fdkill(fd) != 0) break;
  }
  tlv_dall(rt.dial);
  return 0;
}
