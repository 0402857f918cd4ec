// The interface of the dialog-box runtime to the interpreter: creation from
// the creation block (dbr_init), the run (dbr_execute) with its state table,
// events, the end (dbr_exit), and the small getters.
//
// dbr_execute's states: 0 created (the pre procedure is offered), 2 to be
// refreshed and shown, 3 select action pending, 4 selection procedure
// pending, 5 waiting in the message loop, 7 lost-focus handling pending,
// 8 got-focus handling pending, 9 and 10 the next wait runs with the
// programmatic flag. Each call runs until something needs the interpreter
// and answers it as a result kind in the request.
#include <cstring>
#include <new>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"

namespace {

bool callbacks_complete(const DbrInitBlock &b) {
  return b.getData && b.getIndirectData && b.dlgMessage && b.keyConvert && b.shortcut && b.getCurrentDbrId &&
         b.toolTipRemove && b.tabExit && b.tabCreateBox && b.isSoftkey && b.isProtkey && b.isToplevelEventDB;
}

DbrBox *fail(DbrInitBlock *b, DbrBox *box, int rc) {
  b->rc = rc;
  dbr_exit(box);
  return nullptr;
}

// Moves the box when the block gives a position (dialog units, y counted
// down from the parent's top); the size stays.
void place(DbrBox *box, int32_t x, int32_t y) {
  if (x < 0 && y < 0) return;
  PM_SWP swp{};
  pm_queryWindowPos(box->hwnd, &swp);
  PM_RECT parent{};
  pm_queryWindowRect(pm_queryWindow(box->hwnd, QW_PARENT), &parent);
  int32_t nx = x < 0 ? swp.x : osd_dbox_xAxisCDBUToPixel(static_cast<int16_t>(x));
  int32_t ny = y < 0 ? swp.y
                     : (parent.yTop - parent.yBottom) - swp.cy - osd_dbox_yAxisCDBUToPixel(static_cast<int16_t>(y));
  pm_setWindowPos(box->hwnd, 0, nx, ny, 0, 0, SWP_MOVE);
}

bool is_box_area(PM_HWND w) {
  for (int up = 0; w && up < 3; ++up, w = pm_queryWindow(w, QW_PARENT))
    if (dbr_db_getDBox(w)) return true;
  return false;
}

// What a queued message asks of a control, and the event code of kind 2.
struct message_proc {
  int kind;
  int attribute;  // slot procedure, 0: a common operation
  int event;
};
const message_proc kMessageProcs[] = {
    {DBR_M_DBLCLK, 0, 5},  {DBR_M_SELCHANGED, 0, 4}, {DBR_M_LFPROC, 0, 3},
    {DBR_M_MOUSEENTER, DBR_I_ME, 6}, {DBR_M_MOUSELEAVE, DBR_I_ML, 7}, {DBR_M_RCPROC, DBR_I_RC, 8},
    {DBR_M_EXPAND, DBR_I_EXPAND, 9}, {DBR_M_COLLAPSE, DBR_I_COLLAPSE, 10},
    {DBR_M_DRAGSTART, DBR_I_DRAGSTART, 11}, {DBR_M_DRAGDROP, DBR_I_DRAGDROP, 12},
    {DBR_M_ACTIVATION, DBR_I_ACTIVATION, 13}, {DBR_M_DEACTIVATION, DBR_I_DEACTIVATION, 14},
};

int procedure(DbrExecRequest *r, const SDP_ITEM *p, int event) {
  r->kind = DBR_PROCEDURE;
  r->procedure = p;
  r->eventCode = static_cast<uint8_t>(event);
  return DBR_OK;
}

int action(DbrExecRequest *r, const SDP_ITEM *a, PM_HWND w) {
  r->kind = DBR_ACTION;
  r->procedure = a;
  r->window = w;
  return DBR_OK;
}

// The result of the message loop (state 5); -1: go on with the states.
int after_wait(DbrBox *box, DbrExecRequest *r, bool programmatic) {
  const dbr_curmsg &c = box->cur;
  box->state = DBR_S_WAIT;
  switch (c.kind) {
    case DBR_M_EVENT:
      r->kind = DBR_EVENT;
      r->event = static_cast<int32_t>(c.v1);
      return DBR_OK;
    case DBR_M_ENTER: r->kind = DBR_ENTER; return DBR_OK;
    case DBR_M_CANCEL: r->kind = DBR_CANCEL; return DBR_OK;
    case DBR_M_HELP: r->kind = DBR_HELP; return DBR_OK;
    case DBR_M_NEXTDIAL: r->kind = DBR_NEXTDIAL; return DBR_OK;
    case DBR_M_PREVDIAL: r->kind = DBR_PREVDIAL; return DBR_OK;
    case DBR_M_SWITCH:
      r->switchFlag = static_cast<int32_t>(c.v1);
      r->dmiContext = reinterpret_cast<void *>(c.v2);
      r->kind = DBR_SWITCH;
      return DBR_OK;
    case DBR_M_KEY:
      r->keyType = static_cast<uint8_t>(c.v1);
      r->keyValue = static_cast<uint8_t>(c.v2);
      r->kind = DBR_KEY;
      return DBR_OK;
    case DBR_M_RCPROC:
      if (c.ctlId == -1) return box->rcProc ? procedure(r, box->rcProc, 8) : -1;
      break;
    case DBR_M_RCACTION:
      if (c.ctlId == -1) return box->rcAction ? action(r, box->rcAction, box->hwnd) : -1;
      break;
    default:
      break;
  }
  if (c.ctlId == -1) return -1;
  PM_HWND w = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(c.ctlId)));
  dbr_item *item = dbr_item_of(w);
  if (!item) return DBR_NOMEM;
  box->current = w;
  int out = DBR_OK;
  switch (c.kind) {
    case DBR_M_SELECT:
      box->state = programmatic ? DBR_S_PROGRAMMATIC : DBR_S_SELPROC;
      return -1;
    case DBR_M_GOTFOCUS: box->state = DBR_S_GOTFOCUS; return -1;
    case DBR_M_LOSTFOCUS:
    case DBR_M_LOSTFOCUS2: box->state = DBR_S_LOSTFOCUS; return -1;
    case DBR_M_RESET: {
      DbrBox *other = box->cur.other ? box->cur.other : box;
      PM_HWND w2 = osd_dbox_getCtrlHandle(other->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(c.ctlId2)));
      int rc = dbr_ctrl_reset(other, dbr_item_of(w2), c.ctlId2);
      box->cur.other = nullptr;
      box->cur.ctlId2 = 0;
      return rc ? rc : -1;
    }
    case DBR_M_MEACTION:
    case DBR_M_RCACTION: {
      const SDP_ITEM *a = dbr_ctrl_procSlot(item, c.ctlId, c.kind == DBR_M_MEACTION ? DBR_I_MEACTION : DBR_I_RCACTION);
      return a ? action(r, a, w) : -1;
    }
    default:
      break;
  }
  for (const message_proc &mp : kMessageProcs) {
    if (mp.kind != c.kind) continue;
    const SDP_ITEM *p = nullptr;
    switch (c.kind) {
      case DBR_M_DBLCLK: p = dbr_ctrl_procDoubleClick(item, c.ctlId, &out); break;
      case DBR_M_SELCHANGED: p = dbr_ctrl_procSelectionChanged(box, item, c.ctlId, &out); break;
      case DBR_M_LFPROC: p = dbr_ctrl_procLostFocus(box, item, c.ctlId, &out); break;
      default: p = dbr_ctrl_procSlot(item, c.ctlId, mp.attribute); break;
    }
    if (out) return out;
    return p ? procedure(r, p, mp.event) : -1;
  }
  return -1;
}

// State 5: the first focus after the box was shown, then the wait.
int wait(DbrBox *box, DbrExecRequest *r) {
  if (box->prevState == DBR_S_SHOW) {
    PM_HWND first = box->firstFocus ? box->firstFocus : dbr_dbox_getFirstFocusCtrl(box);
    if (!first) first = dbr_dbox_getFirstFocusNoTabCtrl(box);
    int id = first ? static_cast<int>(osd_dbox_getCtrlId(first)) : 0;
    if (dbr_kind(id) == DBR_TAB) {
      box->prevState = DBR_S_WAIT;
      return DBR_OK;  // the result kind of the call before stays
    }
    if (first) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SETFOCUS, 0, 0);
  }
  int programmatic = box->prevState == DBR_S_FOCUSMOVED || box->prevState == DBR_S_PROGRAMMATIC;
  box->prevState = DBR_S_WAIT;
  if (int rc = dbr_message_loop(box->hwnd, &box->cur, &programmatic)) return rc;
  return after_wait(box, r, programmatic != 0);
}

int run(DbrBox *box, DbrExecRequest *r) {
  for (;;) {
    int rc = -1;
    switch (box->state) {
      case DBR_S_CREATED:
        box->prevState = DBR_S_CREATED;
        box->state = DBR_S_SHOW;
        if (box->pre) return procedure(r, box->pre, 0);
        break;
      case DBR_S_SHOW: {
        box->prevState = DBR_S_SHOW;
        box->state = DBR_S_WAIT;
        if (int e = dbr_dbox_refresh(box)) return e;
        if (box->type == DBR_TABPAGE) pm_sendMsg(box->owner, 0x121E, box->hwnd, 0);
        osd_win_bringToTop(box->hwnd);
        osd_win_show(box->hwnd);
        osd_win_update(box->hwnd);
        osd_win_activate(box->hwnd);
        r->kind = DBR_SHOWN;
        return DBR_OK;
      }
      case DBR_S_ACTION: {
        box->prevState = DBR_S_ACTION;
        box->state = DBR_S_WAIT;
        dbr_item *item = dbr_item_of(box->current);
        if (!item || !item->id) return DBR_NOMEM;
        int out = DBR_OK;
        const SDP_ITEM *a = dbr_ctrl_actionSelect(box, item, item->id, &out);
        if (out) return out;
        if (a) return action(r, a, box->current);
        break;
      }
      case DBR_S_SELPROC: {
        box->prevState = DBR_S_SELPROC;
        box->state = DBR_S_ACTION;
        dbr_item *item = dbr_item_of(box->current);
        if (!item || !item->id) return DBR_NOMEM;
        int out = DBR_OK;
        const SDP_ITEM *p = dbr_ctrl_procSelection(item, item->id, &out);
        if (out) return out;
        if (p) return procedure(r, p, 4);
        break;
      }
      case DBR_S_LOSTFOCUS: {
        box->prevState = DBR_S_LOSTFOCUS;
        box->state = DBR_S_WAIT;
        DbrBox *other = box->cur.other ? box->cur.other : box;
        PM_HWND w = osd_dbox_getCtrlHandle(other->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(box->cur.ctlId2)));
        dbr_item *item = dbr_item_of(w);
        if (!w || !item) return DBR_NOMEM;
        other->current = w;
        int out = DBR_OK;
        const SDP_ITEM *p = dbr_ctrl_procLostFocus(other, item, box->cur.ctlId2, &out);
        if (out) return out;
        if (p) return procedure(r, p, 3);
        box->cur.other = nullptr;
        box->cur.ctlId2 = 0;
        break;
      }
      case DBR_S_GOTFOCUS: {
        box->prevState = DBR_S_GOTFOCUS;
        box->state = DBR_S_WAIT;
        if (box->cur.ctlId == -1) break;
        PM_HWND w = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(box->cur.ctlId)));
        dbr_item *item = dbr_item_of(w);
        if (!w || !item) return DBR_NOMEM;
        box->current = w;
        int out = DBR_OK;
        const SDP_ITEM *p = dbr_ctrl_procGotfocus(box, item, box->cur.ctlId, &out);
        if (out) return out;
        if (p) return procedure(r, p, 2);
        break;
      }
      case DBR_S_FOCUSMOVED:
      case DBR_S_PROGRAMMATIC:
        box->prevState = box->state;
        box->state = DBR_S_WAIT;
        break;
      default:  // DBR_S_WAIT
        rc = wait(box, r);
        if (rc >= 0) return rc;
        break;
    }
  }
}

}  // namespace

int dbr_idbbuf(DbrBox *box) { return dbr_dbox_initBuffer(box); }

extern "C" {

DbrBox *dbr_init(DbrInitBlock *b) {
  if (!b) return nullptr;
  comOpenDll();
  auto *box = new (std::nothrow) DbrBox;
  if (!box) return nullptr;
  if (!callbacks_complete(*b)) return fail(b, box, DBR_BADARG);
  try {
    dbr_glst_insertGlob(*b);
  } catch (const std::bad_alloc &) {
    return fail(b, box, DBR_BADARG);
  }
  box->glob = true;
  box->type = b->type;
  box->parent = b->parent;
  box->owner = b->type == DBR_TABPAGE ? b->tab : b->parent;
  box->clientKey = b->clientKey;
  box->dialNo = b->dialNo;
  box->mainDialNo = b->mainDialNo;
  box->data = b->data;
  box->dmi = b->dmiContext;
  fet_ifd(&box->edit, b->customizing);
  box->tracker.reset(dbr_mouseEnter_new());
  box->libs.reset(dbr_custom_new());
  if (!box->tracker || !box->libs) return fail(b, box, DBR_NOMEM);
  box->access = b->access;
  box->ctl3d = b->ctl3d;
  box->curr = b->curr;
  if (dbr_unpack(box, b->packed)) return fail(b, box, DBR_BADARG);
  if (dbr_dbox_create(box, b->title)) return fail(b, box, DBR_NOMEM);
  if (dbr_idbbuf(box)) return fail(b, box, DBR_BADARG);
  // A tab page belongs to the active page of its tab control.
  if (box->type == DBR_TABPAGE) dbr_tab_setPropDBox(dbr_item_of(b->tab), box);
  box->state = DBR_S_CREATED;
  b->box = box->hwnd;
  place(box, b->x, b->y);
  b->rc = DBR_OK;
  return box;
}

int dbr_execute(DbrExecRequest *r) {
  if (!r || !r->box) return DBR_BADARG;
  DbrBox *box = r->box;
  r->dmiContext = box->dmi;
  if (r->keyType >= 23 && r->keyType <= 31) {
    r->kind = DBR_KEY;
    return DBR_OK;
  }
  if (r->keyType && r->keyValue) {
    dbr_dbox_updateCurrBuf(box, r->keyType, r->keyValue);
    if (!dbr_dboxProcessVEQKey(box, r->keyType, r->keyValue)) {
      r->kind = DBR_KEY;
      return DBR_OK;
    }
    r->keyType = r->keyValue = 0;
  }
  if (box->continueFlag && box->state == DBR_S_GOTFOCUS) box->state = DBR_S_WAIT;
  box->continueFlag = 0;
  PM_HWND f = pm_queryFocus();
  if (!is_box_area(f) && f != box->current && box->current) osd_win_setFocus(box->current);
  return run(box, r);
}

int dbr_event(DbrBox *box, int32_t event) {
  if (!box) return DBR_NOBOXRC;
  dbr_mqpost(box, -1, DBR_M_EVENT, event, 0);
  return DBR_OK;
}

int dbr_exit(DbrBox *box) {
  if (!box) return DBR_OK;
  if (box->type == DBR_TABPAGE) dbr_tab_forgetBox(dbr_item_of(box->owner), box);
  dbr_dbox_destroy(box);
  if (box->glob) dbr_glst_removeGlob(box->clientKey);
  delete box;
  return DBR_OK;
}

const SDP_ITEM *dbr_validate(DbrBox *box) {
  dbr_item *item = box ? dbr_item_of(box->current) : nullptr;
  if (!item || !item->id) return nullptr;
  int out = DBR_OK;
  const SDP_ITEM *p = dbr_ctrl_procLostFocus(box, item, item->id, &out);
  return out ? nullptr : p;
}

int dbr_continue(DbrBox *box) { return box ? box->continueFlag : 0; }

const SDP_ITEM *dbr_enter(DbrBox *box) { return box ? box->post : nullptr; }

int dbr_help(DbrBox *box, TLV_ADM *buffer) {
  static const char *const kWords[20] = {"", "pushbutton", "radiobutton", "checkbox", "edit", "listbox",
                                         "combobox", "", "", "", "", "veqlistbox", "edit", "spinbutton",
                                         "slider", "valueset", "", "", "graph", "tab"};
  dbr_item *item = box ? dbr_item_of(box->current) : nullptr;
  int kind = item ? dbr_kind(item->id) : 0;
  auto text = [](const char *t) { return t ? t : ""; };
  const char *values[4][2] = {
      {"dbox", text(box ? box->help : nullptr)},
      {"ctrl", text(item ? dbr_ctrl_getHelpInfo(item, item->id) : nullptr)},
      {"ctype", kind > 0 && kind < 20 ? kWords[kind] : ""},
      {"cname", text(item ? item->info.name : nullptr)},
  };
  for (auto &v : values)
    if (!tlv_witem(buffer, TLV_TEXT, v[0], 0, v[1])) return DBR_NOMEM;
  return DBR_OK;
}

const char *dbr_gname(DbrBox *box, int *outCode) {
  int dummy = 0;
  int &out = outCode ? *outCode : dummy;
  if (!box) {
    out = 1;
    return nullptr;
  }
  dbr_item *item = dbr_item_of(box->current);
  if (!item || !item->id) {
    out = 2;
    return nullptr;
  }
  out = 0;
  return item->info.name;
}

const char *dbr_gbufdata(DbrBox *box, int index) {
  dbr_ctldata *d = dbr_gcdata(box, index);
  if (!d || !d->info.named) return nullptr;
  return dbr_buf_text(box->data, d->info.name);
}

int dbr_ext_dboxGetType(DbrBox *box) { return box ? box->type : DBR_NOBOX; }
PM_HWND dbr_ext_dboxGetHandle(DbrBox *box) { return box ? box->hwnd : 0; }
void *dbr_ext_dboxGetDmiDBoxData(DbrBox *box) { return box ? box->dmi : nullptr; }
int dbr_ext_dBoxDisable(DbrBox *box) { return box && box->hwnd ? osd_win_disable(box->hwnd) : 0; }
int dbr_ext_dBoxEnable(DbrBox *box) { return box && box->hwnd ? osd_win_enable(box->hwnd) : 0; }

int dbr_ext_dBoxActivate(DbrBox *box) {
  if (!box || !box->hwnd) return 0;
  osd_win_activate(box->hwnd);
  return osd_win_bringToTop(box->hwnd);
}

int dbr_ext_getDialNo(DbrBox *box) { return box ? box->dialNo : 0; }
int dbr_ext_getMainDialNo(DbrBox *box) { return box ? box->mainDialNo : 0; }
void dbr_LinkPurpose(void) {}
void VeqDllLinkPurpose(void) {}

}  // extern "C"
