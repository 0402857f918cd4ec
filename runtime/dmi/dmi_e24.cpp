// The dialog-box step (type 24): its box is made on the first execute call
// and kept while the step waits; each call runs the box's loop with the
// event dispatch of dmi_dbox.cpp and the step's outcome handlers, until a
// handler ends the step or a queued model request interrupts it. Tab pages
// are boxes of their own, made and removed by the box runtime through two
// callbacks. The return handler destroys the box.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_item.h"
#include "veq/pm.h"
#include "veq/skh.h"
#include "veq/stk_veq.h"
#include "veq/tlv_bid.h"
#include "veq/vth.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"

namespace {

constexpr int32_t kBoxListKind = 0x3000;

STK_VEQ *stack(HOI_DD *dd) { return dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr; }

DbrAdm *newRecord() {
  auto *adm = new (std::nothrow) DbrAdm{};
  if (adm == nullptr) return nullptr;
  com_ilink(&adm->link);
  com_ilink(&adm->tabs);
  adm->init.x = adm->init.y = -1;
  return adm;
}

std::string e24Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

int attrNumber(TLV_ADM *attr, const char *name) {
  const char *v = dmi_egref(attr, name, nullptr, 0);
  if (v == nullptr || *v == '\0') return -1;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end == v || n < -32768 || n > 32767 ? -1 : static_cast<int>(n);
}

// Makes the step's box: 0, or the step's result with the phase at exit.
int createStepBox(HOI_DD *dd, DMI_FRAME *frame, DbrAdm *adm) {
  DMI_STATE *st = dmi::state(dd);
  STK_VEQ *s = stack(dd);
  // Placeholders, so that errors while the box is made have a frame.
  stk_veq_pushDboxObj(s, "", "");
  stk_veq_pushBufferSetNoParam(s, nullptr, nullptr, nullptr, nullptr);
  adm->pushed = 1;
  auto fail = [&](int rc) {
    frame->phase = DMI_PH_EXIT;
    return rc;
  };
  const char *fn = dmi_egref(st->attr, "fn", nullptr, 0);
  adm->dir = fn != nullptr && *fn != '\0' ? fn : st->objDir;
  const char *ob = dmi_egref(st->attr, "ob", nullptr, 0);
  if (ob == nullptr || *ob == '\0') return fail(DMI_RC_BADSUB);
  adm->obj = ob;
  const char *db = dmi_egref(st->attr, "db", nullptr, 0);
  const std::string name = db != nullptr && *db != '\0' ? db : "dbox";
  adm->data = tlv_gbid(name.c_str(), 0, 0);
  if (adm->data == nullptr) {
    if (name != "dbox") return fail(95);
    adm->data = adm->own = tlv_openUsr("dbox", 0, 1024);
    if (adm->data == nullptr) return fail(DMI_RC_NOMEM);
    tlv_admSetBufNum(adm->data, dd->dialNo);
  }
  tlv_adm_lock(adm->data);
  adm->init.type = DMI_DB_STEP;
  if (const int rc = dmi_dbox_readObject(dmi_global, adm->dir.c_str(), adm->obj.c_str(), adm); rc != 0) return fail(rc);
  const char *ti = dmi_egref(st->attr, "ti", nullptr, 0);
  adm->title = ti != nullptr ? ti : "";
  adm->init.title = ti != nullptr ? adm->title.c_str() : nullptr;
  adm->init.x = attrNumber(st->attr, "wx");
  adm->init.y = attrNumber(st->attr, "wy");
  const char *sy = dmi_egref(st->attr, "sy", nullptr, 0);
  adm->reenable = sy != nullptr && std::strcmp(sy, "as") == 0 ? 1 : 0;
  dmi_global->dbBuf = adm->data;
  if (const int rc = dmi_dbox_create(adm, dd); rc != 0) return fail(rc);
  dmi_global->dbFrame = frame;
  vth_dewi();
  frame->dbLs = vth_mels(kBoxListKind, dbr_ext_dboxGetHandle(adm->box));
  if (frame->dbLs == nullptr) return fail(DMI_RC_NOMEM);
  stk_veq_pop(s);
  stk_veq_pop(s);
  stk_veq_pushDboxObj(s, adm->dir.c_str(), adm->obj.c_str());
  stk_veq_pushBufferSetNoParam(s, dmi::dial(dd), adm->data, adm->data, adm->data);
  return 0;
}

bool requestQueuedHere() { return hoi_ddModQ_size(hoi_ddModQ_cur()) > 0; }
bool requestQueued() { return requestQueuedHere() || hoi_ddModQ_size(hoi_ddModQ_para()) > 0; }

bool boxEnabled(DbrAdm *adm) {
  const PM_HWND w = dbr_ext_dboxGetHandle(adm->box);
  return w != 0 && pm_isWindowEnabled(w) != 0;
}

}  // namespace

extern "C" {

void dmi_e24_tabNames(const char *text, const char *parentDir, std::string *dir, std::string *obj) {
  const std::string t = text != nullptr ? text : "";
  const size_t dot = t.find('.');
  if (dot == std::string::npos) {
    *dir = parentDir != nullptr ? parentDir : "";
    *obj = t;
  } else {
    *dir = t.substr(0, dot);
    *obj = t.substr(dot + 1);
  }
}

int dmi_e24_isBarBox(const char *dir, const char *obj) {
  return dir != nullptr && obj != nullptr && e24Lower(dir).rfind("veqigr", 0) == 0 && e24Lower(obj).rfind("bar_", 0) == 0
             ? 1
             : 0;
}

DbrAdm *dmi_e24_createTabBox(void *parentp, PM_HWND tab, TLV_ADM *data, const char *text) {
  auto *parent = static_cast<DbrAdm *>(parentp);
  if (parent == nullptr || dmi_global == nullptr) return nullptr;
  DbrAdm *adm = newRecord();
  if (adm == nullptr) return nullptr;
  com_link(&parent->tabs, &adm->link);
  adm->frame = parent->frame;
  adm->parent = adm->back = parent;
  adm->dial = parent->dial;
  adm->data = data;
  adm->init.tab = tab;
  adm->init.type = DMI_DB_TAB;
  DMI_STATE *st = dmi::state(parent->dial);
  dmi_e24_tabNames(text, !parent->dir.empty() ? parent->dir.c_str() : st != nullptr ? st->objDir.c_str() : "",
                   &adm->dir, &adm->obj);
  int rc = dmi_dbox_readObject(dmi_global, adm->dir.c_str(), adm->obj.c_str(), adm);
  if (rc == 0) {
    adm->reenable = 1;
    rc = dmi_dbox_create(adm, adm->dial);
  }
  if (rc != 0) {
    dmi_dbox_releaseObject(adm);
    com_unlink(&adm->link);
    delete adm;
    return rc == 20 ? parent : nullptr;
  }
  return adm;
}

void dmi_e24_removeTabBox(void *p) {
  auto *adm = static_cast<DbrAdm *>(p);
  if (adm == nullptr || adm->init.type != DMI_DB_TAB) return;
  // The box runtime ends the page's box itself.
  dmi_dbox_forget(adm->box);
  adm->box = nullptr;
  dmi_dbox_releaseObject(adm);
  if (adm->access != nullptr && adm->data != nullptr) tlv_acce_deleteAccessProc(adm->data, adm->access);
  if (adm->parent != nullptr && adm->parent->running == adm) adm->parent->running = nullptr;
  com_unlink(&adm->link);
  delete adm;
}

int dmi_e24_event(int event) {
  HOI_ROOT *root = hoi_cddr();
  DMI_STATE *st = dmi::state(root != nullptr ? root->cur : nullptr);
  if (st == nullptr) return 3;
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type != DMI_T_DBOX || f->dbAdm == nullptr) continue;
    auto *adm = static_cast<DbrAdm *>(f->dbAdm);
    DbrAdm *run = adm->running != nullptr ? adm->running : adm;
    return dbr_event(run->box, event);
  }
  return 3;
}

int dmi_e24_db(HOI_DD *dd, DMI_FRAME *frame) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  dmi::setRc(dd, 0);
  hoi_pbput32(pb, HOI_EXT_RC, 0);
  st->stop = 1;
  const int phase = frame->phase;
  frame->phase = DMI_PH_CONT;
  frame->status = 4;
  auto *adm = static_cast<DbrAdm *>(frame->dbAdm);
  if (adm == nullptr) {
    adm = newRecord();
    if (adm == nullptr) {
      frame->phase = DMI_PH_EXIT;
      dmi::setRc(dd, DMI_RC_NOMEM);
      return DMI_RC_NOMEM;
    }
    frame->dbAdm = adm;
    adm->frame = frame;
    adm->dial = dd;
  }
  if (phase == DMI_PH_EXEC) {
    skh_displ();
    const char *se = dmi_egref(st->attr, "se", nullptr, 0);
    std::strncpy(frame->dbSe, se != nullptr ? se : "", sizeof frame->dbSe - 1);
    if (const int rc = createStepBox(dd, frame, adm); rc != 0) {
      dmi::setRc(dd, rc);
      return rc;
    }
  } else {
    if (frame->dbLs != nullptr) {
      vth_tpls(static_cast<VTH_LS *>(frame->dbLs));
      vth_lsSetActive(static_cast<VTH_LS *>(frame->dbLs));
    }
    adm->activate = 1;
    dmi_global->dbBuf = adm->data;
    dmi_global->dbFrame = frame;
  }
  if (adm->box == nullptr) {
    frame->phase = DMI_PH_EXIT;
    return 0;
  }
  DbrAdm *cur = adm->running != nullptr ? adm->running : adm;
  if (vth_pmkb(-1, nullptr, 0, 0) == 28) {
    int t = 0, v = 0;
    vth_evme_takeKey(&t, &v);
    cur->req.keyType = static_cast<uint8_t>(t);
    cur->req.keyValue = static_cast<uint8_t>(v);
  }
  vth_pmkb(1, nullptr, 0, 0);
  cur->req.kind = 0;
  cur->req.event = 0;
  cur->req.procedure = nullptr;
  vth_ctge_useDB();
  if (adm->reenable != 0) {
    dbr_ext_dBoxEnable(adm->box);
    if (vth_active() != 0 && dmi_e24_isBarBox(adm->dir.c_str(), adm->obj.c_str()) == 0)
      dbr_ext_dBoxActivate(adm->box);
    adm->reenable = 0;
  } else if (adm->activate != 0 && vth_active() != 0) {
    dbr_ext_dBoxActivate(adm->box);
  }
  adm->activate = 0;
  for (;;) {
    vth_wait(0);
    VTH_EVPROC oldCb = vth_evme_callBack(dmi_e24_event);
    const int oldExit = vth_evme_exit(1), oldMenu = vth_evme_menu(3), oldTbar = vth_evme_toolBar(16),
              oldAct = vth_evme_activDB(17);
    adm->running = cur;
    cur->req.box = cur->box;
    const int rc = dbr_execute(&cur->req);
    vth_evme_callBack(oldCb);
    vth_evme_exit(oldExit);
    vth_evme_menu(oldMenu);
    vth_evme_toolBar(oldTbar);
    vth_evme_activDB(oldAct);
    if (rc != 0) {
      vth_ctge_unuseDB();
      dmi::setRc(dd, rc);
      return rc;
    }
    bool goOn = false;
    int r = dmi_dbox_dispatch(&cur, adm, true, &goOn);
    adm->running = cur;
    if (r == DMI_ERET_KEY) r = dmi_dbox_keyLoop(dmi_eret_key, dd, frame, cur);
    if (dmi::newest(st) != frame) break;
    if (!goOn && requestQueued()) {
      if (requestQueuedHere() && boxEnabled(adm)) {
        dbr_ext_dBoxDisable(adm->box);
        adm->reenable = 1;
      }
      frame->status = 2;
      dmi::setRc(dd, DMI_RC_CANCEL);
      st->stop = 1;
      break;
    }
    // A handler that decided ends the wait: the step goes on by its phase.
    if (r == DMI_ERET_DONE) break;
  }
  vth_ctge_unuseDB();
  return dmi::rc(dd);
}

int dmi_r24_db(HOI_DD *dd, DMI_FRAME *frame) {
  if (dmi_global != nullptr && dmi_global->dbFrame == frame) dmi_global->dbFrame = nullptr;
  vth_dewi();
  if (frame->dbLs != nullptr) vth_frls(static_cast<VTH_LS *>(frame->dbLs));
  frame->dbLs = nullptr;
  auto *adm = static_cast<DbrAdm *>(frame->dbAdm);
  const bool pushed = adm != nullptr && adm->pushed != 0;
  if (adm != nullptr) {
    // The top list window comes forward so that it, not some other
    // program's window, is the one the operator sees once the box is gone.
    // The box goes while that window is enabled (the window manager hands
    // the activation to an enabled window); one that was disabled stays so
    // afterwards.
    const PM_HWND top = vth_lsHwndFrame(vth_lsTop());
    if (top != 0) pm_setWindowPos(top, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    const bool enabledHere = top != 0 && pm_isWindowEnabled(top) == 0;
    if (enabledHere) {
      pm_enableWindow(top, 1);
      pm_setWindowPos(top, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    }
    dmi_dbox_forget(adm->box);
    if (adm->box != nullptr) dbr_exit(adm->box);
    adm->box = nullptr;
    if (enabledHere) pm_enableWindow(top, 0);
    dmi_dbox_releaseObject(adm);
    if (adm->access != nullptr && adm->data != nullptr) tlv_acce_deleteAccessProc(adm->data, adm->access);
    if (adm->data != nullptr) tlv_adm_unlock(adm->data);
    if (adm->own != nullptr) tlv_close(adm->own);
    if (dmi_global != nullptr && dmi_global->dbBuf == adm->data) dmi_global->dbBuf = nullptr;
    delete adm;
    frame->dbAdm = nullptr;
  }
  if (pushed) {
    STK_VEQ *s = stack(dd);
    stk_veq_pop(s);
    stk_veq_pop(s);
  }
  return dmi_rdl(dd, frame);
}

}  // extern "C"
