// Ordinary dialog boxes run under the runtime's control (veq/vth_rmou.h):
// the request loop serves what the box runtime reports (actions of
// controls, Basic procedures, keys, the end, dialogue switches) until the
// box ends or the dialogue changes.
#include <cstring>
#include <string>

#include "veq/bind_gdat.h"
#include "veq/bind_rtb.h"
#include "veq/dbr.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/sdp.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/stk_veq.h"
#include "veq/vth.h"
#include "veq/vth_clip.h"
#include "veq/vth_evme.h"
#include "veq/vth_rmou.h"
#include "veq/vth_tbar.h"
#include "veq/vth_ttip.h"

namespace {

constexpr int kEnd = 2;
constexpr int kBasicDebugger = 8;  // status indicator of the Basic debugger

HOI_DD *dialogueOf(DbrAdm *adm) {
  HOI_DD *dd = dmi_dbox_dialogue(adm);
  if (dd == nullptr && hoi_cddr() != nullptr) dd = hoi_cddr()->cur;
  return dd;
}

TLV_ADM *dialBuffer(HOI_DD *dd) { return dmi::dial(dd); }

// The directory of the dialogue's running model, else its start directory,
// else the runtime's default.
std::string programDir(HOI_DD *dd) {
  if (dd != nullptr && dd->modelDir != nullptr) return dd->modelDir;
  if (dd != nullptr && dd->dirPath != nullptr) return dd->dirPath;
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr && root->objBase != nullptr ? root->objBase : "";
}

void handBack(DbrAdm *adm, int type, int value) {
  adm->req.keyType = static_cast<uint8_t>(type);
  adm->req.keyValue = static_cast<uint8_t>(value);
}

void pushKey(int type, int value) {
  const uint8_t record[3] = {28, static_cast<uint8_t>(type), static_cast<uint8_t>(value)};
  vth_pmkb(1, record, 3, 1);
}

// A popup of the action list: the soft key chosen in it is carried out, a
// text it gives goes to the clipboard; any key other than none or 3/'c'
// ends the box (the key stays queued for the dialogue).
int popup(HOI_DD *dd, const std::string &actions) {
  vth_popup_new(programDir(dd).c_str(), actions.c_str());
  int result = 0;
  int t = 0, v = 0;
  if (vth_evme_takeKey(&t, &v) == 1) {
    if (t == 4) {
      char text[256] = {};
      int rt = 0, rv = 0;
      skh_getkey(t, v, text, sizeof text, &rt, &rv);
      if (text[0] != '\0') vth_cbput(VTH_CB_TEXT, text, static_cast<int32_t>(std::strlen(text)), nullptr);
      t = rt;
      v = rv;
    }
    if (t != 0 && !(t == 3 && v == 'c')) {
      pushKey(t, v);
      result = kEnd;
    }
  }
  vth_popup_delete();
  return result;
}

// An action text: by its letter, after a '%' reference is resolved in the
// box's buffer.
int runAction(DbrAdm *adm, HOI_DD *dd, const char *given) {
  const char *resolved = dbox_getText(given, adm->data);
  if (resolved == nullptr || resolved[0] == '\0') return 0;
  const std::string text = resolved;
  const char letter = text[0];
  const std::string rest = text.substr(1);
  int t = 0, v = 0;
  switch (letter) {
    case 'M':
    case 'm':
    case 'P':
    case 'p': {
      char *kept = dd != nullptr ? dd->modelDir : nullptr;  // the call must not change it
      if (letter == 'M' || letter == 'm')
        skh_model(letter, rest.c_str(), &t, &v);
      else
        skh_model_parallel(letter, rest.c_str(), &t, &v);
      if (dd != nullptr) dd->modelDir = kept;
      if (t != 0) handBack(adm, t, v);
      return 0;
    }
    case 'U':
    case 'u':
      return popup(dd, rest);
    case 'g': {
      const int debug =
          slh_switch(4, kBasicDebugger) == 1 && (dmi_global == nullptr || dmi_global->dbProt == 0) ? 1 : 0;
      STK_VEQ *s = dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr;
      const bool pushed = s != nullptr && stk_veq_pushDboxSubr(s, adm->dir.c_str(), adm->obj.c_str(), rest.c_str()) != 0;
      com_gsub(programDir(dd).c_str(), rest.c_str(), dialBuffer(dd), adm->data, adm->data, &t, &v, debug,
               const_cast<char *>("DBOX subroutine"));
      if (pushed) stk_veq_pop(s);
      if (t != 0) handBack(adm, t, v);
      return 0;
    }
    case 'k': {
      uint8_t kt = 0, kv = 0;
      if (vth_rmou_keyText(rest.c_str(), &kt, &kv)) handBack(adm, kt, kv);
      return 0;
    }
    case 't':
      vth_ttip_show(adm->req.window, rest.c_str());
      return 0;
    default:
      return 0;
  }
}

// An action text of a control (request kind 1).
int action(DbrAdm *adm, HOI_DD *dd) {
  const SDP_ITEM *p = adm->req.procedure;
  const char *raw = p != nullptr ? reinterpret_cast<const char *>(sdp_data(p)) : nullptr;
  const uint32_t len = p != nullptr ? sdp_dlength(p) : 0;
  if (raw == nullptr || len == 0) return 0;
  const std::string given(raw, strnlen(raw, len));
  return runAction(adm, dd, given.c_str());
}

// A Basic procedure of the box (request kind 2): a key it gives goes back
// to the box.
void procedure(DbrAdm *adm, HOI_DD *dd) {
  const int ev = sdp_nid(adm->req.procedure);
  STK_VEQ *s = dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr;
  dmi_dbox_pushProcFrame(s, ev, adm->dir.c_str(), adm->obj.c_str());
  uint8_t t = 0, v = 0;
  dmi_basic(adm->req.procedure, dmi_e24_dbti(ev), &t, &v, dd != nullptr ? dd->pb : nullptr, dialBuffer(dd),
            adm->data, dd, programDir(dd).c_str());
  stk_veq_pop(s);
  if (t != 0) handBack(adm, t, v);
}

// Keys of kinds 4 to 7 go to the dialogue through the keyboard queue; a
// soft key also makes the tool bar's bar the answering one.
void queueKey(DbrAdm *adm, int type, int value) {
  if (type == 3 || type == 8 || type == 12 || type == 4) {
    pushKey(type, value);
    if (type == 4 && vth_tbar_getsoftkeyqel() != nullptr) skh_qset(1, nullptr, vth_tbar_getsoftkeyqel());
  }
  adm->req.keyType = adm->req.keyValue = 0;
}

}  // namespace

extern "C" {

int dbox_action(DbrAdm *adm, const char *text) {
  if (adm == nullptr || text == nullptr) return 0;
  return runAction(adm, dialogueOf(adm), text);
}

const char *dbox_getText(const char *text, TLV_ADM *buffer) {
  if (text == nullptr || text[0] != '%') return text;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *dial = root != nullptr ? root->dial : nullptr;
  const char *r = com_gfid(text, buffer, buffer, dial);
  return r == nullptr || r[0] == '%' ? nullptr : r;
}

int dbox_execute(DbrAdm *adm) {
  if (adm == nullptr || adm->box == nullptr) return kEnd;
  vth_activeOn();
  DbrAdm *cur = adm;
  int result = 0;
  while (result == 0) {
    cur->req.box = cur->box;
    if (dbr_execute(&cur->req) != 0) return kEnd;  // no box to run
    HOI_DD *dd = dialogueOf(adm);
    switch (cur->req.kind) {
      case DBR_ACTION:
        result = action(cur, dd);
        break;
      case DBR_PROCEDURE:
        procedure(cur, dd);
        break;
      case DBR_ENTER:
        queueKey(cur, 8, 5);
        break;
      case DBR_CANCEL:
        queueKey(cur, 3, 24);
        break;
      case DBR_HELP:
        queueKey(cur, 8, 8);
        break;
      case DBR_KEY:
        queueKey(cur, cur->req.keyType, cur->req.keyValue);
        break;
      case DBR_SHOWN:
      case 13:
        result = kEnd;
        break;
      case DBR_NEXTDIAL:
        hoi_ddModQ_nextDial();
        result = kEnd;
        break;
      case DBR_PREVDIAL:
        hoi_ddModQ_prevDial();
        result = kEnd;
        break;
      case DBR_SWITCH: {
        // On with the owning box's record; its switch flag changes the dialogue.
        auto *next = static_cast<DbrAdm *>(cur->req.dmiContext);
        const bool switchDial = cur->req.switchFlag != 0;
        cur = next != nullptr ? next : adm;
        if (switchDial && cur->box != nullptr) dmi_dbox_switch(cur->box);
        break;
      }
      default:
        break;
    }
  }
  return result;
}

int skh_dbox_execute(DbrAdm *adm) {
  if (adm == nullptr) return kEnd;
  if (dbr_ext_dboxGetType(adm->box) == DBR_EVENTBOX) return dbox_execute(adm);
  return dmi_dbox_execute(adm);
}

}  // extern "C"
