// The data-section step (type 7): a form of fields attached to the page,
// filled from the buffers when asked, edited until a key ends the input. In
// inter-section mode 1 the operator may move from the step's own section to
// the page's other data sections and back while the step runs; the state
// keeps where he is and the own section's cursor meanwhile.
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/hoi_serv.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr uint16_t kDirItem = 0xC704, kFieldNames = 0xC402;
constexpr size_t kObjectName = 32;

bool e07Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

int e07Host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

STK_VEQ *e07Stack(HOI_DD *dd) { return static_cast<STK_VEQ *>(dd->objStack); }

void setCfId(KOZ_PB *pb, const std::string &name) {
  std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(pb->bytes + HOI_CF_ID, name.data(), std::min<size_t>(name.size(), HOI_CF_ID_SIZE - 1));
}
std::string cfId(KOZ_PB *pb) {
  const auto *p = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
  return std::string(p, strnlen(p, HOI_CF_ID_SIZE));
}
void setCursor(KOZ_PB *pb, int row, int col) {
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(row < 1 ? 1 : row));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(col < 1 ? 1 : col));
}

// A reference "buffer.field" or "field" of the default buffer.
bool e07Field(HOI_DD *dd, DMI_STATE *st, const char *attr, TLV_ADM **buf, std::string *name) {
  TLV_ADM *b = nullptr;
  const char *ref = dmi_egref(st->attr, attr, &b, 0);
  if (ref == nullptr || *ref == '\0') return false;
  *name = ref;
  *buf = b != nullptr ? b : dmi::dial(dd);
  return *buf != nullptr;
}

bool dataSection(const SSM_SD *sd) { return sd != nullptr && sd->type == SSM_DATA; }

SSM_SD *nextData(SSM_SD *from) {
  for (SSM_SD *s = from != nullptr ? ssm_next(from) : nullptr; s != nullptr; s = ssm_next(s))
    if (dataSection(s)) return s;
  return nullptr;
}
SSM_SD *prevData(SSM_SD *from) {
  for (SSM_SD *s = from != nullptr ? ssm_prev(from) : nullptr; s != nullptr; s = ssm_prev(s))
    if (dataSection(s)) return s;
  return nullptr;
}
SSM_SD *firstData(SSM_PD *pd) {
  for (SSM_SD *s = pd != nullptr ? ssm_first(&pd->sects) : nullptr; s != nullptr; s = ssm_next(s))
    if (dataSection(s)) return s;
  return nullptr;
}

// The section manager's current page and section.
void e07Current(HOI_DD *dd, SSM_PD **pd, SSM_SD **sd) {
  *pd = nullptr;
  *sd = nullptr;
  ssm_cfps(dd, nullptr, pd, sd);
}

// Attaches a section of the page again: the attach's result; on success it
// is the interpreter's current section and the cursor is taken.
int e07Reattach(HOI_DD *dd, SSM_SD *sd) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
  const int rc = e07Host(dd, 0x4007, 0x800);
  if (rc == 0) {
    dmi::state(dd)->curSect = sd;
    dmi_epos(dd);
  }
  return rc;
}

// Resets the section and refills it when "iu" is "fi": the failure.
int reset(HOI_DD *dd, DMI_STATE *st, uint32_t refill) {
  if (const int rc = e07Host(dd, 5, 0x4003); rc != 0) return rc;
  return e07Is(st->attr, "iu", "fi") ? e07Host(dd, 5, refill) : 0;
}

// The step running: its dialogue, state, frame and own section.
struct Run {
  HOI_DD *dd;
  DMI_STATE *st;
  DMI_FRAME *f;
  KOZ_PB *pb;
  SSM_SD *own() const { return ssm_sdsrch(dd, st->ownSeq); }
  bool inOwn() const { return st->movedSeq == 0; }

  // Keeps the own section's cursor and field while another is edited.
  void saveOwn() {
    if (!inOwn()) return;
    st->ownRow = hoi_pbu16(pb, HOI_CUR_ROW);
    st->ownCol = hoi_pbu16(pb, HOI_CUR_COL);
    st->ownField = cfId(pb);
  }

  // Moves the input to section to (the own section: back there), the
  // cursor and rc by the key that asked for it: 0 or the attach's failure.
  int enter(SSM_SD *to, int kt, int kv) {
    const int prevCol = hoi_pbu16(pb, HOI_CUR_COL);
    const bool back = to == own();
    st->movedSeq = back ? 0 : to->seq_no;
    if (const int rc = e07Reattach(dd, to); rc != 0) return rc;
    int rc = 4;
    if (back) {
      setCursor(pb, st->ownRow, st->ownCol);
      setCfId(pb, st->ownField);
      rc = 5;
    } else if (kt == 8) {
      if (kv == 3 || kv == 17) {
        setCursor(pb, 1, 1);
        rc = 5;
      } else if (kv == 2) {
        setCursor(pb, 1, prevCol);
        rc = 5;
      } else if (kv == 5) {
        setCfId(pb, st->ownField);
        rc = 10;
      } else if (kv == 10) {
        setCursor(pb, to->rows, to->cols);
        rc = 9;
      } else {
        setCursor(pb, to->rows, prevCol);
        rc = 9;
      }
    }
    dmi::setRc(dd, rc);
    dmi_switch(dd, 1, back ? 'E' : 'U');
    return 0;
  }
};

}  // namespace

extern "C" {

int dmi_e07_ds(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  Run run{dd, st, f, pb};
  st->stop = 1;
  f->phase = DMI_PH_CONT;
  const int s = f->status;
  f->status = 4;
  int remembered = hoi_pbu16(pb, HOI_RC);
  if (s == 3) {
    dmi::setRc(dd, 4);
    remembered = 0;
  }
  if (s == 2 || s == 3 || s == 4) {
    if (st->curSect == nullptr) {
      f->phase = DMI_PH_EXIT;
      f->status = 0;
      st->stop = 0;
      st->movedSeq = 0;
      return 0;
    }
    if (st->ownSeq == 0) st->ownSeq = static_cast<SSM_SD *>(st->curSect)->seq_no;
  } else {
    if (const int rc = dmi_enp(dd); rc != 0) return rc;
    TLV_ADM *sect = tlv_gbid("sect", 0, 0);
    stk_veq_pushDataSectObj(e07Stack(dd), "", "");
    stk_veq_pushBufferSetNoParam(e07Stack(dd), dmi::dial(dd), sect, sect, sect);
    tlv_ditem(st->attr, TLV_BYTES, "mw");
    tlv_witem(st->attr, TLV_NUMBER, "mw", 4, "+98");
    if (const int rc = dmi_erul(dd, nullptr); rc != 0) return rc;
    const char *ob = dmi_egpar(st->attr, "ob", 0);
    if (ob == nullptr) {
      dmi::setRc(dd, DMI_RC_BADOBJ);
      return DMI_RC_BADOBJ;
    }
    const std::string object(ob, strnlen(ob, kObjectName));
    const char *fn = dmi_egpar(st->attr, "fn", 0);
    const std::string dir = fn != nullptr ? fn : st->objDir;
    std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(pb->bytes + HOI_SEC, object.data(), object.size());
    if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) {
      tlv_ditem(d->level, kDirItem, nullptr);
      tlv_wnid(d->level, kDirItem, static_cast<int32_t>(dir.size() + 1), dir.c_str());
    }
    if (const int rc = dmi_eatt(dd, 0, nullptr); rc != 0) {
      if (rc == 20) {
        dmi::currText("!file", dir.c_str());
        dmi::currText("!dir", dmi::dirShown(dir).c_str());
        dmi::currText("!obj", object.c_str());
      }
      dmi::setRc(dd, rc);
      return rc;
    }
    stk_veq_pop(e07Stack(dd));
    stk_veq_popDebug(e07Stack(dd));
    stk_veq_pushDataSectObj(e07Stack(dd), dir.c_str(), object.c_str());
    stk_veq_pushBufferSetNoParam(e07Stack(dd), dmi::dial(dd), sect, sect, sect);
    TLV_ADM *buf = nullptr;
    std::string name;
    if (e07Field(dd, st, "rf", &buf, &name) && e07Host(dd, 4, 2) == 0) {
      // The field names come as NUL-ended texts, one behind the other.
      std::string joined;
      HOI_PBD *d = hoi_fpbd(pb);
      if (TLV_ITEMREF *r = d != nullptr && d->level != nullptr ? tlv_sitem(d->level, kFieldNames, nullptr) : nullptr) {
        const auto *p = reinterpret_cast<const char *>(r->value);
        const auto *end = reinterpret_cast<const char *>(r->item + tlv_length(r->item));
        while (p < end && *p != '\0') {
          const size_t n = strnlen(p, static_cast<size_t>(end - p));
          if (!joined.empty()) joined += ',';
          joined.append(p, n);
          p += n + 1;
        }
      }
      tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(joined.size() + 1), joined.c_str());
    }
    if (e07Is(st->attr, "iu", "fi"))
      if (const int rc = e07Host(dd, 5, 0x4004); rc != 0) return rc;
    if (const int rc = dmi_esx(dd, f); rc != 0) return rc;
    st->movedSeq = 0;
    st->ownSeq = hoi_pbu16(pb, HOI_SEC_SEQ_NO);
    remembered = 0;
  }
  if (s == 2 || s == 3 || s == 4) {
    SSM_SD *at = st->movedSeq != 0 ? ssm_sdsrch(dd, st->movedSeq) : nullptr;
    if (at == nullptr) {
      st->movedSeq = 0;
      at = run.own();
    }
    if (at == nullptr) at = static_cast<SSM_SD *>(st->curSect);
    if (const int rc = e07Reattach(dd, at); rc != 0) return rc;
    if (st->movedSeq != 0) dmi_switch(dd, 1, 'U');
  }

  int rc = remembered;
  const int kind = dmi_eiexp(st->attr, static_cast<SSM_SD *>(st->curSect));
  if (st->redisplay == 0 && kind > 0) {
    if (const int r = dmi_displ(dd, 1); r != 0) return r;
    f->status = 0;
    rc = 0;
  } else if (st->redisplay != 0 || kind == 0) {
    rc = 0;
  } else {
    dmi::setRc(dd, remembered);
    if (e07Is(st->attr, "op", "ru")) {
      TLV_ADM *c = dmi::curr();
      const char *fld = c != nullptr ? hoi_itext(c, "!field") : nullptr;
      if (fld != nullptr && std::strlen(fld) <= 30) {
        setCfId(pb, fld);
        dmi::setRc(dd, 2);
      }
    }
    int r = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      SSM_PD *pd = nullptr;
      SSM_SD *sd = nullptr;
      e07Current(dd, &pd, &sd);
      uint32_t flags = 0;
      if (dataSection(sd)) {
        flags = 0x4800;
        TLV_ADM *lb = nullptr;
        std::string li;
        if (e07Field(dd, st, "li", &lb, &li)) {
          // The reference as the step gives it, for update mode later.
          const char *ref = dmi_egref(st->attr, "li", nullptr, 0);
          if (TLV_ADM *infb = ssm_infb(sd, 1); infb != nullptr && ref != nullptr) {
            tlv_ditem(infb, TLV_BYTES, "fidlist");
            tlv_witem(infb, TLV_TEXT, "fidlist", static_cast<int32_t>(std::strlen(ref) + 1), ref);
          }
          // The list as names each ended by a NUL, a second NUL at the end.
          const std::string names = dmi::fieldNames(hoi_itext(lb, li.c_str()));
          if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) {
            tlv_ditem(d->level, kFieldNames, nullptr);
            tlv_wnid(d->level, kFieldNames, static_cast<int32_t>(names.size()), names.data());
          }
          flags = 0x10001800;
        }
        if (st->opMode == 1) {
          if (sd != firstData(pd)) flags |= 0x2000000;
          if (!run.inOwn()) flags |= 0x40000000;
        }
      }
      if (e07Is(st->attr, "en", "au")) flags |= 0x40000000;
      const bool inOwn = run.inOwn();
      if (inOwn) {
        pb->bytes[HOI_INPUT_PROT] = sd != nullptr && sd->input_prot == 2 ? 2 : 0;
        if (e07Is(st->attr, "so", "co")) flags = (flags | 0x20000000) & ~0x10000000u;
        else if (e07Is(st->attr, "so", "fr") && (flags & 0x1000) != 0) flags &= ~0x10000000u;
        const char *so = sd != nullptr ? hoi_itext(sd->infb, "so") : nullptr;
        if (so != nullptr && std::strcmp(so, "co") == 0) flags |= 0x20000000;
        else if (so != nullptr && std::strcmp(so, "fr") != 0) flags |= 0x10000000;
      }
      r = e07Host(dd, 4, flags);
      const int prot = pb->bytes[HOI_INPUT_PROT];
      if (inOwn) pb->bytes[HOI_INPUT_PROT] = 0;
      const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
      const bool navigation = kt == 8 && (kv == 4 || kv == 1 || kv == 11 || kv == 12);
      if (!inOwn && r == 11) {
        if (navigation) {
          r = 3;
          setCursor(pb, st->ownRow, st->ownCol);
        } else {
          r = 0;
        }
      }
      // Between the sections of the page.
      if (st->opMode == 1 && !inOwn && (r == 0 || (r == 10 && prot != 0))) {
        SSM_SD *next = nextData(sd);
        const bool onward = (kt == 8 && (kv == 5 || kv == 3 || kv == 17 || kv == 2 || kv == 10 || kv == 13)) ||
                            kt == 30 || kt == 26 || kt == 25;
        SSM_SD *to = next != nullptr && next != run.own() && onward ? next : run.own();
        if (to == nullptr || run.enter(to, kt, kv) != 0) break;
        continue;
      }
      if (r == 3 && kt == 3 && kv == 24) {
        DMI_FRAME *menu = dmi_ecsrch(st, 1, 0, nullptr, nullptr);
        const int32_t stamp = menu != nullptr ? menu->stamp : 0;
        const int answer = eui_cancel(dd, stamp);
        if (answer == 1) {
          f->status = 0;
          st->stop = 0;
          st->stage = DMI_ST_EOS;
          if (stamp != 0) {
            tlv_ditem(st->attr, TLV_BYTES, "eo");
            tlv_witem(st->attr, TLV_TEXT, "eo", 4, "r:?");
          }
          if (!inOwn) dmi_switch(dd, 1, 'E');
          st->movedSeq = 0;
          return 0;
        }
        if (answer < 0) {
          if (const int e = reset(dd, st, 0x2004004); e != 0) {
            r = e;
            break;
          }
          setCfId(pb, "");
        } else {
          dmi::replayKeys();
        }
        dmi::setRc(dd, 2);
        continue;
      }
      if (r == 3 && kt == 3 && (kv == 50 || kv == 52)) {
        if (st->opMode != 1 || st->document != 0) {
          dmi_switch(dd, 1, 'U');
          dmi::takeClick(st);
          st->stop = 5;
          return 0;
        }
        // The section under the click and the cursor in it (1-based).
        SSM_SD *at = nullptr;
        int row = 0, col = 0;
        const int g = ssm_gpos(sd, &at, &row, &col);
        if (g == 1) {
          int32_t drop = 0;
          vth_fifo(0, &drop);
          vth_fifo(0, &drop);
          row = hoi_pbu16(pb, HOI_CUR_ROW);
          col = hoi_pbu16(pb, HOI_CUR_COL);
        } else {
          ++row;
          ++col;
        }
        if ((g == 0 || g == 1) && dataSection(at)) {
          run.saveOwn();
          const bool back = at == run.own();
          st->movedSeq = back ? 0 : at->seq_no;
          if (e07Reattach(dd, at) != 0) break;
          setCursor(pb, row, col);
          dmi::setRc(dd, 5);
          dmi_switch(dd, 1, back ? 'E' : 'U');
        }
        continue;
      }
      if (r == 3 && navigation) {
        if (st->opMode != 1 || st->document != 0) {
          if (st->opMode == 1 && sd == firstData(pd)) {
            dmi::setRc(dd, 2);
            continue;
          }
          if (st->opMode == 0 && (st->document == 0 || sd == ssm_first(&pd->sects))) {
            dmi::setRc(dd, 1);
            setCfId(pb, "");
            continue;
          }
          break;
        }
        // A transaction dialogue in inter-section mode 1: the previous
        // data section, or the first; from the first the next one.
        int key = kv == 11 ? 4 : kv == 12 ? 1 : kv;
        SSM_SD *to = kv == 11 || kv == 12 ? firstData(pd) : prevData(sd);
        if (sd == firstData(pd)) {
          to = nextData(sd);
          if (hoi_cddr() == nullptr || hoi_cddr()->queued == 0) {
            pb->bytes[HOI_KEY_VAL] = 3;
            key = 3;
          }
        }
        run.saveOwn();
        if (to != nullptr && to != sd) {
          if (run.enter(to, 8, key) != 0) break;
        } else {
          dmi::setRc(dd, 5);
          setCfId(pb, "");
        }
        continue;
      }
      if (r == 3 && kt == 8 && kv == 9) {
        if (const int e = reset(dd, st, 0x4004); e != 0) {
          r = e;
          break;
        }
        dmi::setRc(dd, 0);
        continue;
      }
      if (r == 3 && kt == 8 && kv == 15 && eui_exit(pb) == 0) {
        dmi::replayKeys();
        dmi::setRc(dd, 2);
        continue;
      }
      if (r == 3 && kt == 12 && kv == 5) continue;
      break;
    }
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    rc = r;
    switch (r) {
      case 0:
        if (kt >= 13) f->status = 2;
        break;
      case 4:
      case DMI_RC_CANCEL:
        f->status = 2;
        break;
      case 3:
        f->status = 2;
        rc = dmi::endKey(dd, kt, kv, st->opMode != 2 && (kv == 1 || kv == 4 || kv == 11 || kv == 12));
        if (rc == 1) return 1;
        break;
      case 10:
        if (auto *cur = static_cast<SSM_SD *>(st->curSect); cur != nullptr && cur->input_prot == 2) rc = 0;
        break;
      case 11:
        rc = dmi_displ(dd, 1);
        break;
      default:
        f->status = 4;
        break;
    }
  }
  if (rc < 3 && f->status != 2 && st->stop != 5) {
    f->phase = DMI_PH_EXIT;
    f->status = 0;
    st->stop = 0;
    if (!run.inOwn()) dmi_switch(dd, 1, 'E');
    st->movedSeq = 0;
  }
  if (rc == DMI_RC_NOSECT) rc = 0;
  dmi::setRc(dd, rc);
  return rc;
}

int dmi_r07_ds(HOI_DD *dd, DMI_FRAME *f) {
  stk_veq_pop(e07Stack(dd));
  stk_veq_popDebug(e07Stack(dd));
  return dmi_rdl(dd, f);
}

}  // extern "C"
