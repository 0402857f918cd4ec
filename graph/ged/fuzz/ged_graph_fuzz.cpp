// Fuzz target: a graph control's contents read from an arbitrary packet
// (unknown Nids, Nid 0 at step level, deep levels, truncated items, field
// items of any type and size) and packed again on a headless window. The
// packet written must be made of whole items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/ged_graphwin.h"
#include "veq/bind.h"
#include "veq/sdp.h"

namespace {

struct Setup {
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    PM_HAB hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    pm_registerClass(hab, "GedFuzz", pm_defWindowProc, 0, 16);
    anchor = pm_createWindow(PM_HWND_DESKTOP, "GedFuzz", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    oscEngine::Anchor(anchor);
    hwnd = pm_createWindow(PM_HWND_DESKTOP, "GedFuzz", "", WS_VISIBLE, 0, 0, 300, 200, 0, PM_HWND_TOP, 1, nullptr,
                           nullptr);
    win = new gedGraphWin(hwnd);
    win->Layout(300, 200);
  }
  PM_HWND anchor = 0, hwnd = 0;
  gedGraphWin *win = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup s;
  gedGraph &g = *s.win->graph;
  SDP_ADM *r = size >= 4 ? sdp_oprdl(nullptr, data, static_cast<uint32_t>(size)) : nullptr;
  g.Unpack(r);
  if (r) sdp_close(r);
  // Lay out and paint what was read, then pack it.
  pm_invalidateRect(s.win->Client(), nullptr, 1);
  pm_updateWindow(s.win->Client());
  SDP_ADM *w = sdp_open(nullptr, 256);
  if (w && g.Pack(w) == 0) {
    // Whole items, one after another (steps read at level 0 out of a
    // top-level item of Nid 0 give more than one).
    const uint32_t used = sdp_bufused(w);
    uint32_t at = 0;
    while (at < used) {
      const uint32_t n = sdp_length(sdp_buffer(w) + at);
      if (n == 0 || n > used - at) __builtin_trap();
      at += n;
    }
  }
  if (w) sdp_close(w);
  g.DataFormat(1);
  g.GetAllSize();
  g.DataFormat(0);
  return 0;
}
