// The filing dialogue: the filing connection, the names between "curr", the
// form and the filing record, the request sent to the form, the filing
// requests with their refusal texts, the access mode and the dialogue's run
// for a filing command (veq/eui.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
#include "veq/tlv_levl.h"

namespace {

constexpr const char *kNames[] = {"bname", "cname", "drname", "fname", "dname"};
constexpr const char kNameList[] = "bname\0cname\0drname\0fname\0dname\0";
bool g_open = false;

char *nameOf(EUI_SRH *rec, int i) {
  char *n[] = {rec->bname, rec->cname, rec->drname, rec->fname, rec->dname};
  return n[i];
}

TLV_ADM *curr() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->curr : nullptr;
}

std::string textOf(const char *key) { return hoi_custom(key); }

// Shows a message and waits for its answer: the answer key (type, value).
std::pair<int, int> tell(KOZ_PB *pb, const std::string &text, int level, uint32_t icon) {
  eui_msg(text.c_str(), pb, nullptr, "VEQ_SK", level, icon);
  return {pb->bytes[HOI_KEY_TYPE], pb->bytes[HOI_KEY_VAL] & 0x7F};
}

}  // namespace

extern "C" {

int eui_isrh(void) {
  if (g_open) return 0;
  if (const int rc = eui_srhcall(0, 0); rc != 0) return rc;
  if (const int rc = eui_srhcall(2, 0); rc != 0) return rc;
  g_open = true;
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
  if (op == 7 && (flags & 0x802) == 0x802) {
    op = 4;  // a document is deleted by removing its content
    flags = 4;
  }
  const int rc = eui_srhcall(op, flags);
  if (rc == 0) return nullptr;
  const char *key = eui_srhkey(eui_srhrec()->kind, rc, flags);
  return key != nullptr ? hoi_custom(key) : nullptr;
}

const char *eui_smodo(KOZ_PB *pb) {
  char own[80] = {}, grp[80] = {}, oth[80] = {};
  KOZ_PB *p = pb;
  const int rc = hoi_sr(8, 0, &p, "owacc\0gracc\0otacc\0", nullptr, own, 2, 79, grp, 2, 79, oth, 2, 79, nullptr);
  if (rc == 95 || rc == 11) return hoi_custom("eu3");
  EUI_SRH *rec = eui_srhrec();
  if (rec->result == nullptr) return hoi_custom("eu3");
  for (int i = 0; i < 8 && tlv_ditem(rec->result, 0xD401, nullptr) == 0; ++i) {
  }
  TLV_ADM *l = tlv_loa(rec->result, 0xD401, nullptr, nullptr);
  if (l == nullptr) return hoi_custom("eu3");
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", eui_modebits(own, grp, oth));
  tlv_witem(l, TLV_NUMBER, "mode", static_cast<int32_t>(std::strlen(mode) + 1), mode);
  tlv_lcl(l);
  return nullptr;
}

int eui_filingc(HOI_DD *dd, int cmd) {
  if (dd == nullptr) return 90;
  KOZ_PB *own = dd->pb;
  auto finish = [&](int rc) {
    if (own != nullptr) hoi_pbput32(own, HOI_RC, static_cast<uint32_t>(rc));
    return rc;
  };
  DMI_STATE *st = dmi::state(dd);
  const int letter = st != nullptr ? st->pmode : 0;
  if (!g_open) {
    if (const int rc = eui_isrh(); rc != 0) return finish(rc);
  } else {
    eui_defa(eui_srhrec(), curr(), 0);
  }
  char dname[14] = {};
  if (curr() != nullptr) tlv_ritem(curr(), TLV_TEXT, "dname", 13, dname);
  EUI_FSTATE fs{};
  const bool dialogue = eui_fstate(cmd, dname[0] != '\0', &fs) == 1;
  if (fs.op == 0 && fs.flags == 0) return finish(0);  // no filing command
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  int rc = 0;
  if (dialogue) {
    const std::string title = textOf(fs.title);
    if ((rc = eui_dlg(title.c_str(), fs.form, &pb, &mode)) != 0) return finish(rc);
    EUI_FREQ rq{};
    rq.cmd_group = static_cast<uint16_t>(fs.op == 4 ? 4 : 7);
    rq.cmd = static_cast<uint16_t>(fs.op == 4 ? (fs.flags == 3 ? 3 : fs.flags == 2 ? 2 : 1) : fs.flags);
    static const char *const kFirst[] = {"", "dname", "fname", "drname"};
    for (;;) {
      eui_fsend(curr(), pb, &fs);
      std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
      std::memcpy(pb->bytes + HOI_CF_ID, kFirst[fs.first % 4], std::strlen(kFirst[fs.first % 4]));
      rc = eui_receiv(pb, fs.first != 0 ? 2 : 1, &rq);
      own->bytes[HOI_KEY_TYPE] = pb->bytes[HOI_KEY_TYPE];
      own->bytes[HOI_KEY_VAL] = pb->bytes[HOI_KEY_VAL];
      if (rc == 0) break;
      const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
      if (kt == 8 && kv == 9) {
        eui_dfsrh(curr(), eui_srhrec());
        continue;
      }
      eui_cld(dd, &pb, letter, mode);
      return finish(kt == 3 && kv == 24 ? 0 : rc);
    }
    KOZ_PB *p = pb;
    EUI_SRH *rec = eui_srhrec();
    hoi_sr(8, 0, &p, kNameList, nullptr, rec->bname, 2, 13, rec->cname, 2, 13, rec->drname, 2, 13, rec->fname, 2,
           13, rec->dname, 2, 13, nullptr);
  } else {
    eui_dfsrh(curr(), eui_srhrec());
    pb = own;
  }
  auto close = [&](int result) {
    if (dialogue) eui_cld(dd, &pb, letter, mode);
    return finish(result);
  };
  const char *failed = nullptr;
  std::string msg;
  if (fs.op == 8) {
    if ((failed = eui_smodo(pb)) != nullptr) {
      msg = failed;
      if (dialogue) tell(pb, msg, 31, 8);
      return close(0);
    }
  }
  const bool del = fs.op == 7 && (fs.flags & 2) != 0;
  if (del && (fs.flags & 0x700) != 0) {
    // A container is deleted only when it is empty.
    EUI_SRH *rec = eui_srhrec();
    if (rec->result != nullptr) tlv_dall(rec->result);
    eui_srhcall(6, fs.flags);
    char content[8] = {};
    if (rec->result != nullptr && tlv_ritem(rec->result, TLV_TEXT, "KOZ_B06", sizeof content - 1, content) > 0 &&
        content[0] != '\0') {
      const char *key = (fs.flags & 0x100) != 0 ? "eu39" : (fs.flags & 0x200) != 0 ? "eu38" : "eu37";
      if (dialogue) tell(pb, textOf(key), 31, 8);
      return close(0);
    }
  }
  bool asked = false;
  if (del && dialogue) {
    const char *key = (fs.flags & 0x400) != 0 ? "eu88" : (fs.flags & 0x200) != 0 ? "eu89"
                      : (fs.flags & 0x100) != 0 ? "eu90" : "eu1";
    const auto k = tell(pb, textOf(key), 25, 16);
    if (k != std::make_pair(8, 5)) return close(0);
    asked = true;
  }
  const int op = fs.op == 4 ? 4 : fs.op;
  if ((failed = op == 6 ? nullptr : eui_srh(op, fs.flags)) != nullptr) {
    msg = failed;
    if (dialogue) tell(pb, msg, asked ? 25 : 31, 0);
    return close(0);
  }
  eui_defa(eui_srhrec(), curr(), 1);
  return close(0);
}

int eui_filing(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_filingc(dd, st != nullptr ? st->cmd : 0);
}

}  // extern "C"
