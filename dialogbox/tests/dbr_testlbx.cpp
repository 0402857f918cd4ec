// Test library libveqlbxp2.so: stands in for the list-box library that a
// box with controls of kind 11 loads by name ("veqlbx$$"); the system ships
// none. Loading registers the window class "VeqListbox" for the loading
// thread; dbr_testlbx_loads counts the loads into this process.
#include "veq/api.h"
#include "veq/pm.h"

namespace {
int g_loads = 0;
PM_MR listbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(hwnd, msg, mp1, mp2); }
}  // namespace

extern "C" {

VEQ_API int veq_module_init(void) {
  ++g_loads;
  return pm_registerClass(pm_queryThreadHab(), "VeqListbox", listbox_proc, 0, 8) ? 0 : 1;
}

VEQ_API int dbr_testlbx_loads(void) { return g_loads; }

}  // extern "C"
