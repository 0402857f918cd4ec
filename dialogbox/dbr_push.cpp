// Push buttons (kind 1): types by style, the default push button, focus,
// and the full window procedure of the items.
//
// Types: style bits 0-3 equal to 0 give 0 (push button), or 1 with
// BS_DEFAULT; 7 (user button) gives 2; anything else 3. One push button of a
// box shows as the default at a time: when a button becomes the default the
// others lose the default emphasis.
#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

template <class F>
void for_each_push(DbrBox *box, F fn) {
  for (PM_HWND w = pm_queryWindow(box->hwnd, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
    if (dbr_kind(static_cast<int>(osd_dbox_getCtrlId(w))) == DBR_PUSH) fn(w);
}

}  // namespace

dbr_item *dbr_push_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_push_proc);
  if (!item) return nullptr;
  item->pushType = osd_ctrl_pushButtonType(hwnd);
  if (item->pushType == 1) dbr_dbox_setOrgDefaultPush(dbr_ctrl_getDBoxData(hwnd), item);
  return item;
}

void dbr_push_delete(dbr_item *item) { dbr_item_delete(item); }

int dbr_push_setDefault(dbr_item *item) {
  if (!item || osd_ctrl_pushButtonType(item->hwnd) != 0) return 0;
  pm_sendMsg(item->hwnd, BM_SETDEFAULT, 1, 0);
  return 1;
}

int dbr_push_removeDefault(DbrBox *box, dbr_item *except) {
  if (!box) return 0;
  for_each_push(box, [&](PM_HWND w) {
    if ((!except || w != except->hwnd) && osd_ctrl_pushButtonType(w) == 1) pm_sendMsg(w, BM_SETDEFAULT, 0, 0);
  });
  return 0;
}

int dbr_push_setFocus(DbrBox *box, dbr_item *item, dbr_item *current, dbr_item *) {
  if (current && current != item && osd_ctrl_pushButtonType(item->hwnd) == 0) {
    osd_win_setFocus(item->hwnd);
    dbr_push_removeDefault(box, item);
    dbr_push_setDefault(item);
    return 1;
  }
  osd_win_setFocus(item->hwnd);
  return 1;
}

int dbr_push_refresh(dbr_item *item) { return dbr_ctrl_getDBoxData(item->hwnd) ? DBR_OK : DBR_NOBOXRC; }

int dbr_pushButtonType(DbrBox *box, int id) {
  if (!box || dbr_kind(id) != DBR_PUSH) return 3;
  PM_HWND w = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(id));
  return w ? osd_ctrl_pushButtonType(w) : 3;
}

PM_MR dbr_push_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return dbr_button_proc(hwnd, msg, mp1, mp2); }

// The full window procedure of push buttons, check boxes and radio buttons.
PM_MR dbr_button_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_DESTROY) return dbr_item_destroyed(item, hwnd, mp1, mp2);
  PM_MR r = 0;
  if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}
