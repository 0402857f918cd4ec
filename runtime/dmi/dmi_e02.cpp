// The selection step (type 2): it runs one of its children, chosen by the
// program through the value of its field ("st" "db", "si"). The menu from
// which the operator chooses needs the list section's editor, which the
// runtime does not have yet: until it has, a menu selection offers nothing
// and ends without a choice. The exit and return handlers serve the list
// step (type 22) as well.
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"

namespace {

// Saves the step's attributes into the frame (the copy made on first use):
// 0, or 51 without memory.
int saveAttr(DMI_STATE *st, DMI_FRAME *f) {
  if (f->saved == nullptr) {
    f->saved = dmi_attrCopy(st);
    return f->saved != nullptr ? 0 : DMI_RC_NOMEM;
  }
  return tlv_cprepl(st->attr, f->saved) == 0 ? 0 : DMI_RC_NOMEM;
}

// The attributes the frame saved, with the current ones merged in, become
// the step's attributes again.
void restoreAttr(DMI_STATE *st, DMI_FRAME *f) {
  if (f->saved == nullptr) return;
  tlv_cprepl(st->attr, f->saved);
  tlv_dall(st->attr);
  tlv_cprepl(f->saved, st->attr);
}

}  // namespace

extern "C" {

uint8_t *dmi_esrch(HOI_DD *dd, uint8_t *step, const char *name) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || step == nullptr || name == nullptr) return nullptr;
  const uint8_t *end = dmi::modelEnd(st);
  dmi::Item head;
  if (!dmi::item(step, end, &head)) return nullptr;
  const int childDepth = head.nid() + 1;
  dmi::Item it;
  for (uint8_t *p = step + head.span; p < end; p += it.span) {
    if (!dmi::item(p, end, &it) || it.nid() < childDepth) break;
    if (it.nid() == childDepth && std::strcmp(dmi::stepName(p), name) == 0) return p;
  }
  return nullptr;
}

int dmi_e02_se(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f->phase == DMI_PH_CONT) {
    restoreAttr(st, f);
    dmi_strt(dd, f->item);
    if (f->skbar == nullptr) {
      f->skbar = st->skbar;
      st->skbar = nullptr;
    }
    if (f->status != 2) {
      f->phase = DMI_PH_EXEC;
      st->curSect = nullptr;
      if (f->saved != nullptr) tlv_close(f->saved);
      f->saved = nullptr;
    }
  }
  f->menu = 0;
  uint8_t *child = nullptr;
  if (dmi_ecmp(st->attr, "st", "db", 0) == 0) {
    TLV_ADM *buf = nullptr;
    const char *ref = dmi_egref(st->attr, "si", &buf, 0);
    const std::string field = ref != nullptr ? ref : "";
    if (buf == nullptr) buf = dmi::dial(dd);
    const char *value = !field.empty() && buf != nullptr ? hoi_itext(buf, field.c_str()) : nullptr;
    if (value != nullptr) {
      child = dmi_esrch(dd, f->item, value);
      if (child == nullptr) {
        dmi_strt(dd, f->item);
        child = dmi_esrch(dd, f->item, "");
      }
    }
  }
  if (child == nullptr) {
    dmi_strt(dd, f->item);
    f->phase = DMI_PH_EXIT;
    st->stop = 0;
    return 0;
  }
  // The step's soft-key bar is the one the child finds pending.
  if (f->skbar != nullptr) {
    st->skbar = f->skbar;
    f->skbar = nullptr;
  }
  if (saveAttr(st, f) != 0) {
    f->status = 4;
    st->stop = 1;
    return DMI_RC_NOMEM;
  }
  f->child = child;
  st->cursor = child;
  st->stage = DMI_ST_CPAT;
  return 0;
}

int dmi_n02_se(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f == nullptr) return DMI_RC_BADOBJ;
  dmi_strt(dd, f->item);
  st->stage = DMI_ST_STEP;
  f->phase = DMI_PH_EXIT;
  return 0;
}

int dmi_x02_se(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  f->phase = DMI_PH_CONT;
  com_unlink(&f->link);
  restoreAttr(st, f);
  // A kept menu or list frame of the current iteration lives on outside
  // the frame list; the iteration gives it back.
  const bool keptHere = f->kept == 1 && st->iter != nullptr && st->iter->itKept == f;
  if (!keptHere) {
    dmi_cscl(dd, f);
    dmi_ecdrop(dd, f);
  }
  st->stage = DMI_ST_POST;
  return 0;
}

int dmi_r02_se(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  com_unlink(&f->link);
  dmi_cscl(dd, f);
  if (f->skbar == nullptr && f->kept == 1) {
    f->skbar = st->skbar;
    st->skbar = nullptr;
  }
  dmi_ecdrop(dd, f);
  st->stage = DMI_ST_POST;
  return 0;
}

int dmi_r22_li(HOI_DD *dd, DMI_FRAME *f) { return dmi_r02_se(dd, f); }

}  // extern "C"
