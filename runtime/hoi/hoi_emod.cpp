// Event dialogue models: hoi_imod starts an event dialogue on top of the
// interrupted one and hands it the interrupted state in "veqint"; hoi_kmod
// ends it and carries its answer ("veqint" and the four return buffers)
// back into the dialogue below. The block below keeps its own rc through
// the calls that hoi_kmod makes on its behalf (closing the event dialogue,
// sending section input), so that an answer that leaves rc unchanged hands
// back the interrupted result.
//
// "veqint", "retstep", "retsect", "retdial" and "retcurr" are local-scope
// user buffers listed in the event dialogue's buffer lists: they carry its
// number, and they are closed with it when it is closed some other way
// than by hoi_kmod. hoi_kmod takes them off the lists before it closes the
// event dialogue, so that it can still read them afterwards.
#include "veq/hoi_item.h"
#include "veq/hoi_emod.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "veq/bind_env.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/tlv_levl.h"
#include "veq/vth_evme.h"

namespace {

constexpr int kModelMax = 32;
constexpr int32_t kIntSize = 1024;
constexpr int32_t kRetSize = 512;
constexpr uint16_t kDirItem = 0xC704;
constexpr uint16_t kTextLines = 0xC715;
constexpr uint16_t kFieldLevel = 0xD401;
constexpr const char *kBufNames[] = {"veqint", "retstep", "retsect", "retdial", "retcurr"};
enum { kVeqint, kRetstep, kRetsect, kRetdial, kRetcurr, kBufCount };

// Blocks that hoi_imod allocated for its event dialogues; hoi_kmod frees
// only these (an event dialogue opened with a caller's block keeps it).
std::set<KOZ_PB *> g_ownBlocks;


// The number in the item named name: true with *value set, else false.
bool itemNumber(TLV_ADM *h, const char *name, long *value) {
  const char *text = hoi_itext(h, name);
  if (text == nullptr) return false;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return false;
  *value = v;
  return true;
}

std::string fmt(const char *format, long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

int16_t s16(const KOZ_PB *pb, uint32_t off) { return static_cast<int16_t>(hoi_pbu16(pb, off)); }

// A text field of the block, at most room - 1 characters.
std::string field(const KOZ_PB *pb, uint32_t off, size_t room) {
  const char *p = reinterpret_cast<const char *>(pb->bytes + off);
  return std::string(p, strnlen(p, room - 1));
}

void putField(KOZ_PB *pb, uint32_t off, size_t room, const std::string &text) {
  char *p = reinterpret_cast<char *>(pb->bytes + off);
  std::memset(p, 0, room);
  std::memcpy(p, text.data(), text.size() < room - 1 ? text.size() : room - 1);
}

// A soft-key item ("FIL%d", "MOD%d") of key: the current "curr", else the
// current "dial", else the soft-key buffer (the root's "skey", else the
// current "curr"); empty when none holds it.
std::string softKeyItem(HOI_ROOT *root, const char *prefix, int key) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", prefix, key);
  TLV_ADM *keys = root->skey != nullptr ? root->skey : root->curr;
  for (TLV_ADM *h : {root->curr, root->dial, keys}) {
    const char *text = hoi_itext(h, name);
    if (text != nullptr && text[0] != '\0') return text;
  }
  return std::string();
}

std::string withKoz(std::string dir) {
  const size_t at = dir.find(".koz");
  if (at == std::string::npos || at + 4 != dir.size()) dir += ".koz";
  return dir;
}

// A user buffer of local scope listed in the current dialogue's lists.
TLV_ADM *openListed(const char *name, int32_t size) {
  TLV_ADM *h = tlv_openUsr(name, 3, size);
  if (h != nullptr) hoi_ddBuf_insert(h, 3);
  return h;
}

// The listed local buffer of dd named name, or null.
TLV_ADM *listed(HOI_DD *dd, const char *name) {
  if (dd == nullptr || dd->bufList == nullptr) return nullptr;
  for (int i = 0; i < hoi_ddBuf_size(dd->bufList, 3); ++i) {
    TLV_ADM *h = hoi_ddBuf_at(dd->bufList, 3, i);
    if (h != nullptr && h->name != nullptr && std::strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

const char *secTypeName(int type) {
  static const char *const names[] = {"D", "P", "L", "T", "R", "B"};
  return type >= 0 && type < 6 ? names[type] : nullptr;
}

// The items of the interrupted state.
int writeVeqint(TLV_ADM *vi, const KOZ_PB *pb, HOI_DD *base, TLV_ADM *curr, bool softKeyOrSignal) {
  const int rc = s16(pb, HOI_RC);
  const int secType = s16(pb, HOI_SEC_TYPE);
  int ec = rc;
  if (rc == 0 && secType == 0) ec = 1;
  const bool signal = rc == 4 && static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)) == 5;
  if (softKeyOrSignal || signal) ec = 1;

  bool ok = true;
  auto num = [&](const char *name, const std::string &v) { ok = ok && tlv_witem(vi, TLV_NUMBER, name, 0, v.c_str()); };
  auto txt = [&](const char *name, const std::string &v) { ok = ok && tlv_witem(vi, TLV_TEXT, name, 0, v.c_str()); };
  num("rc", fmt("%+ld", rc));
  num("ec", fmt("%+ld", ec));
  num("ext_rc", fmt("%+ld", static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC))));
  num("dial_no", fmt("%+ld", s16(pb, HOI_DIAL_NO)));
  num("form_no", fmt("%+ld", s16(pb, HOI_FORM_NO)));
  num("sec_seq_no", fmt("%+ld", s16(pb, HOI_SEC_SEQ_NO)));
  num("cur_row", fmt("%+ld", s16(pb, HOI_CUR_ROW)));
  num("cur_col", fmt("%+ld", s16(pb, HOI_CUR_COL)));
  num("exit_no", fmt("%+ld", s16(pb, HOI_EXIT_NO)));
  num("key_type", fmt("%+ld", pb->bytes[HOI_KEY_TYPE]));
  num("key_val", fmt("%+ld", pb->bytes[HOI_KEY_VAL]));
  txt("sec", field(pb, HOI_SEC, HOI_SEC_SIZE));
  txt("cf_id", field(pb, HOI_CF_ID, HOI_CF_ID_SIZE));
  if (const char *name = secTypeName(secType)) {
    txt("sec_type", name);
  } else {
    num("sec_type", fmt("%+ld", secType));
  }
  const char state = static_cast<char>(pb->bytes[HOI_CUR_STATE]);
  txt("cur_state", std::string(state != '\0' ? 1 : 0, state));

  // Section input of the base dialogue's data area.
  TLV_ADM *area = base != nullptr ? base->level : nullptr;
  if (area != nullptr && secType == 1) {
    if (TLV_ITEMREF *ref = tlv_sitem(area, kTextLines, nullptr)) {
      const uint8_t *end = ref->item + tlv_length(ref->item);
      const char *p = reinterpret_cast<const char *>(ref->value);
      txt("inp", std::string(p, strnlen(p, static_cast<size_t>(end - ref->value))));
    }
  } else if (area != nullptr && secType == 0) {
    if (TLV_ADM *lv = tlv_lor(area, kFieldLevel, nullptr, nullptr)) {
      const char *inp = hoi_itext(lv, "!FID");
      const char *orm = hoi_itext(lv, "!ORM");
      const char *fid = hoi_itext(lv, "!PRE");
      if (inp != nullptr) txt("inp", inp);
      if (orm != nullptr) txt("orm", orm);
      if (fid != nullptr) txt("fid", fid);
      tlv_close(lv);
    }
  }
  static const char *const fromCurr[][2] = {{"dir", "!dir"}, {"obj", "!obj"}, {"steptype", "!steptype"},
                                             {"stepid", "!stepid"}, {"stepcmt", "!stepcmt"}};
  for (const auto &pair : fromCurr) {
    if (const char *v = hoi_itext(curr, pair[1])) txt(pair[0], v);
  }
  return ok ? 0 : 51;
}

// Applies the answer of "veqint" (null: none) to the block below.
void applyAnswer(TLV_ADM *vi, KOZ_PB *pb) {
  const bool execute = hoi_pbu16(pb, HOI_MAIN_FUN) == 0x400A;
  if (vi == nullptr) {
    if (execute) hoi_pbput32(pb, HOI_SUB_FUN, 0x4000);
    return;
  }
  long v = 0;
  if (itemNumber(vi, "cur_row", &v)) hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(v));
  if (itemNumber(vi, "cur_col", &v)) hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(v));
  if (itemNumber(vi, "key_type", &v)) pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(v);
  if (itemNumber(vi, "key_val", &v)) pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(v);
  if (const char *cf = hoi_itext(vi, "cf_id")) putField(pb, HOI_CF_ID, HOI_CF_ID_SIZE, cf);

  const char *retfunc = hoi_itext(vi, "retfunc");
  if (retfunc == nullptr) {
    if (execute) {
      hoi_pbput32(pb, HOI_SUB_FUN, 0x4000);
      if (itemNumber(vi, "ec", &v)) hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(v));
    }
    return;
  }
  static const struct {
    const char *name;
    uint32_t subFun;
  } kKeep[] = {{"postproc", 0x8000}, {"endstep", 0x1000}, {"nextstep", 0x802},
               {"restart", 0x10000}, {"viewstate", 0x2000}};
  for (const auto &e : kKeep) {
    if (std::strcmp(retfunc, e.name) == 0) {
      hoi_pbput32(pb, HOI_SUB_FUN, e.subFun);
      return;
    }
  }
  static const char *const kField[] = {"firstfld", "currfld", "cfidfld", "nextfld", "currkey", "cursfld",
                                       "errhand",  "chkkey",  "wrnhand", "cfidcurs", "cfidkey"};
  for (int i = 0; i < static_cast<int>(sizeof kField / sizeof kField[0]); ++i) {
    if (std::strcmp(retfunc, kField[i]) == 0) {
      hoi_pbput32(pb, HOI_SUB_FUN, 0x4000);
      hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(i));
      return;
    }
  }
  if (std::strcmp(retfunc, "quit") == 0 || std::strcmp(retfunc, "exit") == 0) {
    if (HOI_ROOT *root = hoi_cddr()) root->closeEvents = 1;
    return;
  }
  hoi_pbput32(pb, HOI_SUB_FUN, 0x4000);
  if (itemNumber(vi, "rc", &v)) hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(v));
}

bool hasItems(TLV_ADM *h) { return h != nullptr && tlv_sstart(h) != nullptr; }

void copyInto(TLV_ADM *from, TLV_ADM *to) {
  if (hasItems(from) && to != nullptr) tlv_cprepl(from, to);
}

// Hands the section input of the event's answer to the section of the
// dialogue below (now current).
void sectionInput(KOZ_PB **pbp, TLV_ADM *retsect, TLV_ADM *vi) {
  KOZ_PB *pb = *pbp;
  const uint16_t mainFun = hoi_pbu16(pb, HOI_MAIN_FUN);
  const uint32_t subFun = hoi_pbu32(pb, HOI_SUB_FUN);
  const uint16_t rc = hoi_pbu16(pb, HOI_RC);
  const int secType = s16(pb, HOI_SEC_TYPE);
  const char *retinp = hoi_itext(vi, "retinp");
  const std::string inp = retinp != nullptr ? retinp : "";
  if (secType == 0 && (hasItems(retsect) || retinp != nullptr)) {
    HOI_PBD *d = hoi_fpbd(pb);
    if (d == nullptr) return;
    TLV_ADM *lv = tlv_low(d->level, kFieldLevel, nullptr, nullptr);
    if (lv == nullptr) return;
    copyInto(retsect, lv);
    if (retinp != nullptr) tlv_witem(lv, TLV_TEXT, "!FID", 0, inp.c_str());
    tlv_lcl(lv);
    hoi_func(5, 0x1000, pbp);
  } else if (secType == 1 && retinp != nullptr) {
    hoi_sr(18, 0x80, pbp, inp.c_str(), 0);
    hoi_func(0x105, 2, pbp);
  } else {
    return;
  }
  hoi_pbput16(*pbp, HOI_MAIN_FUN, mainFun);
  hoi_pbput32(*pbp, HOI_SUB_FUN, subFun);
  hoi_pbput16(*pbp, HOI_RC, rc);
}

}  // namespace

extern "C" {

int hoi_imod(KOZ_PB *pb, const char *directory, const char *model, const char *callerRef,
             TLV_ADM *param) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *cur = root != nullptr ? root->cur : nullptr;
  auto dropParam = [&] {
    if (param != nullptr) tlv_close(param);
    param = nullptr;
  };
  if (cur == nullptr || pb == nullptr) {
    dropParam();
    return 97;
  }
  HOI_DD *base = cur->base != nullptr ? cur->base : cur;

  KOZ_PB *ev = nullptr;
  int rc = hoi_sr(1, 0, &ev, 0);
  if (rc != 0) {
    dropParam();
    return rc;
  }

  // The soft-key items are those of the interrupted dialogue's buffers.
  const bool given = (directory != nullptr && directory[0] != '\0') || (model != nullptr && model[0] != '\0');
  const int key = pb->bytes[HOI_KEY_VAL];
  std::string dir, name;
  if (given) {
    dir = directory != nullptr ? directory : "";
    name = model != nullptr ? model : "";
  } else {
    dir = softKeyItem(root, "FIL", key);
    if (dir.empty() && cur->modelDir != nullptr) dir = cur->modelDir;
    if (dir.empty()) {
      const char *sdir = com_genv("VEQ_SDIR");
      if (sdir != nullptr) dir = sdir;
    }
    name = softKeyItem(root, "MOD", key);
    if (name.empty()) {
      dropParam();
      hoi_pbfree(&ev);
      return 95;
    }
  }
  if (name.size() > kModelMax) name.resize(kModelMax);
  hoi_pbclr(ev, 0x10);
  if (!dir.empty()) {
    dir = withKoz(dir);
    if (hoi_bfput(ev, dir.c_str(), kDirItem, 0) != 0) {
      dropParam();
      hoi_pbfree(&ev);
      return 51;
    }
  }

  // Open the event dialogue; it becomes current.
  KOZ_PB *opened = ev;
  rc = hoi_func(0x8002, 0x40020081, &opened);
  HOI_DD *evDd = root->cur;
  if (rc == 0 && (evDd == nullptr || evDd == cur || evDd->pb != ev)) rc = 26;
  if (rc != 0) {
    dropParam();
    hoi_pbfree(&ev);
    if (root->cur != cur) hoi_ucur(cur, nullptr);
    return rc;
  }
  g_ownBlocks.insert(ev);

  std::snprintf(evDd->refName, sizeof evDd->refName, "%s", callerRef != nullptr ? callerRef : "");
  if (evDd->curr != nullptr) {
    tlv_witem(evDd->curr, TLV_NUMBER, "!dial_no", 0, fmt("%+ld", evDd->dialNo).c_str());
    tlv_witem(evDd->curr, TLV_TEXT, "!dial_ref", 0, evDd->refName);
    tlv_witem(evDd->curr, TLV_TEXT, "!dial_type", 0, "event");
  }
  if (param != nullptr) {
    if (TLV_ADM *local = listed(evDd, "veqLocal")) tlv_cprepl(param, local);
    dropParam();
  }
  evDd->base = base;
  evDd->stack = cur;
  evDd->groupNo = base->groupNo;
  base->stack = evDd;
  if (HOI_DD *parallel = hoi_ddge_curParallel()) vth_dial(parallel->dialNo, evDd->dialNo);

  // The interrupted state, the model, the return buffers, the inherited
  // buffers.
  TLV_ADM *vi = openListed(kBufNames[kVeqint], kIntSize);
  rc = vi != nullptr ? writeVeqint(vi, pb, base, root->curr, !given) : 51;
  if (rc == 0) {
    putField(ev, HOI_SEC, HOI_SEC_SIZE, name);
    KOZ_PB *attach = ev;
    rc = hoi_func(0x4007, 0x4000, &attach);
  }
  for (int i = kRetstep; rc == 0 && i < kBufCount; ++i) {
    if (openListed(kBufNames[i], kRetSize) == nullptr) rc = 51;
  }
  if (rc == 0) {
    if (hoi_ddBuf_inherit(cur->bufList, evDd->bufList) == 0) {
      rc = 51;
    } else if (TLV_ADM *skey = tlv_gbid("skey", 0, 0)) {
      root->skey = skey;
    }
  }
  if (rc != 0) {
    // Closing the event dialogue closes its listed buffers with it.
    KOZ_PB *closing = ev;
    hoi_func(0x8003, 0x4000, &closing);
    g_ownBlocks.erase(ev);
    hoi_pbfree(&ev);
    if (root->cur != cur) hoi_ucur(cur, nullptr);
    hoi_ddget(cur->dialNo, cur->pb);
    return rc;
  }
  hoi_pbput16(ev, HOI_MAIN_FUN, 0x400A);
  hoi_pbput32(ev, HOI_SUB_FUN, 0);
  return 0;
}

KOZ_PB *hoi_kmod(KOZ_PB *pb) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *ev = root != nullptr ? root->cur : nullptr;
  if (ev == nullptr || ev->base == nullptr || ev->stack == nullptr) return pb;
  evt_close_dial();
  ev = root->cur;  // the subroutine may not change it, but stay safe
  if (ev == nullptr || ev->base == nullptr || ev->stack == nullptr) return pb;

  HOI_DD *below = ev->stack;
  HOI_DD *base = ev->base;
  KOZ_PB *belowPb = below->pb;
  HOI_DD *newTop = below->base != nullptr ? below : nullptr;
  // The close below reports into the block of the dialogue that becomes
  // current; the interrupted result is kept for the answer.
  const uint16_t belowRc = belowPb != nullptr ? hoi_pbu16(belowPb, HOI_RC) : 0;

  TLV_ADM *bufs[kBufCount];
  for (int i = 0; i < kBufCount; ++i) {
    bufs[i] = listed(ev, kBufNames[i]);
    if (bufs[i] != nullptr) hoi_ddBuf_rm(bufs[i]);
  }
  KOZ_PB *evPb = ev->pb;
  KOZ_PB *closing = evPb;
  hoi_func(0x8003, 0x4000, &closing);
  if (g_ownBlocks.erase(evPb) != 0) hoi_pbfree(&evPb);
  base->stack = newTop;
  if (root->cur != below) hoi_ucur(below, nullptr);
  if (belowPb == nullptr) belowPb = pb;
  hoi_pbput16(belowPb, HOI_RC, belowRc);
  hoi_ddget(below->dialNo, belowPb);

  sectionInput(&belowPb, bufs[kRetsect], bufs[kVeqint]);
  applyAnswer(bufs[kVeqint], belowPb);

  TLV_ADM *step = tlv_gbid("step", 0, 0);
  copyInto(bufs[kRetstep], step);
  copyInto(bufs[kRetdial], root->dial);
  copyInto(bufs[kRetcurr], root->curr);
  for (TLV_ADM *h : bufs) {
    if (h != nullptr) tlv_close(h);
  }
  return belowPb;
}

}  // extern "C"
