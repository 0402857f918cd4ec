// Section display services: editors draw into their section and read keys
// in it in section rows and columns; these map them to the lines and
// columns of the form's list window. Interface: veq/ssm_rec.h.
//
// Without a list window (the form was not displayed) every drawing service
// answers 1 and a key read answers key type 8 with key value 5, so an
// editor runs unchanged without a screen.
#include <algorithm>

#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_sipb.h"

namespace {

constexpr uint8_t kEndType = 8, kEndValue = 5;

// The key event of a read without a window: end of input.
int endOfInput(uint8_t *keyType, uint8_t *keyVal) {
  if (keyType) *keyType = kEndType;
  if (keyVal) *keyVal = kEndValue;
  return kEndType << 8 | kEndValue;
}

VTH_LS *lwin(const SSM_SD *sd) {
  return sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin : nullptr;
}

// The primary window's last line is added for sections drawn there.
int shift(VTH_LS *ls) { return ls == vth_prls() ? vth_guir() : 0; }

// Maps first and last row of a block: false when the block lies wholly on
// one side outside the window (block services skip it then). A last row
// below the window stops on the line before the first fixed bottom line.
bool mapBlock(SSM_SD *sd, int r0, int r1, int *l0, int *l1) {
  SSM_FD *fd = sd->pd->fd;
  const int v0 = ssm_vtr(0, nullptr, nullptr, sd, r0), v1 = ssm_vtr(0, nullptr, nullptr, sd, r1);
  *l0 = v0 < 0 ? ~v0 : v0;
  *l1 = v1 < 0 ? ~v1 : v1;
  if (v1 < 0 && *l1 == fd->lines - fd->bottom_lines && *l1 > 0) --*l1;
  return !(v0 < 0 && v0 == v1);
}

// Common steps of the block and range services: false when nothing is to
// be drawn (*rc holds the answer then).
bool prepare(SSM_SD *sd, int r0, int *r1, int *rc) {
  *rc = 1;
  if (lwin(sd) == nullptr || r0 >= sd->rows || r0 < 0) return false;
  *r1 = std::min(*r1, sd->rows - 1);
  return *r1 >= r0;
}

}  // namespace

extern "C" {

int ssm_geds(SSM_SD *sd, int row, int col, const char *text, uint16_t length) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr || text == nullptr || text[0] == '\0' || row < 0) return 1;
  if (!sd->visible) return -1;
  if (row >= sd->rows) {
    if (const int rc = ssm_szh(sd, static_cast<int16_t>(row - sd->rows + 1), -1); rc < 0) return rc;
    if (row >= sd->rows) return 1;  // fixed or at its most rows: nothing over another section
  }
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  if (line < 0) return 1;
  return vth_geds(ls, 1, line + shift(ls), col + sd->col, text, length);
}

int ssm_blcl(SSM_SD *sd, int r0, int c0, int r1, int c1) {
  int rc = 1, l0 = 0, l1 = 0;
  if (!prepare(sd, r0, &r1, &rc) || !mapBlock(sd, r0, r1, &l0, &l1)) return rc;
  return vth_blcl(lwin(sd), l0, c0 + sd->col, l1, c1 + sd->col);
}

int ssm_blat(SSM_SD *sd, int kind, int r0, int c0, int r1, int c1, uint32_t attr) {
  int rc = 1, l0 = 0, l1 = 0;
  if (!prepare(sd, r0, &r1, &rc) || !mapBlock(sd, r0, r1, &l0, &l1)) return rc;
  return vth_blat(lwin(sd), kind, l0, c0 + sd->col, l1, c1 + sd->col, attr);
}

int ssm_rgcl(SSM_SD *sd, int r0, int c0, int r1, int c1) {
  int rc = 1, l0 = 0, l1 = 0;
  if (!prepare(sd, r0, &r1, &rc)) return rc;
  mapBlock(sd, r0, r1, &l0, &l1);
  return vth_rgcl(lwin(sd), l0, c0 + sd->col, l1, c1 + sd->col);
}

int ssm_rgat(SSM_SD *sd, int kind, int r0, int c0, int r1, int c1, uint32_t attr) {
  int rc = 1, l0 = 0, l1 = 0;
  if (!prepare(sd, r0, &r1, &rc)) return rc;
  mapBlock(sd, r0, r1, &l0, &l1);
  return vth_rgat(lwin(sd), kind, l0, c0 + sd->col, l1, c1 + sd->col, attr);
}

int ssm_blsc(SSM_SD *sd, uint16_t dir, uint16_t count, int r0, int c0, int r1, int c1) {
  int rc = 1, l0 = 0, l1 = 0;
  if (!prepare(sd, r0, &r1, &rc)) return rc;
  SSM_FD *fd = sd->pd->fd;
  if (dir == 1 && sd->rows + count <= sd->max_rows) {
    const int m = count + r1 - sd->rows + 1;
    if (m > 0 && ssm_cur->max_lines - fd->lines > 0) {
      if (ssm_szh(sd, static_cast<int16_t>(m), -1) < 0) return 28;
      r1 += m;
    }
  }
  mapBlock(sd, r0, r1, &l0, &l1);
  return vth_blsc(lwin(sd), dir, count, l0, c0 + sd->col, l1, c1 + sd->col);
}

int ssm_adse(SSM_SD *sd, int r0, int c0, int r1, int c1) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr) return 1;
  if (c0 == 0 && r1 >= sd->rows - 1 && c1 >= sd->cols - 1) {
    if (const int rc = ssm_szh(sd, static_cast<int16_t>(r0 - sd->rows), -1); rc < 0) return rc;
    r1 = sd->rows - 1;
    c1 = sd->cols - 1;
    if (r0 > r1) return 1;
  }
  if (sd->state == SSM_NOTSHOWN) return 1;
  return vth_blcl(ls, r0 + sd->row, c0 + sd->col, r1 + sd->row, c1 + sd->col);
}

int ssm_szw(SSM_SD *sd, int16_t n) {
  if (sd->exp != 1 && sd->type != SSM_RULER && sd->type != SSM_PLAIN) return -1;
  if (n == 0) return 1;
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  if (n > 0 && sd->col + sd->cols + n > pd->cols) {
    pd->cols = fd->cols = static_cast<uint16_t>(sd->col + sd->cols + n);
    if (sd->state != SSM_NOTSHOWN && fd->lwin != nullptr) vth_icls(fd->lwin, fd->lines, fd->cols);
  }
  sd->cols = static_cast<uint16_t>(std::max(0, sd->cols + n));
  return 1;
}

int ssm_abwi(SSM_SD *sd, int row, int col) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr) return 1;
  if (!sd->visible) return -1;
  if (row >= sd->rows)
    if (const int rc = ssm_szh(sd, static_cast<int16_t>(row - sd->rows + 1), -1); rc < 0) return rc;
  if (col >= sd->cols)
    if (const int rc = ssm_szw(sd, static_cast<int16_t>(col - sd->cols + 1)); rc < 0) return rc;
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  if (line >= 0) {
    ssm_cur->pend_row = -1;
    return vth_cufu(ls, 0, line + shift(ls), col + sd->col);
  }
  ssm_cur->pend_row = static_cast<int16_t>(row);
  ssm_cur->pend_col = static_cast<int16_t>(col);
  return 1;
}

uint8_t *ssm_bpcu(uint8_t *buf, SSM_SD *sd, int row, int col) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr || !sd->visible || row >= sd->rows || row < 0) return buf;
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  if (line < 0) return buf;
  return vth_bpcu(buf, line + shift(ls), col + sd->col);
}

int ssm_kack(SSM_SD *sd, int row, int col, int32_t mask, uint16_t tableLength, const uint8_t *table,
             uint8_t *keyType, uint8_t *keyVal) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr) return endOfInput(keyType, keyVal);
  const int l = ssm_vtr(1, nullptr, nullptr, sd, row);
  return vth_kack(ls, l < 0 ? ~l : l, col + sd->col, mask, tableLength, table, keyType, keyVal, ssm_dial());
}

VTH_FIELD *ssm_kadr(SSM_SD *sd, VTH_FIELD *record, int32_t mask, uint16_t tableLength, const uint8_t *table) {
  if (record == nullptr) return record;
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr) {
    endOfInput(&record->keyType, &record->keyValue);
    return record;
  }
  // The record's row and column are the section's while the caller holds it,
  // the window's during the read.
  const int32_t row = record->row, col = record->col;
  const int l = ssm_vtr(1, nullptr, nullptr, sd, row);
  record->row = (l < 0 ? ~l : l) + shift(ls);
  record->col = col + sd->col;
  vth_kadr(ls, record, mask, tableLength, table, ssm_dial());
  record->row = row;
  record->col = col;
  return record;
}

int ssm_kgchar(SSM_SD *sd, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
               uint8_t *keyType, uint8_t *keyVal) {
  VTH_LS *ls = lwin(sd);
  if (ls == nullptr) {
    endOfInput(keyType, keyVal);
    return 0;
  }
  if (ssm_cur->pend_row >= 0) {
    const int row = ssm_cur->pend_row, col = ssm_cur->pend_col;
    ssm_vtr(1, nullptr, nullptr, sd, row);
    ssm_abwi(sd, row, col);
  }
  return vth_kgchar(ls, mask, tableLength, table, object, keyType, keyVal);
}

int ssm_bord(SSM_SD *sd, int top, int bottom) {
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  SSM_SD *first = ssm_first(&pd->sects), *last = ssm_last(&pd->sects);
  if ((first != nullptr && (first->place == SSM_TOP1 || first->place == SSM_TOP2)) ||
      (last != nullptr && last->place == SSM_BOTTOM) || top < 0 || bottom < 0 || top + bottom > ssm_cur->max_fixed)
    return -1;
  if (fd->lwin != nullptr) {
    const int rc = vth_bowi(fd->lwin, top, bottom, 0, 0);
    if (rc != 1) return rc;
    fd->top_lines = static_cast<uint16_t>(top);
    fd->bottom_lines = static_cast<uint16_t>(bottom);
  }
  pd->top_rows = static_cast<uint16_t>(top);
  pd->bottom_rows = static_cast<uint16_t>(bottom);
  return 1;
}

int ssm_ewsize(SSM_SD *sd, uint16_t lines, uint16_t cols) {
  SSM_FD *fd = sd->pd->fd;
  if (lines == fd->req_lines && cols == fd->req_cols) return 0;
  fd->req_lines = lines;
  fd->req_cols = cols;
  if (fd->lwin != nullptr && fd->fwin != nullptr) {
    if (lines == 0xFFFF || cols == 0xFFFF) {
      vth_siwi(fd->lwin, 2);
    } else {
      vth_szwi(fd->lwin, fd->pos_row, fd->pos_col, lines, cols);
      if (fd->top_lines != 0 || fd->bottom_lines != 0) vth_bowi(fd->lwin, fd->top_lines, fd->bottom_lines, 0, 0);
    }
  }
  return 0;
}

int ssm_oplb(uint32_t flags, SSM_SD *sd) {
  SSM_FD *fd = sd->pd->fd;
  fd->fwin = vth_oplb(flags, fd->lwin, fd->pos_row, fd->pos_col, fd->req_lines, fd->req_cols);
  return fd->fwin != nullptr ? 0 : 28;
}

int ssm_edispl(SSM_SD *sd) { return ssm_displ(sd->pd->fd->dlg, sd->row); }

int ssm_fzero(int mode, HOI_DD *dd) {
  SSM_FD *fd = ssm_fdsrch(dd, 0);
  if (fd == nullptr) return 0;
  for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd))
    for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
      if (!sd->visible || sd->state != SSM_SHOWN) continue;
      if (mode != 1) ssm_paint(sd, 0, 1, SSM_PAINTING);
      return 1;
    }
  return 0;
}

}  // extern "C"
