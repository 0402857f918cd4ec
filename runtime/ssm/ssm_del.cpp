// Deleting sections (operation 8 and the interpreter's hook 3), and
// removing a section, a page or a form with what they hold on screen.
// Interface: veq/ssm.h, veq/ssm_rec.h.
#include <algorithm>
#include <initializer_list>

#include "veq/dmi.h"
#include "veq/tlv_bid.h"
#include "veq/mlh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {

const SSM_EOPS *ops(const SSM_SD *sd) { return ssm_etab(sd->type)->ops; }

int tellModel(HOI_DD *dd, SSM_SD *sd) {
  DMI_DELF del = dmi_delete();
  if (del == nullptr) return 99;
  return del(dd, sd, ssm_presec(4, nullptr, nullptr, sd));
}

// Delete's answer: the current section into block and "curr"; 22 is 0.
int finish(HOI_DD *dd, int rc) {
  dd->rc = static_cast<int16_t>(rc);
  const int r = ssm_acurr(dd);
  dd->rc = static_cast<int16_t>(r == 22 ? 0 : r);
  return dd->rc;
}

int line(SSM_FD *fd, SSM_PD *pd, SSM_SD *sd, int row) {
  const int l = ssm_vtr(0, fd, pd, sd, row);
  return l < 0 ? ~l : l;
}

}  // namespace

extern "C" {

int ssm_delete(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr || ssm_cur == nullptr) return 97;
  KOZ_PB *pb = dd->pb;
  int reach = 4, mode = 4;
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *at = nullptr;
  int rc = ssm_cfps(dd, &fd, &pd, &at);
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if (sub == 0x5000) {
    sub = 0x4000;
    reach = 2;
  }
  SSM_SD *target = at;
  if ((sub & 0x800) != 0) {
    target = ssm_sdsrch(dd, hoi_pbu16(pb, HOI_SEC_SEQ_NO));
    if (target == nullptr) return finish(dd, 23);
  } else if ((sub & 0x1000) != 0) {
    target = nullptr;
    if (pd != nullptr && (sub & 0x803) != 0) target = ssm_sdget(pd, pd->top_rows);
    else if (pd != nullptr && (sub & 0x804) != 0) target = ssm_sdget(pd, pd->rows - pd->bottom_rows - 1);
    if (target == nullptr) return finish(dd, 23);
  }
  if (target != nullptr && target != at) {
    if (dd->mode == HOI_DD_MODEL) {
      tellModel(dd, target);
      mode = 3;
    }
    ssm_sddel(mode, target);
    return finish(dd, 0);
  }
  if (sub != 0x4000 && sub != 0x800 && (sub & 0x1000) == 0 && sub != 0) return finish(dd, 90);
  if (rc != 0) return finish(dd, rc);
  if (dd->mode == HOI_DD_MODEL && reach == 4) {
    tellModel(dd, at);
    ssm_eskh(at, 0, nullptr, nullptr, nullptr);
    ssm_sddel(3, at);
    dd->rc = 0;
    return 0;
  }
  ssm_eskh(at, 0, nullptr, nullptr, nullptr);
  SSM_SD *next = ssm_nxtsec(reach, fd, pd, at);
  if (next == nullptr) next = ssm_presec(reach, fd, pd, at);
  const int removed = ssm_sddel(mode, at);
  if (ssm_cur->attaching == dd) ssm_cur->attaching = nullptr;
  if (next == nullptr) {
    if (removed == 4) hoi_pbput16(pb, HOI_FORM_NO, 0xFFFF);
    return finish(dd, 0);
  }
  rc = ops(next)->oldsec(pb, dd->level, next);
  if (rc == 0) {
    SSM_PD *np = next->pd;
    const bool pageChanged = np != pd || removed != 1;
    dd->curForm = np->fd;
    np->fd->cur_page = np;
    np->attached = next;
    next->attached = 1;
    if (next->infb != nullptr) tlv_admSetBufName(next->infb, "sectattr");
    if (next->type != SSM_RULER) np->cur_sect = next;
    ssm_cur->attaching = dd;
    if (pageChanged && next->state != SSM_NOTSHOWN) ssm_displ(dd, next->row);
    rc = ssm_cfps(dd, nullptr, nullptr, nullptr);
  }
  return finish(dd, rc);
}

int ssm_sddel(int mode, SSM_SD *sd) {
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  const int firstLine = line(fd, pd, sd, 0);
  const int lastLine = line(fd, pd, sd, sd->rows > 0 ? sd->rows - 1 : 0);
  const bool outside = sd->shown == 0;
  const bool wasShown = sd->state != SSM_NOTSHOWN;
  ops(sd)->del(sd);
  com_unlink(&sd->link);
  if (pd->attached == sd) pd->attached = nullptr;
  if (pd->cur_ruler == sd) pd->cur_ruler = nullptr;
  if (pd->cur_sect == sd) pd->cur_sect = nullptr;
  if (pd->first_sd == sd) pd->first_sd = nullptr;
  const bool isRuler = sd->type == SSM_RULER;
  if (sd->visible && (!isRuler || ssm_first(&pd->rulers) == nullptr))
    pd->rows = static_cast<uint16_t>(pd->rows > sd->rows ? pd->rows - sd->rows : 0);
  if (sd->visible) {
    uint16_t *fixed = nullptr;
    if (isRuler || sd->place == SSM_TOP1 || sd->place == SSM_TOP2) fixed = &pd->top_rows;
    else if (sd->place == SSM_BOTTOM) fixed = &pd->bottom_rows;
    if (fixed != nullptr) *fixed = static_cast<uint16_t>(*fixed > sd->rows ? *fixed - sd->rows : 0);
  }
  int result = 1;
  if (ssm_first(&pd->sects) != nullptr || ssm_first(&pd->rulers) != nullptr || (mode & 1) != 0) {
    if (fd->form_no != 0) ssm_drpos(pd);
    if (fd->shown_page == pd && wasShown && fd->lwin != nullptr) {
      if (fd->form_no == 0) {
        if (sd->attached) mlh_clline();
      } else {
        const int n = std::min<int>(sd->shown, lastLine - firstLine + 1);
        if (!outside && n > 0) ssm_szrls(pd, 1, -n, firstLine - 1);
        if (vth_bowi(fd->lwin, pd->top_rows, pd->bottom_rows, 0, 0) == 1) {
          fd->top_lines = pd->top_rows;
          fd->bottom_lines = pd->bottom_rows;
        }
        if (pd->top_rows + pd->bottom_rows <= ssm_cur->max_fixed) pd->layout &= static_cast<uint16_t>(~SSM_PL_FULL);
        vth_peek();
      }
    }
    uint16_t cols = 0;
    for (COM_LINK *list : {&pd->sects, &pd->rulers})
      for (SSM_SD *s = ssm_first(list); s != nullptr; s = ssm_next(s))
        cols = std::max<uint16_t>(cols, static_cast<uint16_t>(s->col + s->cols));
    pd->cols = cols;
    const int bodyEnd = pd->rows - pd->bottom_rows;
    int end = std::min<int>(pd->end, bodyEnd);
    if (fd->lwin != nullptr) end = std::min<int>(end, fd->lines + pd->first - fd->bottom_lines);
    pd->end = static_cast<uint16_t>(std::max(end, 0));
  } else {
    result = ssm_pddel(mode, pd);
  }
  ssm_sdfree(sd);
  return result;
}

int ssm_pddel(int mode, SSM_PD *pd) {
  SSM_FD *fd = pd->fd;
  com_unlink(&pd->link);
  if (fd->cur_page == pd) fd->cur_page = nullptr;
  if (fd->shown_page == pd) fd->shown_page = nullptr;
  int result = 2;
  if (fd->pages.next == &fd->pages && mode > 2) result = ssm_fddel(mode, fd);
  ssm_pdfree(pd);
  return result;
}

int ssm_fddel(int, SSM_FD *fd) {
  com_unlink(&fd->link);
  VTH_LS *prim = vth_prls();
  if (fd->form_no != 0) {
    if (fd->fwin != nullptr && fd->fwin != fd->lwin) vth_clwi(fd->fwin);
    if (fd->lwin != nullptr && fd->lwin != prim) vth_clls(fd->lwin);
  } else {
    mlh_erase();
  }
  if (fd->dlg != nullptr && fd->dlg->curForm == fd) fd->dlg->curForm = nullptr;
  ssm_fdfree(fd);
  return 4;
}

int ssm_dlname(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  if (dd == nullptr || dd->mode != HOI_DD_MODEL || dmi_delete() == nullptr) return 0;
  SSM_SD *sd = ssm_sdname(dd, name, -1);
  if (sd == nullptr) return 23;
  tellModel(dd, sd);
  ssm_eskh(sd, 0, nullptr, nullptr, nullptr);
  ssm_sddel(3, sd);
  return 0;
}

}  // extern "C"
