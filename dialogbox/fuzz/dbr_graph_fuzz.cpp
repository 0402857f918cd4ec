// The graph attributes a DBOX statement sets come from the dialogue's data:
// any text for "CurrentLine", "CurrentItem", "LineLevel" and "LineExpand",
// set on a stand-in graph control and then carried out as the box's
// message loop does. The first byte chooses the attribute; numbers of any
// length must end as 32-bit line or item numbers, never outside the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/pm.h"

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

PM_HWND g_control = 0;
int32_t g_line = 0;

PM_MR control(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == 0x1006) g_line = static_cast<int32_t>(mp2);
  return msg >= 0x1000 && msg <= 0x1034 ? 1 : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VEQ_DISPLAY", "headless", 1);
  comOpenDll();
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0)) std::abort();
  pm_registerClass(hab, "FuzzGraph", control, 0, 0);
  g_control = pm_createWindow(PM_HWND_OBJECT, "FuzzGraph", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, DBR_GRAPH << 8, nullptr,
                              nullptr);
  if (!g_control) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const char *const attrs[] = {"CurrentLine", "CurrentItem", "LineLevel", "LineExpand", "LineCount"};
  static const int kinds[] = {DBR_M_GRAPHLINE, DBR_M_GRAPHITEM, DBR_M_GRAPHLEVEL, DBR_M_GRAPHEXPAND,
                              DBR_M_GRAPHCOLLAPSE};
  // The text exactly as long as the input: a read past it is seen.
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  DbrBox box;  // no client record: queued requests go nowhere
  box.clientKey = comGetDllHandle();
  const char *attr = attrs[data[0] % 5];
  dbr_graph_setAttr(&box, g_control, DBR_GRAPH << 8, attr, text.c_str());
  dbr_graph_request(g_control, kinds[data[0] / 5 % 5], text);
  if (dbr_graph_number(text.c_str()) != g_line && data[0] % 5 == 0) std::abort();  // "CurrentLine" sent at once
  return 0;
}
