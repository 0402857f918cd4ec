// Mode 'E': the step loop and its nine stages (next, cpat, guard, debug,
// prep, softk, step, post, eos), the end-of-step operations that jump
// between frames, and the immediate keys.
#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/dmi_tdeb.h"
#include "veq/slh.h"
#include "veq/dmi_dbox.h"
#include "veq/hoi_item.h"
#include "veq/hoi_ddModQ.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/vth.h"
#include "veq/vth_pool.h"

namespace {

STK_VEQ *execStack(HOI_DD *dd) { return static_cast<STK_VEQ *>(dd->objStack); }

DMI_ENDFN g_end = nullptr;

uint8_t keyType(HOI_DD *dd) { return dd->pb->bytes[HOI_KEY_TYPE]; }
uint8_t keyVal(HOI_DD *dd) { return dd->pb->bytes[HOI_KEY_VAL]; }

void publishKey(HOI_DD *dd, bool type, bool value) {
  if (type) dmi::currNumber("!keytype", keyType(dd));
  if (value) dmi::currNumber("!keyval", keyVal(dd));
}

void clearSectionBits(HOI_DD *dd, DMI_STATE *st, uint8_t bits) {
  if (auto *sd = static_cast<SSM_SD *>(st->curSect)) sd->state = static_cast<uint8_t>(sd->state & ~bits);
  ssm_deatt(dd, nullptr);
}

// The key a step procedure left (bit 0x80 of key_type marks it untouched):
// the result it asks for, or -1 when the key was not changed.
int procedureKey(HOI_DD *dd, DMI_STATE *st, bool post, uint8_t oldVal) {
  uint8_t &kt = dd->pb->bytes[HOI_KEY_TYPE];
  if ((kt & 0x80) != 0) {
    kt = static_cast<uint8_t>(kt & 0x7F);
    return -1;
  }
  st->keyType = kt;
  st->keyVal = keyVal(dd);
  publishKey(dd, true, !post || keyVal(dd) != oldVal);
  if (kt == 25 || kt == 26 || kt == 30) return 0;
  if (kt >= 23) {
    st->stop = 1;
    return 3;
  }
  if (kt == 3 && keyVal(dd) == 0) {
    st->stop = 1;
    return DMI_RC_CANCEL;
  }
  return -1;
}

// Runs the step procedure of a kind around its object-stack frame.
int procedure(HOI_DD *dd, DMI_STATE *st, int kind) {
  const char *name = dmi::stepName(st->cursor);
  if (kind == 0) stk_veq_pushStepGuard(execStack(dd), name);
  else if (kind == 1) stk_veq_pushStepPre(execStack(dd), name);
  else stk_veq_pushStepPost(execStack(dd), name);
  const int state = dmi_ebas(dd, st->cursor, kind);
  stk_veq_pop(execStack(dd));
  return state;
}

// Ends a pre- or post-step procedure by its end state (exit code kind 1 or
// 2): -1 to go on, else the stage's result.
int procedureEnd(HOI_DD *dd, DMI_STATE *st, int state, int extKind) {
  if (state == 0) return -1;
  if (state == 1) {
    st->stop = 1;
    st->stage = DMI_ST_NEXT;
    return dmi::rc(dd);
  }
  if (state == 5 && dmi_global->exitCode != 0) {
    hoi_pbput16(dd->pb, HOI_EXIT_NO, static_cast<uint16_t>(dmi_global->exitCode));
    hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(extKind));
    dmi::setRc(dd, 4);
    st->stop = 1;
    return 4;
  }
  if (state == 5) return -1;
  st->stop = 1;
  st->stage = DMI_ST_NEXT;
  return DMI_RC_BASIC;
}

// Runs the step's pre-step (kind 1) or post-step (kind 2) code and moves
// the stage from `from` to `to` unless the code moved it. *result is the
// result of a key the code read (0 when none); the answer is
// procedureEnd's (-1: go on).
int stepCode(HOI_DD *dd, DMI_STATE *st, int kind, int from, int to, int *result) {
  dd->pb->bytes[HOI_KEY_TYPE] |= 0x80;
  const uint8_t oldVal = keyVal(dd);
  const int state = procedure(dd, st, kind);
  *result = 0;
  if (const int k = procedureKey(dd, st, kind == 2, oldVal); k >= 0) {
    *result = k;
    dmi::setRc(dd, k);
  }
  if (st->stage == from) st->stage = to;
  return procedureEnd(dd, st, state, kind);
}

// Resumes the newest frame after an end-of-step operation: a sub-model
// frame refills the attribute buffer and goes on with its exit; any other
// makes its step current.
void resume(HOI_DD *dd, DMI_STATE *st, bool done) {
  DMI_FRAME *g = dmi::newest(st);
  if (g == nullptr) return;
  if (g->type == DMI_T_SUBMODEL) {
    if (g->mStart != nullptr) {
      st->mStart = static_cast<uint32_t>(g->mStart - st->obj);
      st->mLen = g->mLen;
    }
    tlv_dall(st->attr);
    if (g->saved != nullptr) tlv_cprepl(g->saved, st->attr);
    st->stage = DMI_ST_STEP;
    g->phase = DMI_PH_EXIT;
    return;
  }
  dmi_strt(dd, g->item);
  if (!done) {
    st->stage = DMI_ST_NEXT;
    g->phase = DMI_PH_NEXT;
  }
}

// The stamp that "dr" and "dc" delete after.
uint32_t sectionStamp(DMI_STATE *st, bool from) {
  auto *sd = static_cast<SSM_SD *>(st->curSect);
  if (sd == nullptr) return UINT32_MAX;
  return from ? sd->stamp - 1 : sd->stamp;
}

}  // namespace

extern "C" {

const DMI_STAGE dmi_etab[DMI_STAGES] = {dmi_next, dmi_cpat, dmi_guard, dmi_debug, dmi_prep,
                                        dmi_softk, dmi_step, dmi_post, dmi_eos};

int dmi_exec_handleExitForMissingObject(HOI_DD *dd) {
  if (vth_pool_isExitInMissingObject() == 0) return 0;
  DMI_STATE *st = dmi::state(dd);
  if (DMI_FRAME *f = dmi::newest(st)) {
    f->phase = DMI_PH_EXIT;
    f->status = 0;
  }
  st->stop = 1;
  dd->pb->bytes[HOI_KEY_TYPE] = 8;
  dd->pb->bytes[HOI_KEY_VAL] = 15;
  dmi::setRc(dd, 3);
  return 1;
}

int dmi_exec(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st->obj == nullptr && dmi::newest(st) == nullptr) {
    dmi::setRc(dd, 4);
    hoi_pbput32(dd->pb, HOI_EXT_RC, 3);
    return 4;
  }
  dmi_einit(dd, 2, 2);
  dmi_sklab(st);
  dmi::currNumber("!steprc", 0);
  st->stop = 0;
  int result = 0;
  while (st->stop == 0) {
    const int stage = st->stage >= 0 && st->stage < DMI_STAGES ? st->stage : DMI_ST_NEXT;
    result = dmi_etab[stage](dd);
    vth_peek();
    if (dmi_exec_handleExitForMissingObject(dd) != 0) result = dmi::rc(dd);
  }
  dmi::setRc(dd, result);
  dmi_eexit(dd, 2, 2);
  return result;
}

DMI_ENDFN dmi_setend(DMI_ENDFN fn) {
  DMI_ENDFN old = g_end;
  g_end = fn;
  return old;
}

int dmi_next(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  DMI_FRAME *f = dmi::newest(st);
  if (f == nullptr) {
    if (g_end != nullptr) g_end(dd);
    if (slh_switch(SLH_QUERY, 9) == 1) dmi_tdeb(2, st, dmi::objBase(), dmi_global->option + 1);
    dmi_tdeb(1, st, dmi::objBase(), 0);
    dmi::setRc(dd, 4);
    hoi_pbput32(dd->pb, HOI_EXT_RC, 3);
    dmi_switch(dd, 1, ' ');
    dmi::releaseModel(dd, st);
    st->pmode = ' ';
    st->executing = 0;
    st->viewAllowed = 0;
    st->curSect = nullptr;
    st->stop = 1;
    return 4;
  }
  if (const int r = dmi_etmp(dd); r != 0) {
    st->stop = 1;
    return r;
  }
  // A sub-model step is next when the sub-model's steps are done: its own
  // step lies at the parent's base depth.
  if (f->type == DMI_T_SUBMODEL) st->base = f->base;
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  f->phase = DMI_PH_NEXT;
  return dmi_call(dd, f, DMI_PH_NEXT);
}

int dmi_cpat(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  dmi::Item it;
  if (!dmi::item(st->cursor, dmi::modelEnd(st), &it) || !it.constr()) {
    st->stop = 1;
    return DMI_RC_BADOBJ;
  }
  st->pdepth = st->depth;
  st->depth = static_cast<uint16_t>(it.nid());
  if (DMI_FRAME *c = st->called; c != nullptr && c->depth >= st->base + st->depth + 1) {
    dmi_cscl(dd, c);
    com_unlink(&c->link);
    dmi_ecdrop(dd, c);
  }
  if (const int r = dmi_epat(dd); r != 0) return r;
  const char letter[2] = {dmi_stype(st->type), 0};
  dmi::currText("!steptype", letter);
  dmi::publishStep(st);
  st->stage = DMI_ST_GUARD;
  return 0;
}

int dmi_guard(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (TLV_ADM *c = dmi::curr()) tlv_ditem(c, TLV_BYTES, "!guard");
  if (procedure(dd, st, 0) != 0) {
    st->stop = 1;
    st->stage = DMI_ST_NEXT;
    return DMI_RC_BASIC;
  }
  // An immediate key of the guard (or of the operator after its error)
  // has moved the stage already.
  if (st->stage != DMI_ST_GUARD) return 0;
  const char *g = hoi_itext(dmi::curr(), "!guard");
  st->stage = g != nullptr && std::atol(g) != 0 ? DMI_ST_NEXT : DMI_ST_DEBUG;
  return 0;
}

int dmi_debug(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st->type == DMI_T_START && com_fwopt("B") == 0) {
    const char *ui = hoi_itext(st->attr, "ui");
    if (ui != nullptr && std::strncmp(ui, "VEQ", 20) == 0) st->noBasDebug = 1;
  }
  if (slh_switch(SLH_QUERY, 9) == 1 && dmi_tdeb(0, st, dmi::objBase(), dmi_global->option + 1) != 0) {
    // The developer leaves the model: the step ends as the exit key.
    dmi::setRc(dd, 3);
    dd->pb->bytes[HOI_KEY_TYPE] = 8;
    dd->pb->bytes[HOI_KEY_VAL] = 15;
    st->stop = 1;
    return 3;
  }
  DMI_FRAME *f = dmi::newest(st);
  if (f != nullptr && f->item == st->cursor) {
    st->stage = DMI_ST_STEP;
    f->phase = DMI_PH_CONT;
  } else {
    st->stage = DMI_ST_PREP;
  }
  return 0;
}

int dmi_prep(HOI_DD *dd) {
  int result = 0;
  if (const int r = stepCode(dd, dmi::state(dd), 1, DMI_ST_PREP, DMI_ST_SOFTK, &result); r >= 0) return r;
  return result;
}

int dmi_step(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  DMI_FRAME *f = dmi::newest(st);
  if (f == nullptr || f->item != st->cursor) {
    f = dmi_ecget(st, 1);
    if (f == nullptr) {
      st->stop = 1;
      return DMI_RC_NOMEM;
    }
    com_link(&st->frames, &f->link);
  } else {
    dmi_strt(dd, f->item);
    st->depth = static_cast<uint16_t>(f->depth - st->base);
    st->type = f->type;
  }
  const char letter[2] = {dmi_stype(f->type), 0};
  dmi::currText("!steptype", letter);
  const int phase = f->phase;
  int r = dmi_call(dd, f, phase);
  st->lastRc = static_cast<int16_t>(r);
  vth_peek();
  if (!((st->stage == DMI_ST_STEP || (st->stage == DMI_ST_CPAT && st->type == DMI_T_SELECT)) &&
        (phase == DMI_PH_EXEC || phase == DMI_PH_CONT)))
    return r;
  const int32_t ext = static_cast<int32_t>(hoi_pbu32(dd->pb, HOI_EXT_RC));
  dmi::currNumber("!steprc", r);
  dmi::currNumber("!extrc", r != 0 ? ext : 0);
  if (r == 0 && hoi_cddr() != nullptr) hoi_cddr()->signal = 0;
  dmi::currNumber("!exitno", r == 4 ? hoi_pbu16(dd->pb, HOI_EXIT_NO) : 0);
  publishKey(dd, true, true);
  const int kt = keyType(dd), kv = keyVal(dd);
  const bool post = dmi_global->postFirst != 0;
  const bool leave =
      st->executing != 1 || kt == 12 || st->mode != 'E' ||
      (r == 3 && kt >= 23 && (kv == 0 || kv >= 120)) || (r == 3 && kt == 8 && kv == 15) ||
      (r == 3 && kt == 3 && kv == 24) || (r == 0 && kt > 25) ||
      (r >= 3 && (!post || r == DMI_RC_CANCEL) && !(r == 3 && kt >= 23 && kt <= 25)) ||
      (r == 3 && kt == 17 && post);
  if (leave) {
    if (st->stop == 0) st->stop = 1;
    return r;
  }
  st->retained = static_cast<int16_t>(r);
  st->retainedFlag = 1;
  r = 0;
  dmi::setRc(dd, 0);
  st->lastRc = 0;
  clearSectionBits(dd, st, 0x80);
  if (dmi::newest(st) == f) f->phase = DMI_PH_EXIT;
  st->stop = 0;
  return 0;
}

int dmi_post(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  clearSectionBits(dd, st, 0x80);
  int result = 0;
  if (const int r = stepCode(dd, st, 2, DMI_ST_POST, DMI_ST_EOS, &result); r >= 0) return r;
  if (result == 0) {
    const char *t = hoi_itext(dmi::curr(), "!steprc");
    int value = t != nullptr ? std::atoi(t) : 0;
    if (st->retainedFlag != 0 && st->retained == value) {
      value = 0;
      dmi::currNumber("!steprc", 0);
      dmi::currNumber("!extrc", 0);
    }
    result = value;
    dmi::setRc(dd, value);
  }
  st->retainedFlag = 0;
  if (result != 0) st->stop = 1;
  return result;
}

int dmi_eos(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  st->stage = DMI_ST_NEXT;
  const char *value = dmi_egpar(st->attr, "eo", 0);
  if (value == nullptr || std::strlen(value) < 2) return 0;
  std::string eo(value);  // the attribute buffer changes below
  size_t at = 0;
  if (eo.compare(0, 2, "dr") == 0 || eo.compare(0, 2, "dc") == 0) {
    const uint32_t stamp = sectionStamp(st, eo[1] == 'c');
    if (stamp != UINT32_MAX) dmi_edr(0, dd, stamp);
    if (eo.size() < 3 || eo[2] != '&') {
      tlv_ditem(st->attr, TLV_BYTES, "eo");
      return 0;
    }
    at = 3;
  }
  if (eo.size() < at + 2) return 0;
  const char op = eo[at], target = eo[at + 1];
  uint16_t base = st->base;
  DMI_FRAME *f = nullptr;
  switch (target) {
    case '{': f = dmi_ecsrch(st, 0, DMI_T_START, &base, nullptr); break;
    case '?': f = dmi_ecsrch(st, 0, DMI_T_SELECT, &base, nullptr); break;
    case '*': f = dmi_ecsrch(st, 0, DMI_T_ITER, &base, nullptr); break;
    case '(': f = dmi_ecsrch(st, 0, DMI_T_SEQ, &base, nullptr); break;
    case '<': f = dmi_ecsrch(st, 0, DMI_T_SUBMODEL, &base, nullptr); break;
    case ':':
      if (eo.compare(at + 2, std::string::npos, "?") == 0) f = dmi_ecsrch(st, 1, DMI_T_SELECT, &base, nullptr);
      else f = dmi_ecsrch(st, 0, 0, &base, eo.c_str() + at + 2);
      break;
    case '^':
      if (st->frames.prev != &st->frames) {
        auto *oldest = reinterpret_cast<DMI_FRAME *>(st->frames.prev);
        if (oldest->base == 0) {
          f = oldest;
          base = 0;
        }
      }
      break;
    default: break;
  }
  if (f == nullptr) return 0;
  if (op == 'd' || op == 'l' || op == 'e') {
    st->base = base;
    st->depth = static_cast<uint16_t>(f->depth - base);
    const int32_t stamp = f->stamp;
    if (op != 'e') st->keepForm = 0;
    dmi_eed(dd, op == 'e' ? 0 : 2);
    if (op != 'e') dmi_edr(0, dd, static_cast<uint32_t>(stamp));
    resume(dd, st, op != 'l');
  } else if (op == 'r') {
    st->base = base;
    st->depth = static_cast<uint16_t>(f->depth - base + 1);
    st->type = f->type;
    dmi_eed(dd, 2);
    dmi_edr(0, dd, static_cast<uint32_t>(f->stamp));
    if (f->type == DMI_T_SUBMODEL) {
      if (f->mStart != nullptr) {
        st->mStart = static_cast<uint32_t>(f->mStart - st->obj);
        st->mLen = f->mLen;
      }
      tlv_dall(st->attr);
      if (f->saved != nullptr) tlv_cprepl(f->saved, st->attr);
    } else {
      dmi_strt(dd, f->item);
      // The repeated step is shown to the model debugger.
      if (slh_switch(SLH_QUERY, 9) == 1) dmi_tdeb(0, st, dmi::objBase(), dmi_global->option + 1);
    }
    if (f->type == DMI_T_SELECT) {
      if (f->saved != nullptr) {
        tlv_dall(st->attr);
        tlv_cprepl(f->saved, st->attr);
      }
      st->stage = DMI_ST_SOFTK;
    } else {
      st->stage = DMI_ST_STEP;
    }
    f->phase = DMI_PH_CONT;
  } else {
    return 0;
  }
  tlv_ditem(st->attr, TLV_BYTES, "eo");
  return 0;
}

int dmi_ikey(HOI_DD *dd, int key) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0;
  DMI_FRAME dummy{};
  DMI_FRAME *f = dmi::newest(st);
  DMI_FRAME *target = f != nullptr ? f : &dummy;
  const int before = st->stage;
  st->stop = 0;
  auto setEo = [&](const char *eo) {
    tlv_witem(st->attr, TLV_TEXT, "eo", static_cast<int32_t>(std::strlen(eo) + 1), eo);
  };
  switch (key) {
    case 3:
      dmi_switch(dd, 1, 'V');
      target->status = 2;
      st->stop = 5;
      if (st->stage == DMI_ST_GUARD) st->stage = DMI_ST_DEBUG;
      else if (st->stage == DMI_ST_PREP) st->stage = DMI_ST_SOFTK;
      else if (st->stage == DMI_ST_POST) st->stage = DMI_ST_EOS;
      else {
        st->stage = DMI_ST_STEP;
        target->phase = DMI_PH_CONT;
      }
      break;
    case 5: break;
    case 6: case 59: case 63: case 64:
      target->status = 0;
      setEo(key == 6 ? "e{" : key == 59 ? "e*" : key == 63 ? "e^" : "r^");
      st->stage = DMI_ST_EOS;
      break;
    case 60: target->status = 0; st->stage = DMI_ST_EOS; break;
    case 61: target->status = 0; st->stage = DMI_ST_POST; break;
    case 62: target->status = 0; st->stage = DMI_ST_NEXT; break;
    case 66:
      target->status = 2;
      st->lastRc = DMI_RC_CANCEL;
      dmi::setRc(dd, DMI_RC_CANCEL);
      hoi_ddModQ_close(nullptr);
      st->stop = 1;
      break;
    default:
      dmi_switch(dd, 1, 'C');
      st->cmd = key;
      target->status = 2;
      st->stop = 5;
      break;
  }
  // A waiting step that the key ends runs its exit (and return) at once,
  // with the attributes of "veqtmp" in place of its own.
  if (before == DMI_ST_STEP && f != nullptr &&
      (st->stage == DMI_ST_POST || st->stage == DMI_ST_EOS || st->stage == DMI_ST_NEXT)) {
    const int newStage = st->stage;
    st->stage = DMI_ST_STEP;
    TLV_ADM *attr = st->attr;
    if (dmi_global->tmp != nullptr) st->attr = dmi_global->tmp;
    dmi_call(dd, f, DMI_PH_EXIT);
    if (st->stage == DMI_ST_STEP && dmi::newest(st) == f) dmi_call(dd, f, DMI_PH_RET);
    st->attr = attr;
    st->stage = newStage;
    return 1;
  }
  return 0;
}

}  // extern "C"
