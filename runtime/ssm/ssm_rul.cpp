// The ruler toggle, moving a section to its ruler's offset, and the mouse
// position in section coordinates. Interface: veq/ssm_rec.h.
#include <algorithm>
#include <cstdlib>

#include "veq/slh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {
constexpr int kVerbose = 10;  // the ruler's status-line switch ("_verbose")
}  // namespace

extern "C" {

int ssm_trul(void) {
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return -1;
  ssm_cfps(dd, &fd, &pd, nullptr);
  SSM_SD *ruler = pd != nullptr ? pd->cur_ruler : nullptr;
  if (ruler == nullptr || ruler->fixed_ruler != 0 || ruler->input_prot != 0 || fd->lwin == nullptr) return -1;
  VTH_WINFO info{};
  vth_gtwi(fd->lwin, &info);
  int line = info.curLine;
  const int col = info.curCol;
  const int n = ruler->rows;
  if (slh_switch(SLH_QUERY, kVerbose) == 1) {
    slh_switch(SLH_OFF, kVerbose);
    if (ruler->visible) {
      ruler->visible = 0;
      line = std::max(0, line - n);
      fd->top_lines = static_cast<uint16_t>(std::max(0, fd->top_lines - n));
      pd->top_rows = static_cast<uint16_t>(std::max(0, pd->top_rows - n));
      pd->rows = static_cast<uint16_t>(std::max(0, pd->rows - n));
      pd->ruler_lines = 0;
      ruler->state = SSM_NOTSHOWN;
      ssm_drpos(pd);
      vth_bowi(fd->lwin, 0, 0, 0, 0);
      ssm_szrls(pd, 1, -n, -1);
      vth_bowi(fd->lwin, fd->top_lines, fd->bottom_lines, 0, 0);
    }
  } else {
    slh_switch(SLH_ON, kVerbose);
    if (!ruler->visible) {
      ruler->visible = 1;
      fd->top_lines = static_cast<uint16_t>(fd->top_lines + n);
      pd->top_rows = static_cast<uint16_t>(pd->top_rows + n);
      pd->rows = static_cast<uint16_t>(pd->rows + n);
      pd->ruler_lines = static_cast<uint16_t>(n);
      vth_bowi(fd->lwin, 0, 0, 0, 0);
      ssm_szrls(pd, 1, n, -1);
      ssm_drpos(pd);
      vth_bowi(fd->lwin, fd->top_lines, fd->bottom_lines, 0, 0);
      ssm_paint(ruler, 0, n, SSM_PAINTING);
      ruler->state = SSM_SHOWN;
      line += n;
    }
  }
  if (pd->attached != nullptr) ssm_mvls(pd->attached, 0, 2);
  ssm_rasd(pd);
  pd->layout &= static_cast<uint16_t>(~SSM_PL_REPOS);
  vth_cufu(fd->lwin, 0, line, col);
  return line;
}

int ssm_sdmove(SSM_SD *sd) {
  if (sd == nullptr || sd->type == SSM_TEXT || sd->type == SSM_LIST || sd->type == SSM_BAR) return 0;
  SSM_SD *ruler = ssm_grd(sd);
  if (ruler == nullptr) return 0;
  const int off = std::max(0, ssm_etab(ruler->type)->ops->receiv(nullptr, nullptr, ruler, nullptr));
  if (off == sd->col) return 0;
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  if (sd->state != SSM_NOTSHOWN && fd->lwin != nullptr) {
    if (off + sd->cols > pd->cols) {
      pd->cols = static_cast<uint16_t>(off + sd->cols);
      if (pd->cols > fd->cols) {
        vth_icls(fd->lwin, fd->lines, pd->cols);
        fd->cols = pd->cols;
      }
    }
    if (sd->shown > 0) {
      const int l0 = ssm_vtr(0, nullptr, nullptr, sd, 0), l1 = ssm_vtr(0, nullptr, nullptr, sd, sd->rows - 1);
      const int first = l0 < 0 ? ~l0 : l0, last = l1 < 0 ? ~l1 : l1;
      const int diff = off - sd->col;
      if (diff > 0) vth_blsc(fd->lwin, 3, diff, first, sd->col, last, sd->col + sd->cols + diff - 1);
      else vth_blsc(fd->lwin, 2, -diff, first, off, last, sd->col + sd->cols - 1);
    }
  }
  sd->col = static_cast<uint16_t>(off);
  return 0;
}

int ssm_gpos(SSM_SD *sd, SSM_SD **out, int *row, int *col) {
  int32_t line = 0, column = 0;
  if (vth_fifo(0, &line) != 1) return 95;
  if (vth_fifo(0, &column) != 1) return 95;
  if (sd != nullptr && sd->type == SSM_RULER) {
    if (out) *out = sd;
    if (row) *row = std::min<int>(line, sd->rows > 0 ? sd->rows - 1 : 0);
    if (col) *col = column;
    return 0;
  }
  SSM_PD *pd = sd != nullptr ? sd->pd : nullptr;
  if (pd == nullptr) return 95;
  SSM_FD *fd = pd->fd;
  int pageRow = line;
  if (fd->form_no != 0) {
    if (line >= fd->lines - fd->bottom_lines) pageRow = line - fd->lines + pd->rows;
    else if (line >= fd->top_lines) pageRow = line + pd->first;
  }
  SSM_SD *at = ssm_sdget(pd, pageRow);
  if (at == nullptr) return 95;
  if (out) *out = at;
  if (at == sd) {
    if (row) *row = pageRow - sd->row;
    if (col) *col = column - sd->col;
    return 0;
  }
  vth_fifo(1, &line);
  vth_fifo(1, &column);
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->cur != nullptr && root->cur->pb != nullptr) {
    KOZ_PB *pb = root->cur->pb;
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, at->seq_no);
    hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(pageRow - at->row + 1));
    hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(column - at->col + 1));
  }
  return 1;
}

}  // extern "C"
