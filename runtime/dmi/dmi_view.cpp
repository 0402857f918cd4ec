// Update and view modes. Update: the operator edits the page's sections
// one after another through their editors. View: he moves a cursor over
// the dialogue's current page without editing, goes from section to
// section, page to page and form to form, and from there to update, to a
// command dialogue or back to the steps. The cursor is kept in page
// coordinates (0-based) in the state.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_func.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

int viewHost(HOI_DD *dd, uint16_t mainFun, uint32_t subFun) { return hoi_func(mainFun, subFun, &dd->pb); }

// The page's limits for the cursor.
struct Limits {
  int firstRow = 0, lastRow = 0, lastCol = 0;
  void take(SSM_PD *pd) {
    lastRow = std::max(0, pd->rows - 1);
    lastCol = std::max(0, pd->cols - 1);
    SSM_SD *first = ssm_first(&pd->sects);
    firstRow = first != nullptr && (first->place == SSM_TOP1 || first->place == SSM_TOP2) ? first->rows : 0;
    firstRow = std::min(firstRow, lastRow);
  }
};

SSM_PD *prevPage(SSM_PD *pd) {
  SSM_PD *prev = nullptr;
  for (SSM_PD *p = ssm_firstpd(pd->fd); p != nullptr && p != pd; p = ssm_nextpd(p)) prev = p;
  return prev;
}

bool hasSections(SSM_PD *pd) { return pd != nullptr && ssm_first(&pd->sects) != nullptr; }

// Attaches a section by number: the attach's result.
int attachSection(HOI_DD *dd, SSM_SD *sd) {
  hoi_pbclr(dd->pb, 0x10);
  hoi_pbput16(dd->pb, HOI_SEC_SEQ_NO, sd->seq_no);
  return viewHost(dd, 0x4007, 0x800);
}

// The continue procedure of a running model: the key it sets (0 0 none).
int continueProcedure(HOI_DD *dd, int *kt, int *kv) {
  *kt = *kv = 0;
  STK_VEQ *stack = static_cast<STK_VEQ *>(dd->objStack);
  stk_veq_pushViewSubr(stack);
  TLV_ADM *c = dmi::curr();
  const char *own = c != nullptr ? hoi_itext(c, "CONTDIALSUB") : nullptr;
  const int rc = skh_gosub(own != nullptr && *own != '\0' ? "%curr.CONTDIALSUB" : "%skey.STDSUB", 1, kt, kv, nullptr);
  stk_veq_pop(stack);
  return rc;
}

// The mode update returns to when it ends.
char g_nextMode = 'E';

// The receive of a section kind in update mode (0: none).
uint16_t receiveOp(int type) {
  switch (type) {
    case SSM_DATA: return 0x0004;
    case SSM_PLAIN: return 0x0104;
    case SSM_TEXT: return 0x0304;
    case SSM_RULER: return 0x0404;
    case SSM_BAR: return 0x0504;
    default: return 0;
  }
}

// A data section's tabulation list ("fidlist" of its field-input buffer)
// handed to its editor: the sub-function to receive with.
uint32_t fieldList(HOI_DD *dd, SSM_SD *sd, uint32_t sub) {
  const char *ref = sd->infb != nullptr ? hoi_itext(sd->infb, "fidlist") : nullptr;
  if (ref == nullptr || *ref == '\0') return sub;
  std::string r = ref;
  TLV_ADM *buf = dmi::dial(dd);
  if (const size_t dot = r.find('.'); dot != std::string::npos)
    if (TLV_ADM *named = tlv_gbid(r.substr(0, dot).c_str(), 0, 0)) {
      buf = named;
      r = r.substr(dot + 1);
    }
  const std::string names = dmi::fieldNames(buf != nullptr ? hoi_itext(buf, r.c_str()) : nullptr);
  if (HOI_PBD *d = hoi_fpbd(dd->pb); d != nullptr && d->level != nullptr) {
    tlv_ditem(d->level, 0xC402, nullptr);
    tlv_wnid(d->level, 0xC402, static_cast<int32_t>(names.size()), names.data());
  }
  return (sub & ~0x4000u) | 0x1000u;
}

}  // namespace

extern "C" {

int dmi_update(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st == nullptr) return DMI_RC_BADSUB;
  if (st->viewAllowed == 0) {
    dmi::setRc(dd, DMI_RC_NOSECT);
    return DMI_RC_NOSECT;
  }
  dmi_skh(0, nullptr);
  dmi_fkt(6, 2);
  uint16_t keepSeq = 0;
  if (st->keepCursor != 0) {
    if (auto *u = static_cast<SSM_SD *>(st->updSect)) keepSeq = u->seq_no;
    else st->keepCursor = 0;
  }
  int rc = 0;
  for (bool again = true; again;) {
    again = false;
    if (st->keepCursor != 0) {
      hoi_pbclr(pb, 0x10);
      hoi_pbput16(pb, HOI_SEC_SEQ_NO, keepSeq);
      if ((rc = viewHost(dd, 0x4007, 0x800)) != 0) break;
    } else {
      hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(st->curRow + 1));
      hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(st->curCol + 1));
      if (viewHost(dd, 0x4007, 0x805) != 0) {
        dmi_fkt(6, -2);
        st->pmode = static_cast<char>(dmi_switch(dd, 1, 'V'));
        dmi::setRc(dd, 0);
        return 0;
      }
      g_nextMode = st->pmode;
    }
    SSM_SD *sd = nullptr;
    ssm_cfps(dd, nullptr, nullptr, &sd);
    st->updSect = sd;
    if (sd == nullptr || (sd == st->curSect && g_nextMode == 'E')) break;
    if ((sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0) {
      dmi_fkt(6, -2);
      dmi_switch(dd, 1, 'V');
      dmi::setRc(dd, 0);
      return 0;
    }
    if (st->keepCursor == 0) dmi::setRc(dd, 5);
    pb->bytes[HOI_INPUT_PROT] = sd->input_prot;
    const uint16_t op = receiveOp(sd->type);
    uint32_t sub = 0;
    if (sd->type == SSM_DATA) {
      sub = 0x4800;
      if ((sd->sd_flags2 & SSM_SDF2_BYCOLS) != 0) sub |= 0x20000000;
      else if ((sd->sd_flags2 & SSM_SDF2_BYROWS) != 0) sub |= 0x10000000;
      sub = fieldList(dd, sd, sub);
    } else if (sd->type == SSM_PLAIN) {
      sub = 0x4800;
    }
    if (op == 0) break;
    for (int guard = 0; guard < 100000; ++guard) {
      rc = viewHost(dd, op, sub);
      st->keepCursor = 0;
      const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
      bool repeat = false;
      if (rc == 3) {
        st->keepCursor = 1;
        if (kt == 8 && kv == 9) {
          if (sd->type == SSM_DATA) viewHost(dd, 5, 0x4003);
          else if (sd->type == SSM_TEXT) vth_bekb(0);
          repeat = true;
          rc = 2;
        } else if (kt == 8 && kv == 15) {
          repeat = eui_exit(pb) == 0;
          if (repeat) rc = 2;
        } else if (kt == 8 && kv == 1) {
          st->keepCursor = 0;
          rc = 0;
          hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(hoi_pbu16(pb, HOI_CUR_ROW) - 1));
        } else if (kt == 8) {
          repeat = true;
          rc = 2;
        } else if (kt == 3 && kv == 24) {
          st->keepCursor = 0;
          rc = 0;
        } else if (kt == 3 && (kv == 50 || kv == 52)) {
          dmi::takeClick(st);
          st->keepCursor = 0;
          rc = 0;
          again = true;
        } else if (kt == 12 && kv == 5) {
          rc = 0;
          st->keepCursor = 0;
          g_nextMode = 'E';
        } else if (kt == 12 && kv == 3) {
          rc = 0;
          st->keepCursor = 0;
          g_nextMode = 'V';
        } else if (kt == 12 && (kv == 60 || kv == 61 || kv == 62)) {
          rc = 0;
          st->keepCursor = 0;
          g_nextMode = 'E';
          st->stage = kv == 60 ? DMI_ST_EOS : kv == 61 ? DMI_ST_POST : DMI_ST_NEXT;
        } else if (kt == 12 && kv == 4) {
          rc = 0;
          repeat = true;
        } else if (kt == 12) {
          st->cmd = kv;
          dmi_switch(dd, 1, 'C');
        }
      } else if (rc == 4) {
        hoi_pbput32(pb, HOI_EXT_RC, 0);
        st->keepCursor = 1;
      } else if (rc == 8 && sd->type == SSM_TEXT) {
        // The text outgrew its section: it goes on in a new one.
        const int col = hoi_pbu16(pb, HOI_CUR_COL);
        const int ext = static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC));
        dmi::setRc(dd, 26);
        viewHost(dd, 0x304, 16);
        hoi_pbput16(pb, HOI_SEC_LEN, 0);
        if (const int a = viewHost(dd, 0x4007, 0x303); a != 0) {
          rc = a;
        } else {
          ssm_cfps(dd, nullptr, nullptr, &sd);
          st->updSect = sd;
          hoi_pbput16(pb, HOI_CUR_ROW, 1);
          hoi_pbput16(pb, HOI_CUR_COL, 1);
          viewHost(dd, 0x305, 0x83);
          if (HOI_PBD *d = hoi_fpbd(pb); d != nullptr && d->level != nullptr) tlv_ditem(d->level, 0xC715, nullptr);
          if (ext == 2 || ext == 4) viewHost(dd, 0x305, 0x800);
          hoi_pbput16(pb, HOI_CUR_ROW, hoi_pbu16(pb, HOI_SEC_LEN));
          hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(col));
          rc = 26;
          repeat = true;
        }
      } else if (rc == 9) {
        rc = 2;
        repeat = true;
      } else if (rc == 10) {
        if (pb->bytes[HOI_INPUT_PROT] != 0) rc = 0;
      } else if (rc == 11 || rc == 99) {
        rc = 0;
      } else if (rc == 0 && kt == 8 && kv == 2) {
        hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(hoi_pbu16(pb, HOI_CUR_ROW) + 1));
      }
      if (!repeat) break;
      dmi::setRc(dd, rc);
    }
    if (sd != nullptr && sd->type == SSM_TEXT && st->keepCursor == 0) viewHost(dd, 0x305, 0x400);
  }
  dmi_eexit(dd, 6, 2);
  if (st->keepCursor == 0) dmi_switch(dd, 1, g_nextMode);
  pb->bytes[HOI_INPUT_PROT] = 0;
  dmi::setRc(dd, rc);
  return rc;
}

int dmi_view(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  KOZ_PB *pb = dd->pb;
  if (st == nullptr) return DMI_RC_BADSUB;
  auto finish = [&](int rc) {
    dmi::setRc(dd, rc);
    return rc;
  };
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *at = nullptr;
  ssm_cfps(dd, &fd, &pd, &at);
  if (st->pmode != st->mode || (fd != nullptr && fd->lwin == nullptr)) {
    // A page whose sections were all detached is shown from its current
    // section.
    if (at == nullptr && hasSections(pd)) attachSection(dd, pd->cur_sect != nullptr ? pd->cur_sect : ssm_first(&pd->sects));
    dmi_displ(dd, st->curRow);
    ssm_cfps(dd, &fd, &pd, nullptr);
  }
  if (fd == nullptr || pd == nullptr || fd->lwin == nullptr) {
    if (st->executing != 1) return finish(DMI_RC_NOVIEW);
    st->pmode = static_cast<char>(dmi_switch(dd, 1, 'E'));
    return finish(1);
  }
  Limits lim;
  lim.take(pd);
  int row = std::clamp<int>(st->curRow, lim.firstRow, lim.lastRow);
  int col = std::clamp<int>(st->curCol, 0, lim.lastCol);
  if (ssm_sdget(pd, row) == nullptr) {
    if (st->executing != 1) {
      dmi::closeForm(dd, fd->form_no);
      st->viewAllowed = 0;
      st->cmd = 28;
      dmi_switch(dd, 1, 'C');
      return finish(0);
    }
    dmi_switch(dd, 1, 'E');
    return finish(1);
  }
  dmi_sklab(st);
  dmi_fkt(0, 2);
  int rc = 0;
  bool end = false;
  for (int keys = 0; !end && keys < 1000000; ++keys) {
    st->curRow = row;
    st->curCol = col;
    uint8_t t = 0, v = 0;
    const int window = row - pd->first >= 0 ? row - pd->first : 0;
    if (dmi_global != nullptr) dmi_global->viewWaiting = 1;
    const int read = vth_kack(fd->lwin, window, col, -225, 0, nullptr, &t, &v, nullptr);
    if (dmi_global != nullptr) dmi_global->viewWaiting = 0;
    if (read < 0) {
      rc = 3;
      break;
    }
    const int kt = t, kv = v & 0x7F;
    switch (kt) {
      case 3:
        if (kv == 1) col = std::min(col + 1, lim.lastCol);
        else if (kv == 2) col = std::max(col - 1, 0);
        else if (kv == 8) col = lim.lastCol;
        else if (kv == 9) col = 0;
        else if (kv == 15 || kv == 16) {
        } else if (kv == 28 || kv == 37) {
          const int before = lim.lastRow;
          lim.take(pd);
          row = std::clamp(row + lim.lastRow - before, lim.firstRow, lim.lastRow);
        } else if (kv == 50 || kv == 52) {
          int32_t r = 0, c = 0;
          vth_fifo(0, &r);
          vth_fifo(0, &c);
          row = std::clamp<int>(r, lim.firstRow, lim.lastRow);
          col = std::clamp<int>(c, 0, lim.lastCol);
          dmi_switch(dd, 1, 'U');
          end = true;
        } else {
          vth_bekb(0);
        }
        break;
      case 8:
        if (kv == 1) row = std::max(row - 1, lim.firstRow);
        else if (kv == 2) row = std::min(row + 1, lim.lastRow);
        else if (kv == 3) col = std::min((col / 8 + 1) * 8, lim.lastCol);
        else if (kv == 4) col = std::max((col - 1) / 8 * 8, 0);
        else if (kv == 10) col = lim.lastCol;
        else if (kv == 11) col = 0;
        else if (kv == 17) {
          row = std::min(row + 1, lim.lastRow);
          col = 0;
        } else if (kv == 5 || kv == 26) {
          if (st->executing != 1) {
            vth_bekb(0);
            break;
          }
          dmi::currNumber("!keytype", 12);
          dmi::currNumber("!keyval", 5);
          int skt = 0, skv = 0;
          continueProcedure(dd, &skt, &skv);
          if (skt != 0) {
            dmi_switch(dd, 1, 'E');
            pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(skt);
            pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(skv);
            rc = skt < 13 ? 1 : 3;
            end = true;
            break;
          }
          eui_msg(hoi_custom("dm08"), pb, nullptr, "VEQ_SK", 1, 0);
          if (pb->bytes[HOI_KEY_TYPE] == 8 && pb->bytes[HOI_KEY_VAL] == 5) {
            dmi_switch(dd, 1, 'E');
            rc = 1;
            end = true;
          }
        } else if (kv == 15) {
          if (eui_exit(pb) == 1) {
            pb->bytes[HOI_KEY_TYPE] = 8;
            pb->bytes[HOI_KEY_VAL] = 15;
            rc = 3;
            end = true;
          }
        } else {
          vth_bekb(0);
        }
        break;
      case 12:
        if (kv == 3) {
        } else if (kv == 4) {
          dmi_switch(dd, 1, 'U');
          end = true;
        } else if (kv == 5) {
          if (st->executing == 1) {
            dmi_switch(dd, 1, 'E');
            rc = 1;
            end = true;
          }
        } else if (kv == 10) {
          if (row == lim.firstRow) col = 0;
          row = lim.firstRow;
        } else if (kv == 11) {
          if (row == lim.lastRow) col = lim.lastCol;
          row = lim.lastRow;
        } else if (kv == 14 || kv == 15) {
          SSM_SD *at = ssm_sdget(pd, row);
          SSM_SD *to = at == nullptr ? nullptr : kv == 14 ? ssm_next(at) : ssm_prev(at);
          if (to != nullptr) row = std::clamp<int>(to->row, lim.firstRow, lim.lastRow);
        } else if (kv == 29 || kv == 30 || kv == 31) {
          // The next form (cyclic), or the next or previous page, with
          // sections.
          SSM_SD *to = nullptr;
          if (kv == 29) {
            std::vector<SSM_FD *> forms;
            for (SSM_FD *f = ssm_firstfd(dd); f != nullptr; f = ssm_nextfd(f)) forms.push_back(f);
            const size_t at = static_cast<size_t>(std::find(forms.begin(), forms.end(), fd) - forms.begin());
            for (size_t i = 1; i < forms.size() && to == nullptr; ++i) {
              SSM_PD *p = forms[(at + i) % forms.size()]->cur_page;
              if (hasSections(p)) to = p->cur_sect != nullptr ? p->cur_sect : ssm_first(&p->sects);
            }
          } else {
            for (SSM_PD *p = kv == 30 ? ssm_nextpd(pd) : prevPage(pd); p != nullptr && to == nullptr;
                 p = kv == 30 ? ssm_nextpd(p) : prevPage(p))
              if (hasSections(p)) to = p->cur_sect != nullptr ? p->cur_sect : ssm_first(&p->sects);
          }
          if (to == nullptr) {
            vth_bekb(0);
            break;
          }
          if (const int a = attachSection(dd, to); a != 0) {
            rc = a;
            end = true;
            break;
          }
          ssm_cfps(dd, &fd, &pd, nullptr);
          if (fd == nullptr || pd == nullptr || fd->lwin == nullptr) {
            rc = DMI_RC_NOVIEW;
            end = true;
            break;
          }
          lim.take(pd);
          row = std::clamp<int>(to->row, lim.firstRow, lim.lastRow);
          col = std::clamp<int>(to->col, 0, lim.lastCol);
          if (kv != 29) dmi_displ(dd, row);
        } else {
          // A command given in view mode: it positions at the view cursor
          // and comes back to view mode when done.
          st->cmd = kv;
          st->pmode = 'V';
          dmi_switch(dd, 1, 'C');
          end = true;
        }
        break;
      default:
        if (kt >= 13) {
          pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(kt);
          pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(kv);
          rc = 3;
          end = true;
        } else {
          vth_bekb(0);
        }
        break;
    }
  }
  st->curRow = row;
  st->curCol = col;
  dmi_fkt(0, -2);
  ssm_refkt();
  if (rc != 0) hoi_pbclr(pb, 0x10);
  dmi_skh(0, nullptr);
  return finish(rc);
}

}  // extern "C"
