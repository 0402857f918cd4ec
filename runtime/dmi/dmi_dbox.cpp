// Dialog boxes in the interpreter: the box administration record, reading
// box objects through the box pool, event boxes made by VEQ-Basic (hooks 13
// and 14), the event loop shared with the dialog-box step, action strings,
// box procedures, the callbacks handed to the box runtime, and the lookups
// that VEQ-Basic (hooks 10 and 11) and the common library (resolver 5) use
// to find boxes and their buffers.
//
// Texts that come from box data (action strings, '%' references) are read
// with their length checked: a key action "k" whose type is empty, not
// decimal or longer than 20 characters, or whose type or value does not fit
// a byte, hands back no key.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "veq/bas.h"
#include "veq/bind.h"
#include "veq/bind_gdat.h"
#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_item.h"
#include "veq/pm.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "veq/tlv_bid.h"
#include "veq/vth.h"
#include "veq/vth.h"
#include "veq/vth_rmou.h"
#include "veq/vth_ttip.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"
#include "veq/vth_tbar.h"

namespace {

constexpr int32_t kPoolMax = 409600;
constexpr int kKeyCalls = 20;

STK_VEQ *stack(HOI_DD *dd) { return dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr; }

HOI_DD *current() { return hoi_cddr() != nullptr ? hoi_cddr()->cur : nullptr; }

// The directory programs of a dialogue are named by: its model directory,
// its directory path, or the object base path.
std::string programDir(HOI_DD *dd) {
  if (dd != nullptr && dd->modelDir != nullptr) return dd->modelDir;
  if (dd != nullptr && dd->dirPath != nullptr) return dd->dirPath;
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr && root->objBase != nullptr ? root->objBase : "";
}

long kilobytes(const char *key) {
  const char *t = hoi_custom(key);
  if (t == nullptr || *t == '\0') return -1;
  char *end = nullptr;
  const long v = std::strtol(t, &end, 10);
  return end == t || v < 0 ? -1 : v;
}

// Callbacks handed to the box runtime.
void dlgMessage(int flag) { vth_dlgmsg(flag); }
int keyConvert(const uint8_t *in, int length, uint8_t *out) { return vth_bfconv(in, length, out); }
void tabExit(void *adm) { dmi_e24_removeTabBox(adm); }
int tabCreate(void *parent, PM_HWND tab, TLV_ADM *data, const char *text) {
  return dmi_e24_createTabBox(parent, tab, data, text) != nullptr ? 1 : 0;
}
int protKey(int type, int value) { return vth_kfktDB(type, value) != 0 ? 1 : 0; }

// Hook forms of the lookups as VEQ-Basic calls them (with the types it
// calls them through).
const char *hookDbBuf(BAS_STATE *) {
  TLV_ADM *h = dmi_dbox_getDbBuf();
  return h != nullptr ? tlv_admBufName(h) : nullptr;
}
void *hookDbId(const char *name, BAS_STATE *) { return dmi_dbox_getDbId(name); }
void *hookNew(TLV_ADM *data, const char *dir, const char *obj) { return dmi_dbox_newDbrAdm(data, dir, obj); }
int hookDelete(void *adm) {
  dmi_dbox_deleteDbrAdm(static_cast<DbrAdm *>(adm));
  return 0;
}
// Boxes made by the interpreter that still exist. The switch-back message
// names its box by a value that may arrive after the box is gone: only a
// box found here is looked at.
std::set<const DbrBox *> &liveBoxes() {
  static std::set<const DbrBox *> boxes;
  return boxes;
}

// The window handler's dialogue-switch callback: the message names the box
// whose dialogue the operator chose; an unknown box switches nothing.
int switchBack(PM_MP value) {
  auto *box = reinterpret_cast<DbrBox *>(value);
  if (box == nullptr || liveBoxes().count(box) == 0) return 0;
  return dmi_dbox_switch(box) != nullptr ? 1 : 0;
}

DbrAdm *admOf(DbrBox *box) { return box != nullptr ? static_cast<DbrAdm *>(dbr_ext_dboxGetDmiDBoxData(box)) : nullptr; }

// The newest dialog-box step frame of a dialogue, null when none.
DMI_FRAME *newestBoxFrame(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return nullptr;
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type == DMI_T_DBOX && f->dbAdm != nullptr) return f;
  }
  return nullptr;
}

// A tab page (depth first) whose data buffer has the name and whose buffer
// number is 0 or the dialogue's.
DbrAdm *tabNamed(DbrAdm *adm, const char *name, int dialNo) {
  for (COM_LINK *l = adm->tabs.next; l != nullptr && l != &adm->tabs; l = l->next) {
    auto *t = reinterpret_cast<DbrAdm *>(l);
    const char *n = t->data != nullptr ? tlv_admBufName(t->data) : nullptr;
    const int32_t num = t->data != nullptr ? tlv_admBufNum(t->data) : 0;
    if (n != nullptr && std::strcmp(n, name) == 0 && (num == 0 || num == dialNo)) return t;
    if (DbrAdm *inner = tabNamed(t, name, dialNo)) return inner;
  }
  return nullptr;
}

// The box of a dialogue by name: a step box whose "se" is the name, else a
// tab page whose buffer has it; without name the newest step box. An
// event dialogue without box goes on with the next dialogue of the list.
DbrAdm *boxIn(HOI_DD *dd, const char *name) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return nullptr;
  if (name == nullptr) {
    if (DMI_FRAME *f = newestBoxFrame(dd)) return static_cast<DbrAdm *>(f->dbAdm);
    if (dd->base != nullptr && dd->base != dd) {
      auto *next = reinterpret_cast<HOI_DD *>(dd->link.next);
      HOI_ROOT *root = hoi_cddr();
      if (root != nullptr && &next->link != &root->ddList && next != dd) return boxIn(next, nullptr);
    }
    return nullptr;
  }
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type == DMI_T_DBOX && f->dbAdm != nullptr && std::strcmp(f->dbSe, name) == 0)
      return static_cast<DbrAdm *>(f->dbAdm);
  }
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type != DMI_T_DBOX || f->dbAdm == nullptr) continue;
    if (DbrAdm *t = tabNamed(static_cast<DbrAdm *>(f->dbAdm), name, dd->dialNo)) return t;
  }
  return nullptr;
}

// Tool-bar elements whose data buffer has the name, from the first.
DbrAdm *toolBarNamed(const char *name) {
  for (void *a = vth_tbar_getFirstAdm(); a != nullptr; a = vth_tbar_getNextAdm(a)) {
    auto *adm = static_cast<DbrAdm *>(a);
    const char *n = adm->data != nullptr ? tlv_admBufName(adm->data) : nullptr;
    if (name == nullptr || (n != nullptr && std::strcmp(n, name) == 0)) return adm;
  }
  return nullptr;
}

// Every dialogue of the root list other than `skip`, in list order.
template <typename F>
DbrAdm *otherDialogues(HOI_DD *skip, F f) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);
    if (dd == skip) continue;
    if (DbrAdm *a = f(dd)) return a;
  }
  return nullptr;
}

int pushProcFrame(STK_VEQ *s, int event, const char *dir, const char *obj) {
  using Push = int (*)(STK_VEQ *, const char *, const char *, const char *);
  Push push = stk_veq_pushDboxSubr;
  switch (event) {
    case 100: push = stk_veq_pushDboxPre; break;
    case 101: push = stk_veq_pushDboxPost; break;
    case 102: push = stk_veq_pushDboxGotFocus; break;
    case 103: push = stk_veq_pushDboxLostFocus; break;
    case 104: push = stk_veq_pushDboxSelect; break;
    case 105: push = stk_veq_pushDboxDoubleClick; break;
    case 146: push = stk_veq_pushDboxMouseEnter; break;
    case 148: push = stk_veq_pushDboxMouseLeave; break;
    case 149: push = stk_veq_pushDboxMouseRightClick; break;
    case 151: push = stk_veq_pushDboxExpand; break;
    case 152: push = stk_veq_pushDboxCollapse; break;
    case 153: push = stk_veq_pushDboxDragStart; break;
    case 154: push = stk_veq_pushDboxDragDrop; break;
    case 157: push = stk_veq_pushDboxActivation; break;
    case 158: push = stk_veq_pushDboxDeactivation; break;
    default: break;
  }
  return push(s, dir, obj, nullptr);
}

// A key action: decimal type (1 to 20 digits), '/', decimal value; both
// must fit a byte. False when it hands back no key.
bool keyAction(const char *text, uint8_t *type, uint8_t *value) {
  const char *slash = std::strchr(text, '/');
  const size_t typeLen = slash != nullptr ? static_cast<size_t>(slash - text) : std::strlen(text);
  if (typeLen == 0 || typeLen > 20) return false;
  unsigned long t = 0;
  for (size_t i = 0; i < typeLen; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    t = t * 10 + static_cast<unsigned long>(text[i] - '0');
    if (t > 255) return false;
  }
  unsigned long v = 0;
  if (slash != nullptr) {
    const char *p = slash + 1;
    size_t n = 0;
    for (; p[n] != '\0'; ++n) {
      if (p[n] < '0' || p[n] > '9' || n >= 20) return false;
      v = v * 10 + static_cast<unsigned long>(p[n] - '0');
      if (v > 255) return false;
    }
  }
  *type = static_cast<uint8_t>(t);
  *value = static_cast<uint8_t>(v);
  return true;
}

// A queued key record: its type and value, false when none is queued.
bool takeKey(uint8_t *type, uint8_t *value) {
  int t = 0, v = 0;
  if (vth_evme_takeKey(&t, &v) == 0) return false;
  *type = static_cast<uint8_t>(t);
  *value = static_cast<uint8_t>(v);
  return true;
}

bool dboxRequestQueued() { return hoi_ddModQ_size(hoi_ddModQ_cur()) > 0 || hoi_ddModQ_size(hoi_ddModQ_para()) > 0; }

}  // namespace

extern "C" {

const char *dmi_e24_dbti(int event) {
  switch (event) {
    case 0: return "DBOX subroutine";
    case 100: return "DBOX pre-processing";
    case 101: return "DBOX post-processing";
    case 102: return "DBOX got focus processing";
    case 103: return "DBOX lost focus processing";
    case 104: return "DBOX select processing";
    case 105: return "DBOX double click processing";
    case 146: return "DBOX mouse enter processing";
    case 148: return "DBOX mouse leave processing";
    case 149: return "DBOX right mouse click processing";
    case 151: return "DBOX expand processing";
    case 152: return "DBOX collapse processing";
    case 153: return "DBOX drag start processing";
    case 154: return "DBOX drag drop processing";
    case 157: return "DBOX activation processing";
    case 158: return "DBOX deactivation processing";
    default: return "DBOX unknown processing";
  }
}

int dmi_dbox_pushProcFrame(void *stk, int event, const char *dir, const char *obj) {
  return pushProcFrame(static_cast<STK_VEQ *>(stk), event, dir, obj);
}

COM_POOLRQ *dmi_dbox_pool(void) {
  DMI_REC *r = dmi_global;
  if (r == nullptr) return nullptr;
  if (r->dbPool != nullptr) return r->dbPool;
  if (com_pool(11, &r->dbPool) != 0 || r->dbPool == nullptr) return nullptr;
  long kb = kilobytes("dx01");
  if (kb < 0) kb = kilobytes("ds4");
  const int32_t max = kb < 0 ? kPoolMax : static_cast<int32_t>(std::min<long>(kb, kPoolMax / 1024) * 1024);
  r->dbPool->kind = 'X';
  r->dbPool->max = std::min(max, kPoolMax);
  r->dbPool->bufsize = 512;
  if (com_pool(0, r->dbPool) != 0) {
    com_pool(12, r->dbPool);
    r->dbPool = nullptr;
  }
  return r->dbPool;
}

int dmi_dbox_readObject(DMI_REC *rec, const char *dir, const char *obj, DbrAdm *adm) {
  if (rec == nullptr || adm == nullptr) return DMI_RC_NOMEM;
  COM_POOLRQ *rq = dmi_dbox_pool();
  if (rq == nullptr) return DMI_RC_NOMEM;
  std::string d = dir != nullptr ? dir : "", o = obj != nullptr ? obj : "";
  if (o.size() > 32) o.resize(32);
  rq->dir = d.data();
  rq->name = o.data();
  rq->buf = nullptr;
  const int rc = vth_pool_readObject(3, rq);
  rq->dir = rq->name = nullptr;
  if (rc != 0) return rc;
  rec->dbProt = rq->prot != 0 ? 1 : 0;
  uint8_t *buf = rq->buf;
  int16_t size = 0;
  if (buf != nullptr) fih_BufSize(&buf, &size);
  SDP_ADM *packet = buf != nullptr && size > 0
                        ? sdp_oprdl(nullptr, reinterpret_cast<const SDP_ITEM *>(buf), static_cast<uint16_t>(size))
                        : nullptr;
  if (packet == nullptr) {
    rq->buf = buf;
    if (buf != nullptr) com_pool(7, rq);
    return DMI_RC_BADOBJ;
  }
  adm->objBuf = buf;
  adm->init.packed = packet;
  return 0;
}

// Gives the record's box object back to the pool and closes its packet.
void dmi_dbox_releaseObject(DbrAdm *adm) {
  if (adm->init.packed != nullptr) sdp_close(adm->init.packed);
  adm->init.packed = nullptr;
  if (adm->objBuf != nullptr && dmi_global != nullptr && dmi_global->dbPool != nullptr) {
    dmi_global->dbPool->buf = adm->objBuf;
    com_pool(7, dmi_global->dbPool);
  }
  adm->objBuf = nullptr;
}

// Fills the callbacks and the fields every box gets and creates the box:
// 0, or the init block's error.
int dmi_dbox_create(DbrAdm *adm, HOI_DD *dd) {
  DbrInitBlock &b = adm->init;
  HOI_ROOT *root = hoi_cddr();
  b.data = adm->data;
  b.getData = dmi_dbox_getData;
  b.getIndirectData = dmi_dbox_getIndData;
  b.dlgMessage = dlgMessage;
  b.keyConvert = keyConvert;
  b.shortcut = dmi_scut;
  b.getCurrentDbrId = dmi_dbox_getCurrentDbId;
  b.toolTipRemove = dmi_dbox_removeToolTip;
  b.tabExit = tabExit;
  b.tabCreateBox = tabCreate;
  b.isSoftkey = dmi_dbox_isSoftkey;
  b.isProtkey = protKey;
  b.isToplevelEventDB = dmi_dbox_isToplevelEventDBox;
  b.clientKey = comGetDllHandle();
  if (b.parent == 0) b.parent = vth_gpwh() != 0 ? vth_gpwh() : PM_HWND_DESKTOP;
  b.customizing = root != nullptr ? root->customizing : nullptr;
  b.curr = dmi::curr();
  b.dialNo = static_cast<uint16_t>(dd != nullptr ? dd->dialNo : 0);
  HOI_DD *base = hoi_ddge_parallel(dd);
  b.mainDialNo = static_cast<uint16_t>(base != nullptr ? base->dialNo : b.dialNo);
  b.dmiContext = adm;
  b.ctl3d = vth_glob_isCtl3dLoaded();
  adm->access = adm->data != nullptr ? tlv_acce_newAccessProc(adm->data, dbr_tlv_update, 0) : nullptr;
  b.access = adm->access;
  adm->box = dbr_init(&b);
  if (adm->box == nullptr) {
    if (adm->access != nullptr) tlv_acce_deleteAccessProc(adm->data, adm->access);
    adm->access = nullptr;
    return b.rc != 0 ? b.rc : DMI_RC_NOMEM;
  }
  if (adm->access != nullptr) tlv_acce_setData(adm->access, reinterpret_cast<intptr_t>(adm->box));
  adm->req.box = adm->box;
  liveBoxes().insert(adm->box);
  return 0;
}

void dmi_dbox_forget(DbrBox *box) { liveBoxes().erase(box); }

int dmi_dbox_known(DbrBox *box) { return box != nullptr && liveBoxes().count(box) != 0 ? 1 : 0; }

DbrAdm *dmi_dbox_newDbrAdm(TLV_ADM *data, const char *dir, const char *obj) {
  if (dmi_global == nullptr) return nullptr;
  auto *adm = new (std::nothrow) DbrAdm{};
  if (adm == nullptr) return nullptr;
  com_ilink(&adm->link);
  com_ilink(&adm->tabs);
  adm->data = adm->own = data;
  adm->init.type = DMI_DB_EVENT;
  adm->init.x = adm->init.y = -1;
  adm->dial = current();
  adm->dir = dir != nullptr ? dir : "";
  adm->obj = obj != nullptr ? obj : "";
  if (data != nullptr) tlv_adm_lock(data);
  if (dmi_dbox_readObject(dmi_global, adm->dir.c_str(), adm->obj.c_str(), adm) != 0 ||
      dmi_dbox_create(adm, adm->dial) != 0) {
    dmi_dbox_releaseObject(adm);
    if (data != nullptr) tlv_adm_unlock(data);
    delete adm;
    return nullptr;
  }
  return adm;
}

void dmi_dbox_deleteDbrAdm(DbrAdm *adm) {
  if (adm == nullptr) return;
  dmi_dbox_forget(adm->box);
  if (adm->box != nullptr) dbr_exit(adm->box);
  adm->box = nullptr;
  dmi_dbox_releaseObject(adm);
  if (adm->access != nullptr && adm->data != nullptr) tlv_acce_deleteAccessProc(adm->data, adm->access);
  if (adm->data != nullptr) tlv_adm_unlock(adm->data);
  if (adm->own != nullptr) tlv_close(adm->own);
  if (dmi_global != nullptr && dmi_global->dbBuf == adm->data) dmi_global->dbBuf = nullptr;
  delete adm;
}

HOI_DD *dmi_dbox_dialogue(DbrAdm *adm) {
  if (adm == nullptr) return nullptr;
  if (adm->frame == nullptr) return adm->dial;
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);
    DMI_STATE *st = dmi::state(dd);
    if (st == nullptr) continue;
    for (COM_LINK *f = st->frames.next; f != &st->frames; f = f->next)
      if (reinterpret_cast<DMI_FRAME *>(f) == adm->frame) return dd;
  }
  return nullptr;
}

int dmi_dbox_keyLoop(DMI_KEYHANDLER handler, HOI_DD *dd, DMI_FRAME *frame, DbrAdm *adm) {
  uint8_t type = adm != nullptr ? adm->req.keyType : 0, value = adm != nullptr ? adm->req.keyValue : 0;
  int r = 0;
  for (int i = 0; i < kKeyCalls; ++i) {
    r = handler(dd, frame, &type, &value, adm);
    if (adm != nullptr) adm->req.keyType = adm->req.keyValue = 0;
    if (r != DMI_ERET_KEY) break;
  }
  return r;
}

int dmi_dbox_action(DbrAdm *adm, const char *action, bool step) {
  if (action == nullptr || action[0] == '\0') return 0;
  HOI_DD *dd = dmi_dbox_dialogue(adm);
  if (dd == nullptr) dd = current();
  TLV_ADM *dial = dmi::dial(dd);
  std::string text = action;
  if (text[0] == '%') {
    const char *r = com_gfid(text.c_str(), adm->data, adm->data, dial);
    if (r == nullptr || r[0] == '%') return 0;
    text = r;
  }
  if (text.empty()) return 0;
  const char letter = text[0];
  const std::string rest = text.substr(1);
  auto handBack = [&](int t, int v) {
    adm->req.keyType = static_cast<uint8_t>(t);
    adm->req.keyValue = static_cast<uint8_t>(v);
    if (step && dd != nullptr) {
      dd->pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(t);
      dd->pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(v);
    }
  };
  switch (letter) {
    case 'M': case 'm': case 'P': case 'p': {
      char *saved = dd != nullptr ? dd->modelDir : nullptr;
      int t = 0, v = 0;
      if (letter == 'M' || letter == 'm') skh_model(letter, rest.c_str(), &t, &v);
      else skh_model_parallel(letter, rest.c_str(), &t, &v);
      if (dd != nullptr) dd->modelDir = saved;
      if (t != 0) handBack(t, v);
      return 0;
    }
    case 'U': case 'u': {
      // The pop-up menu at the pointer leaves its choice as a key record;
      // its bar answers the soft key before it goes.
      vth_popup_new(programDir(dd).c_str(), rest.c_str());
      uint8_t t = 0, v = 0;
      bool got = takeKey(&t, &v);
      if (got && t == 4) {
        char clip[256] = {};
        int rt = 0, rv = 0;
        got = skh_getkey(t, v, clip, sizeof clip, &rt, &rv) == 0 && !(rt == 3 && rv == 'c');
        t = static_cast<uint8_t>(rt);
        v = static_cast<uint8_t>(rv);
      }
      vth_popup_delete();
      if (!got) return 0;
      handBack(t, v);
      return adm->init.type == DMI_DB_EVENT ? 1 : DMI_ERET_KEY;
    }
    case 'g': {
      STK_VEQ *s = stack(dd);
      stk_veq_pushDboxSubr(s, adm->dir.c_str(), adm->obj.c_str(), rest.c_str());
      int t = 0, v = 0;
      const int debug = slh_switch(4, 8) == 1 && dmi_global != nullptr && dmi_global->dbProt == 0 ? 1 : 0;
      com_gsub(programDir(dd).c_str(), rest.c_str(), dial, adm->data, adm->data, &t, &v, debug,
               const_cast<char *>("DBOX subroutine"));
      stk_veq_pop(s);
      if (t != 0) handBack(t, v);
      return 0;
    }
    case 'k': {
      uint8_t t = 0, v = 0;
      if (keyAction(rest.c_str(), &t, &v)) handBack(t, v);
      return 0;
    }
    case 't':
      vth_ttip_show(adm->req.window, rest.c_str());
      return 0;
    default: return 0;
  }
}

// One result of the box runtime, as an event box or a step box handles it:
// the handler's result (2: a key for the step's key handler). *goOn tells
// the step's loop to go on without looking at the model request queue.
int dmi_dbox_dispatch(DbrAdm **curp, DbrAdm *top, bool step, bool *goOn) {
  DbrAdm *adm = *curp;
  DbrExecRequest &req = adm->req;
  HOI_DD *dd = dmi_dbox_dialogue(top);
  if (dd == nullptr) dd = current();
  DMI_FRAME *frame = top->frame;
  const bool event = top->init.type == DMI_DB_EVENT;
  auto asKey = [&](uint8_t t, uint8_t v) {
    req.keyType = t;
    req.keyValue = v;
  };
  // An event box's key goes into the keyboard queue for the dialogue.
  auto queueKey = [&]() {
    const uint8_t t = req.keyType, v = req.keyValue;
    if (t == 3 || t == 8 || t == 12 || t == 4) {
      const uint8_t record[3] = {28, t, v};
      vth_pmkb(1, record, 3, 1);
      if (t == 4 && vth_tbar_getsoftkeyqel() != nullptr) skh_qset(1, nullptr, vth_tbar_getsoftkeyqel());
    }
    req.keyType = req.keyValue = 0;
    return 1;
  };
  switch (req.kind) {
    case DBR_ACTION: {
      const char *text = req.procedure != nullptr ? reinterpret_cast<const char *>(sdp_data(req.procedure)) : nullptr;
      const uint32_t len = req.procedure != nullptr ? sdp_dlength(req.procedure) : 0;
      if (text == nullptr || len == 0) return 0;
      const std::string action(text, strnlen(text, len));
      return dmi_dbox_action(adm, action.c_str(), step);
    }
    case DBR_PROCEDURE: {
      const int ev = sdp_nid(req.procedure);
      STK_VEQ *s = stack(dd);
      pushProcFrame(s, ev, adm->dir.c_str(), adm->obj.c_str());
      const std::string prog = step ? top->dir : programDir(dd);
      dmi_basic(req.procedure, dmi_e24_dbti(ev), &req.keyType, &req.keyValue, dd != nullptr ? dd->pb : nullptr,
                dmi::dial(dd), adm->data, dd, prog.c_str());
      stk_veq_pop(s);
      if (step && dd != nullptr && req.keyType != 0) {
        dd->pb->bytes[HOI_KEY_TYPE] = req.keyType;
        dd->pb->bytes[HOI_KEY_VAL] = req.keyValue;
      }
      if (step && req.eventCode == 0) *goOn = true;
      return 0;
    }
    case DBR_EVENT: {
      uint8_t t = 0, v = 0;
      switch (req.event) {
        case 1: {
          const int r = dmi_eret_exit(dd, frame, &t, &v);
          if (r == DMI_ERET_KEY) asKey(t, v);
          return r;
        }
        case 3: {
          const int r = dmi_eret_menu(dd, frame, &t, &v);
          if (r == DMI_ERET_KEY) {
            asKey(t, v);
            return 0;
          }
          return r;
        }
        case 16: {
          const int r = dmi_eret_tbar(dd, frame, &t, &v);
          if (r == DMI_ERET_KEY) asKey(t, v);
          return r;
        }
        case 17:
          if (step) dbr_ext_dBoxActivate(top->box);
          return 0;
        case -3:
          if (!takeKey(&t, &v)) return 0;
          asKey(t, v);
          return DMI_ERET_KEY;
        case -2:
          if (!dboxRequestQueued()) return 0;
          asKey(3, 0);
          return 1;
        default: return 0;
      }
    }
    case DBR_ENTER:
      if (event) {
        asKey(8, 5);
        return queueKey();
      }
      return dmi_eret_enter(dd, frame, &req.keyType, &req.keyValue, top);
    case DBR_CANCEL: {
      if (event) {
        asKey(3, 24);
        return queueKey();
      }
      uint8_t t = 0, v = 0;
      const int r = dmi_eret_cancel(dd, frame, &t, &v);
      if (r == DMI_ERET_KEY) asKey(t, v);
      else if (r == 0) req.keyType = req.keyValue = 0;
      return r;
    }
    case DBR_HELP:
      if (event) {
        asKey(8, 8);
        return queueKey();
      }
      asKey(8, 8);
      return DMI_ERET_KEY;
    case DBR_KEY:
      if (event) return queueKey();
      return DMI_ERET_KEY;
    case DBR_SHOWN: return event ? 1 : 0;
    case DBR_NEXTDIAL:
      hoi_ddModQ_nextDial();
      return 1;
    case DBR_PREVDIAL:
      hoi_ddModQ_prevDial();
      return 1;
    case DBR_SWITCH: {
      auto *next = static_cast<DbrAdm *>(req.dmiContext);
      *curp = next != nullptr ? next : top;
      if (req.switchFlag != 0 && (*curp)->box != nullptr) dmi_dbox_switch((*curp)->box);
      return 0;
    }
    case 13: return event ? 1 : 0;
    default: return 0;
  }
}

int dmi_dbox_execute(DbrAdm *adm) {
  if (adm == nullptr || adm->box == nullptr) return 0;
  // The window handler takes input for the box from here on.
  vth_activeOn();
  DbrAdm *cur = adm;
  for (;;) {
    cur->req.box = cur->box;
    if (const int rc = dbr_execute(&cur->req); rc != 0) return rc;
    bool goOn = false;
    int r = dmi_dbox_dispatch(&cur, adm, false, &goOn);
    if (r == DMI_ERET_KEY) {
      // An event box hands the key to the dialogue through the keyboard queue.
      const uint8_t record[3] = {28, cur->req.keyType, cur->req.keyValue};
      vth_pmkb(1, record, 3, 1);
      cur->req.keyType = cur->req.keyValue = 0;
      r = 1;
    }
    if (r != 0) return r == 1 ? 1 : r;
  }
}

TLV_ADM *dmi_dbox_getDbBuf(void) { return dmi_global != nullptr ? dmi_global->dbBuf : nullptr; }

DbrBox *dmi_dbox_getDbId(const char *name) {
  if (name == nullptr || name[0] == '\0') return dmi_dbox_getCurrentDbId();
  if (DbrAdm *a = boxIn(current(), name)) return a->box;
  if (DbrAdm *a = otherDialogues(current(), [&](HOI_DD *dd) { return boxIn(dd, name); })) return a->box;
  DbrAdm *t = toolBarNamed(name);
  return t != nullptr ? t->box : nullptr;
}

DbrBox *dmi_dbox_getCurrentDbId(void) {
  if (DMI_FRAME *f = newestBoxFrame(current())) {
    auto *adm = static_cast<DbrAdm *>(f->dbAdm);
    return adm->running != nullptr && adm->running->box != nullptr ? adm->running->box : adm->box;
  }
  DbrAdm *t = toolBarNamed(nullptr);
  return t != nullptr ? t->box : nullptr;
}

TLV_ADM *dmi_dbox_getDbBid(const char *name, int dialNo) {
  if (name == nullptr) return nullptr;
  HOI_DD *dd = dialNo == 0 ? current() : hoi_ddget(dialNo, nullptr);
  if (dd == nullptr) return nullptr;
  if (DbrAdm *a = boxIn(dd, name)) return a->data;
  if (dialNo == 0)
    if (DbrAdm *a = otherDialogues(dd, [&](HOI_DD *o) { return boxIn(o, name); })) return a->data;
  DbrAdm *t = toolBarNamed(name);
  return t != nullptr ? t->data : nullptr;
}

const char *dmi_dbox_getData(DbrBox *box, const char *reference) {
  if (reference == nullptr) return nullptr;
  DbrAdm *adm = admOf(box);
  HOI_DD *dd = adm != nullptr ? dmi_dbox_dialogue(adm) : nullptr;
  if (dd == nullptr) dd = current();
  TLV_ADM *dial = dmi::dial(dd);
  if (dial == nullptr) return nullptr;
  if (adm != nullptr && adm->init.type != DMI_DB_EVENT && adm->frame == nullptr) return nullptr;
  TLV_ADM *local = adm != nullptr && adm->data != nullptr ? adm->data : dial;
  uint16_t type = 0;
  return com_gdata(1, reference, local, local, dial, &type);
}

const char *dmi_dbox_getIndData(DbrBox *box, const char *text) {
  if (text == nullptr) return nullptr;
  DbrAdm *adm = admOf(box);
  HOI_DD *dd = adm != nullptr ? dmi_dbox_dialogue(adm) : nullptr;
  if (dd == nullptr) dd = current();
  TLV_ADM *dial = dmi::dial(dd);
  if (dial == nullptr) return nullptr;
  if (adm != nullptr && adm->init.type != DMI_DB_EVENT && adm->frame == nullptr) {
    DMI_FRAME *f = dmi::newest(dmi::state(dd));
    if (f == nullptr || f->type != DMI_T_DBOX) return nullptr;
  }
  TLV_ADM *local = adm != nullptr && adm->data != nullptr ? adm->data : dial;
  if (text[0] == '%') {
    const char *r = com_gfid(text, local, local, dial);
    return r == nullptr || r[0] == '%' ? nullptr : r;
  }
  uint16_t type = 0;
  const char *d = com_gdata(1, text, local, local, dial, &type);
  return d != nullptr ? d : text;
}

HOI_DD *dmi_dbox_switch(DbrBox *box) {
  HOI_DD *dd = dmi_dbox_dialogue(admOf(box));
  if (dd == nullptr) return nullptr;
  hoi_ddModQ_switchDialNo(dd->dialNo);
  vth_evme_dialOp();
  return dd;
}

int dmi_dbox_isToplevelEventDBox(DbrBox *box) {
  HOI_DD *dd = dmi_dbox_dialogue(admOf(box));
  if (dd == nullptr) return 0;
  HOI_DD *top = hoi_ddge_top(dd);
  return top != nullptr && top->dialNo == dd->dialNo ? 1 : 0;
}

void dmi_dbox_removeToolTip(void) {}

int dmi_dbox_isSoftkey(void) { return vth_tbar_issoftkey(); }

// Installs the hooks of the boxes: VEQ-Basic 10, 11, 13, 14, the common
// library's resolver 5 and the window handler's dialogue-switch callback.
void dmi_dbox_install(void) {
  bas_proc(10, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(hookDbBuf)));
  bas_proc(11, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(hookDbId)));
  bas_proc(13, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(hookNew)));
  bas_proc(14, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(hookDelete)));
  com_proc(5, reinterpret_cast<COM_HOOK>(reinterpret_cast<void (*)()>(dmi_dbox_getDbBid)));
  vth_evme_switchBack(switchBack);
}

void dmi_dbox_uninstall(void) {
  for (int h : {11, 10, 13, 14}) bas_proc(h, nullptr);
  com_proc(5, nullptr);
  vth_evme_switchBack(nullptr);
  if (dmi_global != nullptr && dmi_global->dbPool != nullptr) {
    com_pool(1, dmi_global->dbPool);
    com_pool(12, dmi_global->dbPool);
    dmi_global->dbPool = nullptr;
  }
}

}  // extern "C"
