// System dialogue frame, questions, exit and cancel, free-text mode
// (veq/eui.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

EUI_ANSWER g_exit = nullptr;
EUI_ANSWER g_cancel = nullptr;
int g_exitCount = 0;
int g_cancelCount = 0;
int g_xcheck = -1;  // -1: not read yet

constexpr uint32_t kWarning = 16;
constexpr const char *kSet = "VEQ_SK";

bool option(char letter) {
  const char *opt = std::getenv("VEQ_OPT");
  return opt != nullptr && std::strchr(opt, letter) != nullptr;
}

const char *sysDir() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->objBase : nullptr;
}

void setKey(KOZ_PB *pb, uint8_t type, uint8_t value, int rc) {
  if (pb == nullptr) return;
  pb->bytes[HOI_KEY_TYPE] = type;
  pb->bytes[HOI_KEY_VAL] = value;
  if (rc >= 0) hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
}

// Shows text and waits for a key of the question soft keys.
void ask(const char *text, uint32_t icon, int level, uint8_t *type, uint8_t *value) {
  mlh_write(1, text, icon);
  *type = *value = 0;
  mlh_ack(MLH_ACKLEN, mlh_acklist(), type, value, level, kSet, sysDir());
  *value &= 0x7F;
}

// Writes the cancel mark "e^" into the model's step buffer.
void cancelMark(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || st->attr == nullptr) return;
  const char *fid = com_dmifid(34);
  if (fid == nullptr) return;
  tlv_ditem(st->attr, TLV_TEXT, fid);
  tlv_witem(st->attr, TLV_TEXT, fid, 3, "e^");
}

bool called(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return st != nullptr && st->called != nullptr;
}

bool modified(SSM_SD *sd) {
  if (sd == nullptr || (sd->type != SSM_DATA && sd->type != SSM_PLAIN)) return false;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *curr = root != nullptr ? root->curr : nullptr;
  char v[16] = {};
  if (curr == nullptr || tlv_ritem(curr, TLV_BYTES, "!modified", sizeof v - 1, v) < 0) return false;
  return std::strcmp(v, "+0") != 0;
}

}  // namespace

extern "C" {

int eui_missing(const char *key, const char *text) {
  if (text == nullptr || text[0] == '\0') return 1;
  const std::string t = text, k = key != nullptr ? key : "";
  const std::string tail = "Customizing text not found";
  return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0 &&
                 t.compare(0, k.size() + 1, k + ":") == 0
             ? 1
             : 0;
}

int eui_xcheck(int set) {
  if (g_xcheck < 0) g_xcheck = std::getenv("VEQ_PWIN") != nullptr ? 0 : 1;
  const int was = g_xcheck;
  if (set == 0 || set == 1) g_xcheck = set;
  return was;
}

int eui_exit(KOZ_PB *pb) {
  ++g_exitCount;
  if (g_exit != nullptr) return g_exit();
  if (option('q') || eui_xcheck(-1) == 0) return 1;
  const std::string text = hoi_custom("eu53");
  if (eui_missing("eu53", text.c_str())) return 1;
  for (;;) {
    uint8_t t = 0, v = 0;
    ask(text.c_str(), kWarning, 25, &t, &v);
    mlh_erase();
    if (t == 8 && v == 8) {
      uint8_t ht = 0, hv = 0;
      hth_dmlin(nullptr, &ht, &hv);
      continue;
    }
    if (t == 8 && v == 15) continue;
    if (t == 8 && v == 5) {
      setKey(pb, 8, 15, 3);
      return 1;
    }
    return 0;
  }
}

int eui_msg(const char *text, KOZ_PB *pb, KOZ_PB *caller, const char *set, int level, uint32_t icon) {
  for (;;) {
    if (text != nullptr) mlh_write(1, text, icon);
    uint8_t t = 0, v = 0;
    mlh_ack(MLH_ACKLEN, mlh_acklist(), &t, &v, set != nullptr ? level : 0, set, set != nullptr ? sysDir() : nullptr);
    v &= 0x7F;
    if (text != nullptr) mlh_erase();
    setKey(pb, t, v, -1);
    if (t == 8 && v == 8) {
      uint8_t ht = 0, hv = 0;
      hth_dmlin(nullptr, &ht, &hv);
      continue;
    }
    if (t == 8 && v == 15) {
      if (eui_exit(pb) == 1) {
        if (caller != nullptr && caller != pb) setKey(caller, t, v, -1);
        return 3;
      }
      continue;
    }
    return 0;
  }
}

int eui_cancel(HOI_DD *dd, int32_t stamp) {
  ++g_cancelCount;
  if (g_cancel != nullptr) return g_cancel();
  HOI_ROOT *root = hoi_cddr();
  if (dd == nullptr && root != nullptr) dd = root->cur;
  SSM_SD *sd = nullptr;
  int added = 0;
  bool mod = false;
  if (dd != nullptr) {
    ssm_cfps(dd, nullptr, nullptr, &sd);
    if (stamp != 0) added = dmi_edr(1, dd, static_cast<uint32_t>(stamp));
    mod = modified(sd);
  }
  KOZ_PB *pb = dd != nullptr ? dd->pb : nullptr;
  if (added == 0) {
    if (stamp != 0 && !mod) return 1;
    if (called(dd) && !mod) {
      cancelMark(dd);
      return 1;
    }
    if (option('x')) {
      const int r = eui_exit(pb);
      if (r == 1) cancelMark(dd);
      return r;
    }
    if (!option('X')) {
      vth_bekb(0);
      return 0;
    }
    if (!mod) return 1;
  }
  const char *key = added == 0 ? "eu85" : added == 1 ? "eu64" : "eu86";
  const std::string text = hoi_custom(key);
  if (eui_missing(key, text.c_str())) return 1;
  uint8_t t = 0, v = 0;
  for (;;) {
    ask(text.c_str(), kWarning, 25, &t, &v);
    mlh_erase();
    if (t == 8 && v == 8) {
      uint8_t ht = 0, hv = 0;
      hth_dmlin(nullptr, &ht, &hv);
      continue;
    }
    break;
  }
  if ((t == 8 && v == 5) || t > 22) {
    setKey(pb, 3, 24, 3);
    if (stamp == 0 && called(dd)) cancelMark(dd);
    return 1;
  }
  if (t == 8 && v == 9 && added > 0) return -1;
  return 0;
}

int eui_free(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (dd == nullptr && root != nullptr) dd = root->cur;
  if (root != nullptr && root->skey != nullptr) {
    for (const char *k : {"29", "22", "23"}) {
      const std::string key = std::string("dm_sk") + k, item = std::string("dmisk") + k;
      const std::string text = hoi_custom(key.c_str());
      tlv_ditem(root->skey, TLV_TEXT, item.c_str());
      tlv_witem(root->skey, TLV_TEXT, item.c_str(), static_cast<int32_t>(text.size() + 1), text.c_str());
    }
  }
  const std::string msg = hoi_custom("eu25");
  mlh_write(1, msg.c_str(), 0);
  uint8_t t = 0, v = 0;
  for (;;) {
    // The window is looked up for every key: the exit question's message
    // may have closed the one the previous key was read in.
    VTH_GLOB *g = vth_glob();
    VTH_LS *ls = g == nullptr ? nullptr : g->current != nullptr ? g->current : g->primary;
    t = v = 0;
    vth_kack(ls, 0, 0, -225, 0, nullptr, &t, &v, nullptr);
    v &= 0x7F;
    if ((t == 8 && v == 9) || (t == 3 && v == 24)) {
      vth_bekb(0);
      continue;
    }
    if (t == 8 && v == 15) {
      if (eui_exit(dd != nullptr ? dd->pb : nullptr) == 1) break;
      mlh_write(1, msg.c_str(), 0);
      continue;
    }
    break;
  }
  mlh_erase();
  slh_uhto(-1);
  DMI_STATE *st = dmi::state(dd);
  int rc;
  if (t == 12) {
    if (st != nullptr) st->cmd = v;
    rc = 0;
  } else if (t == 3 && v == 0 && (root == nullptr || root->signal == 0)) {
    if (dd != nullptr) hoi_pbput32(dd->pb, HOI_EXT_RC, 7);
    rc = 4;
  } else {
    if (st != nullptr) dmi_switch(dd, 1, t == 3 && v == 0 ? 'E' : st->pmode != 0 ? st->pmode : 'E');
    rc = 3;
  }
  if (dd != nullptr) hoi_pbput32(dd->pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

int eui_dattr(HOI_DD *) { return 0; }
int eui_sattr(HOI_DD *) { return 0; }

int eui_dlg(const char *title, const char *dialogName, KOZ_PB **pb, SLH_MODE **mode) {
  if (pb == nullptr) return 90;
  *pb = nullptr;
  int rc = hoi_sr(1, 0, pb, 0);
  if (rc != 0) return rc;
  SLH_MODE *saved = slh_stmo();
  if (mode != nullptr) *mode = saved;
  hoi_pbput16(*pb, HOI_CUR_ROW, 1);
  hoi_pbput16(*pb, HOI_CUR_COL, 1);
  rc = hoi_func(0x8002, 1, pb);
  if (rc == 0) {
    // The system dialogue's forms come from the runtime's object directory.
    HOI_ROOT *root = hoi_cddr();
    HOI_DD *nd = hoi_ddget(hoi_pbu16(*pb, HOI_DIAL_NO), nullptr);
    if (nd != nullptr && nd->dirPath == nullptr && root != nullptr && root->objBase != nullptr)
      nd->dirPath = strdup(root->objBase);
    const char *t = title != nullptr ? title : "";
    hoi_sr(3, 0x80, pb, t, 0xC714, static_cast<int>(std::strlen(t) + 1));
    std::memset((*pb)->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    if (dialogName != nullptr)
      std::memcpy((*pb)->bytes + HOI_SEC, dialogName, std::min<size_t>(std::strlen(dialogName), HOI_SEC_SIZE - 1));
    (*pb)->bytes[HOI_SEC_PLACE] = 17;
    rc = hoi_func(0x4007, dialogName != nullptr ? 1u : 0x80000201u, pb);
    if (rc != 0) hoi_func(0x8003, 0x4000, pb);
  }
  if (rc != 0) {
    hoi_sr(2, 0, pb);
    *pb = nullptr;
    slh_remo(saved);
    if (mode != nullptr) *mode = nullptr;
  }
  return rc;
}

int eui_mdlg(const char *title, KOZ_PB **pb, SLH_MODE **mode) { return eui_dlg(title, nullptr, pb, mode); }

int eui_cld(HOI_DD *dd, KOZ_PB **pb, int letter, SLH_MODE *mode) {
  KOZ_PB *own = dd != nullptr ? dd->pb : nullptr;
  const uint16_t row = own != nullptr ? hoi_pbu16(own, HOI_CUR_ROW) : 0;
  const uint16_t col = own != nullptr ? hoi_pbu16(own, HOI_CUR_COL) : 0;
  if (letter != 0 && dmi::state(dd) != nullptr) {
    const int left = dmi_switch(dd, 1, letter);
    dmi::state(dd)->pmode = static_cast<char>(left);
  }
  if (pb != nullptr && *pb != nullptr) {
    hoi_func(0x8003, 0x4000, pb);
    hoi_sr(2, 0, pb);
    *pb = nullptr;
  }
  if (mode != nullptr) slh_remo(mode);
  if (own != nullptr) {
    hoi_pbput16(own, HOI_CUR_ROW, row);
    hoi_pbput16(own, HOI_CUR_COL, col);
  }
  return 0;
}

EUI_ANSWER eui_setexit(EUI_ANSWER fn) {
  EUI_ANSWER old = g_exit;
  g_exit = fn;
  return old;
}

EUI_ANSWER eui_setcancel(EUI_ANSWER fn) {
  EUI_ANSWER old = g_cancel;
  g_cancel = fn;
  return old;
}

int eui_exitCount(void) { return g_exitCount; }
int eui_cancelCount(void) { return g_cancelCount; }

}  // extern "C"
