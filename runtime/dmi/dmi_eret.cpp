// End-of-input outcome handlers: interactive steps that wait in a loop of
// their own (dialog boxes, the bitmap step's animation) turn the key that
// ends the input into the step's outcome here. Each answers DMI_ERET_WAIT
// (keep waiting), DMI_ERET_DONE (the parameter block's rc, the frame and
// the stop code hold the outcome) or DMI_ERET_KEY (handle the key now in
// the two in-out bytes).
#include <cstdlib>
#include <cstring>

#include "veq/bind_tbid.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/evt.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"
#include "veq/vth_tbar.h"

namespace {

DMI_STATE *stateOf(HOI_DD *dd) { return dmi::state(dd); }

void setKey(HOI_DD *dd, int type, int value) {
  if (dd == nullptr) return;
  dd->pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(type);
  dd->pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(value);
}

void setStop(HOI_DD *dd, int stop) {
  if (DMI_STATE *st = stateOf(dd)) st->stop = stop;
}

// The step ends normally: stop code 0, phase exit, status 0, rc 0.
void endNormally(HOI_DD *dd, DMI_FRAME *frame) {
  setStop(dd, 0);
  if (frame != nullptr) {
    frame->phase = DMI_PH_EXIT;
    frame->status = 0;
  }
  if (dd != nullptr) dmi::setRc(dd, 0);
}

// A resolved soft key of type 23 or more ends the step with that key (the
// step-ending keys 25, 26 and 30 end it normally).
void endingKey(HOI_DD *dd, DMI_FRAME *frame, int type, int value) {
  if (frame != nullptr) frame->status = 2;
  if (dd != nullptr) {
    hoi_pbput32(dd->pb, HOI_EXT_RC, 0);
    setKey(dd, type, value);
    dmi::setRc(dd, 3);
  }
  if (type == 30 || type == 26 || type == 25) endNormally(dd, frame);
}

// Resolves a soft key through the current set: false when it cannot be.
bool resolve(int value, int *type, int *out) {
  char text[256] = {};
  return skh_getkey(4, value, text, sizeof text, type, out) == 0;
}

}  // namespace

extern "C" {

int dmi_eret_objectMissing(HOI_DD *dd) {
  DMI_STATE *st = stateOf(dd);
  return vth_pool_isExitInMissingObject() != 0 || st == nullptr || st->obj == nullptr ? 1 : 0;
}

int dmi_eret_key(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm) {
  *keyValue = static_cast<uint8_t>(*keyValue & 0x7F);
  if (frame != nullptr) frame->status = 0;
  setKey(dd, *keyType, *keyValue);
  switch (*keyType) {
    case 8:
      if (*keyValue == 5) return dmi_eret_enter(dd, frame, keyType, keyValue, adm);
      if (*keyValue == 15) return dmi_eret_exit(dd, frame, keyType, keyValue);
      if (*keyValue == 8) return dmi_eret_help(dd, frame, keyType, keyValue, adm);
      return DMI_ERET_WAIT;
    case 3: return *keyValue == 24 ? dmi_eret_cancel(dd, frame, keyType, keyValue) : DMI_ERET_WAIT;
    case 12: {
      const int r = dmi_ikey(dd, *keyValue);
      if (dd != nullptr) dmi::setRc(dd, r);
      return DMI_ERET_DONE;
    }
    case 4: return dmi_eret_softKey(dd, frame, keyType, keyValue);
    default:
      if (dd != nullptr) dmi::setRc(dd, 3);
      return DMI_ERET_DONE;
  }
}

int dmi_eret_softKey(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue) {
  if (*keyValue == 96) {
    skh_switch();
    return DMI_ERET_WAIT;
  }
  int t = 0, v = 0;
  if (!resolve(*keyValue, &t, &v)) {
    vth_bekb(1);
    return DMI_ERET_WAIT;
  }
  if (t == 0) return DMI_ERET_WAIT;
  if (t == 8 || (t == 3 && v == 24)) {
    *keyType = static_cast<uint8_t>(t);
    *keyValue = static_cast<uint8_t>(v);
    return DMI_ERET_KEY;
  }
  if (t == 3) {
    vth_evme_keyOp(t, v);
    return DMI_ERET_WAIT;
  }
  if (t < 23) return DMI_ERET_WAIT;
  // The key ends the step: the waiting loop must see the decision.
  endingKey(dd, frame, t, v);
  return DMI_ERET_DONE;
}

int dmi_eret_menu(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue) {
  int qt = 0, qv = 0;
  if (vth_evme_takeKey(&qt, &qv) == 0) return DMI_ERET_WAIT;
  int t = qt, v = qv;
  if (qt == 4) {
    if (qv == 96) {
      skh_switch();
      return DMI_ERET_WAIT;
    }
    if (!resolve(qv, &t, &v)) return DMI_ERET_DONE;
  }
  if (t == 0) return DMI_ERET_WAIT;
  if (t == 8 || (t == 3 && v == 24)) {
    *keyType = static_cast<uint8_t>(t);
    *keyValue = static_cast<uint8_t>(v);
    return DMI_ERET_KEY;
  }
  if (t == 3) {
    vth_pmkb(1, nullptr, 0, 0);
    return DMI_ERET_WAIT;
  }
  if (t >= 23) endingKey(dd, frame, t, v);
  return DMI_ERET_DONE;
}

int dmi_eret_tbar(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue) {
  int t = 0, v = 0;
  if (vth_evme_takeKey(&t, &v) == 0) return DMI_ERET_WAIT;
  uint8_t kt = static_cast<uint8_t>(t), kv = static_cast<uint8_t>(v);
  const int r = dmi_eret_key(dd, frame, &kt, &kv, nullptr);
  *keyType = kt;
  *keyValue = kv;
  vth_pmkb(1, nullptr, 0, 0);
  return r;
}

int dmi_eret_help(HOI_DD *dd, DMI_FRAME *, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm) {
  if (TLV_ADM *help = tlv_gbid("veqhelp", 0, 0); help != nullptr && adm != nullptr && adm->box != nullptr)
    dbr_help(adm->box, help);
  int t = 0, v = 0;
  const int answer = evt_help(&t, &v);
  if (answer == 2) return DMI_ERET_WAIT;
  if (answer == 0) {
    if (dd != nullptr) dmi::setRc(dd, 3);
    return DMI_ERET_DONE;
  }
  if (t != 0 && t != 8 && v != 8) {
    *keyType = static_cast<uint8_t>(t);
    *keyValue = static_cast<uint8_t>(v);
    return DMI_ERET_KEY;
  }
  return DMI_ERET_WAIT;
}

int dmi_eret_exit(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue) {
  if (dmi_eret_objectMissing(dd) != 0) return DMI_ERET_DONE;
  int t = 0, v = 0;
  const int answer = evt_exit(0, &t, &v);
  if (answer == 2) return DMI_ERET_WAIT;
  if (t != 0) {
    *keyType = static_cast<uint8_t>(t);
    *keyValue = static_cast<uint8_t>(v);
    return DMI_ERET_KEY;
  }
  if (eui_exit(dd != nullptr ? dd->pb : nullptr) == 1) {
    setStop(dd, 1);
    if (frame != nullptr) {
      frame->phase = DMI_PH_EXIT;
      frame->status = 0;
    }
    setKey(dd, 8, 15);
    if (dd != nullptr) dmi::setRc(dd, 3);
    return DMI_ERET_DONE;
  }
  if (vth_tbar_issoftkey() != 0) skh_displ();
  return DMI_ERET_WAIT;
}

int dmi_eret_enter(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue, DbrAdm *adm) {
  if (adm == nullptr || adm->box == nullptr) return DMI_ERET_WAIT;
  TLV_ADM *dial = dmi::dial(dd);
  const std::string prog = adm->dir;
  if (const SDP_ITEM *p = dbr_validate(adm->box))
    dmi_basic(p, "DBOX lost focus processing", keyType, keyValue, dd != nullptr ? dd->pb : nullptr, dial, adm->data,
              dd, prog.c_str());
  if (dbr_continue(adm->box) == 0) {
    if (const SDP_ITEM *p = dbr_enter(adm->box))
      dmi_basic(p, "DBOX post-processing", keyType, keyValue, dd != nullptr ? dd->pb : nullptr, dial, adm->data, dd,
                prog.c_str());
    if (dbr_continue(adm->box) == 0) {
      endNormally(dd, frame);
      return DMI_ERET_DONE;
    }
  }
  return DMI_ERET_WAIT;
}

int dmi_eret_cancel(HOI_DD *dd, DMI_FRAME *frame, uint8_t *keyType, uint8_t *keyValue) {
  int t = 0, v = 0;
  const int answer = evt_cancel(&t, &v);
  if (answer == 2) return DMI_ERET_WAIT;
  if (t != 0) {
    *keyType = static_cast<uint8_t>(t);
    *keyValue = static_cast<uint8_t>(v);
    return DMI_ERET_KEY;
  }
  DMI_STATE *st = stateOf(dd);
  DMI_FRAME *menu = st != nullptr ? dmi_ecsrch(st, 1, DMI_T_SELECT, nullptr, nullptr) : nullptr;
  if (menu != nullptr) {
    if (frame != nullptr) frame->status = 0;
    st->stop = 0;
    st->stage = DMI_ST_EOS;
    if (menu->stamp != 0) tlv_witem(st->attr, TLV_TEXT, "eo", 4, "r:?");
    dmi::setRc(dd, 0);
    return DMI_ERET_DONE;
  }
  const bool control = frame != nullptr && frame->type == DMI_T_CONTROL;
  if (!control && eui_cancel(dd, 0) != 1) return DMI_ERET_WAIT;
  setStop(dd, 0);
  if (frame != nullptr) frame->status = 0;
  const char *eo = st != nullptr ? hoi_itext(st->attr, "eo") : nullptr;
  if (eo != nullptr && eo[0] != '\0') {
    if (st != nullptr) st->stage = DMI_ST_EOS;
  } else if (frame != nullptr) {
    frame->phase = DMI_PH_EXIT;
  }
  if (dd != nullptr) dmi::setRc(dd, 0);
  return DMI_ERET_DONE;
}

}  // extern "C"
