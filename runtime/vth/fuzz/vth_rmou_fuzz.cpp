// Action texts from random bytes through the right mouse button (as the
// value of "%curr.RIGHTMOUSEACTION") and through a box's action request, on
// the headless window manager: keys of any length, model references,
// subroutine names, tooltips and popup action lists. Whatever a text asks,
// the keyboard queue only ever receives whole key events and a popup that
// opens is closed again by the next message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_pm.h"
#include "veq/vth_rmou.h"
#include "veq/vth_ttip.h"

namespace {

TLV_ADM *g_curr = nullptr;
TLV_ADM *g_box = nullptr;
PM_HWND g_closer = 0;

// Closes a popup the input opened: posted before every action, it reaches
// the popup's message loop.
PM_MR closer(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_USER) return pm_defWindowProc(h, msg, mp1, mp2);
  if (VTH_GLOB *g = vth_glob(); g != nullptr && g->popupNode != nullptr) vth_closePopup(g->popupNode);
  return 0;
}

bool start() {
  setenv("VEQ_DISPLAY", "headless", 1);
  // No object directory: popups of sets find nothing to show.
  setenv("VEQ_PATH", "/nonexistent-veq-objects", 1);
  setenv("VEQ_SYSPATH", "/nonexistent-veq-objects", 1);
  if (comOpenDll() == nullptr) return false;
  KOZ_PB *mainPb = nullptr;
  if (hoi_pball(&mainPb, 0) != 0 || hoi_ddstart(mainPb) != 0) return false;
  hoi_cddr()->customizing = tlv_openUsr("customizing", 0, 2048);
  g_curr = tlv_openUsr("curr", 0, 8192);
  hoi_cddr()->curr = g_curr;
  hoi_cddr()->dial = tlv_openUsr("dial", 0, 2048);
  g_box = tlv_openUsr("boxdata", 0, 8192);
  if (vth_pmin() < 0 || vth_init(hoi_cddr()->cur) != 0) return false;
  VTH_LS *prim = vth_opls("fuzz", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return false;
  vth_ttip_new();
  pm_registerClass(vth_glob()->hab, "FuzzCloser", closer, 0, 0);
  g_closer = pm_createWindow(PM_HWND_OBJECT, "FuzzCloser", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  return g_curr != nullptr && g_box != nullptr && g_closer != 0;
}

void drain() {
  int t = 0, v = 0;
  while (vth_evme_takeKey(&t, &v) == 1) {
  }
  vth_pmkb(1, nullptr, 0, 0);
  char model[HOI_MODQ_MODELSIZE] = {};
  for (HOI_MODQ *q : {hoi_ddModQ_cur(), hoi_ddModQ_para()})
    while (hoi_ddModQ_size(q) > 0)
      if (hoi_ddModQ_pullInfo(q, nullptr, model, nullptr, nullptr, nullptr) == 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = start();
  if (!ready || size == 0) return 0;
  const bool box = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  pm_postMsg(g_closer, WM_USER, 0, 0);
  if (box) {
    // The text as a control's action, and again as the value a '%'
    // reference of the box's buffer names.
    DbrAdm adm{};
    adm.data = g_box;
    adm.dir = "fuzz";
    adm.obj = "BOX";
    const int r = dbox_action(&adm, text.c_str());
    if (r != 0 && r != 2) std::abort();
    tlv_witem(g_box, TLV_TEXT, "ACT", static_cast<int32_t>(text.size() + 1), text.c_str());
    pm_postMsg(g_closer, WM_USER, 0, 0);
    const int r2 = dbox_action(&adm, "%boxdata.ACT");
    if (r2 != 0 && r2 != 2) std::abort();
  } else {
    tlv_witem(g_curr, TLV_TEXT, "RIGHTMOUSEACTION", static_cast<int32_t>(text.size() + 1), text.c_str());
    const int r = vth_rmou_action();
    if (r != 0 && r != 1) std::abort();
  }
  if (vth_popup_bar() != nullptr) std::abort();  // every popup's bar went with it
  vth_peek();
  drain();
  return 0;
}
