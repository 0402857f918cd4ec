// The sub-model step (type 6): the steps of another model ("ob" in "fn"),
// or of another model of the same object ("oi" alone), run beneath the
// step at a raised base depth: in the caller's window as the children of a
// sequence, or with "wn" "se" from the sub-model's own dialogue start. The
// return handler restores the parent model.
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/stk_veq.h"

namespace {

STK_VEQ *e06Stack(HOI_DD *dd) { return dd != nullptr ? static_cast<STK_VEQ *>(dd->objStack) : nullptr; }

std::string attr(DMI_STATE *st, const char *name) {
  const char *v = dmi_egref(st->attr, name, nullptr, 0);
  return v != nullptr ? v : "";
}

}  // namespace

extern "C" {

// The parent model again: its object (the sub-model's goes back to the
// pool), range, name and views as the frame saved them.
void dmi_smParent(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->base = f->base;
  if (f->smObj != nullptr) {
    dmi::releaseModel(dd, st);
    st->obj = f->smObj;
    st->objSize = f->smObjSize;
    st->objName = f->smObjName;
    st->objDir = f->smObjDir;
    std::free(dd->modelDir);
    dd->modelDir = strdup(f->smObjDir);
    f->smObj = nullptr;
  }
  if (f->mStart != nullptr) st->mStart = static_cast<uint32_t>(f->mStart - st->obj);
  st->mLen = f->mLen;
  st->mName = f->smName;
  st->restStart = f->smRestStart;
  st->restLen = f->smRestLen;
  st->noBasDebug = f->smNoBasDebug;
}

int dmi_e06_sm(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  int rc = 0;
  std::string oi;
  bool otherObject = false;
  if (f->phase == DMI_PH_EXEC) {
    f->smObj = nullptr;
    f->mStart = st->obj + st->mStart;
    f->mLen = st->mLen;
    f->smName = st->mName;
    f->smRestStart = st->restStart;
    f->smRestLen = st->restLen;
    f->smNoBasDebug = st->noBasDebug;
    f->smPushed = 0;
    f->smPrevType = static_cast<int16_t>(st->ptype);
    oi = attr(st, "oi");
    const std::string ob = attr(st, "ob");
    if (oi.empty() && ob.empty()) {
      st->stop = 1;
      f->status = 4;
      dmi::setRc(dd, DMI_RC_BADOBJ);
      return DMI_RC_BADOBJ;
    }
    if (!ob.empty()) {
      const std::string fn = [&] {
        const std::string v = attr(st, "fn");
        return v.empty() ? st->objDir : v;
      }();
      if (ob.size() > 32) {
        rc = DMI_RC_BADOBJ;
      } else {
        // The parent's object stays in the frame while the sub-model's is
        // the interpreter's.
        f->smObj = st->obj;
        f->smObjSize = st->objSize;
        std::snprintf(f->smObjName, sizeof f->smObjName, "%s", st->objName.c_str());
        std::snprintf(f->smObjDir, sizeof f->smObjDir, "%s", st->objDir.c_str());
        st->obj = nullptr;
        rc = dmi_aread(0, dd, dd->pb, ob.c_str(), fn.c_str(), nullptr);
        otherObject = true;
        if (rc != 0 && st->obj == nullptr) {
          // Nothing loaded: the parent's object is the interpreter's again.
          st->obj = f->smObj;
          f->smObj = nullptr;
          otherObject = false;
        }
      }
    }
  } else {
    if (f->mStart != nullptr && f->smObj == nullptr) st->mStart = static_cast<uint32_t>(f->mStart - st->obj);
    st->base = f->base;
    st->depth = static_cast<uint16_t>(f->depth - st->base);
    dmi_strt(dd, f->item);
    oi = attr(st, "oi");
    otherObject = f->smObj != nullptr;
  }
  const bool separate = attr(st, "wn") == "se";
  if (rc == 0) rc = dmi_eimod(dd, oi.empty() ? nullptr : oi.c_str(), otherObject ? 1 : 0);
  dmi::setRc(dd, rc);
  if (rc != 0) {
    dmi_smParent(dd, f);
    dmi_strt(dd, f->item);
    st->stop = 1;
    f->status = 4;
    return rc;
  }
  // The sub-model's steps lie below the step.
  st->base = static_cast<uint16_t>(st->base + st->depth + 1);
  st->depth = 0;
  if (separate) {
    st->stage = DMI_ST_CPAT;
  } else {
    st->type = DMI_T_SEQ;
    DMI_FRAME *seq = dmi_ecget(st, 0);
    if (seq == nullptr) {
      st->stop = 1;
      f->status = 4;
      dmi::setRc(dd, DMI_RC_NOMEM);
      return DMI_RC_NOMEM;
    }
    seq->type = DMI_T_SEQ;
    seq->depth = st->base;
    com_link(&st->frames, &seq->link);
    st->stage = DMI_ST_NEXT;
  }
  if (f->saved == nullptr) {
    f->saved = dmi_attrCopy(st);
    if (f->saved == nullptr) {
      st->stop = 1;
      f->status = 4;
      return DMI_RC_NOMEM;
    }
  }
  stk_veq_pushSubModel(e06Stack(dd), st->objDir.c_str(), st->objName.c_str(), oi.c_str());
  f->smPushed = 1;
  dmi::setRc(dd, 0);
  return 0;
}

int dmi_r06_sm(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f->smPushed != 0) stk_veq_pop(e06Stack(dd));
  f->smPushed = 0;
  dmi_smParent(dd, f);
  dmi::currText("!obj", st->objName.c_str());
  dmi::currText("!file", st->objDir.c_str());
  dmi::currText("!dir", dmi::dirShown(st->objDir).c_str());
  st->base = f->base;
  dmi_strt(dd, f->item);
  st->depth = static_cast<uint16_t>(f->depth - f->base);
  st->type = f->type;
  com_unlink(&f->link);
  dmi_ecdrop(dd, f);  // closes the saved attributes as well
  st->stage = DMI_ST_POST;
  dmi::setRc(dd, 0);
  return 0;
}

}  // extern "C"
