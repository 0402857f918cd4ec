// Step frames: making, finding, dropping and unwinding them; the pending
// form and section actions of the last step; making a step current; the
// step pattern; deleting the sections a step created.
#include <cstring>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/dmi_tdeb.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_item.h"
#include "veq/hoi_func.h"
#include "veq/mem.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"

namespace {

STK_VEQ *frameStack(HOI_DD *dd) { return dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr; }

void takeCurrentSection(HOI_DD *dd, DMI_STATE *st) {
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, nullptr, nullptr, &sd);
  st->curSect = sd != nullptr && sd->type != 4 ? sd : nullptr;
}

}  // namespace

extern "C" {

DMI_FRAME *dmi_ecget(DMI_STATE *st, int keep) {
  if (dmi_global == nullptr) return nullptr;
  if (dmi_global->frames == nullptr) dmi_global->frames = com_fbin(20, 10, static_cast<int>(sizeof(DMI_FRAME)));
  if (dmi_global->frames == nullptr) return nullptr;
  auto *f = static_cast<DMI_FRAME *>(com_fbal(dmi_global->frames, 1));
  if (f == nullptr) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->type = st->type;
  f->depth = static_cast<uint16_t>(st->base + st->depth);
  f->base = st->base;
  f->item = st->cursor;
  f->skbar = st->skbar;
  st->skbar = nullptr;
  f->phase = DMI_PH_EXEC;
  f->menuForm = -1;
  const DMI_STYPE *t = dmi_stab(st->type);
  f->keep = t != nullptr ? t->keep : 0;
  if (f->keep != 0 && keep != 0) {
    if (const char *eo = hoi_itext(st->attr, "eo")) {
      std::strncpy(f->eos, eo, sizeof f->eos - 1);
      f->eos[sizeof f->eos - 1] = '\0';
    }
  }
  f->stamp = com_tstamp();
  stk_veq_pushStepObj(frameStack(st->owner), dmi::stepName(st->cursor), static_cast<uint8_t>(dmi_stype(st->type)));
  return f;
}

DMI_FRAME *dmi_ecsrch(DMI_STATE *st, int mode, int type, uint16_t *base, const char *name) {
  uint16_t b = st->base;
  DMI_FRAME *found = nullptr;
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type == DMI_T_SUBMODEL) b = f->base;
    const bool match = name != nullptr ? std::strcmp(dmi::stepName(f->item), name) == 0
                                        : (mode == 1 ? f->type == DMI_T_SELECT && f->menu == 1 : f->type == type);
    if (match) {
      found = f;
      break;
    }
  }
  if (base != nullptr) *base = b;
  return found;
}

void dmi_cscl(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f->saved != nullptr) {
    tlv_close(f->saved);
    f->saved = nullptr;
  }
  if (f->kept == 1 && st != nullptr) {
    st->savedForm = static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_FORM_NO));
    st->pendForm = f->menuForm;
    dmi_etmp(dd);
  }
  if (st != nullptr && st->called == f) st->called = nullptr;
}

void dmi_ecdrop(HOI_DD *dd, DMI_FRAME *f) {
  if (f->saved != nullptr) {
    tlv_close(f->saved);
    f->saved = nullptr;
  }
  DMI_STATE *st = dmi::state(dd);
  if (st != nullptr && st->called == f) st->called = nullptr;
  if (st != nullptr && st->iter == f) st->iter = nullptr;
  // An iteration's kept menu or list frame goes with it.
  if (DMI_FRAME *kept = f->itKept; kept != nullptr) {
    f->itKept = nullptr;
    dmi_cscl(dd, kept);
    if (dmi_global != nullptr && dmi_global->frames != nullptr) com_fbfr(dmi_global->frames, kept);
  }
  if (dmi_global != nullptr && dmi_global->frames != nullptr) com_fbfr(dmi_global->frames, f);
  stk_veq_pop(frameStack(dd));
}

void dmi_eed(HOI_DD *dd, int arg) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return;
  st->eedArg = arg;
  const int stage = st->stage;
  if ((arg & 0x7FFF) == 3) st->base = st->depth = 0;
  if (st->savedForm > 0) dmi_etmp(dd);
  const uint16_t limit = static_cast<uint16_t>(st->base + st->depth);
  const uint16_t depth = st->depth;
  // Each return handler removes its frame; a handler that keeps it (a
  // dialogue that waits for the operator) ends the walk.
  while (DMI_FRAME *f = dmi::newest(st)) {
    if (f->depth < limit) break;
    if (st->pendForm2 >= 0) dmi_etmp(dd);
    dmi_call(dd, f, DMI_PH_RET);
    st->depth = depth;
    if (dmi::newest(st) == f) break;
  }
  if (arg == 3) {
    while (SSM_FD *fd = ssm_firstfd(dd)) {
      if (ssm_fdkill(fd) != 0) break;
    }
    dmi_tdeb(1, st, dmi::objBase(), 0);
  }
  st->stage = stage;
}

int dmi_etmp(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0;
  int rc = 0;
  if (st->pendForm >= 0) {
    dmi::closeForm(dd, st->pendForm);
    takeCurrentSection(dd, st);
    hoi_pbput16(dd->pb, HOI_FORM_NO, static_cast<uint16_t>(st->savedForm));
    st->pendForm = -1;
  }
  if (st->pendForm2 >= 0) {
    dmi::closeForm(dd, st->pendForm2);
    hoi_pbput16(dd->pb, HOI_FORM_NO, static_cast<uint16_t>(st->pendForm2));
    hoi_pbput16(dd->pb, HOI_CUR_ROW, static_cast<uint16_t>(st->savedRow));
    hoi_pbput16(dd->pb, HOI_CUR_COL, static_cast<uint16_t>(st->savedCol));
    takeCurrentSection(dd, st);
    dmi_epos(dd);
  } else if (st->pendSeq != 0) {
    const uint16_t mf = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
    const uint32_t sf = hoi_pbu32(dd->pb, HOI_SUB_FUN);
    hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, st->pendSeq);
    hoi_pbput16(dd->pb, HOI_MAIN_FUN, 0x4008);
    hoi_pbput32(dd->pb, HOI_SUB_FUN, 0x800);
    ssm_delete(dd);
    hoi_pbput16(dd->pb, HOI_MAIN_FUN, mf);
    hoi_pbput32(dd->pb, HOI_SUB_FUN, sf);
    hoi_pbput16(dd->pb, HOI_CUR_ROW, static_cast<uint16_t>(st->savedRow));
    hoi_pbput16(dd->pb, HOI_CUR_COL, static_cast<uint16_t>(st->savedCol));
    takeCurrentSection(dd, st);
    dmi_epos(dd);
  } else if (auto *sd = static_cast<SSM_SD *>(st->curSect)) {
    if (sd->state == SSM_SHOWN && sd->visible != 0) rc = dmi_displ(dd, sd->row);
  }
  st->pendForm2 = -1;
  st->pendSeq = 0;
  return rc;
}

void dmi_strt(HOI_DD *dd, uint8_t *itemAt) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return;
  if (itemAt == nullptr) return;
  st->cursor = itemAt;
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->item == itemAt && f->base == st->base) {
      st->pdepth = st->depth;
      st->depth = itemAt[1];
      st->ptype = st->type;
      st->type = f->type;
      st->base = f->base;
      break;
    }
  }
  dmi::publishStep(st);
}

int dmi_epat(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  dmi::Item step, pat;
  if (!dmi::item(st->cursor, dmi::modelEnd(st), &step) || !step.constr() ||
      !dmi::find(step.value, step.end, "d", &pat) || !pat.constr() || pat.nid() >= DMI_TYPES) {
    st->stop = 1;
    return DMI_RC_BADOBJ;
  }
  tlv_dall(st->attr);
  // Every attribute is checked before it is copied: a damaged one stops
  // the model as a missing pattern does.
  dmi::Item a;
  for (uint8_t *p = pat.value; p < pat.end; p += a.span) {
    if (!dmi::item(p, pat.end, &a)) {
      st->stop = 1;
      return DMI_RC_BADOBJ;
    }
  }
  const auto len = static_cast<int32_t>(pat.end - pat.value);
  if (len > 0 && tlv_wall(st->attr, len, pat.value) == 0) {
    st->stop = 1;
    return DMI_RC_NOMEM;
  }
  st->ptype = st->type;
  st->type = static_cast<uint16_t>(pat.nid());
  return 0;
}

int dmi_edr(int mode, HOI_DD *dd, uint32_t seq) {
  std::vector<uint16_t> doomed;
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd))
    for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd))
      for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
        if (sd->stamp > seq) doomed.push_back(sd->seq_no);
  if (mode == 1) return static_cast<int>(doomed.size());
  const uint16_t mf = hoi_pbu16(dd->pb, HOI_MAIN_FUN);
  const uint32_t sf = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  for (uint16_t n : doomed) {
    hoi_pbput16(dd->pb, HOI_MAIN_FUN, 0x4008);
    hoi_pbput32(dd->pb, HOI_SUB_FUN, 0x800);
    hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, n);
    ssm_delete(dd);
  }
  // Pages and forms made after the sequence value go as well.
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr;) {
    SSM_FD *next = ssm_nextfd(fd);
    if (fd->stamp > seq) ssm_fdkill(fd);
    fd = next;
  }
  hoi_pbput16(dd->pb, HOI_MAIN_FUN, mf);
  hoi_pbput32(dd->pb, HOI_SUB_FUN, sf);
  return static_cast<int>(doomed.size());
}

}  // extern "C"
