// The line debugger's state and its services to the graph debugger and the
// window handler (veq/bas_d00.h). In a module of their own, so that tests
// may stand in for bas_d00_debug alone.
#include <initializer_list>

#include "veq/bas_d00.h"
#include "veq/bas_ip.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

BAS_D00_STATE g_state{};

// Scroll bars of the dim window: enabled or not.
void scrollBars(bool enable) {
  VTH_LS *ls = g_state.dimWin;
  if (ls == nullptr || ls->frame == 0) return;
  for (uint32_t id : {FID_VERTSCROLL, FID_HORZSCROLL}) {
    const PM_HWND bar = pm_windowFromId(ls->frame, id);
    if (bar != 0) pm_enableWindow(bar, enable ? 1 : 0);
  }
}

}  // namespace

extern "C" {

BAS_D00_STATE *bas_d00_state(void) { return &g_state; }

int bas_d00_debToggle(int) {
  const int16_t on = slh_switch(SLH_QUERY, 8) == 1 ? 1 : 0;
  if (bas_root == nullptr) return 1;
  for (BAS_RUN *run = bas_root->run; run != nullptr; run = run->prev) {
    for (COM_LINK *l = run->frames.next; l != nullptr && l != &run->frames; l = l->next)
      reinterpret_cast<BAS_FRAME *>(l)->debug = on;
  }
  return 1;
}

void bas_d00_runFlagOn(void) { g_state.runFlag = 1; }
void bas_d00_runFlagOff(void) { g_state.runFlag = 0; }

int bas_d00_dimm(int any) {
  if (g_state.bar != nullptr) skh_dimm(static_cast<SKH_BAR *>(g_state.bar), 1);
  if (g_state.dimWin == nullptr) return any;
  scrollBars(false);
  return any;
}

int bas_d00_undimm(int any) {
  if (g_state.bar != nullptr) skh_dimm(static_cast<SKH_BAR *>(g_state.bar), 0);
  if (g_state.dimWin == nullptr) return any;
  scrollBars(true);
  return any;
}

}  // extern "C"
