// Rulers of documents and the ruler menu: the rulers a stored document
// kept (its groups "de") attached again with their settings, the stored
// ruler numbers its sections refer to mapped to the new rulers; the menu of
// the page's named rulers; a chosen ruler applied to sections of the page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"

namespace {

constexpr uint16_t kRulerRecord = 0xD405, kRulerLevel = 0xD41A;
constexpr const char *kSettings[] = {"pt", "cs", "fo", "ls", "gr", "tp", "ma"};

int host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

std::string text(TLV_ADM *h, const char *name) {
  if (h == nullptr) return "";
  const TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, name);
  if (r == nullptr || (tlv_typeGet(r->item) & TLV_T_CONSTR) != 0) return "";
  const uint8_t *end = r->item + tlv_length(r->item);
  if (r->value > end) return "";
  const auto *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, static_cast<size_t>(end - r->value)));
}

bool number(TLV_ADM *h, const char *name, long *out) {
  const std::string v = text(h, name);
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
  const std::string ma = text(from, "ma"), tp = text(from, "tp");
  int written = 0;
  if (d != nullptr && d->level != nullptr && (!ma.empty() || !tp.empty())) {
    tlv_ditem(d->level, kRulerLevel, nullptr);
    if (TLV_ADM *lv = tlv_loa(d->level, kRulerLevel, nullptr, nullptr); lv != nullptr) {
      for (const auto &[n, v] : {std::pair<const char *, const std::string &>{"ma", ma}, {"tp", tp}}) {
        if (!v.empty() && tlv_witem(lv, TLV_BYTES, n, static_cast<int32_t>(v.size() + 1), v.c_str()) != nullptr)
          ++written;
      }
      tlv_lcl(lv);
    }
  }
  return host(dd, 0x405, written == 2 ? 0 : 8);
}

// Re-attaches a section and lets it follow its ruler.
int update(HOI_DD *dd, SSM_SD *sd) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
  if (const int rc = host(dd, 0x4007, 0x800); rc != 0) return rc;
  if (sd->type == SSM_TEXT) return host(dd, 0x305, 8);
  return 0;
}

}  // namespace

extern "C" {

void dmi_nrul(SSM_SD *ruler, TLV_ADM *settings) {
  TLV_ADM *infb = ssm_infb(ruler, 1);
  if (infb == nullptr || settings == nullptr) return;
  for (const char *n : kSettings) {
    const TLV_ITEMREF *r = tlv_sitem(settings, TLV_BYTES, n);
    if (r == nullptr) continue;
    const std::string v = text(settings, n);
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
    const bool haveRx = number(d, "rx", &rx);
    const std::string rs = text(d, "rs");
    SSM_SD *same = nullptr;
    if (optionSet('o') && !rs.empty() && pd != nullptr) {
      for (SSM_SD *r2 = ssm_first(&pd->rulers); r2 != nullptr && same == nullptr; r2 = ssm_next(r2))
        if (text(r2->infb, "rs") == rs) same = r2;
    }
    int rc = 0;
    if (same != nullptr) {
      if (haveRx) st->rulerMap[static_cast<int>(rx)] = same->seq_no;
    } else {
      hoi_pbclr(dd->pb, 0x10);
      std::memset(dd->pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
      hoi_pbput16(dd->pb, HOI_SEC_WIDTH, static_cast<uint16_t>(number(d, "rw", &rw) && rw > 0 ? rw : 0));
      rc = host(dd, 0x4007, 0x401);
      SSM_SD *ruler = rc == 0 ? ssm_sdsrch(dd, hoi_pbu16(dd->pb, HOI_SEC_SEQ_NO)) : nullptr;
      if (ruler != nullptr) {
        if (haveRx) st->rulerMap[static_cast<int>(rx)] = ruler->seq_no;
        if (TLV_ADM *infb = ssm_infb(ruler, 1); infb != nullptr) tlv_cprepl(d, infb);
        dmi_nrul(ruler, d);
        rc = text(ruler->infb, "rs").empty() ? host(dd, 0x405, 8) : sendSettings(dd, d);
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
      const std::string rs = text(r->infb, "rs");
      if (rs.empty()) continue;
      const std::string caption = rs == "!DEF" ? std::string(hoi_custom("dm07")) : text(r->infb, "c");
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
      if (cur != nullptr) run(cur, n);
      break;
    case 49:
      if (cur != nullptr) {
        cur->rul_no = static_cast<uint16_t>(n);
        rc = update(dd, cur);
      }
      break;
    case 50:
      if (SSM_SD *prev = cur != nullptr ? ssm_prev(cur) : nullptr; prev != nullptr && prev->rul_no != cur->rul_no)
        run(cur, prev->rul_no);
      break;
    default:
      break;
  }
  return rc;
}

}  // extern "C"
