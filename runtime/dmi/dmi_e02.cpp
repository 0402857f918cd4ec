// The selection step (type 2): it runs one of its children, chosen by the
// program through the value of its field ("st" "db", "si"), or by the
// operator from a menu built of the children whose guards let them in: a
// list section in a form of its own, whose lines name the children. A
// permanent menu ("du" "pe") inside an iteration is kept from pass to pass.
// The exit and return handlers serve the list step (type 22) as well.
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_serv.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/vth_key.h"

namespace {

bool is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

int e02Host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

STK_VEQ *e02Stack(HOI_DD *dd) { return static_cast<STK_VEQ *>(dd->objStack); }

void dim(DMI_FRAME *f, int on) {
  if (f->skbar != nullptr) skh_dimm(static_cast<SKH_BAR *>(f->skbar), on);
}

// The selection field "si": its buffer and name; false when not given.
bool field(HOI_DD *dd, DMI_STATE *st, TLV_ADM **buf, std::string *name) {
  TLV_ADM *b = nullptr;
  const char *ref = dmi_egref(st->attr, "si", &b, 0);
  if (ref == nullptr || *ref == '\0') return false;
  *name = ref;
  *buf = b != nullptr ? b : dmi::dial(dd);
  return *buf != nullptr;
}

// Runs a child's guard with the child's own attributes in the step buffer
// (the selection's are put back afterwards): true when the child is
// offered.
bool guardLetsIn(HOI_DD *dd, DMI_STATE *st, uint8_t *child) {
  TLV_ADM *keep = dmi_attrCopy(st);
  if (keep == nullptr) return false;
  uint8_t *cursor = st->cursor;
  const uint16_t type = st->type, ptype = st->ptype;
  st->cursor = child;
  bool offered = false;
  if (dmi_epat(dd) == 0) {
    if (TLV_ADM *c = dmi::curr()) tlv_ditem(c, TLV_BYTES, "!guard");
    stk_veq_pushStepGuard(e02Stack(dd), dmi::stepName(child));
    const int r = dmi_ebas(dd, child, 0);
    stk_veq_pop(e02Stack(dd));
    const char *g = hoi_itext(dmi::curr(), "!guard");
    offered = r == 0 && (g == nullptr || std::atol(g) == 0);
  }
  st->cursor = cursor;
  st->type = type;
  st->ptype = ptype;
  tlv_dall(st->attr);
  tlv_cprepl(keep, st->attr);
  tlv_close(keep);
  return offered;
}

// The comment "c" of a step item ("" none).
std::string commentOf(DMI_STATE *st, uint8_t *item) {
  dmi::Item step, c;
  if (!dmi::item(item, dmi::modelEnd(st), &step) || !step.constr()) return "";
  if (!dmi::find(step.value, step.end, "c", &c) || c.constr() || c.text() == nullptr) return "";
  return c.text();
}

// The innermost menu frame other than f.
DMI_FRAME *enclosingMenu(DMI_STATE *st, DMI_FRAME *f) {
  for (COM_LINK *l = st->frames.next; l != &st->frames; l = l->next) {
    auto *m = reinterpret_cast<DMI_FRAME *>(l);
    if (m != f && m->type == DMI_T_SELECT && m->menu == 1) return m;
  }
  return nullptr;
}

// Attaches the section seq again (the block cleared first): the result.
int reattach(HOI_DD *dd, int seq) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(seq));
  return e02Host(dd, 0x4007, 0x800);
}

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

uint8_t *dmi_echild(HOI_DD *dd, uint8_t *step, const char *name) {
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

int dmi_esrch(HOI_DD *dd, int kind, const char *name, uint8_t **out) {
  if (out != nullptr) *out = nullptr;
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr || st->cursor == nullptr || (kind != 1 && kind != 2)) return -1;
  const uint8_t *end = dmi::modelEnd(st);
  dmi::Item cur;
  if (!dmi::item(st->cursor, end, &cur)) return -1;
  const int depth = st->depth;
  uint8_t *lastChild = nullptr;
  dmi::Item it;
  for (uint8_t *p = st->cursor + cur.span; p < end; p += it.span) {
    if (!dmi::item(p, end, &it)) break;
    if (kind == 2) {
      if (it.nid() > depth) continue;
      dmi_strt(dd, p);
      if (out != nullptr) *out = p;
      return 0;
    }
    if (it.nid() > depth + 1) continue;
    if (it.nid() <= depth) {
      // The children are over: the last one seen becomes current, the
      // item the walk stopped at is handed out.
      if (lastChild != nullptr) dmi_strt(dd, lastChild);
      if (out != nullptr) *out = p;
      return 1;
    }
    lastChild = p;
    if (name != nullptr && name[0] != '\0' && std::strcmp(dmi::stepName(p), name) == 0) {
      if (out != nullptr) *out = p;
      return 0;
    }
  }
  if (kind == 1 && lastChild != nullptr) dmi_strt(dd, lastChild);
  return -1;
}

}  // extern "C"

namespace {

// Builds the menu's lines from the offered children and sends them: the
// number of children offered.
int build(HOI_DD *dd, DMI_STATE *st, DMI_FRAME *f) {
  const uint8_t *end = dmi::modelEnd(st);
  dmi::Item head;
  if (!dmi::item(f->item, end, &head)) return 0;
  const int childDepth = head.nid() + 1;
  TLV_ADM *lb = nullptr;
  if (const char *name = dmi_egpar(st->attr, "lb", 0)) lb = tlv_gbid(name, 0, 0);
  f->defChild = nullptr;
  int offered = 0;
  dmi::Item it;
  uint8_t *first = f->item + head.span;
  for (uint8_t *p = first; p < end; p += it.span) {
    if (!dmi::item(p, end, &it) || it.nid() < childDepth) break;
    if (it.nid() != childDepth || !guardLetsIn(dd, st, p)) continue;
    ++offered;
    const std::string name = dmi::stepName(p);
    std::string text, second;
    bool line = !name.empty();
    if (line && lb != nullptr) {
      const char *entry = hoi_itext(lb, name.c_str());
      if (entry == nullptr) {
        line = false;
      } else {
        text = entry;
        if (const size_t comma = text.find(','); comma != std::string::npos) {
          second = text.substr(comma + 1);
          text.resize(comma);
        }
      }
    } else if (line) {
      text = name;
      second = commentOf(st, p);
    }
    if (!line) {
      if (f->defChild == nullptr) f->defChild = p;
      continue;
    }
    hoi_sr(16, p == first ? 0x883 : 0x802, &dd->pb, static_cast<const char *>(nullptr),
           static_cast<const char *>(nullptr), text.c_str(), second.empty() ? nullptr : second.c_str(), name.c_str(), 2);
  }
  return offered;
}

// A menu selection: the step's menu shown, the operator's choice taken.
int menuSelect(HOI_DD *dd, DMI_STATE *st, DMI_FRAME *f) {
  KOZ_PB *pb = dd->pb;
  auto done = [&](int rc) {
    dmi::setRc(dd, rc);
    return rc;
  };
  const bool permanent = is(st->attr, "du", "pe");
  if (f->phase == DMI_PH_EXEC) {
    if (DMI_FRAME *k = dmi_csget(1, dd, f->item)) {
      dim(k, 0);
      com_unlink(&f->link);
      if (f->saved != nullptr) tlv_close(f->saved);
      if (k->skbar == nullptr) k->skbar = f->skbar;
      com_fbfr(dmi_global->frames, f);  // its object-stack frame serves the kept one
      f = k;
      com_link(&st->frames, &f->link);
      f->phase = DMI_PH_CONT;
      f->kept = 0;
      if (f->saved != nullptr) {
        tlv_dall(st->attr);
        tlv_cprepl(f->saved, st->attr);
      }
    }
  }
  st->stop = 1;
  f->menu = 1;
  f->status = 4;
  if (f->phase == DMI_PH_EXEC) {
    if (DMI_FRAME *k = st->iter != nullptr ? st->iter->itKept : nullptr;
        k != nullptr && k->type == 22 && k->depth >= st->base + st->depth) {
      st->iter->itKept = nullptr;
      dmi_cscl(dd, k);
      com_fbfr(dmi_global->frames, k);
    }
    if (f->saved != nullptr) tlv_close(f->saved);
    f->saved = nullptr;
    f->kept = 0;
    st->savedRow = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
    st->savedCol = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_COL));
    st->retForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    dmi_ewin(dd);
    if (const int rc = e02Host(dd, 0x8002, 0x2000); rc != 0) return done(rc);
    SSM_FD *fd = nullptr;
    ssm_cfps(dd, &fd, nullptr, nullptr);
    if (const char *fa = dmi_egpar(st->attr, "fa", 0); fa != nullptr && fd != nullptr) {
      std::free(fd->font);
      fd->font = strdup(fa);
    }
    if (f->skbar != nullptr) skh_qtype(static_cast<SKH_BAR *>(f->skbar), 4, nullptr, hoi_pbu16(pb, HOI_FORM_NO));
    hoi_pbclr(pb, 0x10);
    if (const int rc = e02Host(dd, 0x4007, 0xA0000201); rc != 0) {
      dmi::closeForm(dd, static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)));
      return done(rc);
    }
    f->stamp = com_tstamp();
    f->menuForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    f->menuSeq = static_cast<int16_t>(hoi_pbu16(pb, HOI_SEC_SEQ_NO));
  } else {
    st->retForm = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    if (SSM_FD *fd = ssm_fdsrch(dd, f->menuForm)) ssm_fdcur(fd);
    hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(f->menuForm));
    if (const int rc = reattach(dd, f->menuSeq); rc != 0) {
      dmi::closeForm(dd, f->menuForm);
      return done(rc);
    }
  }
  if (f->phase == DMI_PH_EXEC || permanent || f->menuShown == 0) {
    if (build(dd, st, f) == 0) {
      dmi::closeForm(dd, f->menuForm);
      if (SSM_FD *fd = ssm_fdsrch(dd, st->retForm)) ssm_fdcur(fd);
      hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(st->retForm));
      st->curSect = nullptr;
      f->phase = DMI_PH_EXIT;
      st->stop = 0;
      return done(0);
    }
    dmi_strt(dd, f->item);
    e02Host(dd, 0x205, is(st->attr, "nu", "no") ? 0x1004u : 0x40001004u);
    st->curSect = ssm_sdsrch(dd, static_cast<uint16_t>(f->menuSeq));
    TLV_ADM *buf = nullptr;
    std::string name;
    const char *value = field(dd, st, &buf, &name) ? hoi_itext(buf, name.c_str()) : nullptr;
    char *id = reinterpret_cast<char *>(pb->bytes + HOI_CF_ID);
    std::memset(id, 0, HOI_CF_ID_SIZE);
    if (value != nullptr) std::memcpy(id, value, strnlen(value, HOI_CF_ID_SIZE - 1));
    dmi::setRc(dd, 2);
    if (f->phase == DMI_PH_CONT) dim(f, 0);
  } else {
    st->curSect = ssm_sdsrch(dd, static_cast<uint16_t>(f->menuSeq));
  }
  f->menuShown = 1;
  f->phase = DMI_PH_CONT;
  st->pendForm = f->menuForm;
  st->savedForm = st->retForm;
  st->pendSeq = 0;
  uint32_t flags = dmi_global->defYes != 0 ? 0 : 0x10000000u;
  if (f->defChild != nullptr) flags |= 4;
  int rc = 0;
  uint8_t *child = nullptr;
  bool chosen = false;
  for (;;) {
    if (is(st->attr, "es", "ye")) flags &= ~0x10000000u;
    else if (is(st->attr, "es", "no")) flags |= 0x10000000u;
    const int r = e02Host(dd, 0x204, flags);
    DMI_FRAME *outer = enclosingMenu(st, f);
    char chosenName[HOI_CF_ID_SIZE + 1] = {};
    hoi_sr(17, 0x803, &dd->pb, 4, chosenName, static_cast<int>(HOI_CF_ID_SIZE));
    pb = dd->pb;
    char *id = reinterpret_cast<char *>(pb->bytes + HOI_CF_ID);
    std::memset(id, 0, HOI_CF_ID_SIZE);
    std::memcpy(id, chosenName, strnlen(chosenName, HOI_CF_ID_SIZE - 1));
    dmi::setRc(dd, r);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    TLV_ADM *buf = nullptr;
    std::string name;
    const bool hasField = field(dd, st, &buf, &name);
    if ((r == 0 || r == 1) && (kt < 12 || (kt >= 23 && kt <= 25))) {
      child = dmi_echild(dd, f->item, chosenName);
      if (child == nullptr) child = f->defChild;
      hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(st->savedRow));
      hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->savedCol));
      if (outer != nullptr) outer->confirmCancel = 0;
      if (hasField)
        tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(std::strlen(chosenName) + 1), chosenName);
      st->stop = 0;
      st->stage = DMI_ST_CPAT;
      rc = 0;
      chosen = true;
      break;
    }
    if (r != 3 && r != DMI_RC_CANCEL && (r > 1 || kt < 13)) {
      if (r < 4) {
        f->phase = DMI_PH_EXIT;
        st->stop = 0;
        rc = 0;
      } else {
        f->status = 4;
        rc = r;
      }
      break;
    }
    if (hasField)
      tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(std::strlen(chosenName) + 1), chosenName);
    bool previous = false;
    if (SSM_FD *fd = ssm_fdsrch(dd, st->retForm); fd != nullptr && fd->cur_page != nullptr)
      if (SSM_SD *at = fd->cur_page->attached) previous = reattach(dd, at->seq_no) == 0;
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(st->savedRow));
    hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->savedCol));
    rc = r == DMI_RC_CANCEL ? DMI_RC_CANCEL : 3;
    f->status = 2;
    auto again = [&] {
      if (SSM_FD *fd = ssm_fdsrch(dd, f->menuForm)) ssm_fdcur(fd);
      reattach(dd, f->menuSeq);
    };
    if (kt == 12) {
      rc = 0;
      if (kv == 5 || (kv == 3 && !previous)) {
        again();
        continue;
      }
      if (dmi_ikey(dd, kv) == 1) return 1;
      break;
    }
    if (kt == 8 && kv == 15) {
      if (eui_exit(pb) == 1) {
        rc = 3;
        break;
      }
      again();
      continue;
    }
    if (kt == 3 && kv == 24) {
      const bool ask = outer == nullptr || outer->confirmCancel == 1;
      if (!ask || eui_cancel(dd, outer != nullptr ? outer->stamp : 0) == 1) {
        com_unlink(&f->link);
        f->kept = 0;
        dmi_cscl(dd, f);
        dmi_ecdrop(dd, f);
        if (outer != nullptr) {
          if (outer->stamp != 0) tlv_witem(st->attr, TLV_TEXT, "eo", 4, "r:?");
          st->stop = 0;
          st->stage = DMI_ST_EOS;
          return done(0);
        }
        hoi_pbput32(pb, HOI_EXT_RC, 3);
        return done(4);
      }
      again();
      continue;
    }
    if (kt < 12 && r != DMI_RC_CANCEL) {
      vth_bekb(1);
      again();
      continue;
    }
    break;
  }
  if (!chosen) return done(rc);
  f->item = f->item;  // the frame stays on the selection step, also when taken over
  f->menuShown = 0;
  if (!permanent) {
    st->skbar = f->skbar;
    f->skbar = nullptr;
  } else {
    dim(f, 1);
    if (st->iter != nullptr && st->iter->itKept == nullptr) st->iter->itKept = f;
    f->kept = 1;
    if (SSM_FD *fd = ssm_fdsrch(dd, st->retForm)) ssm_fdcur(fd);
    hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(st->retForm));
    if (auto *sd = ssm_sdsrch(dd, static_cast<uint16_t>(f->menuSeq))) ssm_deatt(dd, sd);
    st->pendForm = -1;
    st->savedForm = -1;
  }
  if (saveAttr(st, f) != 0) {
    f->status = 4;
    st->stop = 1;
    return done(DMI_RC_NOMEM);
  }
  f->phase = DMI_PH_CONT;
  if (child != nullptr) {
    dmi_etmp(dd);
    f->child = child;
    st->cursor = child;
    f->status = 0;
  } else {
    f->phase = DMI_PH_EXIT;
    st->stage = DMI_ST_STEP;
  }
  return done(0);
}

}  // namespace

extern "C" {

int dmi_e02_se(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  const bool byProgram = dmi_ecmp(st->attr, "st", "db", 0) == 0;
  if (f->phase == DMI_PH_CONT) {
    restoreAttr(st, f);
    dmi_strt(dd, f->item);
    if (f->kept == 1) {
      // A kept menu has its own bar: the one pending for the next step goes.
      if (st->skbar != nullptr && st->skbar != f->skbar) skh_qdel(static_cast<SKH_BAR *>(st->skbar));
      st->skbar = nullptr;
    } else if (f->skbar == nullptr) {
      f->skbar = st->skbar;
      st->skbar = nullptr;
    }
    SSM_SD *menuSect = f->kept == 1 && ssm_fdsrch(dd, f->menuForm) != nullptr
                           ? ssm_sdsrch(dd, static_cast<uint16_t>(f->menuSeq)) : nullptr;
    if (!byProgram && menuSect != nullptr && menuSect->type == SSM_LIST) {
      f->menuShown = 1;
    } else if (f->status != 2) {
      f->phase = DMI_PH_EXEC;
      st->curSect = nullptr;
      if (f->saved != nullptr) tlv_close(f->saved);
      f->saved = nullptr;
    }
  }
  if (!byProgram) return menuSelect(dd, st, f);
  f->menu = 0;
  uint8_t *child = nullptr;
  {
    TLV_ADM *buf = nullptr;
    const char *ref = dmi_egref(st->attr, "si", &buf, 0);
    const std::string field = ref != nullptr ? ref : "";
    if (buf == nullptr) buf = dmi::dial(dd);
    const char *value = !field.empty() && buf != nullptr ? hoi_itext(buf, field.c_str()) : nullptr;
    if (value != nullptr) {
      child = dmi_echild(dd, f->item, value);
      if (child == nullptr) {
        dmi_strt(dd, f->item);
        child = dmi_echild(dd, f->item, "");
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
  } else {
    // Kept outside the frame list, it gives up its object-stack frame.
    stk_veq_pop(e02Stack(dd));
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
