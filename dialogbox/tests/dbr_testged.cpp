// Test library libveqgedp2.so: stands in for the graph library that a box
// with graph controls loads by name. Loading registers the window class
// "VeqGraphControl" for the loading thread; dbr_testged_loads counts the
// loads into this process.
#include "veq/api.h"
#include "veq/pm.h"

namespace {
int g_loads = 0;
PM_MR graph_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(hwnd, msg, mp1, mp2); }
}  // namespace

extern "C" {

VEQ_API int veq_module_init(void) {
  ++g_loads;
  return pm_registerClass(pm_queryThreadHab(), "VeqGraphControl", graph_proc, 0, 8) ? 0 : 1;
}

VEQ_API int dbr_testged_loads(void) { return g_loads; }

}  // extern "C"
