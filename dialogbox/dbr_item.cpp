// Item objects: the run-time object of each control window, hung on the
// window as its property, made by the window's class and the kind in the
// high byte of its id; and the window procedure that all full items share
// (focus, help, mnemonics, mouse, keys).
//
// Kinds with an item object: push buttons, radio buttons and check boxes
// (class "#3", kinds 1 to 3), entry fields ("#6", kind 4), multi-line entry
// fields ("#10", kind 12), list boxes ("#7", kind 5), combination boxes
// ("#2", kind 6), spin buttons, sliders and value sets ("#32", "#38", "#39",
// kinds 13 to 15), the static controls ("#5"): group boxes, static texts,
// icons, bitmaps, rectangles and frames (kinds 7 to 10, 16, 17), graph
// controls ("VeqGraphControl", kind 18) and tab controls ("VeqIndexedTab",
// kind 19). A control of any other class or kind
// gets none, and the box makes no item objects for the controls after it.
#include <cstring>
#include <new>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

dbr_item *dbr_item_of(PM_HWND hwnd) { return hwnd ? static_cast<dbr_item *>(dbw_win_getProperty(hwnd)) : nullptr; }

dbr_item *dbr_item_new(DbrBox *, PM_HWND hwnd) {
  char cls[33] = {};
  osd_win_getClassName(hwnd, cls, sizeof cls);
  int kind = dbr_kind(static_cast<int>(osd_dbox_getCtrlId(hwnd)));
  if (std::strcmp(cls, WC_BUTTON) == 0) {
    if (kind == DBR_PUSH) return dbr_push_new(hwnd);
    if (kind == DBR_RADIO) return dbr_radio_new(hwnd);
    if (kind == DBR_CHECK) return dbr_check_new(hwnd);
    return nullptr;
  }
  if (std::strcmp(cls, WC_STATIC) == 0) {
    if (kind == DBR_STATIC) return dbr_stat_new(hwnd);
    if (kind == DBR_GROUP) return dbr_group_new(hwnd);
    if (kind == DBR_ICON || kind == DBR_BITMAP || kind == DBR_RECT || kind == DBR_FRAME) return dbr_pic_new(hwnd);
    return nullptr;
  }
  if ((std::strcmp(cls, WC_SLIDER) == 0 && kind == DBR_SLIDER) || (std::strcmp(cls, WC_SPINBUTTON) == 0 && kind == DBR_SPIN) ||
      (std::strcmp(cls, WC_VALUESET) == 0 && kind == DBR_VALUESET))
    return dbr_stcv_new(hwnd);
  if (osd_str_stricmp(cls, "VeqIndexedTab") == 0) return kind == DBR_TAB ? dbr_tab_new(hwnd) : nullptr;
  if (osd_str_stricmp(cls, "VeqGraphControl") == 0) return kind == DBR_GRAPH ? dbr_graph_new(hwnd) : nullptr;
  if (std::strcmp(cls, WC_LISTBOX) == 0 && kind == DBR_LISTBOX) return dbr_list_new(hwnd);
  if (std::strcmp(cls, WC_COMBOBOX) == 0 && kind == DBR_COMBO) return dbr_combo_new(hwnd);
  if ((std::strcmp(cls, WC_ENTRYFIELD) == 0 && kind == DBR_EDIT) || (std::strcmp(cls, WC_MLE) == 0 && kind == DBR_MLE))
    return dbr_edit_new(hwnd);
  return nullptr;
}

// The common steps of every kind's creation: the control's unpacked data,
// its id and windows, the colour against the box's, the window procedure.
dbr_item *dbr_item_make(PM_HWND hwnd, PM_WNDPROC proc) {
  DbrBox *box = dbr_ctrl_getDBoxData(hwnd);
  int id = static_cast<int>(osd_dbox_getCtrlId(hwnd));
  dbr_ctldata *entry = dbr_gcdata(box, id & 0xFF);
  if (!entry || !id) return nullptr;
  auto *item = new (std::nothrow) dbr_item;
  if (!item) return nullptr;
  item->info = entry->info;
  item->font = std::move(entry->font);
  item->color = std::move(entry->color);
  item->id = static_cast<uint16_t>(id);
  item->hwnd = hwnd;
  item->parent = box->hwnd;
  // A system colour takes the box's background; only a colour of its own
  // would get a brush of its own (the platform makes none).
  if (item->color && item->color->system && box->background) *item->color = *box->background;
  item->brush = item->color && !item->color->system ? osd_brush_createSolid(static_cast<int32_t>(item->color->rgb))
                                                    : box->bgBrush;
  item->proc = proc;
  item->oldProc = osd_win_setSubClass(hwnd, proc);
  return item;
}

void dbr_item_delete(dbr_item *item) {
  if (!item) return;
  if (dbr_kind(item->id) == DBR_TAB) dbr_tab_delete(item);
  if (item->oldProc) osd_win_removeSubClass(item->hwnd, item->oldProc);
  if (item->color && !item->color->system && item->brush) osd_brush_delete(item->brush);
  for (PM_HBM b : item->bitmaps)
    if (b) osd_bitmap_delete(b);
  dbr_pictDelete(item->pict);
  if (item->list) com_free(item->list);
  if (item->edit && item->editOldProc) osd_win_removeSubClass(item->edit, item->editOldProc);
  delete item;
}

PM_MR dbr_item_destroyed(dbr_item *item, PM_HWND hwnd, PM_MP mp1, PM_MP mp2) {
  PM_WNDPROC old = item ? item->oldProc : nullptr;
  dbr_item_delete(item);
  dbw_win_removeProperty(hwnd);
  return old ? osd_win_callWindowProc(old, hwnd, WM_DESTROY, mp1, mp2) : pm_defWindowProc(hwnd, WM_DESTROY, mp1, mp2);
}

bool dbr_item_common(dbr_item *item, uint32_t msg, PM_MP *mp1, PM_MP *mp2, PM_MR *result) {
  PM_HWND hwnd = item->hwnd;
  int kind = dbr_kind(item->id);
  bool button = kind == DBR_PUSH || kind == DBR_RADIO || kind == DBR_CHECK;
  *result = 0;
  switch (msg) {
    case WM_SETFOCUS: {
      PM_HWND other = static_cast<PM_HWND>(*mp1);
      int r = *mp2 ? dbr_ctrl_WMGotFocus(hwnd, other) : dbr_ctrl_WMLostFocus(hwnd, other);
      return r == 0;
    }
    case WM_HELP:
      pm_sendMsg(hwnd, WM_CHAR, KC_VIRTUALKEY, 0x200020);
      return true;
    case WM_TRANSLATEACCEL: {
      auto *q = reinterpret_cast<const PM_QMSG *>(*mp1);
      return q && q->msg == WM_CHAR && q->hwnd == hwnd && (q->mp1 & KC_ALT) &&
             dbr_win_wMSysChar(hwnd, q->mp1, q->mp2) == 0;
    }
    case WM_MOUSEMOVE:
      return !((*mp2 >> 16) & 0xFFFF) && dbr_ctrl_wMMouseMove(hwnd) == 0;
    case WM_BUTTON1DOWN:
      if (!dbr_ctrl_wMLeftButtonDownR(hwnd)) return true;
      if (button || kind == DBR_SLIDER || kind == DBR_VALUESET)
        dbr_mqpost(dbr_ctrl_getDBoxData(hwnd), static_cast<int16_t>(item->id), DBR_M_PRESS, static_cast<intptr_t>(*mp1), 0);
      return false;
    case WM_BUTTON1DBLCLK:
      if (button)
        dbr_mqpost(dbr_ctrl_getDBoxData(hwnd), static_cast<int16_t>(item->id), DBR_M_DBLCLK, static_cast<intptr_t>(*mp1), 0);
      return false;
    case WM_BUTTON2DOWN:
      dbr_ctrl_wMRightButtonDownR(hwnd);
      return true;
    case WM_BUTTON3DOWN:
      return dbr_ctrl_wMMiddleButtonDownR(hwnd) == 0;
    case WM_CHAR: {
      if (*mp1 & KC_KEYUP) return false;
      dbr_ctrl_userInput(hwnd);
      if (*mp1 & KC_ALT) {
        int ch = osd_win_getInputChar(*mp1, *mp2);
        if (ch > 32 && dbr_dbox_getMnemonicCtrl(item->parent, ch)) return true;
      }
      return dbr_win_wMKeyDown(hwnd, mp1, mp2) == 0;
    }
    default:
      return false;
  }
}
