// The control plug-in's box (veqdbep2): made by ctlInit, opened and run by
// ctlExecute until something must be reported to the graphic-tool step,
// replaced when a new packed object comes, and freed by ctlExit. The box
// keeps its own message queue: the window procedures post to it, and the
// message loop takes its messages before those of the window system.
#include <algorithm>
#include <new>

#include "dbe_int.h"
#include "veq/bind.h"
#include "veq/pm_ctl.h"

namespace {

void unlink(DbeBox *box) {
  auto &v = dbe_glob().boxes;
  v.erase(std::remove(v.begin(), v.end(), box), v.end());
}

// Links the box before the first box of the same parent, else at the front.
void link(DbeBox *box) {
  auto &v = dbe_glob().boxes;
  auto at = std::find_if(v.begin(), v.end(), [box](DbeBox *b) { return b->parent == box->parent; });
  v.insert(at == v.end() ? v.begin() : at, box);
}

// Takes one message: the box's own first, then the window system's.
// 0 when one of the box's was taken, 95 at the end of the application,
// the box's error when one is pending.
int message_loop(DbeBox *box) {
  PM_HAB hab = pm_queryThreadHab();
  while (!box->error) {
    if (!box->queue.empty()) {
      dbe_msg m = box->queue.front();
      box->queue.pop_front();
      if (m.code == DBE_M_CLICK) {
        box->last.v1 = m.v1;
        box->last.v2 = m.v2;
      } else if (m.code == DBE_M_FOCUS) {
        if (PM_HWND w = dbe_controlWindow(box, m.id)) pm_setFocus(w);
      } else if (m.code == DBE_M_EVENT) {
        box->last.v1 = m.v1;
      }
      box->last.code = m.code;
      box->last.id = m.id;
      return 0;
    }
    PM_QMSG q{};
    if (!pm_getMsg(hab, &q, 0, 0, 0)) {
      pm_postQueueMsg(hab, WM_QUIT, 0, 0);  // the outer loop ends too
      return DBE_NOTFOUND;
    }
    pm_dispatchMsg(hab, &q);
  }
  return box->error;
}

intptr_t fail(DbeBox *box, int rc) {
  box->error = rc;
  return -1;
}

intptr_t call(intptr_t (*proc)(GTC_HOST), GTC_HOST host) { return proc ? proc(host) : 0; }

bool shows_focus_kind(int id) {
  if (id == DBE_DIALOG) return true;
  int kind = id >> 8;
  return kind == DBE_GROUP || kind == DBE_STATIC || kind == DBE_ICON || kind == DBE_BITMAP;
}

}  // namespace

dbe_global &dbe_glob() {
  static dbe_global g;
  return g;
}

void dbe_post(DbeBox *box, uint16_t code, uint16_t id, int32_t v1, int32_t v2) {
  try {
    box->queue.push_back(dbe_msg{code, id, v1, v2});
  } catch (const std::bad_alloc &) {
    box->error = DBE_NOMEM;
  }
}

DbeBox *dbe_boxOfDialog(PM_HWND dlg) {
  for (DbeBox *b : dbe_glob().boxes)
    if (b->dlg == dlg && dlg) return b;
  return nullptr;
}

DbeBox *dbe_boxOfParent(PM_HWND parent) {
  for (DbeBox *b : dbe_glob().boxes)
    if (b->parent == parent) return b;
  return nullptr;
}

intptr_t dbe_exchange(DbeBox *box, DBF_EXCHANGE &r) {
  return box->cb && box->cb->exchange ? box->cb->exchange(box->host, &r) : 0;
}

int dbe_open(DbeBox *box, SDP_ADM *packed) {
  if (packed)
    if (int rc = dbe_unpack(box, packed)) return rc;
  if (!box->tmpl()) return DBE_BADOBJ;
  link(box);
  if (box->cb) {
    box->dlgMessage = box->cb->dlgmsg;
    box->shortcut = box->cb->scut;
  }
  PM_HWND dlg = pm_createDlg(box->parent, box->parent, dbe_dbox_proc, box->tmpl(), box->tmplLen(), box);
  box->key = dlg ? dbw_keyNew() : nullptr;
  if (!box->key) {
    if (dlg) pm_destroyWindow(dlg);
    box->dlg = 0;
    unlink(box);
    return DBE_NOMEM;
  }
  box->dlg = dlg;
  box->sel = box->prevSel = DBE_DIALOG;
  if (box->cb && box->cb->window) box->cb->window(box->host, dlg);
  return DBE_OK;
}

void dbe_freeContent(DbeBox *box) {
  if (box->dlg) pm_destroyWindow(box->dlg);
  box->dlg = 0;
  box->queue.clear();
  if (box->key) dbw_keyDelete(box->key);
  box->key = nullptr;
  for (dbe_ctl &c : box->table)
    if (c.lib) osd_lib_free(c.lib);
  box->table.clear();
  box->controls.clear();
  box->count = 0;
  if (box->form && box->cb && box->cb->remove) box->cb->remove(box->host, reinterpret_cast<GTC_DATA>(box->form));
  box->form = nullptr;
  box->image.clear();
  box->image2.clear();
  box->converted = false;
  box->sel = box->prevSel = DBE_DIALOG;
}

void dbe_takeOver(DbeBox *to, DbeBox *from) {
  dbe_freeContent(to);
  to->dlg = from->dlg;
  to->count = from->count;
  to->sel = from->sel;
  to->prevSel = from->prevSel;
  to->controls = std::move(from->controls);
  to->table = std::move(from->table);
  to->form = from->form;
  to->image = std::move(from->image);  // the buffer moves: the form data's template stays valid
  to->tmplOff = from->tmplOff;
  to->converted = from->converted;
  to->image2 = std::move(from->image2);
  to->key = from->key;
  to->enabled = from->enabled;
  to->dlgMessage = from->dlgMessage;
  to->shortcut = from->shortcut;
  to->queue.clear();
  from->dlg = 0;
  from->form = nullptr;
  from->key = nullptr;
  from->table.clear();
  unlink(from);
}

extern "C" {

DbeBox *ctlInit(intptr_t, PM_HWND runtimeWindow, PM_HWND, GTC_HOST, GTC_CB *, const char *, intptr_t, intptr_t,
                intptr_t, intptr_t, const char *) {
  if (!comOpenDll()) return nullptr;
  DbeBox *box = new (std::nothrow) DbeBox;
  if (box) box->parent = runtimeWindow;
  return box;
}

intptr_t ctlExecute(DbeBox *box, GTC_HOST host, GTC_CB *cb, SDP_ADM *packed, intptr_t activate) {
  if (!box) return -1;
  box->host = host;
  box->cb = cb;
  if (box->dlg) dbw_enable_dbox(box->dlg, 1, activate ? 1 : 0);
  if (packed && box->packed) box->state = DBE_S_REPLACE;
  for (;;) {
    switch (box->state) {
      case DBE_S_CLOSED:
        box->state = DBE_S_OPEN;
        if (int rc = dbe_open(box, packed)) {
          dbe_freeContent(box);  // what the unpacking made so far
          box->state = DBE_S_CLOSED;
          return fail(box, rc);
        }
        box->packed = packed;
        break;
      case DBE_S_REPLACE: {
        box->state = DBE_S_OPEN;
        DbeBox fresh;
        fresh.parent = box->parent;
        fresh.host = host;
        fresh.cb = cb;
        if (int rc = dbe_open(&fresh, packed)) {
          dbe_freeContent(&fresh);
          unlink(&fresh);
          return fail(box, rc);
        }
        dbe_takeOver(box, &fresh);
        box->packed = packed;
        break;
      }
      case DBE_S_OPEN: {
        box->state = DBE_S_RUNNING;
        dbe_select(box, DBE_DIALOG);
        pm_setWindowPos(box->dlg, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
        pm_updateWindow(box->dlg);
        dbe_frame(box, true);  // over what the first paint drew
        dbe_post(box, DBE_M_FOCUS, box->sel);
        if (intptr_t r = call(cb ? cb->click : nullptr, host)) {
          box->prevSel = box->sel;
          return r;
        }
        break;
      }
      default: {
        if (box->sel != box->prevSel) dbe_post(box, DBE_M_FOCUS, box->sel);
        if (int rc = message_loop(box)) return fail(box, rc);
        switch (box->last.code) {
          case DBE_M_EVENT:
            box->prevSel = box->sel;
            return box->last.v1;
          case DBE_M_CLICK: {
            int id = box->last.id == DBE_DIALOG ? dbe_hitTest(box, box->last.v1, box->last.v2) : box->last.id;
            dbe_select(box, id);
            if (shows_focus_kind(box->sel)) dbe_post(box, DBE_M_FOCUS, box->sel);
            if (intptr_t r = call(cb ? cb->click : nullptr, host)) {
              box->prevSel = box->sel;
              return r;
            }
            break;
          }
          case DBE_M_DCLICK:
            if (intptr_t r = call(cb ? cb->dclick : nullptr, host)) {
              box->prevSel = box->sel;
              dbw_enable_dbox(box->dlg, 0, 0);
              return r;
            }
            break;
          case DBE_M_FOCUS: box->prevSel = box->sel; break;
          case DBE_M_PAINT: dbe_frame(box, true); break;
          default: break;  // OK, Cancel and F1 end nothing here
        }
      }
    }
  }
}

intptr_t ctlEvent(DbeBox *box, intptr_t value) {
  if (!box || !box->dlg) return DBE_NOTHING;
  dbe_post(box, DBE_M_EVENT, box->sel, static_cast<int32_t>(value));
  return DBE_OK;
}

intptr_t ctlUnpack(DbeBox *) { return DBE_NOTHING; }

DbfForm *ctlCurrent(DbeBox *box) {
  if (!box) return nullptr;
  if (box->sel == DBE_DIALOG) return box->form;
  size_t slot = box->sel & 0xFF;
  return slot < box->table.size() ? box->table[slot].form : nullptr;
}

intptr_t ctlObjectType(DbeBox *) { return DBE_OBJECTTYPE; }
intptr_t ctlError(DbeBox *box) { return box ? box->error : DBE_NOTHING; }

intptr_t ctlExit(DbeBox *box) {
  if (!box) return DBE_NOTHING;
  dbe_freeContent(box);
  unlink(box);
  delete box;
  return DBE_OK;
}

PM_HWND dbe_dialogWindow(DbeBox *box) { return box ? box->dlg : 0; }
intptr_t dbe_selection(DbeBox *box) { return box ? box->sel : -1; }
void dbe_LinkPurpose(void) {}

}  // extern "C"
