// The text-section step (type 8) and the plain-row-section step (type 9):
// a section of free text, or of plain rows, attached to the page, its text
// loaded from a field and written back into it when the input ends. A text
// that outgrows its section goes on in a new text section while the
// operator writes on.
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
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr uint16_t kText = 0xC715;

bool e08Is(TLV_ADM *attr, const char *name, const char *value) {
  const char *v = dmi_egpar(attr, name, 0);
  return v != nullptr && std::strcmp(v, value) == 0;
}

// The step's kind: the section operations carry it in their high byte.
struct Kind {
  bool text;
  uint16_t op(int low) const { return static_cast<uint16_t>((text ? 0x300 : 0x100) | low); }
};

int e08Host(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

// The text field "li": its buffer and name.
struct Field {
  TLV_ADM *buf = nullptr;
  std::string name;
  bool named() const { return buf != nullptr && !name.empty(); }
  void resolve(HOI_DD *dd, DMI_STATE *st) {
    TLV_ADM *b = nullptr;
    const char *ref = dmi_egref(st->attr, "li", &b, 0);
    name = ref != nullptr ? ref : "";
    buf = name.empty() ? nullptr : b != nullptr ? b : dmi::dial(dd);
  }
  void put(const std::string &value) const {
    if (named()) tlv_witem(buf, TLV_TEXT, name.c_str(), static_cast<int32_t>(value.size() + 1), value.c_str());
  }
};

// The block's text item 0xC715 as a text ("" when none).
std::string blockText(KOZ_PB *pb) {
  HOI_PBD *d = hoi_fpbd(pb);
  TLV_ITEMREF *r = d != nullptr && d->level != nullptr ? tlv_sitem(d->level, kText, nullptr) : nullptr;
  if (r == nullptr) return "";
  const uint8_t *end = r->item + tlv_length(r->item);
  if (r->value >= end) return "";
  const auto *t = reinterpret_cast<const char *>(r->value);
  return std::string(t, strnlen(t, static_cast<size_t>(end - r->value)));
}

bool firstOfPage(HOI_DD *dd, SSM_SD *sd) {
  SSM_PD *pd = nullptr;
  ssm_cfps(dd, nullptr, &pd, nullptr);
  return pd != nullptr && ssm_first(&pd->sects) == sd;
}

int e08Reattach(HOI_DD *dd, SSM_SD *sd) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
  const int rc = e08Host(dd, 0x4007, 0x800);
  if (rc == 0) dmi_epos(dd);
  return rc;
}

int sectionStep(HOI_DD *dd, DMI_FRAME *f, Kind kind) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  st->stop = 1;
  f->phase = DMI_PH_CONT;
  const int s = f->status;
  f->status = 4;
  Field li;
  bool formatted = true;
  auto *cur = static_cast<SSM_SD *>(st->curSect);
  if (s == 2) {
    if (cur == nullptr) {
      f->phase = DMI_PH_EXIT;
      f->status = 0;
      st->stop = 0;
      st->movedSeq = 0;
      return 0;
    }
    if (const int rc = e08Reattach(dd, cur); rc != 0) return rc;
    li.resolve(dd, st);
    formatted = !e08Is(st->attr, "tf", "lo");
  } else {
    if (s == 3 && cur != nullptr) {
      if (const int rc = e08Reattach(dd, cur); rc != 0) return rc;
    } else {
      if (const int rc = dmi_enp(dd); rc != 0) return rc;
      if (const int rc = dmi_erul(dd, nullptr); rc != 0) return rc;
      if (const int rc = dmi_eatt(dd, kind.text ? 0x300 : 0x100, nullptr); rc != 0) return rc;
      if (kind.text)
        if (const int rc = dmi_istxts(dd); rc > 9) return rc;
      if (const int rc = dmi_esx(dd, f); rc != 0) return rc;
    }
    if (kind.text)
      if (const int rc = e08Host(dd, 0x305, 0x100); rc != 0) return rc;
    li.resolve(dd, st);
    if (li.named()) {
      formatted = !kind.text || !e08Is(st->attr, "tf", "lo");
      if (const char *value = hoi_itext(li.buf, li.name.c_str())) {
        KOZ_PB *p = pb;
        hoi_sr(18, 0x181, &p, value, static_cast<int>(std::strlen(value)));
        if (kind.text) {
          hoi_pbput16(pb, HOI_CUR_ROW, 1);
          hoi_pbput16(pb, HOI_CUR_COL, 1);
          if (const int rc = e08Host(dd, 0x305, formatted ? 0x8080 : 0x80); rc != 0) return rc;
        } else if (const int rc = e08Host(dd, 0x105, 4); rc != 0) {
          return rc;
        }
      }
    }
  }

  int rc = 0;
  for (int round = 0; round < 32767; ++round) {
    const int in = dmi_eiexp(st->attr, static_cast<SSM_SD *>(st->curSect));
    if (in >= 0 || st->redisplay != 0) {
      if (in > 0 && st->redisplay == 0)
        if (const int r = dmi_displ(dd, 1); r != 0) return r;
      f->status = 0;
      rc = 0;
      break;
    }
    auto *sd = static_cast<SSM_SD *>(st->curSect);
    hoi_pbclr(pb, 0x10);
    uint32_t flags = 0;
    if (!kind.text) {
      if (li.named()) flags = 4;
      if (dmi_global != nullptr && dmi_global->notNo == 0) flags |= 0x10000000;
      if (e08Is(st->attr, "es", "ye")) flags &= ~0x10000000u;
      else if (e08Is(st->attr, "es", "no")) flags |= 0x10000000;
    }
    int r = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      pb->bytes[HOI_INPUT_PROT] = sd != nullptr && sd->input_prot == 2 ? 2 : 0;
      r = e08Host(dd, kind.op(4), flags);
      pb->bytes[HOI_INPUT_PROT] = 0;
      int kt = pb->bytes[HOI_KEY_TYPE];
      const int kv = pb->bytes[HOI_KEY_VAL];
      if (!kind.text && r == 9) r = 0;
      if (r == 0 && (kt == 3 || (!kind.text && (kt == 28 || kt == 27 || kt == 23)))) r = 3;
      bool again = false;
      if (kind.text && r == 0 && kt == 8 && kv == 2) again = true;
      if (r == 3 && kt == 8) {
        if (kv == 15) {
          if (eui_exit(pb) == 0) {
            dmi::replayKeys();
            again = true;
          }
        } else if ((kv == 1 || kv == 12) && (st->document == 0 || firstOfPage(dd, sd))) {
          pb->bytes[HOI_KEY_VAL] = 1;
          again = true;
        } else if (kv == 9) {
          vth_bekb(0);
          again = true;
        } else if (!kind.text && (kv == 17 || kv == 2 || kv == 13)) {
          again = true;
        }
      }
      if (r == 3 && kt == 12 && kv == 5) again = true;
      if (r == 3 && kt == 3 && kv == 24) {
        DMI_FRAME *menu = dmi_ecsrch(st, 1, 0, nullptr, nullptr);
        const int32_t stamp = menu != nullptr ? menu->stamp : 0;
        if (eui_cancel(dd, stamp) == 1) {
          f->status = 0;
          st->stop = 0;
          st->stage = DMI_ST_EOS;
          if (stamp != 0) {
            tlv_ditem(st->attr, TLV_BYTES, "eo");
            tlv_witem(st->attr, TLV_TEXT, "eo", 4, "r:?");
          }
          dmi::setRc(dd, 0);
          return 0;
        }
        again = true;
      }
      if (r == 3 && kt == 3 && (kv == 50 || kv == 52)) {
        dmi_switch(dd, 1, 'U');
        dmi::takeClick(st);
        st->stop = 5;
        f->status = 2;
        dmi::setRc(dd, 0);
        return 0;
      }
      (void)kt;
      if (!again) break;
      dmi::setRc(dd, 0);
    }
    dmi_epos(dd);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    rc = r;
    bool overflow = false;
    switch (r) {
      case 0:
        if (li.named()) {
          if (kind.text) {
            if (e08Host(dd, 0x304, formatted ? 0xC001 : 0x4001) == 0) li.put(blockText(pb));
          } else {
            li.put(blockText(pb));
          }
        }
        if (kt < 13) {
          f->status = 0;
        } else {
          f->status = 2;
        }
        break;
      case 3: {
        f->status = 2;
        const bool leaves = kt == 8 && (kv == 1 || (!kind.text && kv == 12));
        if (leaves && kind.text) e08Host(dd, 0x305, 0x400);
        rc = dmi::endKey(dd, kt, kv, leaves);
        if (rc == 1) return 1;
        break;
      }
      case 4:
      case DMI_RC_CANCEL:
        hoi_pbput32(pb, HOI_EXT_RC, 0);
        f->status = 2;
        break;
      case 8:
        if (!kind.text) {
          f->status = 4;
          return r;
        }
        overflow = true;
        break;
      case 11:
        if (!kind.text) {
          li.put("");
          f->status = kt < 13 ? 0 : 2;
        }
        if (const int d = dmi_displ(dd, 1); d != 0) return d;
        rc = 0;
        break;
      default:
        f->status = 4;
        return r;
    }
    if (!overflow) break;
    // The text outgrew its section: it goes on in a new one, the cursor
    // column kept.
    const int ext = static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC));
    const int col = hoi_pbu16(pb, HOI_CUR_COL);
    rc = 26;
    e08Host(dd, 0x304, 0x10);
    hoi_pbput16(pb, HOI_SEC_LEN, 0);
    if (const int a = e08Host(dd, 0x4007, 0x303); a != 0) return a;
    SSM_SD *old = sd;
    SSM_SD *next = nullptr;
    ssm_cfps(dd, nullptr, nullptr, &next);
    if (next != nullptr) {
      st->curSect = next;
      if (old != nullptr) {
        next->input_prot = old->input_prot;
        next->sd_flags2 = old->sd_flags2;
      }
    }
    hoi_pbput16(pb, HOI_CUR_ROW, 1);
    hoi_pbput16(pb, HOI_CUR_COL, 1);
    e08Host(dd, 0x305, 0x83);
    if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) tlv_ditem(d->level, kText, nullptr);
    if (ext == 2 || ext == 4) e08Host(dd, 0x305, 0x800);
    const int rows = hoi_pbu16(pb, HOI_SEC_LEN);
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(rows > 0 ? rows : 1));
    hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(col));
    dmi::setRc(dd, rc);
  }
  if (f->status != 0) {
    f->phase = DMI_PH_CONT;
  } else {
    f->phase = DMI_PH_EXIT;
    st->stop = 0;
    if (kind.text) e08Host(dd, 0x305, 0x400);
  }
  dmi::setRc(dd, rc);
  return rc;
}

}  // namespace

extern "C" {

int dmi_e08_ts(HOI_DD *dd, DMI_FRAME *f) { return sectionStep(dd, f, Kind{true}); }
int dmi_e09_ps(HOI_DD *dd, DMI_FRAME *f) { return sectionStep(dd, f, Kind{false}); }

}  // extern "C"
