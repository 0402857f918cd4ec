// Menus (osd_menu...): the system menu's pull-down and text items and
// separators by id. Texts mark their mnemonic with '&'; every text passed in
// is changed in place to the window manager's '~' before use.
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

PM_MP id_mp(uint32_t id) { return static_cast<PM_MP>(id & 0xFFFF); }  // search submenus: 0

void mark_mnemonics(char *text) {
  for (char *p = text; p && *p; ++p)
    if (*p == '&') *p = '~';
}

// Inserts an item at position pos (MIT_END appends); 1 or 0.
int insert_at(PM_HWND menu, int16_t pos, uint16_t style, uint32_t id, const char *text) {
  PM_MENUITEM item{};
  item.iPosition = pos;
  item.afStyle = style;
  item.id = static_cast<uint16_t>(id);
  PM_MR r = pm_sendMsg(menu, MM_INSERTITEM, reinterpret_cast<PM_MP>(&item),
                       reinterpret_cast<PM_MP>(text));
  return static_cast<int16_t>(r & 0xFFFF) < 0 ? 0 : 1;
}

// Position of the item `id`, -1 when the menu has none.
int16_t position_of(PM_HWND menu, uint32_t id) {
  return static_cast<int16_t>(pm_sendMsg(menu, MM_ITEMPOSITIONFROMID, id_mp(id), 0) & 0xFFFF);
}

}  // namespace

extern "C" {

PM_HWND osd_menu_getSystemHandle(PM_HWND frame) {
  PM_HWND sys = pm_windowFromId(frame, FID_SYSMENU);
  if (!sys) return 0;
  // Item ids are 16-bit and unsigned (the system menu's own is SC_SYSMENU,
  // 0x8007); only 0xFFFF says that there is no item.
  uint16_t first = static_cast<uint16_t>(pm_sendMsg(sys, MM_ITEMIDFROMPOSITION, 0, 0) & 0xFFFF);
  if (first == 0xFFFF) return 0;
  PM_MENUITEM item{};
  if (!pm_sendMsg(sys, MM_QUERYITEM, id_mp(first),
                  reinterpret_cast<PM_MP>(&item)))
    return 0;
  return item.hwndSubMenu;
}

int osd_menu_insertItem(PM_HWND menu, uint32_t newId, char *text, uint32_t beforeId) {
  mark_mnemonics(text);
  int16_t pos = position_of(menu, beforeId);
  if (pos < 0) return 0;
  return insert_at(menu, pos, MIS_TEXT, newId, text);
}

int osd_menu_appendItem(PM_HWND menu, uint32_t newId, char *text) {
  mark_mnemonics(text);
  return insert_at(menu, MIT_END, MIS_TEXT, newId, text);
}

PM_MR osd_menu_modifyItemText(PM_HWND menu, uint32_t id, char *text) {
  mark_mnemonics(text);
  return pm_sendMsg(menu, MM_SETITEMTEXT, id_mp(id), reinterpret_cast<PM_MP>(text));
}

int osd_menu_insertSeparator(PM_HWND menu, uint32_t beforeId) {
  int16_t pos = position_of(menu, beforeId);
  if (pos < 0) return 0;
  return insert_at(menu, pos, MIS_SEPARATOR, 0, nullptr);
}

int osd_menu_appendSeparator(PM_HWND menu) {
  return insert_at(menu, MIT_END, MIS_SEPARATOR, 0, nullptr);
}

}  // extern "C"
