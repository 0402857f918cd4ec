// Attaching sections: a new one from the parameter block (ssm_anew) or an
// existing one by selector (ssm_aold), detaching, re-attaching, the current
// section's data in the block and in "curr", and the current ruler.
// Interface: veq/ssm.h, veq/ssm_rec.h.
#include <cstdio>
#include <cstring>

#include "veq/bind_tbid.h"
#include "veq/tlv_bid.h"
#include "veq/fih.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/slh_sect.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {

constexpr uint32_t kSelect = 0x800, kInPage = 0x1000, kInForm = 0x2000, kToModel = 0x4000,
                   kDisplay = 0x8000, kReatt = 0x08000000, kSelectOnly = 0x10000000, kSectHidden = 0x40000000;
constexpr uint16_t kSectTitleItem = 0xC714;
constexpr int kSectVerbose = 10;  // status-line switch of the ruler
constexpr uint16_t kMaxSize = 32767;

bool rulerOn(HOI_DD *dd) { return dd->mode != HOI_DD_MODEL ? true : slh_switch(SLH_QUERY, kSectVerbose) == 1; }

const SSM_EOPS *ops(const SSM_SD *sd) { return ssm_etab(sd->type)->ops; }

void nameAttached(SSM_SD *sd) {
  if (sd->infb != nullptr) tlv_admSetBufName(sd->infb, "sectattr");
}

// The ruler's left offset: its editor's receive called without block and
// buffers.
int rulerOffset(SSM_SD *ruler) {
  const int off = ops(ruler)->receiv(nullptr, nullptr, ruler, nullptr);
  return off > 0 ? off : 0;
}

int fail(HOI_DD *dd, int rc) {
  dd->rc = static_cast<int16_t>(rc);
  return rc;
}

// The section at the page row (within the page): ruler list too when the
// page has no sections.
SSM_SD *edge(SSM_PD *pd, bool first) {
  COM_LINK *list = pd->sects.next != &pd->sects ? &pd->sects : &pd->rulers;
  return first ? ssm_first(list) : ssm_last(list);
}

// Attaches the ruler of sd anew when the page's attachment changes type
// (dialogue models only), and shows the section type.
void rulerFollows(HOI_DD *dd, SSM_SD *sd) {
  if (dd->mode != HOI_DD_MODEL || sd->type == SSM_RULER) return;
  if (SSM_SD *ruler = ssm_grd(sd)) {
    SSM_PD *pd = sd->pd;
    if (pd->attached == nullptr || pd->attached->type != sd->type) {
      ruler->state = SSM_NOTSHOWN;
      ssm_ard(ruler);
    }
  }
  slh_sect(sd->type);
}

}  // namespace

extern "C" {

int ssm_attach(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr || ssm_cur == nullptr) return 97;
  KOZ_PB *pb = dd->pb;
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & kToModel) != 0) return dd->mode != HOI_DD_MODEL ? fail(dd, 97) : fail(dd, ssm_dmi(dd));
  dd->rc = 0;
  SSM_SD *sd = nullptr;
  if ((sub & kSelect) != 0) {
    if ((sub & kSelectOnly) != 0) {
      if (dd->mode != HOI_DD_MODEL) return fail(dd, 90);
      sub &= ~kDisplay;
      hoi_pbput32(pb, HOI_SUB_FUN, sub);
    }
    sd = ssm_aold(pb, dd);
  } else {
    const int m = static_cast<int>(sub & 0xFF);
    if (m < 1 || m > 4) return fail(dd, 90);
    const int type = static_cast<int>((sub >> 8) & 7);
    if (type >= SSM_ESIZ) dd->rc = 99;
    else sd = ssm_anew(pb, dd, type);
  }
  int rc = dd->rc;
  if (rc == 0 && sd != nullptr) {
    SSM_PD *pd = sd->pd;
    SSM_FD *fd = pd->fd;
    hoi_pbput16(pb, HOI_SEC_TYPE, sd->type);
    dd->curForm = fd;
    fd->cur_page = pd;
    if ((sub & kSelectOnly) == 0) {
      pd->attached = sd;
      sd->attached = 1;
      nameAttached(sd);
      if (sd->type == SSM_RULER) pd->cur_ruler = sd;
      else pd->cur_sect = sd;
    } else {
      pd->attached = nullptr;
      pd->cur_sect = nullptr;
    }
    if (fd->lwin != nullptr) vth_puat(fd->lwin, 0, 1);
    bool shown = true;
    if ((hoi_pbu32(pb, HOI_SUB_FUN) & kDisplay) != 0) {
      if (ssm_displ(dd, sd->row) != 0) {
        rc = 22;
        shown = false;
      } else if (sd->type != SSM_RULER) {
        ssm_viwi(sd, sd->rows > 0 ? sd->rows - 1 : 0, -1, -1);
      }
    }
    if (shown) ssm_cur->attaching = dd;
  }
  dd->rc = static_cast<int16_t>(rc);
  ssm_acurr(dd);
  dd->rc = static_cast<int16_t>(rc);
  return rc;
}

SSM_SD *ssm_anew(KOZ_PB *pb, HOI_DD *dd, int type) {
  vth_wait(1);
  struct Unwait {
    ~Unwait() { vth_wait(0); }
  } unwait;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  int m = static_cast<int>(sub & 0xFF);
  SSM_FD *cf = nullptr;
  SSM_PD *cp = nullptr;
  SSM_SD *ca = nullptr;
  const bool haveCur = ssm_cfps(dd, &cf, &cp, &ca) == 0;
  if (m != 1 && !haveCur) m = 1;
  const SSM_EROW *row = ssm_etab(type);
  SSM_SD *cur = cp != nullptr ? (cp->cur_sect != nullptr ? cp->cur_sect : ca) : nullptr;
  if (cur != nullptr && cur->type == SSM_RULER) cur = nullptr;
  SSM_SD *after = nullptr;
  bool atFront = false;
  SSM_SD saved{};
  SSM_SD *sd = nullptr;
  if (m == 4 && cur != nullptr && type != SSM_LIST) {
    after = cur->place == SSM_TOP2 ? cur : ssm_prev(cur);
    atFront = after == nullptr;
    m = 3;
  } else if (m == 3 && cur != nullptr) {
    after = cur->place == SSM_TEMP && ssm_prev(cur) != nullptr ? ssm_prev(cur) : cur;
    SSM_SD *next = ssm_next(cur);
    if ((next != nullptr && next->place == SSM_TOP2) || cur->place == SSM_BOTTOM) {
      fail(dd, 22);
      return nullptr;
    }
  }
  if ((m == 3 || m == 4) && type == SSM_LIST) m = 1;
  if ((m == 3 || m == 4) && cur == nullptr) m = 1;
  if (m == 4) m = 1;  // insert before without a current section
  const bool replacing = m == 2;
  if (replacing) {
    sd = ca;
    saved = *sd;
    ops(sd)->del(sd);
    sd->editor_data = nullptr;
  }

  int seq = 0;
  if (!replacing && (seq = ssm_seqno(dd)) == 0) {
    fail(dd, 32);
    return nullptr;
  }

  // Form.
  SSM_FD *fd = cf;
  bool newForm = false;
  if (m == 1 || fd == nullptr) {
    int formNo = static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO));
    fd = ssm_fdsrch(dd, formNo);
    if (fd == nullptr) {
      if (type == SSM_LIST) formNo = -1;
      if (formNo > 0) {
        fail(dd, 29);
        return nullptr;
      }
      if (formNo < 0) {
        formNo = ssm_freefno(dd);
        hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(formNo));
      }
      if ((fd = ssm_fdallc()) == nullptr) {
        fail(dd, 51);
        return nullptr;
      }
      fd->form_no = static_cast<int16_t>(formNo);
      fd->dlg = dd;
      newForm = true;
    } else if (type == SSM_LIST && fd->cur_page != nullptr && fd->cur_page->attached != nullptr) {
      fail(dd, 29);  // a list needs a form of its own
      return nullptr;
    }
  }
  auto dropForm = [&] {
    if (newForm) ssm_fdfree(fd);
  };

  // Sizes from the block; anything beyond a window's lines is refused.
  const uint16_t len = hoi_pbu16(pb, HOI_SEC_LEN), width = hoi_pbu16(pb, HOI_SEC_WIDTH),
                 mlen = hoi_pbu16(pb, HOI_SEC_MLEN);
  if (len > kMaxSize || width > kMaxSize || mlen > kMaxSize) {
    dropForm();
    fail(dd, 90);
    return nullptr;
  }
  if (dd->level != nullptr && tlv_sitem(dd->level, kSectTitleItem, nullptr) != nullptr) ssm_wtitle(fd, ssm_gtitle(dd));
  char name[33] = {};
  std::memcpy(name, pb->bytes + HOI_SEC, 32);  // at most 32 characters, whatever the block holds
  fih_padsp(name);
  if (!replacing && (sd = ssm_sdallc()) == nullptr) {
    dropForm();
    fail(dd, 51);
    return nullptr;
  }

  // Flags, name, type, placement.
  if (dd->access == 2) sd->sd_flags |= SSM_SDF_NOWRITE;
  else sd->sd_flags &= static_cast<uint8_t>(~SSM_SDF_NOWRITE);
  if ((sub & kSectHidden) != 0) sd->visible = 0;
  if (fd->show == 0) {
    sd->visible = 0;
    sd->sd_flags2 |= SSM_SDF2_HIDDENFORM;
  }
  sd->growable = type == SSM_PLAIN || type == SSM_TEXT;
  std::memcpy(sd->name, name, sizeof sd->name);
  sd->type = static_cast<uint8_t>(type);
  if (sd->place == 0) sd->place = pb->bytes[HOI_SEC_PLACE];
  if (pb->bytes[HOI_SEC_EXP] != 0) sd->exp = pb->bytes[HOI_SEC_EXP];
  SSM_PD *page = replacing ? saved.pd : (m == 3 ? cp : fd->cur_page);
  SSM_SD *pageRuler = page != nullptr ? page->cur_ruler : nullptr;
  sd->cols = width != 0 ? width : row->width;
  if (pageRuler != nullptr && pageRuler->exp == 2) sd->cols = 0;
  sd->rows = len != 0 ? len : row->rows;
  if (sd->place == SSM_TOP1 || sd->place == SSM_TOP2 || sd->place == SSM_BOTTOM) sd->exp = 2;
  sd->max_rows = sd->exp == 1 ? (mlen != 0 ? mlen : row->max_rows) : sd->rows;

  // Detach the attached section, then let the editor make its data.
  if (!replacing) {
    if (const int rc = ssm_deatt(dd, sd); rc != 0) {
      ssm_sdfree(sd);
      dropForm();
      fail(dd, rc);
      return nullptr;
    }
  }
  SSM_PD provisional{};
  provisional.fd = fd;
  if (!replacing) sd->pd = &provisional;
  if (const int rc = ops(sd)->newsec(pb, dd->level, sd, dd->dirPath); rc != 0) {
    if (replacing) {
      ssm_sddel(1, sd);
    } else {
      sd->pd = nullptr;
      ssm_sdfree(sd);
      dropForm();
    }
    ssm_reatt(dd);
    fail(dd, rc);
    return nullptr;
  }
  if (sd->place == 0) sd->place = SSM_BODY;
  if (sd->exp != 1) sd->max_rows = sd->rows;  // the editor may have set the rows
  if (fd->form_no == 0) {
    if (sd->rows > 1) sd->rows = 1;
    if (sd->place != SSM_BODY && sd->place != SSM_TEMP) sd->place = SSM_BODY;
    sd->exp = 2;
    sd->max_rows = sd->rows;
    mlh_clline();
  }

  // Page.
  SSM_PD *pd = nullptr;
  bool newPage = false;
  const uint16_t maxFixed = ssm_cur->max_fixed;
  if (m == 1) {
    pd = fd->cur_page;
    if (newForm || pd == nullptr || (sd->place == SSM_TOP1 && ssm_first(&pd->sects) != nullptr)) {
      if ((pd = ssm_pdallc()) == nullptr) {
        sd->pd = nullptr;
        ops(sd)->del(sd);
        ssm_sdfree(sd);
        dropForm();
        ssm_reatt(dd);
        fail(dd, 51);
        return nullptr;
      }
      pd->fd = fd;
      newPage = true;
    }
    const bool rulerShown = pd->cur_ruler != nullptr && pd->cur_ruler->visible;
    if (sd->type == SSM_RULER) {
      if (rulerOn(dd) && !rulerShown && pd->top_rows + pd->bottom_rows + sd->rows <= maxFixed) {
        pd->top_rows = static_cast<uint16_t>(pd->top_rows + sd->rows);
      } else {
        sd->visible = 0;
      }
    } else if (sd->place != SSM_BODY && sd->place != SSM_TEMP) {
      if (pd->top_rows + pd->bottom_rows + sd->rows > maxFixed || (pd->layout & SSM_PL_FULL) != 0) {
        sd->place = SSM_BODY;
        pd->layout |= SSM_PL_FULL;
      } else if (sd->visible) {
        if (sd->place == SSM_BOTTOM) pd->bottom_rows = static_cast<uint16_t>(pd->bottom_rows + sd->rows);
        else pd->top_rows = static_cast<uint16_t>(pd->top_rows + sd->rows);
      }
    }
    if (pd->cur_ruler != nullptr && sd->type != SSM_RULER) {
      sd->rul_no = pd->cur_ruler->seq_no;
      if (sd->type != SSM_TEXT && sd->type != SSM_LIST && sd->type != SSM_BAR)
        sd->col = static_cast<uint16_t>(rulerOffset(pd->cur_ruler));
    }
  } else if (replacing) {
    pd = saved.pd;
    sd->pd = pd;
    sd->rul_no = saved.rul_no;
    sd->place = saved.place;
    sd->row = saved.row;
    const int diff = sd->rows - saved.rows;
    if (sd->place == SSM_TOP1 || sd->place == SSM_TOP2) pd->top_rows = static_cast<uint16_t>(pd->top_rows + diff);
    else if (sd->place == SSM_BOTTOM) pd->bottom_rows = static_cast<uint16_t>(pd->bottom_rows + diff);
    if (sd->visible) pd->rows = static_cast<uint16_t>(pd->rows + diff);
    if (fd->form_no != 0) ssm_drpos(pd);
    if (saved.state != SSM_NOTSHOWN && saved.visible && diff != 0 && fd->lwin != nullptr) {
      const int line = ssm_vtr(0, fd, pd, nullptr, saved.row);
      if (ssm_szrls(pd, 1, diff, (line < 0 ? ~line : line) - 1) < 0) {
        fail(dd, 28);
        return nullptr;
      }
    }
    if (saved.state != SSM_NOTSHOWN && saved.visible) {
      if (const int rc = ssm_paint(sd, 0, sd->rows, SSM_PAINTING); rc != 0) {
        fail(dd, rc);
        return nullptr;
      }
    }
  } else {  // m == 3: beside the current section
    pd = cp;
    if (pd->cur_ruler != nullptr) sd->rul_no = pd->cur_ruler->seq_no;
    if (sd->place != SSM_BODY && sd->place != SSM_TEMP) sd->place = SSM_BODY;
  }

  // Link.
  if (newForm) ssm_fdins(dd, fd);
  if (newPage) {
    ssm_pdins(fd, pd);
    if (fd->cur_page == nullptr || m == 1) fd->cur_page = pd;
  }
  if (!replacing) {
    sd->pd = pd;
    if (atFront && sd->type != SSM_RULER) {
      com_link(&pd->sects, &sd->link);
      if (fd->form_no != 0) ssm_drpos(pd);
    } else {
      ssm_sdins(pd, sd, sd->type == SSM_RULER ? nullptr : after);
    }
    sd->seq_no = static_cast<uint16_t>(seq);
    dd->lastSeq = static_cast<int16_t>(seq);
  }

  // Page rows and width.
  if (!replacing && ((sd->visible && sd->type != SSM_RULER) || (sd->type == SSM_RULER && pd->cur_ruler == nullptr &&
                                                                 sd->visible))) {
    pd->rows = static_cast<uint16_t>(pd->rows + sd->rows);
    pd->layout |= SSM_PL_REPOS;
    if (fd->form_no != 0) ssm_drpos(pd);
  }
  const int right = sd->col + sd->cols;
  const bool widen = sd->type != SSM_RULER ||
                     (fd->lwin != nullptr && ssm_first(&pd->sects) != nullptr) ||
                     (pd->cols == 0 && dd->mode != HOI_DD_MODEL);
  if (widen && right > pd->cols) {
    pd->cols = static_cast<uint16_t>(right);
    if (SSM_SD *ruler = pd->cur_ruler; ruler != nullptr && ruler->exp == 1 && ruler != sd) {
      KOZ_PB widthPb{};
      hoi_pbput32(&widthPb, HOI_SUB_FUN, 8);
      hoi_pbput16(&widthPb, HOI_SEC_WIDTH, pd->cols);
      ops(ruler)->send(&widthPb, ssm_dial(), ruler, ssm_dial());
    }
  }
  rulerFollows(dd, sd);
  return sd;
}

void ssm_sdins(SSM_PD *pd, SSM_SD *sd, SSM_SD *after) {
  sd->pd = pd;
  if (sd->type == SSM_RULER) {
    com_link(pd->rulers.prev, &sd->link);
    return;
  }
  if (after != nullptr) {
    com_link(&after->link, &sd->link);
  } else if (SSM_SD *first = ssm_first(&pd->sects)) {
    COM_LINK *before = &pd->sects;  // append unless a later placement is found
    for (SSM_SD *s = first; s != nullptr; s = ssm_next(s))
      if ((s->place & 0x38) > (sd->place & 0x30)) {
        before = &s->link;
        break;
      }
    com_link(before->prev, &sd->link);
  } else {
    com_link(&pd->sects, &sd->link);
    SSM_SD *ruler = pd->cur_ruler;
    sd->row = ruler != nullptr && ruler->visible ? ruler->rows : 0;
    return;
  }
  if (pd->fd == nullptr || pd->fd->form_no != 0) ssm_drpos(pd);
}

SSM_SD *ssm_aold(KOZ_PB *pb, HOI_DD *dd) {
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  const uint32_t sel = sub & 0xFFF;
  SSM_SD *sd = nullptr;
  SSM_SD *prevAttached = nullptr;
  if (sel == 0x800) {
    sd = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
    if (sd == nullptr) {
      fail(dd, 23);
      return nullptr;
    }
  } else {
    SSM_FD *fd = (sel == 0x803 || sel == 0x804)
                     ? ssm_fdsrch(dd, static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)))
                     : static_cast<SSM_FD *>(dd->curForm);
    SSM_PD *pd = fd != nullptr ? fd->cur_page : nullptr;
    SSM_SD *at = pd != nullptr ? pd->attached : nullptr;
    if (at == nullptr || (ssm_first(&pd->sects) == nullptr && ssm_first(&pd->rulers) == nullptr)) {
      fail(dd, 22);
      return nullptr;
    }
    if ((sub & kInPage) != 0 || sel == 0x805) {
      switch (sel) {
        case 0x801: sd = ssm_presec(1, fd, pd, at); break;
        case 0x802: sd = ssm_nxtsec(1, fd, pd, at); break;
        case 0x803: sd = edge(pd, true); break;
        case 0x804: sd = edge(pd, false); break;
        case 0x805: sd = ssm_sdget(pd, static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW)) - 1); break;
        default: fail(dd, 99); return nullptr;
      }
    } else if ((sub & kInForm) != 0) {
      switch (sel) {
        case 0x801: sd = ssm_presec(2, fd, pd, at); break;
        case 0x802: sd = ssm_nxtsec(2, fd, pd, at); break;
        case 0x803: sd = ssm_firstpd(fd) ? edge(ssm_firstpd(fd), true) : nullptr; break;
        case 0x804:
          sd = fd->pages.prev != &fd->pages ? edge(reinterpret_cast<SSM_PD *>(fd->pages.prev), false) : nullptr;
          break;
        default: fail(dd, 99); return nullptr;
      }
    } else {
      fail(dd, 99);
      return nullptr;
    }
    if (sd == nullptr) {
      fail(dd, 24);
      return nullptr;
    }
  }
  if (dd->access == 2) sd->sd_flags |= SSM_SDF_NOWRITE;
  else sd->sd_flags &= static_cast<uint8_t>(~SSM_SDF_NOWRITE);
  rulerFollows(dd, sd);
  if ((sub & kSelectOnly) != 0) return sd;

  SSM_FD *fdCur = nullptr;
  SSM_PD *pdCur = nullptr;
  ssm_cfps(dd, &fdCur, &pdCur, &prevAttached);
  if (const int rc = ssm_deatt(dd, sd); rc != 0) {
    fail(dd, rc);
    return nullptr;
  }
  SSM_FD *fd = sd->pd->fd;
  if (dd->level != nullptr && tlv_sitem(dd->level, kSectTitleItem, nullptr) != nullptr) ssm_wtitle(fd, ssm_gtitle(dd));
  if (!sd->attached) {
    if (const int rc = ops(sd)->oldsec(pb, dd->level, sd); rc != 0) {
      if (prevAttached != nullptr && ops(prevAttached)->oldsec(pb, dd->level, prevAttached) != 0 && pdCur)
        pdCur->attached = nullptr;
      fail(dd, rc);
      return nullptr;
    }
  }
  if (sd->type == SSM_RULER) sd->visible = dd->mode == HOI_DD_MODEL && slh_switch(SLH_QUERY, kSectVerbose) == 1;
  if (sel == 0x805) {
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(hoi_pbu16(pb, HOI_CUR_ROW) - sd->row));
    hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(hoi_pbu16(pb, HOI_CUR_COL) - sd->col));
  }
  if (fd->form_no == 0 && sd->state != SSM_SHOWN) {
    mlh_clline();
    hoi_pbput32(pb, HOI_SUB_FUN, hoi_pbu32(pb, HOI_SUB_FUN) | kDisplay);
  }
  return sd;
}

int ssm_deatt(HOI_DD *dd, SSM_SD *sd) {
  if (ssm_cur == nullptr) return 0;
  HOI_DD *holder = ssm_cur->attaching;
  SSM_SD *old = nullptr;
  if (holder == nullptr || ssm_cfps(holder, nullptr, nullptr, &old) != 0) return 0;
  if (old == sd || !old->attached) return 0;
  ssm_cur->fkt_type = -1;
  old->attached = 0;
  if (dd != nullptr && dd->access == 2) old->sd_flags |= SSM_SDF_NOWRITE;
  if (old->infb != nullptr) tlv_admSetBufName(old->infb, nullptr);
  if (sd == nullptr || sd->type != old->type) ssm_eskh(old, 0, nullptr, nullptr, nullptr);
  const int rc = ops(old)->deatt(old, ssm_dial());
  holder->rc = static_cast<int16_t>(rc);
  if (old->place == SSM_TEMP && (old->sd_flags & SSM_SDF_KEEP) == 0) {
    const bool only = ssm_first(&old->pd->sects) == old && ssm_next(old) == nullptr;
    ssm_sddel(only ? 1 : 4, old);
  }
  return rc;
}

int ssm_dett(HOI_DD *dd) {
  if (ssm_cur != nullptr && ssm_cur->attaching == dd) return 0;
  return ssm_deatt(dd, nullptr);
}

int ssm_reatt(HOI_DD *dd) {
  SSM_SD *sd = nullptr;
  if (dd == nullptr || dd->pb == nullptr || ssm_cur == nullptr || ssm_cfps(dd, nullptr, nullptr, &sd) != 0) return 22;
  const uint32_t sub = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  hoi_pbput32(dd->pb, HOI_SUB_FUN, sub | kReatt);
  const int rc = ops(sd)->oldsec(dd->pb, nullptr, sd);
  hoi_pbput32(dd->pb, HOI_SUB_FUN, sub);
  sd->sd_flags &= static_cast<uint8_t>(~SSM_SDF_KEEP);
  ssm_cur->attaching = dd;
  sd->attached = 1;
  nameAttached(sd);
  return rc;
}

int ssm_fdcur(SSM_FD *fd) {
  if (fd != nullptr && fd->dlg != nullptr && fd->dlg->curForm != fd) {
    ssm_deatt(nullptr, nullptr);
    fd->dlg->curForm = fd;
  }
  return 0;
}

int ssm_acurr(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 22;
  SSM_FD *fd = nullptr;
  SSM_SD *sd = nullptr;
  const int found = ssm_cfps(dd, &fd, nullptr, &sd);
  if (found != 0) {
    if (dd->rc == 0) dd->rc = static_cast<int16_t>(found);
    return dd->rc;
  }
  KOZ_PB *pb = dd->pb;
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, sd->seq_no);
  hoi_pbput16(pb, HOI_SEC_LEN, sd->rows);
  hoi_pbput16(pb, HOI_SEC_WIDTH, sd->cols);
  pb->bytes[HOI_SEC_PLACE] = 0;
  pb->bytes[HOI_SEC_EXP] = sd->exp;
  hoi_pbput16(pb, HOI_FORM_NO, static_cast<uint16_t>(fd->form_no));
  std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(pb->bytes + HOI_SEC, sd->name, sizeof sd->name);
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) {
    char text[24];
    std::snprintf(text, sizeof text, "+%ld", static_cast<long>(dd->dialNo) * 65536L + sd->seq_no);
    tlv_witem(root->curr, TLV_NUMBER, "!seqno", 0, text);
    char name[33] = {};
    std::memcpy(name, sd->name, 32);
    if (char *blank = std::strchr(name, ' ')) *blank = '\0';
    tlv_witem(root->curr, TLV_TEXT, "!section", 0, name);
  }
  return dd->rc;
}

void ssm_ard(SSM_SD *ruler) {
  if (ruler == nullptr || ruler->pd == nullptr) return;
  SSM_PD *pd = ruler->pd;
  SSM_SD *old = pd->cur_ruler;
  if (old == nullptr) return;
  SSM_FD *fd = pd->fd;
  HOI_DD *dd = fd != nullptr ? fd->dlg : nullptr;
  if (old != ruler) {
    ops(old)->deatt(old, ssm_dial());
    if (dd != nullptr && dd->pb != nullptr) ops(ruler)->oldsec(dd->pb, dd->level, ruler);
    ruler->visible = slh_switch(SLH_QUERY, kSectVerbose) == 1;
    pd->cur_ruler = ruler;
    if (fd != nullptr && fd->lwin != nullptr && old->state != SSM_NOTSHOWN && ruler->visible) {
      ssm_paint(ruler, 0, ruler->rows, SSM_PAINTING);
      old->state = SSM_NOTSHOWN;
    }
    ops(ruler)->deatt(ruler, ssm_dial());
    if (ssm_cur != nullptr && ssm_cur->skq[SSM_RULER] != nullptr) ssm_eskh(ruler, 0, nullptr, nullptr, nullptr);
  } else if (fd != nullptr && fd->lwin != nullptr && ruler->visible && ruler->state == SSM_NOTSHOWN) {
    ssm_paint(ruler, 0, ruler->rows, SSM_PAINTING);
  }
}

}  // extern "C"
