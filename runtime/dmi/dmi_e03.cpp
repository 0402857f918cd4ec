// The iteration step (type 3): its children run pass after pass while the
// count in its field ("ii"), written from "nr" when the step starts, is
// counted down. A negative count is left alone: such an iteration ends
// only by an end-of-step action, a key or the end of the dialogue.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"

namespace {

// The field's value as a decimal number: leading blanks and a sign, then
// digits; anything else (or nothing) reads as 0. Values beyond 64 bits are
// held at the limit.
int64_t fieldNumber(const char *text) {
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  return static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

int dmi_e03_it(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  const bool first = f->phase == DMI_PH_EXEC;
  // Each pass starts with the iteration's own attributes.
  if (!first && f->saved != nullptr) {
    tlv_dall(st->attr);
    tlv_cprepl(f->saved, st->attr);
  }
  TLV_ADM *buf = nullptr;
  const char *ref = dmi_egref(st->attr, "ii", &buf, 0);
  const std::string field = ref != nullptr ? ref : "";
  if (buf == nullptr) buf = dmi::dial(dd);
  if (first) {
    if (f->saved != nullptr) tlv_close(f->saved);
    f->saved = nullptr;
    const char *nr = dmi_egref(st->attr, "nr", nullptr, 0);
    if (!field.empty() && buf != nullptr && nr != nullptr && *nr != '\0')
      tlv_witem(buf, TLV_NUMBER, field.c_str(), 0, nr);
  }
  const char *value = !field.empty() && buf != nullptr ? hoi_itext(buf, field.c_str()) : nullptr;
  if (value == nullptr) {
    f->phase = DMI_PH_EXIT;
    return 0;
  }
  int64_t n = fieldNumber(value);
  if (n >= 0) {
    --n;
    char text[24];
    std::snprintf(text, sizeof text, n >= 0 ? "+%" PRId64 : "%" PRId64, n);
    tlv_witem(buf, TLV_NUMBER, field.c_str(), 0, text);
    if (n < 0) {
      f->phase = DMI_PH_EXIT;
      return 0;
    }
  }
  if (first) {
    f->saved = dmi_attrCopy(st);
    if (f->saved == nullptr) {
      st->stop = 1;
      f->status = 4;
      return DMI_RC_NOMEM;
    }
    st->iter = f;
  } else {
    f->child = nullptr;
    f->stamp = com_tstamp();
  }
  st->stage = DMI_ST_NEXT;
  return 0;
}

int dmi_n03_it(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f == nullptr) return DMI_RC_BADOBJ;
  if (f->child != nullptr) dmi_strt(dd, f->child);
  if (uint8_t *next = dmi_nextChild(dd, f)) {
    f->child = next;
    st->cursor = next;
    st->stage = DMI_ST_CPAT;
    return 0;
  }
  // The pass is over: the debug stage finds the cursor on the iteration's
  // own step and calls its continue handler for the next pass.
  dmi_strt(dd, f->item);
  tlv_dall(st->attr);
  if (f->saved != nullptr) tlv_cprepl(f->saved, st->attr);
  st->stage = DMI_ST_DEBUG;
  return 0;
}

int dmi_r03_it(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  com_unlink(&f->link);
  dmi_cicl2(dd, f);  // the kept frame's form closed, the saved copy too
  dmi_ecdrop(dd, f);
  st->stage = DMI_ST_POST;
  return 0;
}

void dmi_cicl(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return;
  st->iter = nullptr;
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *f = reinterpret_cast<DMI_FRAME *>(l);
    if (f->type == DMI_T_ITER) {
      st->iter = f;
      return;
    }
  }
}

}  // extern "C"
