// The list step (type 22): a list section in a form of its own, filled
// from a text item, from which the operator picks a line; the list and the
// choice go back into the dialogue's buffers. A permanent list ("du" "pe")
// and a permanent menu of a selection step survive their step as the kept
// frame of the current iteration, hidden, and are taken over on the next
// visit of the same step at the same depth.
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_serv.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"

namespace {

constexpr uint16_t kListText = 0xC726, kChosen = 0xC727, kRecords = 0xD410, kRecord = 0xD400;

bool e22Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

int e22Host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

void dim(DMI_FRAME *f, int on) {
  if (f->skbar != nullptr) skh_dimm(static_cast<SKH_BAR *>(f->skbar), on);
}

// A text item of a buffer reference ("item" or "buffer.item"; the default
// buffer the dialogue's): its buffer and name; false when not given.
bool reference(HOI_DD *dd, DMI_STATE *st, const char *attr, TLV_ADM **buf, std::string *name) {
  TLV_ADM *b = nullptr;
  const char *ref = dmi_egref(st->attr, attr, &b, 0);
  if (ref == nullptr || *ref == '\0') return false;
  *name = ref;
  *buf = b != nullptr ? b : dmi::dial(dd);
  return *buf != nullptr;
}

// The unnamed text item of a type in the block's data area ("" when none).
bool dataText(KOZ_PB *pb, uint16_t type, std::string *out) {
  HOI_PBD *d = hoi_fpbd(pb);
  TLV_ITEMREF *r = d != nullptr && d->level != nullptr ? tlv_sitem(d->level, type, nullptr) : nullptr;
  if (r == nullptr) return false;
  const uint8_t *end = r->item + tlv_length(r->item);
  const auto *t = reinterpret_cast<const char *>(r->value);
  out->assign(t, r->value < end ? strnlen(t, static_cast<size_t>(end - r->value)) : 0);
  return true;
}

// "mn" of the first record of 0xD410 in the data area.
bool firstRecordMain(KOZ_PB *pb, std::string *out) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr || d->level == nullptr) return false;
  TLV_ADM *recs = tlv_lor(d->level, kRecords, nullptr, nullptr);
  if (recs == nullptr) return false;
  bool found = false;
  for (TLV_ITEMREF *ref = tlv_sstart(recs); ref != nullptr && !found; ref = tlv_snext(recs)) {
    if (tlv_typeGet(ref->item) != kRecord) continue;
    if (TLV_ADM *rec = tlv_iopen(nullptr, ref->item, nullptr, 0, nullptr)) {
      if (const char *mn = hoi_itext(rec, "mn")) {
        *out = mn;
        found = true;
      }
      tlv_close(rec);
    }
    break;
  }
  tlv_lcl(recs);
  return found;
}

// Sends the list text as item 0xC726: the host's result.
int sendText(HOI_DD *dd, DMI_STATE *st, const std::string &text) {
  HOI_PBD *d = hoi_fpbd(dd->pb);
  if (d == nullptr || d->level == nullptr) return DMI_RC_BADSUB;
  tlv_dall(d->level);
  if (tlv_wnid(d->level, kListText, static_cast<int32_t>(text.size() + 1), text.c_str()) == 0) return DMI_RC_NOMEM;
  uint32_t flags = 0x8001004u;
  if (e22Is(st->attr, "so", "mn")) flags |= 0x20000000u;
  if (e22Is(st->attr, "nu", "na")) flags |= 0x40000000u;
  return e22Host(dd, 0x205, flags);
}

// Stores the list text back and the chosen line into "rf".
void storeResults(HOI_DD *dd, DMI_STATE *st, DMI_FRAME *f, int result) {
  TLV_ADM *buf = nullptr;
  std::string name, text;
  if (reference(dd, st, "li", &buf, &name) && dataText(dd->pb, kListText, &text)) {
    tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(text.size() + 1), text.c_str());
    f->listSum = dmi_lsum(text.c_str());
  }
  if (reference(dd, st, "rf", &buf, &name)) {
    std::string chosen;
    if (result == 1) firstRecordMain(dd->pb, &chosen);
    else dataText(dd->pb, kChosen, &chosen);
    tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(chosen.size() + 1), chosen.c_str());
  }
}

// Releases a frame that lives outside the frame list (a kept one): its
// form closed, its attributes, the frame itself. Its object-stack frame
// went when it was kept.
void release(HOI_DD *dd, DMI_FRAME *k) {
  dmi_cscl(dd, k);
  if (dmi_global != nullptr && dmi_global->frames != nullptr) com_fbfr(dmi_global->frames, k);
}

}  // namespace

extern "C" {

uint32_t dmi_lsum(const char *text) {
  uint32_t sum = 0, pos = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p != nullptr && *p != 0; ++p)
    sum += static_cast<uint32_t>(*p) * ++pos;
  return sum;
}

DMI_FRAME *dmi_csget(int take, HOI_DD *dd, uint8_t *item) {
  DMI_STATE *st = dmi::state(dd);
  DMI_FRAME *it = st != nullptr ? st->iter : nullptr;
  if (it == nullptr || it->itKept == nullptr) return nullptr;
  DMI_FRAME *k = it->itKept;
  const int d = st->base + st->depth;
  if (k->depth > d || (k->depth == d && !(take != 0 && k->item == item))) {
    it->itKept = nullptr;
    release(dd, k);
    return nullptr;
  }
  if (k->depth == d) {
    it->itKept = nullptr;
    return k;
  }
  return nullptr;
}

int dmi_cskeep(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st->iter != nullptr && st->iter->itKept == nullptr && st->iter != f) st->iter->itKept = f;
  dim(f, 1);
  st->cursor = f->item;
  f->kept = 1;
  f->menuForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
  f->menuSeq = static_cast<int16_t>(hoi_pbu16(pb, HOI_SEC_SEQ_NO));
  if (auto *sd = static_cast<SSM_SD *>(st->curSect)) ssm_deatt(dd, sd);
  if (SSM_FD *fd = ssm_fdsrch(dd, st->retForm)) ssm_fdcur(fd);
  hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(st->retForm));
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(st->savedRow));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->savedCol));
  st->retForm = -1;
  st->curSect = nullptr;
  if (f->saved == nullptr) {
    f->saved = dmi_attrCopy(st);
    if (f->saved == nullptr) {
      f->status = 4;
      return DMI_RC_NOMEM;
    }
  } else if (tlv_cprepl(st->attr, f->saved) != 0) {
    f->status = 4;
    return DMI_RC_NOMEM;
  }
  return 0;
}

void dmi_cicl2(HOI_DD *dd, DMI_FRAME *iter) {
  if (iter != nullptr) {
    if (DMI_FRAME *k = iter->itKept) {
      iter->itKept = nullptr;
      release(dd, k);
    }
    if (iter->saved != nullptr) {
      tlv_close(iter->saved);
      iter->saved = nullptr;
    }
  }
  dmi_cicl(dd);
}

int dmi_e22_li(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  auto fail = [&](int rc) {
    dmi::setRc(dd, rc);
    return rc;
  };
  const int s = f->status;
  f->status = 4;
  st->stop = 1;
  bool fresh = true;
  int seq = 0;
  if (f->phase == DMI_PH_EXEC) st->retForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
  if ((s == 2 || s == 3) && st->curSect != nullptr) {
    fresh = false;
    seq = static_cast<SSM_SD *>(st->curSect)->seq_no;
  } else {
    st->savedRow = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
    st->savedCol = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_COL));
  }
  if (f->phase == DMI_PH_CONT) {
    if (f->kept == 0) {
      if (f->skbar == nullptr) {
        f->skbar = st->skbar;
        st->skbar = nullptr;
      }
    } else if (ssm_fdsrch(dd, f->menuForm) != nullptr) {
      if (SSM_SD *sd = ssm_sdsrch(dd, f->menuSeq)) {
        st->curSect = sd;
        fresh = false;
        seq = f->menuSeq;
      }
    }
  }
  const bool permanent = e22Is(st->attr, "du", "pe");
  bool taken = false;
  if (permanent && fresh) {
    if (DMI_FRAME *k = dmi_csget(1, dd, f->item)) {
      fresh = false;
      taken = true;
      dim(k, 0);
      com_unlink(&f->link);
      if (f->saved != nullptr) tlv_close(f->saved);
      if (k->skbar == nullptr) k->skbar = f->skbar;
      com_fbfr(dmi_global->frames, f);  // its object-stack frame serves the kept one
      f = k;
      com_link(&st->frames, &f->link);
      f->phase = DMI_PH_CONT;
      f->kept = 0;
      f->status = 4;
      seq = f->menuSeq;
      hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(f->menuForm));
      if (SSM_FD *fd = ssm_fdsrch(dd, f->menuForm)) ssm_fdcur(fd);
    }
  }
  TLV_ADM *liBuf = nullptr;
  std::string liName;
  const char *li = reference(dd, st, "li", &liBuf, &liName) ? hoi_itext(liBuf, liName.c_str()) : nullptr;
  const std::string listText = li != nullptr ? li : "";

  if (fresh) {
    // A list kept at this depth or deeper goes before a new one is made.
    if (st->iter != nullptr && st->iter->itKept != nullptr && st->iter->itKept->type == 22 &&
        st->iter->itKept->depth >= st->base + st->depth) {
      DMI_FRAME *k = st->iter->itKept;
      st->iter->itKept = nullptr;
      release(dd, k);
    }
    if (f->saved != nullptr) tlv_close(f->saved);
    f->saved = nullptr;
    hoi_pbput16(pb, HOI_SEC_MLEN, 0);
    dmi_ewin(dd);
    if (const int rc = e22Host(dd, 0x8002, 0x2000); rc != 0) return fail(rc);
    SSM_FD *fd = nullptr;
    ssm_cfps(dd, &fd, nullptr, nullptr);
    if (const char *fa = dmi_egpar(st->attr, "fa", 0); fa != nullptr && fd != nullptr) {
      std::free(fd->font);
      fd->font = strdup(fa);
    }
    if (f->skbar != nullptr) skh_qtype(static_cast<SKH_BAR *>(f->skbar), 4, nullptr, hoi_pbu16(pb, HOI_FORM_NO));
    hoi_pbclr(pb, 0x10);
    if (const int rc = e22Host(dd, 0x4007, 0xA0000201); rc != 0) {
      dmi::closeForm(dd, static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)));
      return fail(rc);
    }
    f->stamp = com_tstamp();
    st->curSect = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
    if (li != nullptr) {
      const int rc = sendText(dd, st, listText);
      if (rc != 0) {
        st->pendForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
        st->savedForm = st->retForm;
        st->pendSeq = 0;
        if (rc != 1) return fail(rc);
        st->stop = 0;
        f->phase = DMI_PH_EXIT;
        storeResults(dd, st, f, 0);
        f->status = 0;
        return fail(0);
      }
      f->listSum = dmi_lsum(listText.c_str());
    }
    if (const int rc = dmi_esx(dd, f); rc != 0) return fail(rc);
  } else {
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(seq));
    hoi_pbclr(pb, 0x10);
    if (const int rc = e22Host(dd, 0x4007, 0x800); rc != 0) return fail(rc);
    st->curSect = ssm_sdsrch(dd, static_cast<uint16_t>(seq));
    dmi_epos(dd);
    if (taken && li != nullptr && dmi_lsum(listText.c_str()) != f->listSum) {
      if (const int rc = sendText(dd, st, listText); rc != 0) return fail(rc);
      f->listSum = dmi_lsum(listText.c_str());
    }
    // The form's title follows "ti": cleared when the step has none, written
    // when it differs from the one shown.
    if (SSM_FD *fd = ssm_fdsrch(dd, hoi_pbu16(pb, HOI_FORM_NO)); fd != nullptr) {
      const char *ti = dmi_egpar(st->attr, "ti", 0);
      if (ti == nullptr && fd->title != nullptr && fd->title[0] != '\0') {
        if (const int rc = ssm_wtitle(fd, ""); rc != 0) return fail(rc);
      } else if (ti != nullptr && (fd->title == nullptr || std::strcmp(fd->title, ti) != 0)) {
        if (const int rc = ssm_wtitle(fd, ti); rc != 0) return fail(rc);
      }
    }
    dim(f, 0);
  }
  if (!permanent) {
    st->pendForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    st->savedForm = st->retForm;
    st->pendSeq = 0;
  } else {
    st->pendForm = -1;
  }

  int rc = 0;
  const int kind = dmi_eiexp(st->attr, static_cast<SSM_SD *>(st->curSect));
  if (st->redisplay == 0 && kind > 0) {
    if (const int r = dmi_displ(dd, 1); r != 0) return fail(r);
    f->status = 0;
  } else if (st->redisplay == 0 && kind < 0) {
    uint32_t flags = 0x8000000u;
    if (dmi_global->defYes != 1) flags |= 0x10000000u;
    if (e22Is(st->attr, "sc", "ms")) flags |= 2;
    else if (e22Is(st->attr, "sc", "mu")) flags |= 0xA;
    else if (e22Is(st->attr, "sc", "fr")) flags |= 4;
    int r = 0;
    for (int round = 0;; ++round) {
      if (e22Is(st->attr, "es", "ye")) flags &= ~0x10000000u;
      else if (e22Is(st->attr, "es", "no")) flags |= 0x10000000u;
      r = e22Host(dd, 0x204, flags);
      if (r != 3) break;
      const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
      if (kt == 8 && kv == 9) {
        dmi::setRc(dd, 0);
        continue;
      }
      if (kt == 8 && kv == 15) {
        if (eui_exit(pb) == 0) {
          dmi::setRc(dd, 0);
          continue;
        }
        break;
      }
      if (kt == 8 && (kv == 1 || kv == 12)) {
        SSM_PD *pd = nullptr;
        ssm_cfps(dd, nullptr, &pd, nullptr);
        if (st->document == 0 || (pd != nullptr && ssm_first(&pd->sects) == st->curSect)) {
          dmi::setRc(dd, 0);
          continue;
        }
        break;
      }
      if (kt == 3 && kv == 24) {
        DMI_FRAME *menu = dmi_ecsrch(st, 1, 0, nullptr, nullptr);
        if (menu == nullptr || menu->confirmCancel != 1 || eui_cancel(dd, menu->stamp) == 1) {
          if (menu != nullptr && menu->stamp != 0) tlv_witem(st->attr, TLV_TEXT, "eo", 4, "r:?");
          com_unlink(&f->link);
          dmi_cscl(dd, f);
          f->kept = 0;
          dmi_ecdrop(dd, f);
          st->stop = 0;
          st->stage = DMI_ST_EOS;
          return 0;
        }
        dmi::setRc(dd, 0);
        continue;
      }
      if (kt == 12 && kv == 5) continue;
      break;
    }
    dmi_epos(dd);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    switch (r) {
      case 0:
      case 1:
        storeResults(dd, st, f, r);
        if (kt < 13) {
          rc = 0;
        } else {
          f->status = 2;
          rc = 3;
        }
        if (rc == 0) f->status = 0;
        break;
      case 3:
        storeResults(dd, st, f, r);
        f->status = 2;
        if (kt == 8) {
          rc = 0;
          if (kv == 1 || kv == 12) {
            dmi::leaveUp(dd);
          } else {
            rc = 3;
          }
        } else if (kt == 12) {
          if (permanent)
            if (const int k = dmi_cskeep(dd, f); k != 0) return fail(k);
          rc = dmi_ikey(dd, kv);
          if (rc == 1) return 1;
          f->status = 2;
        } else {
          rc = 3;
        }
        break;
      case 4:
      case DMI_RC_CANCEL:
        hoi_pbput32(pb, HOI_EXT_RC, 0);
        f->status = 2;
        rc = r;
        break;
      case 11:
        if (const int d = dmi_displ(dd, 1); d != 0) return fail(d);
        f->status = 0;
        break;
      default:
        f->status = 4;
        return fail(r);
    }
  } else {
    f->status = 0;
  }
  if (permanent && f->kept == 0)
    if (const int k = dmi_cskeep(dd, f); k != 0) return fail(k);
  if (rc >= 3 || st->stop == 5) {
    f->phase = DMI_PH_CONT;
  } else {
    st->stop = 0;
    f->phase = DMI_PH_EXIT;
  }
  return fail(rc);
}

}  // extern "C"
