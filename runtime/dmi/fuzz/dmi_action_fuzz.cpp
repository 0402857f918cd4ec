// Fuzz target: texts that come from box data and models. The first byte
// chooses what the rest is: an action string of a dialog box (what the box
// runtime hands back as result kind 1: model commands, pop-up menus,
// subroutines, keys, tooltips, '%' references), a step's soft-key
// reference "sr" as stage softk splits it, or a tab page's text. Whatever
// the text, the answer is a key, no key or a code; nothing may read or
// write outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr, *data = nullptr;
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    data = tlv_openUsr("fuzzbox", 0, 4096);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || data == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0) return;
    if (hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    ok = dd != nullptr && dd->mode == HOI_DD_MODEL && dd->dmi != nullptr;
    tlv_witem(data, TLV_TEXT, "KEY", 0, "k3/24");
    tlv_witem(data, TLV_TEXT, "SELF", 0, "%fuzzbox.SELF");
  }
};

// Requests queued by model commands go again, so that queues do not grow
// from one input to the next.
void drain(HOI_MODQ *q) {
  char model[HOI_MODQ_MODELSIZE] = {};
  for (int i = 0; i < 64 && hoi_ddModQ_size(q) > 0; ++i)
    if (hoi_ddModQ_pullInfo(q, nullptr, model, nullptr, nullptr, nullptr) == 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  static Runtime rt;
  if (!rt.ok || size < 1 || size > 4096) return 0;
  const std::string text(reinterpret_cast<const char *>(bytes) + 1, size - 1);
  const std::string cut = text.substr(0, text.find('\0'));
  switch (bytes[0] % 3) {
    case 0: {
      DbrAdm adm{};
      com_ilink(&adm.link);
      com_ilink(&adm.tabs);
      adm.data = rt.data;
      adm.dial = rt.dd;
      adm.init.type = DMI_DB_EVENT;
      adm.dir = "fuzz";
      adm.obj = "BOX";
      dmi_dbox_action(&adm, cut.c_str(), (bytes[0] & 4) != 0);
      drain(hoi_ddModQ_cur());
      drain(hoi_ddModQ_para());
      vth_pmkb(1, nullptr, 0, 0);
      break;
    }
    case 1: {
      DMI_STATE *st = dmi::state(rt.dd);
      tlv_dall(st->attr);
      tlv_witem(st->attr, TLV_TEXT, "sr", static_cast<int32_t>(cut.size() + 1), cut.c_str());
      dmi_softk(rt.dd);
      break;
    }
    default: {
      std::string dir, obj;
      dmi_e24_tabNames(cut.c_str(), "parent", &dir, &obj);
      dmi_e24_isBarBox(dir.c_str(), obj.c_str());
      break;
    }
  }
  return 0;
}
