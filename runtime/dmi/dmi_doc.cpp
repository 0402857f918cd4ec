// Storing and restoring documents. A dialogue's current form is packed as
// one item 0xB458 into the filing handler's level before a store: the
// description "dd", the dialogue buffer "db", the form buffer "fb", the
// print layout "pl", then per page the rulers ("de"), the marker "do" and
// one record per section as its editor packs it (the record's Nid is the
// section type plus 1, its group "d" the section's attributes). A retrieved
// document is turned back into a form of the dialogue, or its sections are
// inserted into the current one; documents of the older layout ("dod") are
// restored too. Everything read comes from a file: groups may be missing,
// numbers may be no numbers, records may be cut; each gives a result code,
// never a read outside the item.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"

namespace {

constexpr uint16_t kDocument = 0xB458, kRulerRecord = 0xD405;
constexpr uint16_t kDocTitleItem = 0xC714, kFileItem = 0xC704;

int host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

bool putText(TLV_ADM *h, const char *name, const std::string &v) {
  return tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str()) != nullptr;
}

bool putNumber(TLV_ADM *h, const char *name, long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%+ld", v);
  return tlv_witem(h, TLV_NUMBER, name, static_cast<int32_t>(std::strlen(text) + 1), text) != nullptr;
}

// A text item of any type by name: false when missing. A value without its
// NUL is taken up to the item's end.
bool text(TLV_ADM *h, const char *name, std::string *out) {
  if (h == nullptr) return false;
  const TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, name);
  if (r == nullptr || (tlv_typeGet(r->item) & TLV_T_CONSTR) != 0) return false;
  const uint8_t *end = r->item + tlv_length(r->item);
  if (r->value > end) return false;
  const auto *v = reinterpret_cast<const char *>(r->value);
  out->assign(v, strnlen(v, static_cast<size_t>(end - r->value)));
  return true;
}

std::string textOr(TLV_ADM *h, const char *name, const char *dflt = "") {
  std::string v;
  return text(h, name, &v) ? v : std::string(dflt);
}

// A number item: false when missing or no number.
bool number(TLV_ADM *h, const char *name, long *out) {
  std::string v;
  if (!text(h, name, &v) || v.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || *end != '\0' || errno != 0) return false;
  *out = n;
  return true;
}

uint16_t clip16(long v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 32767 ? 32767 : v); }

void putTitle(KOZ_PB *pb, const std::string &title) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr || d->level == nullptr) return;
  tlv_ditem(d->level, kDocTitleItem, nullptr);
  tlv_wnid(d->level, kDocTitleItem, static_cast<int32_t>(title.size() + 1), title.c_str());
}

// Copies every live item of the named group of doc into target, replacing
// items of the same name (all: the target emptied first; missing: only
// those the target lacks): false when a copy fails. A missing group is no
// failure.
enum class Copy { Replace, Missing };
bool copyGroup(TLV_ADM *doc, const char *group, TLV_ADM *target, Copy how) {
  if (target == nullptr) return true;
  TLV_ADM *g = tlv_lor(doc, TLV_NAMEDCONS, group, nullptr);
  if (g == nullptr) return true;
  const int rc = how == Copy::Replace ? tlv_cprepl(g, target) : tlv_cpnewd(g, target);
  tlv_close(g);
  return rc == 0;
}

// Writes the named group of h's used bytes (the buffer compacted first).
bool packBuffer(TLV_ADM *source, const char *group, TLV_ADM *doc) {
  if (source == nullptr) {
    TLV_ADM *g = tlv_loa(doc, TLV_NAMEDCONS, group, nullptr);
    return g != nullptr && tlv_lcl(g) >= 0;
  }
  return tlv_cpbidb(source, TLV_NAMEDCONS, group, doc) != nullptr;
}

// The section records behind the first group "do", in order; an entry
// without item stands for the "do" of a further page, with the rulers
// ("de") that page kept.
struct Entry {
  TLV_ITEM *item;
  TLV_ITEM *rulers;
};
std::vector<Entry> recordsAfterDo(TLV_ADM *doc, bool *haveDo) {
  std::vector<Entry> out;
  *haveDo = false;
  TLV_ITEM *rulers = nullptr;
  for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) {
    const uint16_t type = tlv_typeGet(r->item);
    const bool named = type == TLV_NAMEDCONS;
    const bool mark = named && std::strcmp(tlv_dataFid(r->item), "do") == 0;
    if (named && std::strcmp(tlv_dataFid(r->item), "de") == 0) rulers = r->item;
    if (!*haveDo) {
      *haveDo = mark;
      continue;
    }
    if (mark) out.push_back({nullptr, rulers});
    else if ((type & TLV_T_CONSTR) != 0 && (type & TLV_T_FID) == 0) out.push_back({r->item, nullptr});
    if (mark || (named && std::strcmp(tlv_dataFid(r->item), "de") != 0)) rulers = nullptr;
  }
  return out;
}

// Placement of a stored "pl".
uint8_t placement(TLV_ADM *d) {
  const std::string pl = textOr(d, "pl");
  return pl == "fb" ? SSM_BOTTOM : pl == "fx" ? SSM_TOP2 : SSM_BODY;
}

// Fills the block's section fields for a section of type t from the
// record's group d: false for a type that is not restored.
bool fillSection(KOZ_PB *pb, int t, TLV_ADM *d) {
  hoi_pbclr(pb, 0x10);
  std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (t == SSM_DATA) {
    const std::string ob = textOr(d, "ob");
    std::memcpy(pb->bytes + HOI_SEC, ob.data(), std::min<size_t>(ob.size(), 32));
    const std::string fn = textOr(d, "fn");
    KOZ_PB *p = pb;
    hoi_sr(3, 0, &p, fn.c_str(), static_cast<int>(kFileItem), 0);
  } else if (t == SSM_PLAIN || t == SSM_TEXT) {
    long he = 0, wi = 0, mh = 0;
    uint16_t len = 0, mlen = 0;
    if (number(d, "he", &he)) len = clip16(he);
    if (number(d, "wi", &wi)) hoi_pbput16(pb, HOI_SEC_WIDTH, clip16(wi));
    if (number(d, "mh", &mh)) mlen = clip16(mh);
    pb->bytes[HOI_SEC_EXP] = textOr(d, "va") == "fx" ? 2 : 1;
    // A maximum below the height (not "no maximum") is raised past it.
    if (mlen != 0 && mlen < len) {
      len = static_cast<uint16_t>(len + 1);
      mlen = len;
    }
    hoi_pbput16(pb, HOI_SEC_LEN, len);
    hoi_pbput16(pb, HOI_SEC_MLEN, mlen);
  } else if (t != SSM_BAR) {
    return false;
  }
  pb->bytes[HOI_SEC_PLACE] = placement(d);
  return true;
}

// Protection, display switch and option byte of a restored section.
void sectionSwitches(SSM_SD *sd, TLV_ADM *d, bool preserve) {
  const std::string pt = textOr(d, "pt");
  sd->input_prot = pt == "ch" ? 0 : pt == "al" ? 2 : 1;
  if (!preserve) sd->input_prot = 2;
  if (d == nullptr) return;
  if (TLV_ITEMREF *r = tlv_sitem(d, TLV_BYTES, "di"); r != nullptr) {
    if (textOr(d, "di") == "id") sd->sd_flags2 &= static_cast<uint8_t>(~SSM_SDF2_NOINPUT);
    else sd->sd_flags2 |= SSM_SDF2_NOINPUT;
  }
  long op = 0;
  if (number(d, "op", &op) && op >= 0 && op <= 255) sd->sd_flags = static_cast<uint8_t>(op);
}

// Closes the current form again (a document without sections).
void closeForm(HOI_DD *dd) {
  host(dd, 0x8003, 0x2000);
  hoi_pbput32(dd->pb, HOI_RC, 0);
}

// Title and window of a restored form into the block, then the form opened:
// the host's result.
int openForm(HOI_DD *dd, const std::string &title, long wh, long ww, long wy, long wx) {
  KOZ_PB *pb = dd->pb;
  if (dd->winLen > 0 || dd->winWidth > 0) {
    hoi_pbput16(pb, HOI_SEC_LEN, clip16(dd->winLen));
    hoi_pbput16(pb, HOI_SEC_WIDTH, clip16(dd->winWidth));
    hoi_pbput16(pb, HOI_CUR_ROW, 0);
    hoi_pbput16(pb, HOI_CUR_COL, 0);
  } else {
    hoi_pbput16(pb, HOI_SEC_LEN, clip16(wh));
    hoi_pbput16(pb, HOI_SEC_WIDTH, clip16(ww));
    hoi_pbput16(pb, HOI_CUR_ROW, clip16(wy));
    hoi_pbput16(pb, HOI_CUR_COL, clip16(wx));
  }
  putTitle(pb, title);
  return host(dd, 0x8002, 0x2000);
}

// The end of a restore: a form without sections, whose current section
// cannot be attached again or whose page is empty goes again.
void settleForm(HOI_DD *dd, DMI_STATE *st, bool attached) {
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, &fd, &pd, &sd);
  bool close = !attached || pd == nullptr || ssm_first(&pd->sects) == nullptr;
  if (!close && sd != nullptr) {
    hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
    close = host(dd, 0x4007, 0x1803) != 0;
  }
  if (close && fd != nullptr) closeForm(dd);
  st->curRow = st->curCol = 0;
}

}  // namespace

extern "C" {

int dmi_ppg(SSM_PD *pd, TLV_ADM *doc) {
  if (pd == nullptr || doc == nullptr) return DMI_RC_NOMEM;
  TLV_ADM *de = tlv_loa(doc, TLV_NAMEDCONS, "de", nullptr);
  if (de == nullptr) return DMI_RC_NOMEM;
  bool ok = true;
  for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr && ok; r = ssm_next(r)) {
    TLV_ADM *rec = tlv_loa(de, kRulerRecord, nullptr, nullptr);
    TLV_ADM *d = rec != nullptr ? tlv_loa(rec, TLV_NAMEDCONS, "d", nullptr) : nullptr;
    ok = d != nullptr;
    if (ok && r->infb != nullptr) ok = tlv_cprepl(r->infb, d) == 0;
    if (ok) ok = putNumber(d, "rx", r->seq_no) && putNumber(d, "rw", r->cols);
    // What the ruler editor keeps of its line (its margins and tabs).
    if (ok) ssm_pded(r, d);
    if (d != nullptr && tlv_lcl(d) < 0) ok = false;
    if (rec != nullptr && tlv_lcl(rec) < 0) ok = false;
  }
  if (tlv_lcl(de) < 0) ok = false;
  TLV_ADM *mark = ok ? tlv_loa(doc, TLV_NAMEDCONS, "do", nullptr) : nullptr;
  if (mark == nullptr || tlv_lcl(mark) < 0) ok = false;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr && ok; sd = ssm_next(sd)) {
    if (ssm_pded(sd, doc) != 0) ok = false;
  }
  return ok ? 0 : DMI_RC_NOMEM;
}

int dmi_pdoc(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_BADSUB;
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (fd == nullptr) return 0;
  if (const int rc = dmi_filing(dd); rc != 0) return rc;
  TLV_ADM *level = srh_level();
  if (level == nullptr) return DMI_RC_NOMEM;
  // The request level keeps only its block: a document or owner items of
  // an earlier command go.
  while (tlv_ditem(level, kDocument, nullptr) == 0) {
  }
  while (tlv_ditem(level, 0xD401, nullptr) == 0) {
  }
  TLV_ADM *doc = tlv_loa(level, kDocument, nullptr, nullptr);
  if (doc == nullptr) return DMI_RC_NOMEM;
  bool ok = true;
  if (TLV_ADM *g = tlv_loa(doc, TLV_NAMEDCONS, "dd", nullptr); g != nullptr) {
    ok = putText(g, "dd", st->document != 0 ? "do" : "tr") && putText(g, "ti", fd->title != nullptr ? fd->title : "") &&
         putNumber(g, "wh", fd->req_lines) && putNumber(g, "ww", fd->req_cols) &&
         // The window's row and column are kept from 0 and opened at + 1.
         putNumber(g, "wy", static_cast<long>(fd->pos_row) - 1) && putNumber(g, "wx", static_cast<long>(fd->pos_col) - 1) &&
         putText(g, "fr", textOr(st->header, "fr")) && putText(g, "ob", st->objName) && putText(g, "fn", st->objDir);
    if (tlv_lcl(g) < 0) ok = false;
  } else {
    ok = false;
  }
  HOI_ROOT *root = hoi_cddr();
  if (ok) ok = packBuffer(dmi::dial(dd), "db", doc) && packBuffer(root != nullptr ? root->form : nullptr, "fb", doc);
  if (ok) {
    TLV_ADM *g = tlv_loa(doc, TLV_NAMEDCONS, "pl", nullptr);
    ok = g != nullptr;
    for (const char *n : {"oi", "ob", "fn"}) {
      const std::string v = textOr(st->param, n);
      if (ok && !v.empty()) ok = putText(g, n, v);
    }
    std::string ex;
    if (ok && text(st->param, "ex", &ex)) ok = putText(g, "ex", ex);
    if (g != nullptr && tlv_lcl(g) < 0) ok = false;
  }
  for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr && ok; pd = ssm_nextpd(pd)) ok = dmi_ppg(pd, doc) == 0;
  if (tlv_lcl(doc) < 0) ok = false;
  if (!ok) {
    tlv_ditem(level, kDocument, nullptr);
    return DMI_RC_NOMEM;
  }
  return 0;
}

int dmi_usects(HOI_DD *dd, TLV_ADM *doc, int mode, int send, int preserve) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || doc == nullptr) return DMI_RC_BADSUB;
  bool haveDo = false;
  const std::vector<Entry> records = recordsAfterDo(doc, &haveDo);
  if (!haveDo) return 95;
  KOZ_PB *pb = dd->pb;
  int result = 0;
  bool first = true;
  struct Forget {
    DMI_STATE *st;
    ~Forget() { st->rulerMap.clear(); }
  } forget{st};
  for (const Entry &e : records) {
    TLV_ITEM *item = e.item;
    if (item == nullptr) {
      // The sections of a further page go on a page of their own, under
      // the rulers it kept (the form is being rebuilt; an insertion keeps
      // them together).
      if (mode != 4 && !first) {
        if (const int rc = host(dd, 0x8002, 0x1000); rc != 0) return rc;
        if (e.rulers != nullptr) {
          TLV_ADM *de = tlv_iopen(nullptr, e.rulers, nullptr, 0, nullptr);
          const int rc = de != nullptr ? dmi_urul(dd, de) : 0;
          if (de != nullptr) tlv_close(de);
          if (rc != 0) return rc;
        }
      }
      continue;
    }
    TLV_ADM *rec = tlv_iopen(nullptr, item, nullptr, 0, nullptr);
    if (rec == nullptr) continue;
    TLV_ADM *d = tlv_lor(rec, TLV_NAMEDCONS, "d", nullptr);
    if (d == nullptr) {
      tlv_close(rec);
      continue;
    }
    int t = (tlv_typeGet(item) & 0xFF) - 1;
    // The section goes under the ruler it used.
    long rx = 0;
    if (number(d, "rx", &rx)) {
      if (const auto it = st->rulerMap.find(static_cast<int>(rx)); it != st->rulerMap.end()) {
        hoi_pbclr(pb, 0x10);
        hoi_pbput16(pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(it->second));
        host(dd, 0x4007, 0x800);
      }
    }
    int rc = 0;
    bool tried = false;
    for (;;) {
      if (t < 0 || !fillSection(pb, t, d)) {
        tried = false;
        break;
      }
      tried = true;
      uint32_t sub = static_cast<uint32_t>(t) * 0x100;
      if (textOr(d, "ap") == "in") sub |= 0x40000000u;
      sub |= mode != 4 ? 1u : first ? 4u : 3u;
      rc = host(dd, 0x4007, sub);
      if (rc == 20 && t == SSM_DATA) {
        t = SSM_TEXT;  // the data section's object is gone: its text comes back
        result = 20;
        continue;
      }
      if (rc == 99 && t == SSM_TEXT) {
        t = SSM_PLAIN;
        continue;
      }
      break;
    }
    if (!tried) {
      tlv_close(d);
      tlv_close(rec);
      continue;
    }
    if (rc != 0) {
      tlv_close(d);
      tlv_close(rec);
      return rc;
    }
    SSM_SD *sd = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
    if (sd != nullptr) {
      if (first && st->mode == 'V') {
        st->curRow = sd->row;
        st->curCol = sd->col;
      }
      st->newSect = 1;
      sectionSwitches(sd, d, preserve != 0);
      if (TLV_ADM *infb = ssm_infb(sd, 0); infb != nullptr) tlv_cprepl(d, infb);
      if (const int u = ssm_uded(sd->type, sd, rec); u != 0) {
        tlv_close(d);
        tlv_close(rec);
        return u;
      }
      if (send != 0) {
        if (sd->type == SSM_TEXT) host(dd, 0x305, 0x10040);
        else if (sd->type == SSM_DATA) host(dd, 5, 0x4004);
      }
    }
    first = false;
    tlv_close(d);
    tlv_close(rec);
  }
  return result;
}

int dmi_ud1_3(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_BADSUB;
  TLV_ADM *doc = tlv_lor(srh_level(), kDocument, nullptr, nullptr);
  if (doc == nullptr) return DMI_RC_NOMEM;
  TLV_ADM *g = tlv_lor(doc, TLV_NAMEDCONS, "dod", nullptr);
  if (g == nullptr) {
    tlv_close(doc);
    return 27;
  }
  dmi_etmp(dd);
  while (SSM_FD *fd = ssm_firstfd(dd)) {
    if (ssm_fdkill(fd) != 0) break;
  }
  st->newSect = 0;
  st->document = textOr(g, "dd") == "ye" ? 1 : 0;
  long wh = 0, ww = 0, wy = 0, wx = 0;
  number(g, "wh", &wh);
  number(g, "ww", &ww);
  number(g, "wy", &wy);
  number(g, "wx", &wx);
  std::string title = textOr(g, "ti");
  tlv_close(g);
  int rc = openForm(dd, title, wh, ww, wy, wx);
  if (rc == 0 && !copyGroup(doc, "db", dmi::dial(dd), Copy::Replace)) rc = DMI_RC_NOMEM;
  // The records behind the description, in order.
  std::vector<TLV_ITEM *> records;
  for (TLV_ITEMREF *r = tlv_sstart(doc); r != nullptr; r = tlv_snext(doc)) {
    const uint16_t type = tlv_typeGet(r->item);
    if ((type & TLV_T_CONSTR) != 0 && (type & TLV_T_FID) == 0) records.push_back(r->item);
  }
  bool attached = false;
  KOZ_PB *pb = dd->pb;
  for (size_t i = 0; rc == 0 && i < records.size(); ++i) {
    TLV_ADM *rec = tlv_iopen(nullptr, records[i], nullptr, 0, nullptr);
    TLV_ADM *d = rec != nullptr ? tlv_lor(rec, TLV_NAMEDCONS, "d", nullptr) : nullptr;
    const int t = (tlv_typeGet(records[i]) & 0xFF) - 1;
    if (t == SSM_BAR) {
      if (textOr(d, "pt").rfind("pd", 0) == 0) {
        rc = host(dd, 0x8002, 0x1000);
      } else {
        hoi_pbclr(pb, 0x10);
        rc = host(dd, 0x4007, 0x501);
      }
    } else if (t == SSM_PLAIN) {
      fillSection(pb, SSM_PLAIN, d);
      pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
      rc = host(dd, 0x4007, 0x101);
    } else if (t == SSM_DATA) {
      fillSection(pb, SSM_DATA, d);
      pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
      rc = host(dd, 0x4007, 0x1);
    } else {
      rc = 90;
    }
    if (rc == 0 && t != SSM_BAR) {
      attached = true;
      if (SSM_SD *sd = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO)); sd != nullptr && rec != nullptr)
        rc = ssm_ue1_3(sd->type, sd, rec);
    } else if (rc == 0) {
      attached = true;
    }
    if (d != nullptr) tlv_close(d);
    if (rec != nullptr) tlv_close(rec);
  }
  tlv_close(doc);
  if (!attached) {
    SSM_FD *fd = nullptr;
    ssm_cfps(dd, &fd, nullptr, nullptr);
    if (fd != nullptr) closeForm(dd);
  }
  st->curRow = st->curCol = 0;
  return rc;
}

int dmi_udoc(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_BADSUB;
  TLV_ADM *level = srh_level();
  TLV_ADM *doc = level != nullptr ? tlv_lor(level, kDocument, nullptr, nullptr) : nullptr;
  if (doc == nullptr) return DMI_RC_NOMEM;
  TLV_ITEMREF *head = tlv_sstart(doc);
  if (head == nullptr || (tlv_typeGet(head->item) & TLV_T_FID) == 0) {
    tlv_close(doc);
    return 27;
  }
  if (tlv_sitem(doc, TLV_NAMEDCONS, "dod") != nullptr) {
    tlv_close(doc);
    return dmi_ud1_3(dd);
  }
  TLV_ADM *g = tlv_lor(doc, TLV_NAMEDCONS, "dd", nullptr);
  if (g == nullptr) {
    tlv_close(doc);
    return 95;
  }
  // What the dialogue showed goes; the step that asked for the document
  // keeps running (its frame stays), so the model stays loaded.
  dmi_etmp(dd);
  while (SSM_FD *fd = ssm_firstfd(dd)) {
    if (ssm_fdkill(fd) != 0) break;
  }
  st->newSect = 0;
  st->keepForm = 0;
  st->document = textOr(g, "dd") == "do" ? 1 : 0;
  std::string title;
  if (!text(g, "ti", &title)) {
    char name[SRH_DO_SIZE + 1] = {};
    if (dmi_global != nullptr && dmi_global->filing != nullptr) srh_text(dmi_global->filing, SRH_DO, name, sizeof name);
    title = name;
    while (!title.empty() && title.back() == ' ') title.pop_back();
  }
  long wh = 0, ww = 0, wy = 0, wx = 0;
  number(g, "wh", &wh);
  number(g, "ww", &ww);
  number(g, "wy", &wy);
  number(g, "wx", &wx);
  std::string fr;
  const bool haveFr = text(g, "fr", &fr);
  tlv_close(g);
  int rc = openForm(dd, title, wh, ww, wy + 1, wx + 1);
  if (rc != 0) {
    tlv_close(doc);
    return rc;
  }
  if (haveFr && st->header != nullptr) {
    tlv_ditem(st->header, TLV_BYTES, "fr");
    putText(st->header, "fr", fr);
  }
  if (TLV_ADM *pl = tlv_lor(doc, TLV_NAMEDCONS, "pl", nullptr); pl != nullptr) {
    for (const char *n : {"oi", "ob", "fn"}) {
      std::string v;
      if (st->param != nullptr && text(pl, n, &v)) {
        tlv_ditem(st->param, TLV_BYTES, n);
        putText(st->param, n, v);
      }
    }
    tlv_close(pl);
  }
  HOI_ROOT *root = hoi_cddr();
  if (!copyGroup(doc, "db", dmi::dial(dd), Copy::Replace) ||
      !copyGroup(doc, "fb", root != nullptr ? root->form : nullptr, Copy::Replace)) {
    tlv_close(doc);
    return DMI_RC_NOMEM;
  }
  rc = dmi_uruls(dd, doc);
  if (rc == 0) rc = dmi_usects(dd, doc, 1, 0, 1);
  tlv_close(doc);
  settleForm(dd, st, st->newSect != 0);
  return rc;
}

int dmi_idoc(HOI_DD *dd, TLV_ADM *doc, int mode, int send, int preserve) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || doc == nullptr) return DMI_RC_BADSUB;
  if (tlv_sitem(doc, TLV_NAMEDCONS, "dd") == nullptr) return 27;
  HOI_ROOT *root = hoi_cddr();
  if (!copyGroup(doc, "db", dmi::dial(dd), Copy::Missing) ||
      !copyGroup(doc, "fb", root != nullptr ? root->form : nullptr, Copy::Replace))
    return DMI_RC_NOMEM;
  if (const int rc = dmi_uruls(dd, doc); rc != 0) return rc;
  return dmi_usects(dd, doc, mode, send, preserve);
}

}  // extern "C"
