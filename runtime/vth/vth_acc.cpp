// The list windows' keys of the window system: the rewritten accelerator
// table and the system-menu item that switches to the next parallel
// dialogue. Interface: veq/vth.h.
#include <string>
#include <vector>

#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/vth.h"

namespace {

bool altKey(const PM_ACCEL &e) {
  return (e.fs & AF_ALT) != 0 && (e.fs & AF_VIRTUALKEY) != 0 &&
         (e.key == VK_SPACE || (e.key >= VK_F4 && e.key <= VK_F9));
}

}  // namespace

extern "C" {

int vth_accelRewrite(PM_HWND frame) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 0;
  if (g->accel != 0) {
    pm_destroyAccelTable(g->accel);
    g->accel = 0;
  }
  const PM_HACCEL src = pm_queryAccelTable(g->hab, frame);
  const int32_t n = src != 0 ? pm_copyAccelTable(src, nullptr, 0) : 0;
  if (n <= 0) return 0;
  std::vector<PM_ACCEL> table(static_cast<size_t>(n));
  pm_copyAccelTable(src, table.data(), n);
  bool f6 = false;
  uint16_t f6Flags = 0;
  for (PM_ACCEL &e : table) {
    if (!altKey(e)) continue;
    // Alt+F4 becomes Ctrl+F4: the list windows pass such commands on to
    // their frames as system commands.
    e.fs = static_cast<uint16_t>((e.fs & ~(AF_ALT | AF_SYSCOMMAND)) | AF_CONTROL);
    if (e.key == VK_F6) {
      f6 = true;
      f6Flags = static_cast<uint16_t>(e.fs | AF_SHIFT);
    }
  }
  if (f6) table.push_back(PM_ACCEL{f6Flags, static_cast<uint16_t>(VK_F6), static_cast<uint16_t>(VTH_CMD_PREVDIAL)});
  g->accel = pm_createAccelTable(g->hab, table.data(), static_cast<int32_t>(table.size()));
  if (g->accel == 0) return 0;
  pm_setAccelTable(g->hab, g->accel, frame);
  return 1;
}

// The system menu of a list window: its glyph is the handler's system-menu
// bitmap, "Alt+" in item texts becomes "Ctrl+",
// a separator and "N~ext\tCtrl+F6" follow; the rewritten table is attached.
void vth_acc_listFrame(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  const PM_HWND bar = pm_windowFromId(ls->frame, FID_SYSMENU);
  if (bar != 0) {
    PM_MENUITEM top{};
    const auto id = static_cast<uint32_t>(SC_SYSMENU);
    if (pm_sendMsg(bar, MM_QUERYITEM, static_cast<PM_MP>(id | 1u << 16), reinterpret_cast<PM_MP>(&top)) != 0 &&
        top.hwndSubMenu != 0) {
      pm_sendMsg(bar, MM_SETITEMHANDLE, static_cast<PM_MP>(id), static_cast<PM_MP>(pm_querySysBitmap(g->sysMenuBitmap)));
      const PM_HWND sub = top.hwndSubMenu;
      const auto count = static_cast<int32_t>(pm_sendMsg(sub, MM_QUERYITEMCOUNT, 0, 0));
      for (int32_t i = 0; i < count; ++i) {
        const auto item = static_cast<uint32_t>(pm_sendMsg(sub, MM_ITEMIDFROMPOSITION, static_cast<PM_MP>(i), 0));
        char text[128] = {};
        pm_sendMsg(sub, MM_QUERYITEMTEXT, static_cast<PM_MP>((item & 0xFFFF) | sizeof text << 16),
                   reinterpret_cast<PM_MP>(text));
        std::string t = text;
        const size_t at = t.find("Alt+");
        if (at == std::string::npos) continue;
        t.replace(at, 4, "Ctrl+");
        pm_sendMsg(sub, MM_SETITEMTEXT, static_cast<PM_MP>(item), reinterpret_cast<PM_MP>(t.c_str()));
      }
      PM_MENUITEM sep{static_cast<int16_t>(MIT_END), static_cast<uint16_t>(MIS_SEPARATOR), 0, 0, 0, 0};
      pm_sendMsg(sub, MM_INSERTITEM, reinterpret_cast<PM_MP>(&sep), 0);
      PM_MENUITEM next{static_cast<int16_t>(MIT_END), static_cast<uint16_t>(MIS_TEXT), 0,
                       static_cast<uint16_t>(VTH_CMD_NEXTDIAL), 0, 0};
      pm_sendMsg(sub, MM_INSERTITEM, reinterpret_cast<PM_MP>(&next), reinterpret_cast<PM_MP>("N~ext\tCtrl+F6"));
    }
  }
  if (g->accel != 0) pm_setAccelTable(g->hab, g->accel, ls->frame);
}

}  // extern "C"
