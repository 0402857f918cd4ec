// Operations the section steps share: the title and geometry of a form
// window, a new page, attaching a section with its placement, size and
// flags, whether the step expects input, the step's pre-section code, and
// the section of the current page.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"

namespace {

constexpr uint16_t kTitleItem = 0xC714;

bool is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

// A decimal size or position of the step's parameters: 0 when absent or no
// number, held within 0 .. 32,767.
uint16_t esecNumber(TLV_ADM *attr, const char *name) {
  const char *v = dmi_egpar(attr, name, 0);
  if (v == nullptr) return 0;
  errno = 0;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (end == v || n <= 0) return 0;
  return static_cast<uint16_t>(n > 32767 ? 32767 : n);
}

// Puts the title as the block's item 0xC714 (replacing one there).
void putTitle(KOZ_PB *pb, const char *title) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr || d->level == nullptr) return;
  tlv_ditem(d->level, kTitleItem, nullptr);
  tlv_wnid(d->level, kTitleItem, static_cast<int32_t>(std::strlen(title) + 1), title);
}

// Calls the host with main and sub-function on the dialogue's block: the
// result.
int host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

STK_VEQ *esecStack(HOI_DD *dd) { return static_cast<STK_VEQ *>(dd->objStack); }

// The step item's comment "c", or null.
const char *comment(DMI_STATE *st) {
  dmi::Item step, c;
  if (st->cursor == nullptr || !dmi::item(st->cursor, dmi::modelEnd(st), &step) || !step.constr()) return nullptr;
  if (!dmi::find(step.value, step.end, "c", &c) || c.constr()) return nullptr;
  return c.text();
}

// The section named name of kind type in any form of any dialogue, with
// the dialogue that owns it.
SSM_SD *named(const char *name, int type, HOI_DD **owner) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || name == nullptr || *name == '\0') return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);
    for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd))
      for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd))
        for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
          if (sd->type == type && std::strncmp(sd->name, name, sizeof sd->name) == 0) {
            *owner = dd;
            return sd;
          }
  }
  return nullptr;
}

void protection(DMI_STATE *st, SSM_SD *sd) {
  if (sd == nullptr) return;
  sd->input_prot = is(st->attr, "pt", "pr") ? 1 : is(st->attr, "pt", "al") ? 2 : 0;
  if (sd->infb != nullptr) {
    if (is(st->attr, "di", "di")) tlv_witem(sd->infb, TLV_TEXT, "di", 3, "di");
    else tlv_ditem(sd->infb, TLV_BYTES, "di");
  }
}

// The number of line feeds in a text.
uint16_t lineFeeds(const char *text) {
  size_t n = 0;
  for (const char *p = text; p != nullptr && *p != '\0'; ++p)
    if (*p == '\n') ++n;
  return static_cast<uint16_t>(n > 32767 ? 32767 : n);
}

}  // namespace

extern "C" {

int dmi_ewin(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  for (int field : {HOI_SEC_LEN, HOI_SEC_WIDTH, HOI_CUR_ROW, HOI_CUR_COL}) hoi_pbput16(pb, field, 0);
  const char *title = dmi_egpar(st->attr, "ti", 0);
  if (title == nullptr) title = comment(st);
  putTitle(pb, title != nullptr ? title : "");
  hoi_pbput16(pb, HOI_SEC_LEN, esecNumber(st->attr, "wh"));
  hoi_pbput16(pb, HOI_SEC_WIDTH, esecNumber(st->attr, "ww"));
  hoi_pbput16(pb, HOI_CUR_ROW, esecNumber(st->attr, "wy"));
  hoi_pbput16(pb, HOI_CUR_COL, esecNumber(st->attr, "wx"));
  return 0;
}

int dmi_enp(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  const bool replace = is(st->attr, "nl", "rp");
  if (!replace && !is(st->attr, "nl", "pa")) return 0;
  if (is(st->attr, "du", "te") || is(st->attr, "du", "ru")) return 0;
  if (st->document != 0) return host(dd, 0x4007, 0x8501);
  SSM_FD *fd = ssm_fdsrch(dd, static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_FORM_NO)));
  SSM_PD *pd = fd != nullptr ? fd->cur_page : nullptr;
  auto *cur = static_cast<SSM_SD *>(st->curSect);
  SSM_SD *first = pd != nullptr ? ssm_first(&pd->sects) : nullptr;
  if (cur == nullptr && first == nullptr) return 0;
  if (cur != nullptr) {
    hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, cur->seq_no);
    host(dd, 0x4007, 0x10000800);
  } else {
    ssm_fdcur(fd);
    hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, first->seq_no);
    host(dd, 0x4007, 0x10000800);
  }
  // Pages are closed until a close fails (the form keeps its last one).
  if (replace)
    for (int i = 0; i < 32767 && host(dd, 0x8003, 0x1000) == 0; ++i) {
    }
  return host(dd, 0x8002, 0x1000);
}

int dmi_eatt(HOI_DD *dd, int kind, void *) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  if (kind != 0) std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  // A data section's block names its object; the other kinds take "se".
  uint8_t given[HOI_SEC_SIZE];
  std::memcpy(given, pb->bytes + HOI_SEC, HOI_SEC_SIZE);
  std::string name;
  if (kind != 0x400)
    if (const char *se = dmi_egpar(st->attr, "se", 0)) name.assign(se, strnlen(se, HOI_SEC_SIZE - 1));
  DMI_FRAME *menu = dmi_ecsrch(st, 1, 0, nullptr, nullptr);
  if (menu != nullptr) menu->confirmCancel = 1;
  const char *title = dmi_egpar(st->attr, "ti", 0);
  if (title == nullptr) title = "";

  // A reused section: attached again, through its own dialogue's block
  // when another dialogue owns it.
  HOI_DD *owner = nullptr;
  if (is(st->attr, "du", "ru"))
    if (SSM_SD *sd = named(name.c_str(), kind >> 8, &owner)) {
      hoi_pbput16(pb, HOI_SEC_SEQ_NO, sd->seq_no);
      HOI_DD *via = dd;
      if (owner != dd && owner->pb != nullptr) {
        hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(owner->dialNo));
        via = owner;
        hoi_pbput16(via->pb, HOI_SEC_SEQ_NO, sd->seq_no);
      }
      hoi_pbclr(via->pb, 0x10);
      putTitle(via->pb, title);
      const int rc = host(via, 0x4007, 0x800);
      DMI_STATE *vst = dmi::state(via) != nullptr ? dmi::state(via) : st;
      if (rc != 0) {
        dmi_etmp(via);
        return rc;
      }
      vst->curSect = sd;
      sd->attached = 1;
      dmi_epos(via);
      protection(st, sd);
      return rc;
    }

  const bool temporary = is(st->attr, "du", "te") && kind != 0x400;
  bool ownForm = false;
  if (temporary) {
    if (menu != nullptr) menu->confirmCancel = 0;
    st->savedRow = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
    st->savedCol = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_COL));
    if (is(st->attr, "wn", "se")) ownForm = true;
  } else if (st->document == 0) {
    if (is(st->attr, "pl", "fx")) pb->bytes[HOI_SEC_PLACE] = SSM_TOP2;
    else if (is(st->attr, "pl", "fb")) pb->bytes[HOI_SEC_PLACE] = SSM_BOTTOM;
  }
  const bool variable = is(st->attr, "va", "va");
  pb->bytes[HOI_SEC_EXP] = variable ? 1 : 2;
  const char *mh = dmi_egpar(st->attr, "mh", 0);
  uint16_t mlen = esecNumber(st->attr, "mh");
  if (mlen == 0) mlen = kind == 0x300 && !variable ? 1 : 0;
  uint32_t bits = kind == 0x200 ? 0x20000000u : 0;
  uint16_t len = 0;
  const int place = pb->bytes[HOI_SEC_PLACE];
  if (!variable) {
    len = mlen;
  } else if (kind == 0x100 && (place == SSM_TOP2 || place == SSM_BOTTOM) && mh == nullptr) {
    TLV_ADM *b = nullptr;
    const char *ref = dmi_egref(st->attr, "li", &b, 0);
    if (b == nullptr) b = dmi::dial(dd);
    len = lineFeeds(ref != nullptr && b != nullptr ? hoi_itext(b, ref) : nullptr);
  }
  uint16_t width = esecNumber(st->attr, "mw");
  if (kind == 0x300) {
    SSM_PD *pd = nullptr;
    ssm_cfps(dd, nullptr, &pd, nullptr);
    for (SSM_SD *s = pd != nullptr ? ssm_first(&pd->sects) : nullptr; s != nullptr; s = ssm_next(s))
      if (s->type == SSM_TEXT && s->cols > width) width = s->cols;
  }
  if (kind == 0x400 || is(st->attr, "ap", "in")) bits |= 0x40000000u;
  else if (is(st->attr, "id", "ye")) bits |= 0x8000u;

  if (!ownForm) {
    const int16_t cur = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    if (st->formNo > 0 && st->formNo != cur)
      if (SSM_FD *fd = ssm_fdsrch(dd, st->formNo); fd != nullptr && fd->cur_page != nullptr)
        if (SSM_SD *at = fd->cur_page->attached) {
          hoi_pbput16(pb, HOI_SEC_SEQ_NO, at->seq_no);
          if (const int rc = host(dd, 0x4007, 0x800); rc != 0) return rc;
        }
  } else {
    st->pendForm2 = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    dmi_ewin(dd);
    if (const int rc = host(dd, 0x8002, 0x2000); rc != 0) return rc;
    SSM_FD *fd = nullptr;
    ssm_cfps(dd, &fd, nullptr, nullptr);
    if (DMI_FRAME *f = dmi::newest(st); f != nullptr && f->skbar != nullptr)
      skh_qtype(static_cast<SKH_BAR *>(f->skbar), 4, nullptr, hoi_pbu16(pb, HOI_FORM_NO));
    if (const char *fa = dmi_egpar(st->attr, "fa", 0); fa != nullptr && fd != nullptr) {
      std::free(fd->font);
      fd->font = strdup(fa);
    }
  }
  putTitle(pb, title);
  std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (kind == 0) std::memcpy(pb->bytes + HOI_SEC, given, HOI_SEC_SIZE);
  else std::memcpy(pb->bytes + HOI_SEC, name.data(), name.size());
  pb->bytes[HOI_SEC_PLACE] = static_cast<uint8_t>(place);
  pb->bytes[HOI_SEC_EXP] = variable ? 1 : 2;
  hoi_pbput16(pb, HOI_SEC_LEN, len);
  hoi_pbput16(pb, HOI_SEC_WIDTH, width);
  hoi_pbput16(pb, HOI_SEC_MLEN, mlen);
  hoi_pbput16(pb, HOI_CUR_ROW, 0);
  hoi_pbput16(pb, HOI_CUR_COL, 0);
  if (const int rc = host(dd, 0x4007, static_cast<uint32_t>(kind) + 1 + bits); rc != 0) {
    dmi_etmp(dd);
    return rc;
  }
  if (temporary) st->pendSeq = hoi_pbu16(pb, HOI_SEC_SEQ_NO);
  else st->newSect = 1;
  SSM_SD *sd = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
  if (kind != 0x400 && sd != nullptr) {
    st->curSect = sd;
    protection(st, sd);
    // The page now holds the model's own section: the operator may view
    // and update it, and the dialogue may be saved as a document.
    if (!temporary) st->viewAllowed = 1;
  }
  dmi_epos(dd);
  auto *cur = static_cast<SSM_SD *>(st->curSect);
  if (!name.empty() && cur != nullptr) {
    if (TLV_ADM *infb = ssm_infb(cur, 1))
      tlv_witem(infb, TLV_TEXT, "se", static_cast<int32_t>(name.size() + 1), name.c_str());
    dmi::currText("se", name.c_str());
  } else if (TLV_ADM *c = dmi::curr()) {
    tlv_ditem(c, TLV_BYTES, "se");
  }
  return 0;
}

int dmi_eiexp(TLV_ADM *step, SSM_SD *sd) {
  if (sd != nullptr) sd->sd_flags2 &= static_cast<uint8_t>(~SSM_SDF2_NOINPUT);
  const char *in = dmi_egpar(step, "in", 0);
  if (in == nullptr || std::strcmp(in, "al") == 0) return -1;
  if (std::strcmp(in, "up") == 0) return 1;
  if (std::strcmp(in, "no") == 0) {
    if (sd != nullptr) sd->sd_flags2 |= SSM_SDF2_NOINPUT;
    return 0;
  }
  return -1;
}

int dmi_esx(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  int rc = 0;
  dmi::setRc(dd, 0);
  const int stage = st->stage;
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(pb->bytes[HOI_KEY_TYPE] | 0x80);
  stk_veq_pushStepPreSect(esecStack(dd), dmi::stepName(f->item));
  const int state = dmi_ebas(dd, f->item, 3);
  stk_veq_pop(esecStack(dd));
  const bool changed = (pb->bytes[HOI_KEY_TYPE] & 0x80) == 0;
  pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(pb->bytes[HOI_KEY_TYPE] & 0x7F);
  if (st->mode != 'E' || st->stage != stage) rc = 1;
  if (state == 5) {
    if (dmi_global->exitCode != 0) {
      hoi_pbput16(pb, HOI_EXIT_NO, static_cast<uint16_t>(dmi_global->exitCode));
      rc = 4;
      hoi_pbput32(pb, HOI_EXT_RC, 4);
      st->stop = 1;
      f->status = 3;
    } else {
      rc = 0;
    }
  } else if (state != 0) {
    st->stop = 1;
    rc = DMI_RC_BASIC;
  }
  if (changed && pb->bytes[HOI_KEY_TYPE] == 3 && pb->bytes[HOI_KEY_VAL] == 0) rc = DMI_RC_CANCEL;
  dmi::setRc(dd, rc);
  return rc;
}

SSM_SD *dmi_sdcur(HOI_DD *dd) {
  if (dd == nullptr) {
    HOI_ROOT *root = hoi_cddr();
    dd = root != nullptr ? root->cur : nullptr;
  }
  if (dd == nullptr) return nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, nullptr, &pd, &sd);
  if (sd != nullptr && sd->type != SSM_RULER) return sd;
  if (pd == nullptr) return nullptr;
  SSM_SD *last = nullptr, *lastAny = nullptr;
  for (SSM_SD *s = ssm_first(&pd->sects); s != nullptr; s = ssm_next(s)) {
    lastAny = s;
    if (s->place != SSM_BOTTOM) last = s;
  }
  return last != nullptr ? last : lastAny;
}

}  // extern "C"
