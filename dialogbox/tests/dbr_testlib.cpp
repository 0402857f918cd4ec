// Test libraries that stand in for the control libraries a box loads by
// name: libveqgedp2.so (the graph library, "veqged$$") and libveqlbxp2.so
// (the list-box library, "veqlbx$$", which the system does not ship), built
// from this source with DBR_TESTLIB_CLASS naming the window class. Loading
// registers the class for the loading thread; dbr_testlib_loads counts the
// loads into this process.
#include "veq/api.h"
#include "veq/pm.h"

namespace {
int g_loads = 0;
PM_MR control_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(hwnd, msg, mp1, mp2); }
}  // namespace

extern "C" {

VEQ_API int veq_module_init(void) {
  ++g_loads;
  return pm_registerClass(pm_queryThreadHab(), DBR_TESTLIB_CLASS, control_proc, 0, 8) ? 0 : 1;
}

VEQ_API int dbr_testlib_loads(void) { return g_loads; }

}  // extern "C"
