// Rulers of section steps and documents: the ruler a section step asks for
// found on the page or made from the ruler model's definition; the rulers a
// stored document kept (its groups "de") attached again with their
// settings, the stored ruler numbers its sections refer to mapped to the new
// rulers; the menu of the page's named rulers; a chosen ruler applied to
// sections of the page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth_pool.h"

namespace {

constexpr const char *kDefault = "!DEF";
constexpr uint16_t kRulModelObject = 0xB45E;

constexpr uint16_t kRulerRecord = 0xD405, kRulerLevel = 0xD41A;
constexpr const char *kSettings[] = {"pt", "cs", "fo", "ls", "gr", "tp", "ma"};

int rulHost(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

std::string rulText(TLV_ADM *h, const char *name) {
  if (h == nullptr) return "";
  const TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, name);
  if (r == nullptr || (tlv_typeGet(r->item) & TLV_T_CONSTR) != 0) return "";
  const uint8_t *end = r->item + tlv_length(r->item);
  if (r->value > end) return "";
  const auto *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, static_cast<size_t>(end - r->value)));
}

bool rulNumber(TLV_ADM *h, const char *name, long *out) {
  const std::string v = rulText(h, name);
  if (v.empty()) return false;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (*end != '\0' || n < -32768 || n > 32767) return false;
  *out = n;
  return true;
}

bool optionSet(char letter) {
  const char *opt = std::getenv("VEQ_OPT");
  return opt != nullptr && std::strchr(opt, letter) != nullptr;
}

// "ma" and "tp" (when not empty) in the nested level 0xD41A of the block's
// data area, then the ruler told: the send's result.
int sendSettings(HOI_DD *dd, TLV_ADM *from) {
  HOI_PBD *d = hoi_fpbd(dd->pb);
  const std::string ma = rulText(from, "ma"), tp = rulText(from, "tp");
  int written = 0;
  if (d != nullptr && d->level != nullptr) tlv_ditem(d->level, kRulerLevel, nullptr);
  if (d != nullptr && d->level != nullptr && (!ma.empty() || !tp.empty())) {
    if (TLV_ADM *lv = tlv_loa(d->level, kRulerLevel, nullptr, nullptr); lv != nullptr) {
      for (const auto &[n, v] : {std::pair<const char *, const std::string &>{"ma", ma}, {"tp", tp}}) {
        if (!v.empty() && tlv_witem(lv, TLV_BYTES, n, static_cast<int32_t>(v.size() + 1), v.c_str()) != nullptr)
          ++written;
      }
      tlv_lcl(lv);
    }
  }
  return rulHost(dd, 0x405, written == 2 ? 0 : 8);
}

// Re-attaches a section and lets it follow its ruler.
int update(HOI_DD *dd, SSM_SD *sd) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
  if (const int rc = rulHost(dd, 0x4007, 0x800); rc != 0) return rc;
  if (sd->type == SSM_TEXT) return rulHost(dd, 0x305, 8);
  return 0;
}

// The ruler definitions the state's rest view (or the ruler model a start
// step read) points at.
void definitions(DMI_STATE *st, uint8_t **from, uint8_t **to) {
  *from = *to = nullptr;
  if (st->rulObj != nullptr) {
    *from = st->rulObj + st->rulStart;
    *to = *from + st->rulLen;
  } else if (st->obj != nullptr && st->restLen != 0 && st->restStart + st->restLen <= st->objSize) {
    *from = st->obj + st->restStart;
    *to = *from + st->restLen;
  }
}

// The definition item named name (null: the first one) of the rest view.
bool definition(DMI_STATE *st, const char *name, dmi::Item *out) {
  uint8_t *from = nullptr, *to = nullptr;
  definitions(st, &from, &to);
  dmi::Item it;
  for (uint8_t *p = from; p != nullptr && p < to; p += it.span) {
    if (!dmi::item(p, to, &it)) return false;
    if (it.type != TLV_BYTES || it.name == nullptr || it.name[0] == '\0') continue;
    if (name == nullptr || std::strcmp(it.name, name) == 0) {
      *out = it;
      return true;
    }
  }
  return false;
}

// A ruler section of the current page whose "rs" is name.
SSM_SD *pageRuler(HOI_DD *dd, const char *name) {
  SSM_PD *pd = nullptr;
  ssm_cfps(dd, nullptr, &pd, nullptr);
  for (SSM_SD *r = pd != nullptr ? ssm_first(&pd->rulers) : nullptr; r != nullptr; r = ssm_next(r))
    if (rulText(r->infb, "rs") == name) return r;
  return nullptr;
}

// Reads the model object name from dir through the object pool: the
// object's bytes (returned to the pool with release) or null when it cannot
// be read or is no dialogue model.
uint8_t *readRulerModel(const char *name, const char *dir, uint32_t *size) {
  if (dmi_global == nullptr || dmi_global->pool == nullptr) return nullptr;
  std::string object = name, directory = dir;
  if (object.size() > 32) object.resize(32);
  COM_POOLRQ *rq = dmi_global->pool;
  rq->dir = directory.data();
  rq->name = object.data();
  rq->buf = nullptr;
  const int rc = vth_pool_readObject(3, rq);
  rq->dir = rq->name = nullptr;
  uint8_t *obj = rq->buf;
  if (rc != 0 || obj == nullptr) return nullptr;
  int16_t bufSize = 0;
  fih_BufSize(&obj, &bufSize);
  *size = std::min<uint32_t>(tlv_length(obj), static_cast<uint16_t>(bufSize));
  if (*size >= 4 && tlv_typeGet(obj) == kRulModelObject) return obj;
  com_pool(7, rq);
  return nullptr;
}

void releaseRulerModel(uint8_t *obj) {
  if (obj == nullptr || dmi_global == nullptr || dmi_global->pool == nullptr) return;
  dmi_global->pool->buf = obj;
  com_pool(7, dmi_global->pool);
  dmi_global->pool->buf = nullptr;
}

}  // namespace

extern "C" {

int dmi_grul(HOI_DD *dd, char *name, TLV_ADM **def, std::string *caption) {
  DMI_STATE *st = dmi::state(dd);
  if (def != nullptr) *def = nullptr;
  if (caption != nullptr) caption->clear();
  SSM_FD *fd = nullptr;
  if (st != nullptr) ssm_cfps(dd, &fd, nullptr, nullptr);
  if (fd == nullptr) return 3;
  // A form that is not displayed shows no rulers.
  if (fd->show == 0) return 2;
  dmi::Item it;
  for (int pass = 0; pass < 2; ++pass) {
    if (name[0] == '\0') {
      const bool any = definition(st, nullptr, &it);
      std::snprintf(name, DMI_RULNAME, "%s", any ? it.name : kDefault);
    }
    if (SSM_SD *r = pageRuler(dd, name)) {
      hoi_pbclr(dd->pb, 0x10);
      hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, r->seq_no);
      rulHost(dd, 0x4007, 0x800);
      return 2;
    }
    if (definition(st, name, &it)) {
      if (it.value >= it.end) return 3;  // an empty definition
      dmi::Item c, d;
      if (caption != nullptr && dmi::find(it.value, it.end, "c", &c) && !c.constr() && c.text() != nullptr)
        *caption = c.text();
      if (def != nullptr && dmi::find(it.value, it.end, "d", &d) && d.constr())
        *def = tlv_iopen(nullptr, d.at, nullptr, 0, nullptr);
      return 1;
    }
    if (!definition(st, nullptr, &it)) {
      // No definition at all: the default ruler, re-attached when the page
      // has it.
      if (std::strcmp(name, kDefault) == 0) return 3;
      std::snprintf(name, DMI_RULNAME, "%s", kDefault);
      continue;
    }
    name[0] = '\0';  // a name without a definition: the first definition's
  }
  return 3;
}

int dmi_erul(HOI_DD *dd, void *) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || hoi_pbu16(dd->pb, HOI_FORM_NO) == 0) return 0;
  char name[DMI_RULNAME] = {};
  if (const char *rs = dmi_egpar(st->attr, "rs", 0)) std::snprintf(name, sizeof name, "%s", rs);
  TLV_ADM *def = nullptr;
  std::string caption;
  const int found = dmi_grul(dd, name, &def, &caption);
  if (found == 2) return 0;
  // Without any definition the default ruler; without a form none.
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (found == 3 && (fd == nullptr || std::strcmp(name, kDefault) != 0)) return 0;
  std::memset(dd->pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (const int rc = dmi_eatt(dd, 0x400, nullptr); rc != 0) {
    if (def != nullptr) tlv_close(def);
    return rc == 95 || rc == DMI_RC_EMPTY ? 0 : rc;
  }
  SSM_SD *ruler = ssm_sdsrch(dd, hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO));
  if (TLV_ADM *infb = ruler != nullptr ? ssm_infb(ruler, 1) : nullptr) {
    tlv_ditem(infb, TLV_BYTES, "rs");
    tlv_witem(infb, TLV_TEXT, "rs", static_cast<int32_t>(std::strlen(name) + 1), name);
    if (!caption.empty()) {
      tlv_ditem(infb, TLV_BYTES, "c");
      tlv_witem(infb, TLV_TEXT, "c", static_cast<int32_t>(caption.size() + 1), caption.c_str());
    }
  }
  if (def == nullptr) return sendSettings(dd, nullptr);
  if (ruler != nullptr) dmi_nrul(ruler, def);
  const int rc = sendSettings(dd, def);
  tlv_close(def);
  return rc;
}

int dmi_erulm(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0;
  const char *rn = dmi_egpar(st->attr, "rn", 0);
  const char *rs = dmi_egpar(st->attr, "rs", 0);
  uint8_t *other = nullptr;
  uint32_t size = 0;
  if (rn != nullptr && *rn != '\0' && st->objName != rn) {
    const char *rf = dmi_egpar(st->attr, "rf", 0);
    other = readRulerModel(rn, rf != nullptr && *rf != '\0' ? rf : st->objDir.c_str(), &size);
    if (other == nullptr) return 4;
  }
  uint8_t *obj = other != nullptr ? other : st->obj;
  if (other == nullptr) size = st->objSize;
  uint32_t start = 0, len = 0;
  if (obj == nullptr || dmi_emds(obj, size, 15, rs, &start, &len, nullptr) != 0) {
    releaseRulerModel(other);
    return 0;
  }
  dmi::Item head;
  if (!dmi::item(obj + start, obj + start + len, &head) || head.span > len) {
    releaseRulerModel(other);
    return 0;
  }
  st->rulObj = obj;
  st->rulStart = start + head.span;
  st->rulLen = len - head.span;
  // Each definition defines its ruler as a step naming it would.
  std::vector<std::string> names;
  dmi::Item it;
  for (uint8_t *p = obj + st->rulStart, *to = p + st->rulLen; p < to; p += it.span) {
    if (!dmi::item(p, to, &it)) break;
    if (it.type == TLV_BYTES && it.name != nullptr && it.name[0] != '\0') names.emplace_back(it.name);
  }
  // The start step's own attributes come back afterwards.
  TLV_ADM *own = dmi_attrCopy(st);
  int rc = own != nullptr ? 0 : DMI_RC_NOMEM;
  for (size_t i = 0; rc == 0 && i < names.size(); ++i) {
    tlv_dall(st->attr);
    tlv_witem(st->attr, TLV_TEXT, "rs", static_cast<int32_t>(names[i].size() + 1), names[i].c_str());
    rc = dmi_erul(dd, nullptr);
  }
  if (own != nullptr) {
    tlv_dall(st->attr);
    tlv_cprepl(own, st->attr);
    tlv_close(own);
  }
  st->rulObj = nullptr;
  st->rulStart = st->rulLen = 0;
  releaseRulerModel(other);
  return rc;
}

void dmi_nrul(SSM_SD *ruler, TLV_ADM *settings) {
  TLV_ADM *infb = ssm_infb(ruler, 1);
  if (infb == nullptr || settings == nullptr) return;
  for (const char *n : kSettings) {
    const TLV_ITEMREF *r = tlv_sitem(settings, TLV_BYTES, n);
    if (r == nullptr) continue;
    const std::string v = rulText(settings, n);
    tlv_ditem(infb, TLV_BYTES, n);
    tlv_witem(infb, TLV_BYTES, n, static_cast<int32_t>(v.size() + 1), v.c_str());
  }
}

int dmi_urul(HOI_DD *dd, TLV_ADM *de) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || de == nullptr) return DMI_RC_BADSUB;
  SSM_PD *pd = nullptr;
  ssm_cfps(dd, nullptr, &pd, nullptr);
  for (TLV_ITEMREF *r = tlv_sstart(de); r != nullptr; r = tlv_snext(de)) {
    if (tlv_typeGet(r->item) != kRulerRecord) continue;
    TLV_ADM *rec = tlv_iopen(nullptr, r->item, nullptr, 0, nullptr);
    TLV_ADM *d = rec != nullptr ? tlv_lor(rec, TLV_NAMEDCONS, "d", nullptr) : nullptr;
    if (d == nullptr) {
      if (rec != nullptr) tlv_close(rec);
      return DMI_RC_NOMEM;
    }
    long rx = 0, rw = 0;
    const bool haveRx = rulNumber(d, "rx", &rx);
    const std::string rs = rulText(d, "rs");
    SSM_SD *same = nullptr;
    if (optionSet('o') && !rs.empty() && pd != nullptr) {
      for (SSM_SD *r2 = ssm_first(&pd->rulers); r2 != nullptr && same == nullptr; r2 = ssm_next(r2))
        if (rulText(r2->infb, "rs") == rs) same = r2;
    }
    int rc = 0;
    if (same != nullptr) {
      if (haveRx) st->rulerMap[static_cast<int>(rx)] = same->seq_no;
    } else {
      hoi_pbclr(dd->pb, 0x10);
      std::memset(dd->pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
      hoi_pbput16(dd->pb, HOI_SEC_WIDTH, static_cast<uint16_t>(rulNumber(d, "rw", &rw) && rw > 0 ? rw : 0));
      rc = rulHost(dd, 0x4007, 0x401);
      SSM_SD *ruler = rc == 0 ? ssm_sdsrch(dd, hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO)) : nullptr;
      if (ruler != nullptr) {
        if (haveRx) st->rulerMap[static_cast<int>(rx)] = ruler->seq_no;
        if (TLV_ADM *infb = ssm_infb(ruler, 1); infb != nullptr) tlv_cprepl(d, infb);
        dmi_nrul(ruler, d);
        rc = rulText(ruler->infb, "rs").empty() ? rulHost(dd, 0x405, 8) : sendSettings(dd, d);
      }
    }
    tlv_close(d);
    tlv_close(rec);
    if (rc != 0) return rc;
  }
  return 0;
}

int dmi_uruls(HOI_DD *dd, TLV_ADM *doc) {
  TLV_ADM *de = doc != nullptr ? tlv_lor(doc, TLV_NAMEDCONS, "de", nullptr) : nullptr;
  if (de == nullptr) return 0;
  const int rc = dmi_urul(dd, de);
  tlv_close(de);
  return rc;
}

int dmi_rmenu(HOI_DD *dd, KOZ_PB *pb) {
  if (dd == nullptr || pb == nullptr) return DMI_RC_BADSUB;
  SSM_PD *pd = nullptr;
  ssm_cfps(dd, nullptr, &pd, nullptr);
  if (pd != nullptr) {
    for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr; r = ssm_next(r)) {
      const std::string rs = rulText(r->infb, "rs");
      if (rs.empty()) continue;
      const std::string caption = rs == "!DEF" ? std::string(hoi_custom("dm07")) : rulText(r->infb, "c");
      const std::string number = std::to_string(r->seq_no);
      KOZ_PB *p = pb;
      if (const int rc = hoi_sr(16, 1, &p, static_cast<const char *>(nullptr), static_cast<const char *>(nullptr),
                                rs.c_str(), caption.c_str(), number.c_str(), 4);
          rc != 0)
        return rc;
    }
  }
  KOZ_PB *p = pb;
  return hoi_func(0x205, 0x20000004, &p);
}

int dmi_ruler(HOI_DD *dd, int n) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_BADSUB;
  SSM_PD *pd = nullptr;
  SSM_SD *cur = nullptr;
  ssm_cfps(dd, nullptr, &pd, &cur);
  if (pd == nullptr) return 0;
  if (cur != nullptr && cur->type == SSM_RULER) cur = nullptr;
  int rc = 0;
  // A run of sections from `from` that share its ruler gets ruler `to`.
  auto run = [&](SSM_SD *from, int to) {
    const uint16_t shared = from->rul_no;
    for (SSM_SD *sd = from; sd != nullptr && sd->rul_no == shared; sd = ssm_next(sd)) {
      sd->rul_no = static_cast<uint16_t>(to);
      if ((rc = update(dd, sd)) != 0) return;
    }
  };
  switch (st->rulerChoice) {
    case 47:
      for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr && rc == 0; sd = ssm_next(sd))
        if (sd->rul_no == n) rc = update(dd, sd);
      break;
    case 48:
      // A variable, unprotected text section is split at the start of the
      // cursor's row first: the ruler governs from there on.
      if (cur != nullptr && cur->type == SSM_TEXT && cur->exp == 1 && cur->input_prot == 0) {
        hoi_pbput16(dd->pb, HOI_CUR_COL, 1);
        if ((rc = dmi_ssplit(dd)) > 9) break;
        rc = 0;
        ssm_cfps(dd, nullptr, nullptr, &cur);
        if (cur != nullptr && st->mode == 'V') {
          st->curRow = cur->row;
          st->curCol = cur->col;
        }
      }
      if (cur != nullptr) run(cur, n);
      break;
    case 49:
      if (cur != nullptr) {
        cur->rul_no = static_cast<uint16_t>(n);
        rc = update(dd, cur);
      }
      break;
    case 50:
      if (SSM_SD *prev = cur != nullptr ? ssm_prev(cur) : nullptr; prev != nullptr) {
        const uint16_t prevRuler = prev->rul_no, curRuler = cur->rul_no;
        SSM_SD *from = cur;
        if (prev->type == SSM_TEXT && cur->type == SSM_TEXT) {
          // Two texts become one under the previous section's ruler.
          rc = dmi_sjoin(dd, prev->seq_no);
          from = ssm_next(prev);
          if (rc > 9) break;
          rc = 0;
        }
        if (prevRuler != curRuler && from != nullptr && from->rul_no == curRuler) run(from, prevRuler);
      }
      break;
    default:
      break;
  }
  return rc;
}

}  // extern "C"
