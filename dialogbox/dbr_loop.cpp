// The box message loop: while a box waits for the operator, the loop serves
// first the box messages of the client's queue, then the window messages of
// the thread (which the box's and the controls' window procedures turn into
// further box messages). It returns as soon as one box message needs the
// interpreter, with its kind and data in the box's current message.
//
// A message of another box of the same client: mouse messages between two
// boxes that are not boxes of VEQ-Basic are dropped; when the other box
// belongs to the interpreter's top dialogue (or the interpreter does not
// say), the loop ends with a switch to that box; otherwise focus, continue,
// mouse and graph or tab messages wait for their box, input messages (button
// press, double click, Enter, Cancel, focus moves) are dropped, and any
// other ends the loop with a switch.
#include <cstdlib>
#include <new>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

enum step_result { kReported, kConsumed, kNothing };

using msg_it = std::list<dbr_message>::iterator;

bool mouse_kind(int k) { return k == DBR_M_MOUSEENTER || k == DBR_M_MEACTION || k == DBR_M_MOUSELEAVE; }

// Kinds of another box that wait for it.
bool waits(int k) {
  return k == DBR_M_GOTFOCUS || k == DBR_M_LOSTFOCUS || k == DBR_M_SETFOCUS || k == DBR_M_LOSTFOCUS2 ||
         k == DBR_M_CONTINUE || mouse_kind(k) || (k >= DBR_M_EXPAND && k <= DBR_M_DEACTIVATION);
}
// Kinds of another box that are dropped.
bool dropped(int k) {
  return k == DBR_M_PRESS || k == DBR_M_DBLCLK || k == DBR_M_ENTER || k == DBR_M_CANCEL ||
         (k >= DBR_M_NEXTCTL && k <= DBR_M_GROUPRIGHT);
}

struct loop {
  DbrBox *box;
  dbr_queue *q;
  dbr_curmsg *cur;
  bool programmatic;

  step_result report(msg_it m, int kind, int16_t id, intptr_t v1, intptr_t v2) {
    cur->kind = kind;
    cur->ctlId = id;
    cur->v1 = v1;
    cur->v2 = v2;
    q->msgs.erase(m);
    return kReported;
  }
  step_result report(msg_it m) { return report(m, m->kind, m->ctlId, m->v1, m->v2); }
  step_result drop(msg_it m) {
    q->msgs.erase(m);
    return kConsumed;
  }

  step_result switch_to(msg_it m) {
    DbrBox *other = m->box;
    *cur = dbr_curmsg{};
    cur->box = box;
    cur->kind = DBR_M_SWITCH;
    cur->ctlId = -1;
    cur->v1 = box->mainDialNo != other->mainDialNo ? 1 : 0;
    cur->v2 = reinterpret_cast<intptr_t>(other->dmi);
    if (m->kind == DBR_M_SWITCH) q->msgs.erase(m);
    return kReported;
  }

  PM_HWND window_of(int16_t id) {
    return osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(id)));
  }

  void mnemonic_hit(const dbr_message &m) {
    PM_HWND w = window_of(m.ctlId);
    if (!w) return;
    int kind = dbr_kind(m.ctlId);
    if (kind != DBR_PUSH) {
      dbr_ctrlSetFocus(box, m.ctlId);
      if (kind == DBR_CHECK || kind == DBR_RADIO) dbr_mqpost(box, m.ctlId, DBR_M_SELECT, 0, 0);
      if (kind == DBR_CHECK) osd_ctrl_checkboxChangeState(w);
      if (kind == DBR_TAB) pm_sendMsg(w, 0x1213, static_cast<PM_MP>(m.v2), 0);
      return;
    }
    dbr_item *it = dbr_item_of(w);
    int16_t focused = static_cast<int16_t>(m.v1);
    if (!it || it->info.reject)
      dbr_mqpost(box, focused, DBR_M_RESET, m.ctlId, 0);
    else
      dbr_mqpost(box, focused, DBR_M_LFPROC, 0, 0);
    dbr_mqpost(box, m.ctlId, DBR_M_SELECT, 0, 0);
  }

  // The graph requests, carried out on the graph control.
  void graph_request(const dbr_message &m) {
    if (PM_HWND g = window_of(m.ctlId)) dbr_graph_request(g, m.kind, m.text);
  }

  step_result own(msg_it m) {
    cur->box = m->box;
    cur->ctlId2 = 0;
    cur->other = nullptr;
    switch (m->kind) {
      case DBR_M_SELECT:
        return q->continueBox == box ? drop(m) : report(m);
      case DBR_M_GOTFOCUS:
        if (box->reject && q->lostId && dbr_kind(q->lostId) != DBR_PUSH) {
          cur->ctlId2 = q->lostId;
          cur->other = q->lostBox;
          q->lostId = 0;
          q->lostBox = nullptr;
          box->reject = 0;
          return report(m, DBR_M_RESET, m->ctlId, 0, m->v2);
        }
        if (q->lostId) {
          cur->ctlId2 = q->lostId;
          cur->other = q->lostBox;
          q->lostId = 0;
          q->lostBox = nullptr;
          return report(m);
        }
        if (q->inactiveLostId) {
          q->inactiveLostId = 0;
          return drop(m);
        }
        return report(m);
      case DBR_M_LOSTFOCUS:
        q->lostBox = m->box;
        if (m->mainActive) {
          q->lostId = m->ctlId;
          cur->ctlId2 = m->ctlId;
          cur->other = m->box;
          return report(m);
        }
        q->inactiveLostId = m->ctlId;
        return drop(m);
      case DBR_M_PRESS:
        if (dbr_kind(m->ctlId) == DBR_PUSH)
          if (dbr_item *it = dbr_item_of(window_of(m->ctlId))) box->reject = it->info.reject;
        return drop(m);
      case DBR_M_SETFOCUS: {
        int16_t id = m->ctlId;
        drop(m);
        dbr_ctrlSetFocus(box, id);
        if (programmatic) {
          dbr_mqSkipMessages(box, id);
          q->inactiveLostId = 0;
        }
        return kConsumed;
      }
      case DBR_M_RESET:
        cur->ctlId2 = m->ctlId;
        cur->other = m->box;
        return report(m, DBR_M_RESET, static_cast<int16_t>(m->v1), 1, m->v2);
      case DBR_M_SELCHANGED:
        return programmatic ? drop(m) : report(m);
      case DBR_M_CONTINUE: {
        int16_t id = m->ctlId;
        drop(m);
        dbr_ctrlSetFocus(box, id);
        q->continueId = 0;
        q->continueBox = nullptr;
        return kConsumed;
      }
      case DBR_M_NEXTCTL:
      case DBR_M_PREVCTL: {
        PM_HWND w = window_of(m->ctlId);
        bool next = m->kind == DBR_M_NEXTCTL;
        drop(m);
        if (w) next ? osd_dbox_tabToNextCtrl(box->hwnd, w) : osd_dbox_tabToPreviousCtrl(box->hwnd, w);
        return kConsumed;
      }
      case DBR_M_GROUPUP:
      case DBR_M_GROUPDOWN:
      case DBR_M_GROUPLEFT:
      case DBR_M_GROUPRIGHT: {
        int16_t id = m->ctlId;
        drop(m);
        if (PM_HWND w = window_of(id)) {
          osd_win_setFocus(w);
          if (dbr_kind(id) == DBR_RADIO) dbr_mqpost(box, id, DBR_M_SELECT, 0, 0);
        }
        return kConsumed;
      }
      case DBR_M_MNEMONIC: {
        dbr_message copy = *m;
        drop(m);
        mnemonic_hit(copy);
        return kConsumed;
      }
      case DBR_M_CLICK: {
        int16_t id = m->ctlId;
        PM_HWND w = id == -1 ? box->hwnd : window_of(id);
        int32_t x = static_cast<int32_t>(m->v1), y = static_cast<int32_t>(m->v2);
        drop(m);
        bool label = id != -1 && dbr_kind(id) >= DBR_GROUP && dbr_kind(id) <= DBR_BITMAP;
        if (w && !label && pm_isWindowEnabled(w)) osd_win_leftButtonClick(w, x, y);
        return kConsumed;
      }
      case DBR_M_MOUSEENTER: {
        dbr_mouseenter *t = box->tracker.get();
        if (!t || t->hwnd != window_of(m->ctlId)) {
          dbr_mq_removeMouseMessages(q, m->ctlId);
          return kConsumed;
        }
        t->processed = 1;
        t->userInput = 0;
        t->delay = 0;
        return report(m);
      }
      case DBR_M_MOUSELEAVE:
        dbr_callback_toolTipRemove(box->clientKey);
        if (box->tracker) {
          box->tracker->processed = 0;
          box->tracker->userInput = 0;
        }
        return report(m);
      case DBR_M_SWITCH:
        return report(m, DBR_M_SWITCH, m->ctlId, 0, m->v2);
      case DBR_M_GRAPHLINE:
      case DBR_M_GRAPHITEM:
      case DBR_M_GRAPHLEVEL:
      case DBR_M_GRAPHEXPAND:
      case DBR_M_GRAPHCOLLAPSE:
        graph_request(*m);
        return report(m);
      default:
        return report(m);
    }
  }

  // One step from the oldest message.
  step_result step() {
    for (msg_it m = q->msgs.begin(); m != q->msgs.end();) {
      if (m->box == box) return own(m);
      DbrBox *other = m->box;
      if (mouse_kind(m->kind) && box->type != DBR_EVENTBOX && other->type != DBR_EVENTBOX) return drop(m);
      DbrGlob *g = dbr_glst_exist(box->clientKey);
      if (!g || !g->isToplevelEventDB || g->isToplevelEventDB(other)) return switch_to(m);
      if (waits(m->kind)) {
        ++m;
        continue;
      }
      if (dropped(m->kind)) return drop(m);
      return switch_to(m);
    }
    return kNothing;
  }
};

}  // namespace

int dbr_message_loop(PM_HWND boxWindow, dbr_curmsg *cur, const int *programmatic) {
  DbrBox *box = dbr_db_getDBox(boxWindow);
  if (!box || !cur) return DBR_NOTFOUND;
  PM_HAB hab = pm_queryAnchorBlock(boxWindow);
  loop l{box, dbr_glst_getMessageQueue(box->clientKey), cur, programmatic && *programmatic};
  while (box->error == 0) {
    while (l.q && !l.q->msgs.empty()) {
      step_result r = l.step();
      if (r == kReported) return DBR_OK;
      if (r == kNothing) break;
      if (box->error) return box->error;
    }
    if (box->focusAfter) {
      osd_win_setFocus(box->focusAfter);
      box->focusAfter = 0;
    }
    PM_QMSG m;
    if (!pm_getMsg(hab, &m, 0, 0, 0)) {
      pm_postQueueMsg(hab, WM_QUIT, m.mp1, m.mp2);  // for the loops outside
      return DBR_NOTFOUND;
    }
    pm_translateAccel(hab, 0, 0, &m);
    pm_dispatchMsg(hab, &m);
  }
  return box->error;
}

dbr_mouseenter *dbr_mouseEnter_new() { return new (std::nothrow) dbr_mouseenter; }
void dbr_mouseEnter_delete(dbr_mouseenter *m) { delete m; }
