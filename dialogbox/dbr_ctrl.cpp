// The operations every control kind offers, dispatched by the kind in the
// high byte of the control id, and the common handling of focus changes,
// mouse movement and mouse buttons with which the controls' window
// procedures feed the box's message queue.
//
// Which kind has which operation (a kind without it answers none or 0):
//   help information     1-6, 11-15, 18, 19
//   got / lost focus     2-6, 11, 13-15, 18, 19
//   selection            1, 3
//   selection changed    5, 6, 11, 14, 15, 18, 19
//   double click         5, 11, 18
//   mouse enter / leave  1-6, 11-15;  right click: also 18
//   graph events         18;  activation and deactivation: 19
// Kinds whose items come with the later controls answer only what their
// packed procedures say.
#include <cstring>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

bool has_help(int k) { return (k >= 1 && k <= 6) || (k >= 11 && k <= 15) || k == 18 || k == 19; }
bool has_focus(int k) { return (k >= 2 && k <= 6) || k == 11 || (k >= 13 && k <= 15) || k == 18 || k == 19; }
bool has_mouse(int k) { return (k >= 1 && k <= 6) || (k >= 11 && k <= 15); }

// The item's procedure or action by attribute item id.
const SDP_ITEM *slot(dbr_item *item, int attribute) { return item ? item->info.at(attribute) : nullptr; }

// The box and window the focus comes from or goes to, seen from window b.
struct other_end {
  DbrBox *box = nullptr;
  PM_HWND window = 0;
  bool known = true;  // false: b is a control without item (nothing is queued)
};

other_end other_of(PM_HWND b) {
  other_end o;
  o.window = b;
  if (!b) return o;
  PM_HWND parent = pm_queryWindow(b, QW_PARENT);
  if (DbrBox *pb = dbr_db_getDBox(parent)) {  // b is a control of a box
    o.box = pb;
    o.known = dbr_item_of(b) != nullptr;
    return o;
  }
  if (DbrBox *bb = dbr_db_getDBox(b)) {  // b is a box window
    o.box = bb;
    return o;
  }
  PM_HWND grand = pm_queryWindow(parent, QW_PARENT);
  if (DbrBox *gb = dbr_db_getDBox(grand)) {  // b is inside a control
    o.box = gb;
    if (dbr_item_of(parent)) o.window = parent;
  }
  return o;
}

bool same_main(DbrBox *a, DbrBox *b) {
  DbrBox *ma = dbr_dbox_getMainDBox(a), *mb = dbr_dbox_getMainDBox(b);
  return ma && ma == mb;
}

bool continue_pending(DbrBox *box) {
  dbr_queue *q = dbr_glst_getMessageQueue(box->clientKey);
  return q && q->continueBox == box;
}

// The start both focus handlings share: the box, id and item of window a
// and the other end seen from b. -1 to go on, else the answer.
struct focus_change {
  DbrBox *box = nullptr;
  int id = 0;
  dbr_item *item = nullptr;
  other_end o;
};
int focus_start(PM_HWND a, PM_HWND b, focus_change &f) {
  f.box = dbr_ctrl_getDBoxData(a);
  if (!f.box) return 0;
  if (continue_pending(f.box)) return 1;
  f.id = static_cast<int>(osd_dbox_getCtrlId(a));
  if (!f.id) return 0;
  f.item = dbr_item_of(a);
  f.o = other_of(b);
  return f.o.known ? -1 : 1;
}

int16_t tab_of(DbrBox *page) { return static_cast<int16_t>(osd_dbox_getCtrlId(pm_queryWindow(page->hwnd, QW_PARENT))); }

}  // namespace

const char *dbr_ctrl_getName(dbr_item *item, int) { return item ? item->info.name : nullptr; }

const char *dbr_ctrl_getHelpInfo(dbr_item *item, int id) {
  return item && has_help(dbr_kind(id)) ? item->info.help : nullptr;
}

int dbr_ctrl_refresh(DbrBox *, dbr_item *item, int id) {
  if (!item) return DBR_OK;
  switch (dbr_kind(id)) {
    case DBR_PUSH: return dbr_push_refresh(item);
    case DBR_CHECK: return dbr_check_refresh(item);
    case DBR_GROUP: return dbr_group_refresh(item);
    case DBR_LISTBOX: return dbr_list_refresh(item);
    case DBR_COMBO: return dbr_combo_refresh(item);
    case DBR_ICON:
    case DBR_BITMAP: return dbr_pic_refresh(item);
    case DBR_SPIN: return dbr_stcv_refresh(item);
    case DBR_TAB: return dbr_tab_refresh(item);
    case DBR_GRAPH: return dbr_graph_refresh(item);
    case DBR_SLIDER:
    case DBR_VALUESET: {
      // The control's own change notification that follows runs no
      // selection procedure: the box goes to state 10.
      int rc = dbr_stcv_refresh(item);
      DbrBox *box = dbr_ctrl_getDBoxData(item->hwnd);
      if (!rc && box) {
        box->prevState = box->state;
        box->state = DBR_S_PROGRAMMATIC;
      }
      return rc;
    }
    default: return DBR_OK;
  }
}

int dbr_ctrl_autoRefresh(dbr_item *item, int id, const char *text) {
  switch (dbr_kind(id)) {
    case DBR_STATIC: return dbr_stat_autoRefresh(item, text);
    case DBR_CHECK: return dbr_check_autoRefresh(item, text);
    case DBR_EDIT:
    case DBR_MLE: return dbr_edit_autoRefresh(item, text);
    case DBR_GROUP: return dbr_group_autoRefresh(item, text);
    case DBR_COMBO: return dbr_combo_autoRefresh(item, text);
    default: return DBR_OK;
  }
}

int dbr_ctrl_reset(DbrBox *box, dbr_item *item, int id) {
  if (!item) return DBR_NOMEM;
  int k = dbr_kind(id);
  if (k == DBR_EDIT || k == DBR_MLE) return dbr_edit_reset(item);
  if (k != DBR_SLIDER && k != DBR_VALUESET) return DBR_OK;
  int rc = dbr_stcv_reset(item);
  if (!rc && box) {
    box->prevState = box->state;
    box->state = DBR_S_PROGRAMMATIC;
  }
  return rc;
}

const SDP_ITEM *dbr_ctrl_procGotfocus(DbrBox *, dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int k = dbr_kind(id);
  // Entry fields save their value for a later reset.
  if ((k == DBR_EDIT || k == DBR_MLE || k == DBR_COMBO || k == DBR_SLIDER || k == DBR_VALUESET) && item)
    dbr_edit_gotFocus(item);
  return has_focus(k) ? slot(item, DBR_I_GF) : nullptr;
}

const SDP_ITEM *dbr_ctrl_procLostFocus(DbrBox *, dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int k = dbr_kind(id);
  if (k == DBR_EDIT || k == DBR_MLE || k == DBR_COMBO || k == DBR_LISTBOX || k == DBR_SPIN || k == DBR_SLIDER ||
      k == DBR_VALUESET) {
    int rc = !item ? DBR_NOMEM
             : k == DBR_COMBO ? dbr_combo_lostFocus(item)
             : k == DBR_SPIN || k == DBR_SLIDER || k == DBR_VALUESET ? dbr_stcv_updateBuffer(item)
             : k == DBR_LISTBOX ? (item->list ? dbr_list_updateBuffer(item) : DBR_OK)
                                : dbr_edit_lostFocus(item);
    if (out) *out = rc;
    if (rc) return nullptr;
  }
  return has_focus(k) ? slot(item, DBR_I_LF) : nullptr;
}

const SDP_ITEM *dbr_ctrl_procSelection(dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int k = dbr_kind(id);
  if (k == DBR_CHECK) {
    int rc = item ? dbr_check_updateBuffer(item) : DBR_NOMEM;
    if (out) *out = rc;
    if (rc) return nullptr;
  }
  return k == DBR_PUSH || k == DBR_CHECK ? slot(item, DBR_I_SEL) : nullptr;
}

const SDP_ITEM *dbr_ctrl_procSelectionChanged(DbrBox *, dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int k = dbr_kind(id);
  if (item && (k == DBR_COMBO || k == DBR_SLIDER || k == DBR_VALUESET || (k == DBR_LISTBOX && item->info.listRef))) {
    int rc = k == DBR_COMBO ? dbr_combo_selectionChanged(item)
             : k == DBR_LISTBOX ? dbr_list_updateBuffer(item)
                                : dbr_stcv_updateBuffer(item);
    if (out) *out = rc;
    if (rc) return nullptr;
  }
  switch (k) {
    case DBR_LISTBOX:
    case DBR_LBXLIB:
    case DBR_COMBO:
    case DBR_SLIDER:
    case DBR_VALUESET:
    case DBR_GRAPH:
    case DBR_TAB: return slot(item, DBR_I_SEL);
    default: return nullptr;
  }
}

const SDP_ITEM *dbr_ctrl_procDoubleClick(dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int k = dbr_kind(id);
  if (k == DBR_LISTBOX || k == DBR_LBXLIB) {
    if (!item || !item->info.listRef) {
      if (out) *out = DBR_NOBOXRC;  // a list box without a list
      return nullptr;
    }
    if (k == DBR_LISTBOX) {
      int rc = dbr_list_updateBuffer(item);
      if (out) *out = rc;
      if (rc) return nullptr;
    }
    return slot(item, DBR_I_DBLCLK);
  }
  return k == DBR_GRAPH ? slot(item, DBR_I_DBLCLK) : nullptr;
}

const SDP_ITEM *dbr_ctrl_procSlot(dbr_item *item, int id, int attribute) {
  int k = dbr_kind(id);
  switch (attribute) {
    case DBR_I_ME:
    case DBR_I_MEACTION:
    case DBR_I_ML: return has_mouse(k) ? slot(item, attribute) : nullptr;
    case DBR_I_RC:
    case DBR_I_RCACTION: return has_mouse(k) || k == DBR_GRAPH ? slot(item, attribute) : nullptr;
    case DBR_I_EXPAND:
    case DBR_I_COLLAPSE:
    case DBR_I_DRAGSTART:
    case DBR_I_DRAGDROP: return k == DBR_GRAPH ? slot(item, attribute) : nullptr;
    case DBR_I_ACTIVATION:
    case DBR_I_DEACTIVATION: return k == DBR_TAB ? slot(item, attribute) : nullptr;
    default: return nullptr;
  }
}

const SDP_ITEM *dbr_ctrl_actionSelect(DbrBox *, dbr_item *item, int id, int *out) {
  if (out) *out = DBR_OK;
  int rc = DBR_OK;
  switch (dbr_kind(id)) {
    case DBR_RADIO:
      rc = item ? dbr_radio_updateBuffer(item) : DBR_NOMEM;
      if (!rc) rc = dbr_radio_refresh(item);
      break;
    case DBR_CHECK:
      rc = item ? dbr_check_updateBuffer(item) : DBR_NOMEM;
      break;
    case DBR_LISTBOX:
      rc = item ? dbr_list_updateBuffer(item) : DBR_NOMEM;
      break;
    case DBR_COMBO:
      rc = item ? dbr_combo_selectionChanged(item) : DBR_NOMEM;
      break;
    case DBR_SLIDER:
    case DBR_VALUESET:
      rc = item ? dbr_stcv_updateBuffer(item) : DBR_NOMEM;
      break;
    default:
      break;
  }
  if (out) *out = rc;
  return dbr_kind(id) == DBR_PUSH ? slot(item, DBR_I_SELECT) : nullptr;
}

int dbr_ctrlSetFocus(DbrBox *box, int id) {
  PM_HWND w = box ? osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(id)) : 0;
  if (!w) return 0;
  box->current = w;
  dbr_item *item = dbr_item_of(w);
  if (!item) return 0;
  int k = dbr_kind(id);
  if (k == DBR_PUSH) return dbr_push_setFocus(box, item, dbr_dbox_getDefaultPush(box), box->savedDefault);
  if (k == DBR_TAB) return dbr_tab_setFocus(item);
  if (k == DBR_COMBO || k == DBR_SPIN) {
    int rc = k == DBR_COMBO ? dbr_combo_setFocus(box->hwnd, w) : dbr_spin_setFocus(box->hwnd, w);
    if (item->edit) osd_ctrl_editSetSelTextPos(item->edit, -1, -1);
    return rc;
  }
  int rc = osd_ctrl_setFocus(box->hwnd, w);
  // An entry field selects to the end of its text; a multi-line field with
  // a picture too, without one it starts at the top.
  if (k == DBR_EDIT || (k == DBR_MLE && dbr_pictType(item->pict)))
    osd_ctrl_editSetSelTextPos(w, -1, -1);
  else if (k == DBR_MLE)
    osd_ctrl_editSetSelTextPos(w, 0, 0);
  return rc;
}

DbrBox *dbr_ctrl_getDBoxData(PM_HWND control) { return dbr_db_getDBox(pm_queryWindow(control, QW_PARENT)); }

dbr_ctldata *dbr_gcdata(DbrBox *box, int index) {
  if (!box || index < 0 || index >= static_cast<int>(box->table.size())) return nullptr;
  return &box->table[static_cast<size_t>(index)];
}

int dbr_ctrlGetFocus(PM_HWND boxWindow) {
  PM_HWND f = pm_queryFocus();
  if (!f) return 0;
  if (f == boxWindow) return static_cast<int>(osd_dbox_getCtrlId(f));
  for (PM_HWND p = pm_queryWindow(f, QW_PARENT); p && p != PM_HWND_DESKTOP; p = pm_queryWindow(f, QW_PARENT)) {
    if (p == boxWindow) return static_cast<int>(osd_dbox_getCtrlId(f));
    f = p;
  }
  return 0;
}

int dbr_ctrl_WMGotFocus(PM_HWND a, PM_HWND b) {
  focus_change f;
  if (int answer = focus_start(a, b, f); answer >= 0) return answer;
  auto &[box, id, item, o] = f;
  if (!o.box) {  // from outside every box (or from none): where the focus last left a box
    dbr_process &p = dbr_proc();
    o.box = p.lostBox;
    o.window = p.lostWindow;
    p.lostBox = nullptr;
    p.lostWindow = 0;
    b = o.window;
  }
  if (!item || !a || !b || a == b || !o.box || !same_main(box, o.box)) return 1;
  intptr_t from = static_cast<intptr_t>(o.window);
  if (box->type != DBR_TABPAGE || o.box->type == DBR_TABPAGE || dbr_kind(id) == DBR_TAB) {
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_GOTFOCUS, 0, from);
    dbr_dbox_changeDefaultPush(box, item, id);
  } else {  // into a tab page from the box that holds it
    dbr_mqpost(o.box, tab_of(box), DBR_M_GOTFOCUS, 0, from);
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_GOTFOCUS, 0, from);
  }
  return 1;
}

int dbr_ctrl_WMLostFocus(PM_HWND a, PM_HWND b) {
  focus_change f;
  if (int answer = focus_start(a, b, f); answer >= 0) return answer;
  auto &[box, id, item, o] = f;
  int receiving = 0;  // kind of the receiving control, 0 for none
  if (o.box && o.window && o.window != o.box->hwnd)
    receiving = dbr_kind(static_cast<int>(osd_dbox_getCtrlId(o.window)));
  if (!o.box) {
    dbr_proc().lostBox = box;
    dbr_proc().lostWindow = a;
  }
  if (!item || !a || !b || a == b || !o.box || !same_main(box, o.box)) return 1;
  intptr_t to = static_cast<intptr_t>(b);
  dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_LOSTFOCUS, 0, to);
  if (box->type == DBR_TABPAGE && o.box->type != DBR_TABPAGE && receiving != DBR_TAB)
    dbr_mqpost(o.box, tab_of(box), DBR_M_LOSTFOCUS, 0, to);
  return 1;
}

int dbr_ctrl_wMMouseMove(PM_HWND control) {
  DbrBox *box = dbr_ctrl_getDBoxData(control);
  if (!box || !box->tracker) return 0;
  dbr_mouseenter &t = *box->tracker;
  if (t.hwnd == control) return 1;
  if (t.hwnd) {
    int old = static_cast<int>(osd_dbox_getCtrlId(t.hwnd));
    if (!old) return 0;
    if (t.processed) dbr_mqpost(box, static_cast<int16_t>(old), DBR_M_MOUSELEAVE, 0, 0);
  }
  int id = static_cast<int>(osd_dbox_getCtrlId(control));
  if (!id) return 0;
  t.hwnd = control;
  t.processed = 0;
  if (t.delay == 0 || t.delay == 1000) {
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_MOUSEENTER, 0, 0);
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_MEACTION, 0, 0);
  }
  return 1;
}

int dbr_ctrl_wMLeftButtonDownR(PM_HWND control) { return dbr_ctrl_userInput(control); }
int dbr_ctrl_wMMiddleButtonDownR(PM_HWND control) { return dbr_ctrl_userInput(control); }

int dbr_ctrl_wMRightButtonDownR(PM_HWND control) {
  if (!dbr_ctrl_userInput(control)) return 0;
  DbrBox *box = dbr_ctrl_getDBoxData(control);
  int id = static_cast<int>(osd_dbox_getCtrlId(control));
  if (!id) return 0;
  dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_RCPROC, 0, 0);
  dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_RCACTION, 0, 0);
  return 1;
}

int dbr_ctrl_userInput(PM_HWND control) { return dbr_box_userInput(dbr_ctrl_getDBoxData(control)); }
