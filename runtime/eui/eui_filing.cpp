// The filing dialogue: the filing connection, the names between "curr", the
// form and the filing record, the request sent to the form, the filing
// requests with their refusal texts, the access mode and the dialogue's run
// for a filing command (veq/eui.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/srh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv_levl.h"

namespace {

constexpr const char *kNames[] = {"bname", "cname", "drname", "fname", "dname"};
constexpr const char kNameList[] = "bname\0cname\0drname\0fname\0dname\0";
constexpr uint16_t kSelection = 0xD410;  // the entries chosen in a list

char *nameOf(EUI_SRH *rec, int i) {
  char *n[] = {rec->bname, rec->cname, rec->drname, rec->fname, rec->dname};
  return n[i];
}

}  // namespace

// "curr" of the dialogue whose document is filed: the names live there,
// not in the system dialogue's own.
TLV_ADM *eui_fcurr(void) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return nullptr;
  HOI_DD *const owner = eui_srhfor(nullptr);
  eui_srhfor(owner);
  if (owner != nullptr && owner->curr != nullptr) return owner->curr;
  return root->globalCurr != nullptr ? root->globalCurr : root->curr;
}

// Opens the filing connection once; when it is open the handler's names
// go into "curr" where it has empty items for them (a name the model put
// there stays: command 65 files under it).
int eui_fconnect(void) {
  uint8_t **block = eui_srhpb();
  if (*block == nullptr) return eui_isrh();
  EUI_SRH *rec = eui_srhrec();
  srh_text(*block, SRH_DB, rec->bname, sizeof rec->bname);
  srh_text(*block, SRH_CA, rec->cname, sizeof rec->cname);
  srh_text(*block, SRH_DR, rec->drname, sizeof rec->drname);
  srh_text(*block, SRH_FO, rec->fname, sizeof rec->fname);
  srh_text(*block, SRH_DO, rec->dname, sizeof rec->dname);
  TLV_ADM *c = eui_fcurr();
  for (int i = 0; c != nullptr && i < 5; ++i) {
    char v[14] = {};
    if (tlv_sitem(c, TLV_TEXT, kNames[i]) == nullptr || tlv_ritem(c, TLV_TEXT, kNames[i], 13, v) < 0 || v[0] != '\0')
      continue;
    const char *n = nameOf(rec, i);
    tlv_witem(c, TLV_TEXT, kNames[i], static_cast<int32_t>(std::strlen(n) + 1), n);
  }
  return 0;
}

namespace {

std::string textOf(const char *key) { return hoi_custom(key); }

// Shows a message and waits for its answer: the answer key (type, value).
std::pair<int, int> tell(KOZ_PB *pb, const std::string &text, const char *set, int level, uint32_t icon) {
  eui_msg(text.c_str(), pb, nullptr, set, level, icon);
  return {pb->bytes[HOI_KEY_TYPE], pb->bytes[HOI_KEY_VAL] & 0x7F};
}

// The dialogue's result, also in the caller's block.
int result(KOZ_PB *own, int rc) {
  if (own != nullptr) hoi_pbput32(own, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

// Opens the filing connection for a dialogue of dd; when that fails the
// model gets its mode (letter) back.
int start(HOI_DD *dd, int letter) {
  const int rc = eui_fconnect();
  if (rc != 0 && letter != 0 && dmi::state(dd) != nullptr) dmi_switch(dd, 1, letter);
  return rc;
}

void closeList(EUI_FREQ *rq) {
  if (rq->list != nullptr) tlv_close(rq->list);
  rq->list = nullptr;
  rq->list_open = 0;
}

// The form's input until it ends normally (-1, the names taken from the
// form) or by a key (the code to end the dialogue with; 3/24 gives 0). 8/9
// takes the names back from "curr" and shows the form again.
int input(KOZ_PB *pb, KOZ_PB *own, const EUI_FSTATE &fs, EUI_FREQ *rq) {
  static const char *const kFirst[] = {"", "dname", "fname", "drname"};
  const char *first = kFirst[fs.first % 4];
  for (;;) {
    eui_fsend(eui_fcurr(), pb, &fs);
    std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
    std::memcpy(pb->bytes + HOI_CF_ID, first, std::strlen(first));
    const int rc = eui_receiv(pb, fs.first != 0 ? 2 : 1, rq);
    if (own != nullptr) {
      own->bytes[HOI_KEY_TYPE] = pb->bytes[HOI_KEY_TYPE];
      own->bytes[HOI_KEY_VAL] = pb->bytes[HOI_KEY_VAL];
    }
    if (rc == 0) break;
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (kt == 8 && kv == 9) {
      eui_dfsrh(eui_fcurr(), eui_srhrec());
      continue;
    }
    return kt == 3 && kv == 24 ? 0 : rc;
  }
  KOZ_PB *p = pb;
  EUI_SRH *rec = eui_srhrec();
  hoi_sr(8, 0, &p, kNameList, nullptr, rec->bname, 2, 13, rec->cname, 2, 13, rec->drname, 2, 13, rec->fname, 2,
         13, rec->dname, 2, 13, nullptr);
  return -1;
}

// Whether the shown document was changed since it was shown.
bool changed() {
  char v[16] = {};
  TLV_ADM *c = eui_fcurr();
  return c != nullptr && tlv_ritem(c, TLV_BYTES, "!modified", sizeof v - 1, v) > 0 && std::strcmp(v, "+0") != 0 &&
         std::strcmp(v, "0") != 0;
}

// Shows the retrieved document in the model's dialogue: view mode when it
// has sections, else the model goes on with free text (command 28).
int load(HOI_DD *dd, bool dialogue) {
  DMI_STATE *st = dmi::state(dd);
  const int rc = dmi_udoc(dd);
  if (rc != 0) {
    if (dialogue && dd->pb != nullptr) tell(dd->pb, textOf(rc == 20 ? "eu84" : "eu4"), "VEQ_SK", 31, 8);
    if (rc == 20 && st != nullptr) dmi_switch(dd, 1, 'V');
    return rc == 20 ? 0 : rc;
  }
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (st != nullptr) {
    if (fd != nullptr) {
      dmi_switch(dd, 1, 'V');
    } else {
      st->cmd = 28;
      dmi_switch(dd, 1, 'C');
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int eui_isrh(void) {
  uint8_t **block = eui_srhpb();
  if (*block != nullptr) return 0;
  if (const int rc = srh_sr(1, nullptr, block); rc != 0) return rc;
  for (const int function : {SRH_INIT, SRH_OPEN}) {
    if (const int rc = eui_srhcall(function, 0); rc != 0) {
      srh_sr(2, nullptr, block);
      *block = nullptr;
      return rc;
    }
  }
  return 0;
}

int eui_defa(EUI_SRH *rec, TLV_ADM *buf, int all) {
  if (rec == nullptr || buf == nullptr) return 0;
  for (int i = 0; i < 5; ++i) {
    if (all != 1 && tlv_sitem(buf, TLV_TEXT, kNames[i]) == nullptr) continue;
    const char *n = nameOf(rec, i);
    tlv_ditem(buf, TLV_TEXT, kNames[i]);
    tlv_witem(buf, TLV_TEXT, kNames[i], static_cast<int32_t>(std::strlen(n) + 1), n);
  }
  return 0;
}

int eui_dfsrh(TLV_ADM *buf, EUI_SRH *rec) {
  if (rec == nullptr || buf == nullptr) return 0;
  for (int i = 0; i < 5; ++i) {
    char v[14] = {};
    tlv_ritem(buf, TLV_TEXT, kNames[i], 13, v);
    std::memset(nameOf(rec, i), 0, 13);
    std::memcpy(nameOf(rec, i), v, strnlen(v, 12));
  }
  return 0;
}

int eui_fsend(TLV_ADM *cur, KOZ_PB *pb, const EUI_FSTATE *st) {
  if (pb == nullptr || st == nullptr) return 51;
  KOZ_PB *p = pb;
  const std::string op = eui_optext(st->op, st->flags);
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  if (dd != nullptr && dd->dial != nullptr) {
    tlv_ditem(dd->dial, TLV_TEXT, "op");
    tlv_witem(dd->dial, TLV_TEXT, "op", static_cast<int32_t>(op.size() + 1), op.c_str());
  }
  std::string v[10];
  for (int i = 0; i < 5; ++i) {
    char t[14] = {};
    if (cur != nullptr) tlv_ritem(cur, TLV_TEXT, kNames[i], 13, t);
    v[i] = t;
  }
  if (hoi_sr(7, 0x80, &p, "bname\0cname\0drname\0fname\0dname\0owacc\0gracc\0otacc\0owner\0group\0", nullptr,
             v[0].c_str(), 2, v[1].c_str(), 2, v[2].c_str(), 2, v[3].c_str(), 2, v[4].c_str(), 2, v[5].c_str(), 2,
             v[6].c_str(), 2, v[7].c_str(), 2, v[8].c_str(), 2, v[9].c_str(), 2, nullptr) != 0)
    return 51;
  hoi_func(5, 0x2001000, &p);
  EUI_SRH *rec = eui_srhrec();
  for (int i = 0; i < 5; ++i) {
    std::memset(nameOf(rec, i), 0, 13);
    std::memcpy(nameOf(rec, i), v[i].c_str(), std::min<size_t>(v[i].size(), 12));
  }
  return 0;
}

const char *eui_srh(int op, int flags) {
  // A document is deleted by removing its content; a refusal is told by
  // the object of the request (a document), not by "rem", which names none.
  const bool remove = op == 7 && (flags & 0x802) == 0x802;
  const int rc = remove ? eui_srhcall(4, 4) : eui_srhcall(op, flags);
  if (rc == 0) return nullptr;
  const char *key = eui_srhkey(eui_srhrec()->kind, eui_srhrec()->status, flags);
  return key != nullptr ? hoi_custom(key) : nullptr;
}

const char *eui_smodo(KOZ_PB *pb) {
  char own[80] = {}, grp[80] = {}, oth[80] = {};
  KOZ_PB *p = pb;
  const int rc = hoi_sr(8, 0, &p, "owacc\0gracc\0otacc\0", nullptr, own, 2, 79, grp, 2, 79, oth, 2, 79, nullptr);
  if (rc == 95 || rc == 11) return hoi_custom("eu3");
  TLV_ADM *request = srh_level();
  if (request == nullptr) return hoi_custom("eu3");
  while (tlv_ditem(request, 0xD401, nullptr) == 0) {
  }
  TLV_ADM *l = tlv_loa(request, 0xD401, nullptr, nullptr);
  if (l == nullptr) return hoi_custom("eu3");
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", eui_modebits(own, grp, oth));
  tlv_witem(l, TLV_NUMBER, "mode", static_cast<int32_t>(std::strlen(mode) + 1), mode);
  tlv_lcl(l);
  return nullptr;
}

}  // extern "C"

namespace {

int filingc(HOI_DD *dd, int cmd) {
  KOZ_PB *own = dd->pb;
  auto finish = [own](int rc) { return result(own, rc); };
  DMI_STATE *st = dmi::state(dd);
  const int letter = st != nullptr ? st->pmode : 0;
  if (const int rc = start(dd, letter); rc != 0) return finish(rc);
  EUI_SRH *rec = eui_srhrec();
  char dname[14] = {};
  if (eui_fcurr() != nullptr) tlv_ritem(eui_fcurr(), TLV_TEXT, "dname", 13, dname);
  EUI_FSTATE fs{};
  const bool dialogue = eui_fstate(cmd, dname[0] != '\0', &fs) == 1;
  if (fs.op == 0 && fs.flags == 0) return finish(0);  // no filing command
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  EUI_FREQ rq{};
  rq.cmd_group = static_cast<uint16_t>(fs.op == 4 ? 4 : 7);
  rq.cmd = static_cast<uint16_t>(fs.op == 4 ? (fs.flags == 3 ? 3 : fs.flags == 2 ? 2 : 1) : fs.flags);
  if (dialogue) {
    const std::string title = textOf(fs.title);
    if (const int rc = eui_dlg(title.c_str(), fs.form, &pb, &mode); rc != 0) return finish(rc);
    if (const int rc = input(pb, own, fs, &rq); rc >= 0) {
      closeList(&rq);
      eui_cld(dd, &pb, letter, mode);
      return finish(rc);
    }
  } else {
    eui_dfsrh(eui_fcurr(), rec);
    pb = own;
  }
  // From here on the dialogue (or, without one, the model's mode) is left
  // with the result given.
  auto close = [&](int code) {
    closeList(&rq);
    if (dialogue) eui_cld(dd, &pb, letter, mode);
    else if (st != nullptr && letter != 0) dmi_switch(dd, 1, letter);
    return finish(code);
  };
  auto error = [&](const char *key) {
    if (dialogue) tell(pb, textOf(key), "VEQ_SK", 31, 8);
    return close(0);
  };
  SSM_FD *shown = nullptr;
  ssm_cfps(dd, &shown, nullptr, nullptr);
  const int kind = fs.flags & 0xFF;
  if (fs.op == SRH_CONT && (kind == 1 || kind == 2 || kind == 5)) {
    if (shown == nullptr) return error("eu2");
    tlv_cerrno();
    if (dmi_pdoc(dd) != 0) return error(tlv_gerrno() == 21 ? "eu63" : "eu3");
  }
  if (fs.op == SRH_MODOWN) {
    if (const char *failed = eui_smodo(pb); failed != nullptr) {
      const std::string msg = failed;
      if (dialogue) tell(pb, msg, "VEQ_SK", 31, 8);
      return close(0);
    }
  }
  const bool del = fs.op == SRH_FMAINT && (fs.flags & 2) != 0;
  if (del && (fs.flags & 0x700) != 0) {
    // A container is deleted only when it is empty.
    eui_srhcall(SRH_QUERY, fs.flags);
    if (!eui_answer().empty())
      return error((fs.flags & 0x100) != 0 ? "eu39" : (fs.flags & 0x200) != 0 ? "eu38" : "eu37");
  }
  const char *ask = nullptr;
  if (del) {
    ask = (fs.flags & 0x400) != 0 ? "eu88" : (fs.flags & 0x200) != 0 ? "eu89" : (fs.flags & 0x100) != 0 ? "eu90" : "eu1";
  } else if (fs.op == SRH_CONT && kind == 3 && shown != nullptr) {
    ask = changed() ? "eu54" : "eu62";
  }
  if (ask != nullptr && dialogue && tell(pb, textOf(ask), "VEQ_SK", 25, 16) != std::make_pair(8, 5)) return close(0);
  const bool asked = ask != nullptr && dialogue;
  std::string msg;
  if (fs.op == SRH_FMAINT && fs.flags == 0x802 && rq.list != nullptr) {
    msg = eui_dsel(pb, &rq);
  } else if (fs.op == SRH_QUERY) {
    const int rc = eui_query(pb, own);
    if (rc != 0) return close(rc);
  } else if (const char *failed = eui_srh(fs.op, fs.flags); failed != nullptr) {
    msg = failed;
  }
  if (!msg.empty()) {
    if (dialogue) tell(pb, msg, asked ? "VEQ_SK" : nullptr, asked ? 25 : 31, 0);
    return close(0);
  }
  int rc = 0;
  if (dialogue) {
    closeList(&rq);
    eui_cld(dd, &pb, letter, mode);
  }
  if (fs.op == SRH_CONT && kind == 3) rc = load(dd, dialogue);
  eui_defa(rec, eui_fcurr(), 1);
  if (!dialogue && st != nullptr && letter != 0 && !(fs.op == SRH_CONT && kind == 3)) dmi_switch(dd, 1, letter);
  return finish(rc);
}

int insdoc(HOI_DD *dd) {
  KOZ_PB *own = dd->pb;
  auto finish = [own](int rc) { return result(own, rc); };
  DMI_STATE *st = dmi::state(dd);
  const int letter = st != nullptr ? st->pmode : 0;
  if (const int rc = start(dd, letter); rc != 0) return finish(rc);
  EUI_FSTATE fs{};
  fs.op = SRH_CONT;
  fs.flags = 3;
  fs.form = "FILDOC";
  fs.first = 1;
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = textOf("eu46");
  if (const int rc = eui_dlg(title.c_str(), fs.form, &pb, &mode); rc != 0) return finish(rc);
  EUI_FREQ rq{};
  rq.cmd_group = 4;
  rq.cmd = 3;
  if (const int rc = input(pb, own, fs, &rq); rc >= 0) {
    closeList(&rq);
    eui_cld(dd, &pb, letter, mode);
    return finish(rc);  // nothing inserted
  }
  closeList(&rq);
  if (TLV_ADM *request = srh_level()) tlv_dall(request);
  if (const char *failed = eui_srh(SRH_CONT, 3); failed != nullptr) {
    tell(pb, failed, "VEQ_SK", 31, 8);
    eui_cld(dd, &pb, letter, mode);
    return finish(0);
  }
  eui_cld(dd, &pb, letter, mode);
  eui_defa(eui_srhrec(), eui_fcurr(), 1);
  int rc = dmi_itd(dd);
  if (rc == 20) {
    tell(own, textOf("eu84"), "VEQ_SK", 31, 8);
    rc = 0;
  }
  return finish(rc);
}

// Runs one of the dialogues for dd: the filing subroutine runs as from dd.
int filingFor(HOI_DD *dd, int (*run)(HOI_DD *, int), int cmd) {
  if (dd == nullptr) return 90;
  HOI_DD *const was = eui_srhfor(dd);
  const int rc = run(dd, cmd);
  eui_srhfor(was);
  return rc;
}

}  // namespace

extern "C" {

int eui_filingc(HOI_DD *dd, int cmd) { return filingFor(dd, filingc, cmd); }
int eui_insdoc(HOI_DD *dd) { return filingFor(dd, [](HOI_DD *d, int) { return insdoc(d); }, 0); }

int eui_filing(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_filingc(dd, st != nullptr ? st->cmd : 0);
}

}  // extern "C"

std::string eui_dsel(KOZ_PB *pb, EUI_FREQ *rq) {
  HOI_PBD *d = pb != nullptr ? hoi_fpbd(pb) : nullptr;
  const TLV_ITEMREF *sel = rq != nullptr && rq->list != nullptr ? tlv_sitem(rq->list, kSelection, nullptr) : nullptr;
  if (d == nullptr || d->level == nullptr || sel == nullptr) return textOf("eu3");
  const uint8_t *end = sel->item + tlv_length(sel->item);
  tlv_ditem(d->level, kSelection, nullptr);
  if (tlv_wnid(d->level, kSelection, static_cast<int32_t>(end - sel->value), sel->value) == nullptr)
    return textOf("eu3");
  EUI_SRH *rec = eui_srhrec();
  KOZ_PB *p = pb;
  for (int from = HOI_SR_RESTART;; from = HOI_SR_NEXT) {
    char name[14] = {};
    if (hoi_sr(17, from, &p, 0, name, 13) != 0 || name[0] == '\0') return {};
    std::memset(rec->dname, 0, sizeof rec->dname);
    std::memcpy(rec->dname, name, strnlen(name, 12));
    if (const char *failed = eui_srh(SRH_FMAINT, 0x802); failed != nullptr) return failed;
  }
}
