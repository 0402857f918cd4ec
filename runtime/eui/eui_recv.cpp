// System-dialogue receive loop, the exit handlers of its name fields, the
// list key and the access rights of a filed object (veq/eui.h).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/mlh.h"
#include "veq/srh.h"
#include "veq/tlv_levl.h"
#include "veq/vth_key.h"

namespace {

EUI_SRH g_rec{};
uint8_t *g_block = nullptr;  // the filing handler's block while no interpreter runs
HOI_DD *g_for = nullptr;     // the dialogue whose document the filing dialogue files

constexpr int kRecvNameRoom = 12;

const char *recvText(const char *key) { return hoi_custom(key); }

bool badName(const char *field) {
  return field != nullptr && (std::strchr(field, '/') != nullptr || std::strchr(field, '\\') != nullptr);
}

void recvSetName(char *dest, const char *field) {
  std::memset(dest, 0, kRecvNameRoom + 1);
  if (field != nullptr) std::strncpy(dest, field, kRecvNameRoom);
}

bool recvIs(const EUI_FREQ *rq, int group, int cmd) { return rq != nullptr && rq->cmd_group == group && rq->cmd == cmd; }

// Puts texts into fields of the form (names "a\0b\0\0") and sends the form.
void putFields(KOZ_PB *pb, const char *names, const std::vector<std::string> &values) {
  KOZ_PB *p = pb;
  switch (values.size()) {
    case 1: hoi_sr(7, 0x80, &p, names, nullptr, values[0].c_str(), 2, nullptr); break;
    case 5:
      hoi_sr(7, 0x80, &p, names, nullptr, values[0].c_str(), 2, values[1].c_str(), 2, values[2].c_str(), 2,
             values[3].c_str(), 2, values[4].c_str(), 2, nullptr);
      break;
    default: return;
  }
  hoi_func(5, 0x1000, &p);
}

// Document (level 0x800) and the containers' common rule.
const char *container(const char *field, EUI_FREQ *rq, char *name, int level, int outer, const char *exists,
                      const char *missing) {
  if (badName(field)) return recvText("eu83");
  recvSetName(name, field);
  const bool found = eui_srhcall(6, level + 0x10) == 0;
  if (recvIs(rq, 7, level + 2)) return found && eui_srhcall(6, level + 0x20) != 0 ? recvText("eu74") : nullptr;
  if (recvIs(rq, 7, level + 1)) {
    if (found) return recvText(exists);
    return eui_srhcall(6, outer + 0x20) != 0 ? recvText("eu74") : nullptr;
  }
  return found ? nullptr : recvText(missing);
}

const char *lookup(KOZ_PB *pb, const char *field, char *name, int level, const char *missing) {
  if (badName(field)) return recvText("eu83");
  recvSetName(name, field);
  const int r = eui_srhcall(8, level + 1);
  if (r == 2) return recvText(missing);
  if (r != 0) return recvText("eu74");
  return eui_gmodo(pb);
}

const char *none(KOZ_PB *, const char *, EUI_FREQ *) { return nullptr; }

std::string cfId(const KOZ_PB *pb) {
  const auto *id = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
  return std::string(id, strnlen(id, HOI_CF_ID_SIZE - 1));
}

void putCfId(KOZ_PB *pb, const std::string &v) {
  std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(pb->bytes + HOI_CF_ID, v.data(), std::min<size_t>(v.size(), HOI_CF_ID_SIZE - 1));
}

// Keeps the entries chosen in the list of pb's dialogue (0xD410) as the
// request's list, for deleting them one after the other.
void keepSelection(KOZ_PB *pb, EUI_FREQ *rq) {
  HOI_PBD *d = hoi_fpbd(pb);
  const TLV_ITEMREF *sel = d != nullptr && d->level != nullptr ? tlv_sitem(d->level, 0xD410, nullptr) : nullptr;
  if (sel == nullptr) return;
  const uint8_t *end = sel->item + tlv_length(sel->item);
  if (rq->list != nullptr) tlv_close(rq->list);
  rq->list = tlv_open(nullptr, static_cast<int32_t>(end - sel->item) + 64, 0, nullptr, 0, nullptr);
  if (rq->list == nullptr || tlv_wnid(rq->list, 0xD410, static_cast<int32_t>(end - sel->value), sel->value) == nullptr) {
    if (rq->list != nullptr) tlv_close(rq->list);
    rq->list = nullptr;
    return;
  }
  rq->list_open = 1;
}

void recvCloseList(EUI_FREQ *rq) {
  if (rq == nullptr) return;
  if (rq->list != nullptr) tlv_close(rq->list);
  rq->list = nullptr;
  rq->list_open = 0;
}

}  // namespace

extern "C" {

const EUI_XFN eui_xtab[eui_xtsize] = {none,    none,    eui_x03, eui_x04, eui_x05, eui_x06, eui_x07,
                                      eui_x08, eui_x09, eui_x10, eui_x11, eui_x12, eui_x13};

EUI_SRH *eui_srhrec(void) { return &g_rec; }

HOI_DD *eui_srhfor(HOI_DD *dd) {
  HOI_DD *const was = g_for;
  g_for = dd;
  return was;
}

uint8_t **eui_srhpb(void) { return dmi_global != nullptr ? &dmi_global->filing : &g_block; }

int eui_srhcall(int type, int flags) {
  uint8_t **block = eui_srhpb();
  if (*block == nullptr) return 90;
  srh_puttext(*block, SRH_DB, g_rec.bname);
  srh_puttext(*block, SRH_CA, g_rec.cname);
  srh_puttext(*block, SRH_DR, g_rec.drname);
  srh_puttext(*block, SRH_FO, g_rec.fname);
  srh_puttext(*block, SRH_DO, g_rec.dname);
  return eui_srhrun(type, flags);
}

int eui_srhrun(int type, int flags) {
  uint8_t **block = eui_srhpb();
  if (*block == nullptr) return 90;
  // Every request starts clean: the codes of the last answer and the names
  // it listed do not travel with the next one.
  srh_put16(*block, SRH_RC, 0);
  srh_put32(*block, SRH_XC, 0);
  if (TLV_ADM *answer = tlv_gbid("veqdoc", 0, 0)) {
    while (tlv_ditem(answer, TLV_TEXT, "KOZ_B06") == 0) {
    }
  }
  // The filing subroutine is the application's: it runs as from the
  // dialogue whose document is filed, not from the system dialogue.
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *const was = root != nullptr ? root->cur : nullptr;
  if (root != nullptr && g_for != nullptr) root->cur = g_for;
  const int rc = srh_func(type, flags, block);
  if (root != nullptr) root->cur = was;
  g_rec.result = srh_level();
  g_rec.kind = rc;
  g_rec.status = *block != nullptr ? srh_s32(*block, SRH_XC) : 0;
  return rc;
}

const char *eui_x03(KOZ_PB *, const char *field, EUI_FREQ *rq) {
  if (badName(field)) return recvText("eu83");
  recvSetName(g_rec.dname, field);
  if (recvIs(rq, 4, 1)) {
    if (eui_srhcall(6, 0x810) == 0) return recvText("eu6");
    return eui_srhcall(6, 0x420) != 0 ? recvText("eu74") : nullptr;
  }
  int flags = 0;
  if (recvIs(rq, 4, 3)) flags = 0x840;
  else if (recvIs(rq, 4, 2) || recvIs(rq, 7, 0x802)) flags = 0x820;
  else return nullptr;
  const int r = eui_srhcall(6, flags);
  return r == 2 ? recvText("eu7") : r != 0 ? recvText("eu74") : nullptr;
}

const char *eui_x04(KOZ_PB *, const char *field, EUI_FREQ *rq) {
  return container(field, rq, g_rec.fname, 0x400, 0x200, "eu8", "eu9");
}
const char *eui_x05(KOZ_PB *, const char *field, EUI_FREQ *rq) {
  return container(field, rq, g_rec.cname, 0x100, 0x80, "eu35", "eu36");
}
const char *eui_x06(KOZ_PB *, const char *field, EUI_FREQ *rq) {
  return container(field, rq, g_rec.drname, 0x200, 0x100, "eu33", "eu34");
}

const char *eui_x07(KOZ_PB *pb, const char *field, EUI_FREQ *) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *form = root != nullptr ? root->form : nullptr;
  if (form == nullptr || field == nullptr) return nullptr;
  TLV_ADM *var = tlv_lor(form, TLV_NAMEDCONS, field, nullptr);
  if (var == nullptr) return nullptr;
  char pic[256] = {};
  if (tlv_ritem(var, 0xCC00, "pic", sizeof pic - 1, pic) > 0 && pic[0] != '\0') putFields(pb, "pic\0", {pic});
  tlv_close(var);
  return nullptr;
}

const char *eui_x08(KOZ_PB *pb, const char *field, EUI_FREQ *) { return lookup(pb, field, g_rec.dname, 0x800, "eu7"); }
const char *eui_x09(KOZ_PB *pb, const char *field, EUI_FREQ *) { return lookup(pb, field, g_rec.fname, 0x400, "eu9"); }
const char *eui_x10(KOZ_PB *pb, const char *field, EUI_FREQ *) {
  return lookup(pb, field, g_rec.drname, 0x200, "eu34");
}
const char *eui_x11(KOZ_PB *pb, const char *field, EUI_FREQ *) {
  return lookup(pb, field, g_rec.cname, 0x100, "eu36");
}
const char *eui_x12(KOZ_PB *, const char *, EUI_FREQ *) { return nullptr; }
const char *eui_x13(KOZ_PB *, const char *, EUI_FREQ *) { return nullptr; }

const char *eui_gmodo(KOZ_PB *pb) {
  TLV_ADM *sub = g_rec.result != nullptr ? tlv_lor(g_rec.result, 0xD401, nullptr, nullptr) : nullptr;
  if (sub == nullptr) return recvText("eu3");
  char mode[32] = {}, uid[32] = {}, gid[32] = {};
  tlv_ritem(sub, TLV_BYTES, "mode", sizeof mode - 1, mode);
  tlv_ritem(sub, TLV_BYTES, "uid", sizeof uid - 1, uid);
  tlv_ritem(sub, TLV_BYTES, "gid", sizeof gid - 1, gid);
  tlv_close(sub);
  // The mode must be an octal number of at most 12 bits.
  const char *m = mode[0] == '+' ? mode + 1 : mode;
  if (*m == '\0' || std::strspn(m, "01234567") != std::strlen(m) || std::strlen(m) > 4) return recvText("eu3");
  const long bits = std::strtol(m, nullptr, 8);
  auto word = [](bool r, bool w) {
    return std::string(recvText(r && w ? "eu77" : r ? "eu75" : w ? "eu76" : "eu78"));
  };
  const std::string own = word(bits & 0x100, bits & 0x080);
  const std::string grp = word(bits & 0x020, bits & 0x010);
  const std::string oth = word(bits & 0x004, bits & 0x002);
  putFields(pb, "owacc\0gracc\0otacc\0owner\0group\0",
            {own, grp, oth, std::to_string(std::atol(uid)) + " ", std::to_string(std::atol(gid)) + " "});
  return nullptr;
}

const char *eui_xlist(KOZ_PB *pb, EUI_FREQ *rq) {
  const std::string field = cfId(pb);
  if (rq != nullptr && rq->list_mode != 0) return recvText("eu56");
  int level = 0;
  const char *title = nullptr;
  if (field.rfind("dn", 0) == 0) level = 0x400, title = "eu20";
  else if (field.rfind("dr", 0) == 0) level = 0x100, title = "eu18";
  else if (field.rfind("f", 0) == 0) level = 0x200, title = "eu19";
  else if (field.rfind("c", 0) == 0) level = 0x80, title = "eu40";
  if (level == 0) {
    vth_bekb(0);  // no level to list: input goes on
    return nullptr;
  }
  KOZ_PB *p = pb;
  if (hoi_func(4, 0x4001, &p) != 0) return nullptr;
  hoi_sr(8, 0, &p, "bname\0cname\0drname\0fname\0dname\0", nullptr, g_rec.bname, 2, 13, g_rec.cname, 2, 13,
         g_rec.drname, 2, 13, g_rec.fname, 2, 13, g_rec.dname, 2, 13, nullptr);
  if (const int r = eui_srhcall(6, level); r != 0) {
    const char *key = eui_srhkey(g_rec.kind, r, level);
    return key != nullptr ? recvText(key) : nullptr;
  }
  hoi_pbput16(pb, HOI_CUR_ROW, 1);
  hoi_pbput16(pb, HOI_CUR_COL, 31);
  if (const char *empty = eui_list(pb, recvText(title)); empty != nullptr) return empty;
  const bool keep = recvIs(rq, 7, 0x802) && level == 0x400;
  if (hoi_func(0x204, keep ? 2 : 0, &p) != 0) {
    if (p->bytes[HOI_KEY_TYPE] == 3 && p->bytes[HOI_KEY_VAL] == 24) {
      hoi_func(0x8003, 0x2000, &p);
      putCfId(pb, field);
      hoi_pbput32(pb, HOI_RC, 2);
    }
    return nullptr;
  }
  const std::string chosen = cfId(pb);
  if (keep && rq != nullptr) keepSelection(p, rq);
  hoi_func(0x8003, 0x2000, &p);
  putCfId(pb, field);
  const std::string names = field + std::string(1, '\0');
  KOZ_PB *q = pb;
  hoi_sr(7, 0x80, &q, names.c_str(), nullptr, chosen.substr(0, kRecvNameRoom).c_str(), 2, nullptr);
  hoi_func(5, 0x1000, &q);
  hoi_pbput32(pb, HOI_RC, 7);
  return nullptr;
}

int eui_receiv(KOZ_PB *pb, int mode, EUI_FREQ *rq) {
  if (pb == nullptr) return 90;
  int rc = mode == 2 ? 2 : 0;
  if (mode != 2) putCfId(pb, "");
  recvCloseList(rq);
  KOZ_PB *p = pb;
  for (;;) {
    hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
    hoi_func(4, 0x4000, &p);
    rc = static_cast<int>(hoi_pbu32(pb, HOI_RC));
    uint8_t kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (rq != nullptr && rq->list_open == 1 && !(kt == 8 && kv == 5)) recvCloseList(rq);
    if ((rc == 0 || rc == 3) && kt == 12) {
      const char *msg = nullptr;
      std::string kept;
      if (kv == '+') {
        msg = eui_xlist(pb, rq);
        if (msg != nullptr) kept = msg;
        rc = static_cast<int>(hoi_pbu32(pb, HOI_RC));
        if (rc == 0) rc = 3;
      } else if (kv == ',' || kv == '-') {
        const std::string t = recvText(kv == ',' ? "eu57" : "eu58");
        hoi_sr(7, 0x80, &p, "dname\0", nullptr, t.substr(0, kRecvNameRoom).c_str(), 2, nullptr);
        hoi_func(5, 0x1000, &p);
        hoi_sr(9, 0x10, &p);
        hoi_sr(5, 0x80, &p, "dbname\0");
        hoi_func(5, 0x1012, &p);
        rc = 3;
        if (rq != nullptr) rq->list_mode = kv == ',' ? 2 : 3;
      } else {
        rc = 3;
      }
      kt = pb->bytes[HOI_KEY_TYPE];
      kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
      if (kt == 8 && kv == 15) {
        rc = 3;
        break;
      }
      if (msg == nullptr) continue;
      bool end = false;
      for (;;) {
        if (eui_msg(kept.c_str(), pb, nullptr, "VEQ_SK", 31, 8) == 3) {
          rc = 3;
          end = true;
          break;
        }
        const uint8_t at = pb->bytes[HOI_KEY_TYPE], av = pb->bytes[HOI_KEY_VAL] & 0x7F;
        if (at == 8 && av == 7) {
          rc = 1;
          break;
        }
        if (at == 8 && (av == 9 || av == 15)) {
          rc = 3;
          end = true;
          break;
        }
        vth_bekb(0);
      }
      if (end) break;
      continue;
    }
    if (rc == 0 || rc == 3) {
      if (kt == 8 && (kv == 4 || kv == 1 || kv == 11 || kv == 12 || kv == 8 || kv == 14)) {
        rc = 2;
        continue;
      }
      if (kt == 8 && kv == 15) {
        if (eui_exit(pb) == 1) break;
        rc = 2;
        continue;
      }
      break;
    }
    if (rc == 4) {
      const int exitNo = hoi_pbu16(pb, HOI_EXIT_NO);
      if (hoi_pbu32(pb, HOI_EXT_RC) == 7 || exitNo < 1 || exitNo > eui_xtsize) break;
      char fid[258] = {};
      if (hoi_sr(8, 0, &p, "!FID\0", nullptr, fid, 2, 257, nullptr) != 0) break;
      hoi_sr(9, 0x10, &p);  // the hand-out is read
      const char *msg = eui_xtab[exitNo - 1](pb, fid, rq);
      if (msg != nullptr) {
        const std::string m = msg;
        mlh_write(1, m.c_str(), exitNo == 3 ? 2 : 8);
        rc = exitNo == 3 ? 8 : 6;
        continue;
      }
      rc = static_cast<int>(hoi_pbu32(pb, HOI_RC));
      if (rc > 4) break;
      rc = 4;
      continue;
    }
    break;
  }
  if (rq != nullptr && rq->list_open == 1 && rc != 0) recvCloseList(rq);
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

}  // extern "C"

std::string eui_answer(void) {
  TLV_ADM *answer = tlv_gbid("veqdoc", 0, 0);
  const TLV_ITEMREF *r = answer != nullptr ? tlv_sitem(answer, TLV_TEXT, "KOZ_B06") : nullptr;
  if (r == nullptr || r->value == nullptr) return {};
  const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
  if (r->value >= end) return {};
  return std::string(reinterpret_cast<const char *>(r->value),
                     strnlen(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value)));
}
