// Test libraries that stand in for the control libraries a box loads by
// name: libveqgedp2.so (the graph library, "veqged$$") and libveqlbxp2.so
// (the list-box library, "veqlbx$$", which the system does not ship), built
// from this source with DBR_TESTLIB_CLASS naming the window class. Loading
// registers the class for the loading thread; dbr_testlib_loads counts the
// loads into this process, and a test may hand the controls' messages to a
// procedure of its own with dbr_testlib_setProc (null: the default).
#include "veq/api.h"
#include "veq/pm.h"

namespace {
int g_loads = 0;
PM_WNDPROC g_proc = nullptr;
PM_MR control_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return g_proc ? g_proc(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}
}  // namespace

extern "C" {

VEQ_API int veq_module_init(void) {
  ++g_loads;
  return pm_registerClass(pm_queryThreadHab(), DBR_TESTLIB_CLASS, control_proc, 0, 8) ? 0 : 1;
}

VEQ_API int dbr_testlib_loads(void) { return g_loads; }
VEQ_API void dbr_testlib_setProc(PM_WNDPROC proc) { g_proc = proc; }

}  // extern "C"
