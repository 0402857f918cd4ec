// The dialogue start step (type 0, every model head) and the dialogue end
// step (type 1): setting a dialogue up from its attributes and tearing it
// down again, and ending the enclosing dialogue from inside.
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/skh.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/hoi_func.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {

bool is(DMI_STATE *st, const char *attr, const char *value) {
  const char *v = dmi_egpar(st->attr, attr, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

void put(TLV_ADM *h, const char *name, const std::string &value) {
  if (h != nullptr) tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(value.size() + 1), value.c_str());
}

// Shows icon, task-list text and title of a parameter buffer.
void show(TLV_ADM *param) {
  if (const char *v = hoi_itext(param, "ir")) vth_icon(v);
  if (const char *v = hoi_itext(param, "tm")) vth_task(v);
  if (const char *v = hoi_itext(param, "pw")) vth_ptit(v);
}

}  // namespace

extern "C" {

int dmi_e00_sd(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  st->stop = 1;
  f->status = 0;
  dmi_ewin(dd);
  f->sdForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
  f->sdKind = st->document;
  f->sdFile = st->fileAction;
  f->sdOp = st->opMode;
  f->sdKeep = st->keepForm;
  f->sdParam = st->param;
  st->eedArg = 0;
  // "db": a named buffer serves as the default buffer while the dialogue runs.
  if (const char *db = dmi_egpar(st->attr, "db", 0)) {
    TLV_ADM *b = tlv_gbid(db, 0, 0);
    TLV_ADM *dial = dmi::dial(dd);
    if (b != nullptr && dial != nullptr && b != dial) {
      f->sdBufBit = tlv_admBufType(b, 2) != 0 ? 1 : 0;
      tlv_admSetBufType(b, 2);
      tlv_subid(b, dial);
      f->sdBuf = b;
    }
  }
  bool continuing = false;
  if (is(st, "dd", "do") || is(st, "dd", "ye")) st->document = 1;
  else if (is(st, "dd", "co")) {
    continuing = true;
    f->sdKind = 2;
  } else {
    st->document = 0;
  }
  if (is(st, "is", "no")) st->fileAction = 0;
  else if (is(st, "is", "ye")) st->fileAction = 1;
  else st->fileAction = st->document;
  const bool noFiling = st->fileAction == 0 && std::getenv("VEQ_PMSK") == nullptr;
  st->opMode = is(st, "op", "ms") ? 1 : is(st, "op", "ex") ? 2 : 0;
  st->keepForm = is(st, "du", "te") || continuing ? 0 : 1;
  const bool noWindow = !continuing && is(st, "wn", "ml");
  if (noWindow) hoi_pbput16(pb, HOI_FORM_NO, 0);
  if (!continuing) {
    TLV_ADM *param = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    if (param == nullptr) {
      f->status = 4;
      return DMI_RC_NOMEM;
    }
    for (const char *n : {"fn", "oi", "ob"})
      if (const char *v = dmi_egpar(st->attr, n, 0)) put(param, n, v);
    const char *ex = dmi_egpar(st->attr, "ex", 0);
    std::string exText = ex != nullptr ? ex : "";
    if (noFiling) exText += "fi";
    put(param, "ex", exText);
    const bool top = hoi_ddge_parallel(dd) == dd && st->depth + st->base == 0;
    for (const char *n : {"ir", "tm", "pw"}) {
      const char *v = dmi_egpar(st->attr, n, 0);
      std::string value;
      if (std::strcmp(n, "pw") == 0 && v == nullptr && top) {
        value = "VEQ " + st->objDir + "." + st->objName;
        v = value.c_str();
      }
      if (v != nullptr) {
        put(param, n, v);
        if (n[0] == 'i') vth_icon(v);
        else if (n[0] == 't') vth_task(v);
        else vth_ptit(v);
      } else if (const char *old = hoi_itext(f->sdParam, n)) {
        put(param, n, old);
      }
    }
    st->param = param;
  }
  dmi_sklab(st);
  dmi_skh(0, nullptr);
  if (continuing || noWindow) {
    // No form takes the prepared title: it does not stay in the block for
    // whatever the block carries next.
    if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) tlv_ditem(d->level, 0xC714, nullptr);
  }
  if (!continuing && !noWindow) {
    uint32_t sub = 0x2000;
    if (is(st, "ap", "in")) sub |= 0x40000000;
    const uint16_t mf = hoi_pbu16(pb, HOI_MAIN_FUN);
    const int rc = hoi_func(0x8002, sub, &dd->pb);
    hoi_pbput16(dd->pb, HOI_MAIN_FUN, mf);
    if (rc != 0) {
      f->status = 4;
      return rc;
    }
  }
  st->formNo = static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_FORM_NO));
  f->sdOpenForm = st->formNo;
  st->curSect = nullptr;
  SSM_FD *fd = nullptr;
  ssm_cfps(dd, &fd, nullptr, nullptr);
  if (fd != nullptr) {
    f->stamp = static_cast<int32_t>(fd->stamp);
    if (const char *cr = dmi_egpar(st->attr, "cr", 0)) {
      uint32_t flags = 0;
      vth_wFlags(cr, &flags);
      fd->wflags = flags;
    }
    if (const char *fa = dmi_egpar(st->attr, "fa", 0)) {
      std::free(fd->font);
      fd->font = strdup(fa);
    }
  }
  // The dialogue's rulers; a ruler model that cannot be read leaves the
  // dialogue without them.
  if (!continuing) {
    if (dmi_erulm(dd) == 4) {
      f->status = 4;
      st->stop = 0;
      st->stage = DMI_ST_NEXT;
      return 0;
    }
  }
  if (f->saved == nullptr) {
    const int32_t size = tlv_mxesiz(st->attr) + 4;
    f->saved = tlv_open(nullptr, size, 0, nullptr, 0, nullptr);
    if (f->saved == nullptr || tlv_cprepl(st->attr, f->saved) != 0) {
      f->status = 4;
      return DMI_RC_NOMEM;
    }
  }
  st->stop = 0;
  st->stage = DMI_ST_NEXT;
  return 0;
}

int dmi_r00_sd(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  const int reason = st->eedArg & 0x7FFF;
  SSM_SD *sd = nullptr;
  const bool section = ssm_cfps(dd, nullptr, nullptr, &sd) == 0 && sd != nullptr;
  if (((reason == 0 && st->document != 0) || (reason != 0 && reason != 2 && reason != 3)) && f->status != 2 &&
      section) {
    int rc = 0;
    if (st->redisplay != 0) {
      rc = ssm_displ(dd, 1);
      if (rc == 0) st->redisplay = 0;
    }
    dmi_switch(dd, 1, 'V');
    f->status = 2;
    st->stop = 5;
    dmi::setRc(dd, rc);
    return rc;
  }
  if (reason == 3 || st->keepForm == 0 || !section) {
    dmi_switch(dd, 1, 'E');
    hoi_pbput16(pb, HOI_DIAL_NO, static_cast<uint16_t>(dd->dialNo));
    const int16_t cur = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    int rc = 0;
    if (f->sdOpenForm > 0 && f->sdOpenForm != cur) rc = dmi::closeForm(dd, f->sdOpenForm);
    if (cur > 0 && (rc == 0 || rc == 22 || rc == 97)) rc = dmi::closeForm(dd, cur);
    if (rc != 0 && rc != 22 && rc != 97 && reason != 3) {
      dmi::setRc(dd, rc);
      return rc;
    }
  }
  hoi_pbput16(dd->pb, HOI_FORM_NO, static_cast<uint16_t>(f->sdForm));
  st->formNo = f->sdForm;
  if (f->sdKind != 2) {
    st->document = f->sdKind;
    if (st->param != f->sdParam && st->param != nullptr) tlv_close(st->param);
    st->param = f->sdParam;
  }
  st->fileAction = f->sdFile;
  st->opMode = f->sdOp;
  st->keepForm = f->sdKeep;
  dmi_sklab(st);
  dmi_skh(0, nullptr);
  show(st->param);
  if (f->sdBuf != nullptr) {
    tlv_subid(f->sdBuf, dmi::dial(dd));
    if (f->sdBufBit == 0) tlv_admResetBufType(f->sdBuf, 2);
  }
  return dmi_rdl(dd, f);
}

int dmi_e01_ed(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  uint16_t base = st->base;
  DMI_FRAME *start = dmi_ecsrch(st, 0, DMI_T_START, &base, nullptr);
  if (start == nullptr) {
    // Without an active dialogue the step acts as a leaf step: nothing ends.
    f->phase = DMI_PH_EXIT;
    return 0;
  }
  if (f->phase == DMI_PH_EXEC && !is(st, "ed", "co") && (is(st, "ed", "vi") || st->document != 0)) {
    dmi_switch(dd, 1, 'V');
    f->phase = DMI_PH_CONT;
    f->status = 2;
    st->stop = 5;
    return 0;
  }
  if (start->base == st->base) {
    st->depth = static_cast<uint16_t>(start->depth - st->base + 1);
    dmi_eed(dd, 2);
    start->childrenDone = 1;
  } else {
    st->depth = 1;
    dmi_eed(dd, 2);
  }
  st->stage = DMI_ST_POST;
  return 0;
}

}  // extern "C"
