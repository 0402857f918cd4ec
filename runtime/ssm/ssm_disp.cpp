// Page layout in the form's list window: start rows, rows in view, the
// page-row to window-line mapping, moving the body's view, fitting the list
// window to the page, displaying and repainting sections, the view window's
// geometry. Interface: veq/ssm_rec.h.
#include <algorithm>

#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_sipb.h"

namespace {

constexpr uint16_t kAuto = 0xFFFF, kEdge = 0xFFFE;  // -1 and -2 as sizes and positions

bool fixedPlace(const SSM_SD *sd) {
  return sd->place == SSM_TOP1 || sd->place == SSM_TOP2 || sd->place == SSM_BOTTOM;
}

// The first page row of the body in view and the end of it.
int bodyFirst(const SSM_PD *pd) { return pd->top_rows + pd->first; }

// The section's rows in view: first row g and count h (page rows).
void inView(const SSM_PD *pd, const SSM_SD *sd, int *g, int *h) {
  *g = sd->row;
  *h = 0;
  if (!sd->visible) return;
  if (fixedPlace(sd)) {
    *h = sd->rows;
    return;
  }
  const int lo = std::max<int>(sd->row, bodyFirst(pd));
  const int hi = std::min<int>(sd->row + sd->rows, pd->end);
  *g = lo;
  *h = std::max(0, hi - lo);
}

// The window line a page row has under the current layout (no checks).
int rawLine(const SSM_FD *fd, const SSM_PD *pd, const SSM_SD *sd, int row) {
  if (sd->place == SSM_BOTTOM) return row + fd->lines - pd->rows;
  if (fixedPlace(sd) || sd->type == SSM_RULER) return row;
  return row - pd->first;
}

int paintState(SSM_SD *sd, int first, int count) {
  return sd->state == SSM_SHOWN ? ssm_paint(sd, first, count, SSM_REPAINT) : 0;
}

// Brings the window's lines in step with the sections' rows in view.
int syncLines(SSM_FD *fd, SSM_PD *pd) {
  if (SSM_SD *ruler = pd->cur_ruler; ruler != nullptr && ruler->visible && pd->ruler_lines == 0 && ruler->rows > 0) {
    if (ssm_szrls(pd, 1, ruler->rows, ruler->row - 1) < 1) return 28;
    pd->ruler_lines = ruler->rows;
  }
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    int g = 0, h = 0;
    inView(pd, sd, &g, &h);
    const int t = sd->shown;
    if (h == t) continue;
    const int base = rawLine(fd, pd, sd, g);
    if (h > t) {
      if (ssm_szrls(pd, 1, h - t, base - 1 + t) < 1) return 28;
      sd->shown = static_cast<uint16_t>(h);
      if (const int rc = paintState(sd, g - sd->row + t, h - t); rc != 0) return rc;
    } else {
      if (ssm_szrls(pd, 1, h - t, base - 1 + h) < 1) return 28;
      sd->shown = static_cast<uint16_t>(h);
    }
  }
  return 0;
}

int openList(SSM_FD *fd, SSM_PD *pd) {
  const int lines = std::min<int>(pd->rows, ssm_cur->max_lines);
  SSM_SD *first = ssm_first(&pd->sects);
  const int kind = first != nullptr && first->type == SSM_LIST ? VTH_KIND_LISTBOX : VTH_KIND_TEXT;
  fd->lwin = vth_oplsEx(fd->title != nullptr ? fd->title : "", lines, pd->cols, 0, 0, kind, &fd->wflags, ssm_redisp,
                        reinterpret_cast<intptr_t>(fd), 0, 0);
  if (fd->lwin == nullptr) return 28;
  vth_sfno(fd->lwin, fd->form_no);
  if (fd->font != nullptr) vth_font(1, fd->lwin, fd->font, nullptr, 0);
  fd->lines = static_cast<uint16_t>(lines);
  fd->cols = pd->cols;
  fd->top_lines = fd->bottom_lines = 0;
  SSM_SD *ruler = pd->cur_ruler;
  pd->ruler_lines = ruler != nullptr && ruler->visible ? ruler->rows : 0;
  ssm_rasd(pd);
  return 0;
}

int otherPage(SSM_FD *fd, SSM_PD *pd) {
  if (fd->top_lines != 0 || fd->bottom_lines != 0) vth_bowi(fd->lwin, 0, 0, 0, 0);
  fd->top_lines = fd->bottom_lines = 0;
  if (fd->lines > 0 && ssm_szrls(pd, 1, -fd->lines, -1) < 1) return 28;
  if (pd->attached != nullptr) ssm_mvls(pd->attached, 0, 0);
  const int lines = std::min<int>(pd->rows, ssm_cur->max_lines);
  if (lines > 0 && ssm_szrls(pd, 1, lines, -1) < 1) return 28;
  vth_puat(fd->lwin, 0, 1);
  if (fd->shown_page != nullptr) ssm_dnos(fd->shown_page);
  ssm_dnos(pd);
  SSM_SD *ruler = pd->cur_ruler;
  pd->ruler_lines = ruler != nullptr && ruler->visible ? ruler->rows : 0;
  ssm_rasd(pd);
  return 0;
}

// Paints the parts of the page not shown yet.
int paintPage(SSM_PD *pd) {
  SSM_SD *ruler = pd->cur_ruler;
  if (ruler != nullptr && ruler->visible && ruler->state != SSM_SHOWN && ruler->rows > 0 && ruler->cols > 0)
    if (const int rc = ssm_paint(ruler, 0, ruler->rows, SSM_PAINTING); rc != 0) return rc;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    if (!sd->visible || sd->shown == 0 || sd->state == SSM_SHOWN) continue;
    int g = 0, h = 0;
    inView(pd, sd, &g, &h);
    if (const int rc = ssm_paint(sd, g - sd->row, h, SSM_PAINTING); rc != 0) return rc;
  }
  return 0;
}

// Size and place of the view window (stored in the form), and its opening.
int viewWindow(HOI_DD *dd, SSM_FD *fd, SSM_PD *pd) {
  const int buttons = vth_sipb(fd->lwin);
  const int pbRows = buttons != 0 ? buttons : 2;
  int rows = fd->lines + 2 + pbRows, cols = pd->cols + 2;
  int sizing = -1;
  const uint16_t reqRows = fd->req_lines != 0 ? fd->req_lines : static_cast<uint16_t>(dd->winLen);
  const uint16_t reqCols = fd->req_cols != 0 ? fd->req_cols : static_cast<uint16_t>(dd->winWidth);
  if (reqRows != 0) {
    rows = reqRows;
    sizing = 1;
  }
  if (reqCols != 0) {
    cols = reqCols;
    sizing = 1;
  }
  const uint16_t posRowGiven = fd->pos_row != 0 ? fd->pos_row : static_cast<uint16_t>(dd->curRow);
  const uint16_t posColGiven = fd->pos_col != 0 ? fd->pos_col : static_cast<uint16_t>(dd->curCol);
  int posRow = posRowGiven != 0 ? static_cast<int16_t>(posRowGiven) : -1;
  int posCol = posColGiven != 0 ? static_cast<int16_t>(posColGiven) : -1;
  if (fd->fwin != nullptr) return 0;
  const bool list = pd->attached != nullptr && pd->attached->type == SSM_LIST;
  if (rows == kAuto || cols == kAuto) {
    if (list) return 0;
    posRow = posCol = 0;
  } else {
    HOI_ROOT *root = hoi_cddr();
    VTH_GLOB *g = vth_glob();
    const int screenRows = root != nullptr && root->psHeight > 0 ? root->psHeight
                           : g != nullptr && g->primary != nullptr ? g->primary->visLines : 25;
    const int screenCols = root != nullptr && root->psWidth > 0 ? root->psWidth
                           : g != nullptr && g->primary != nullptr ? g->primary->visCols : 80;
    if (rows == kEdge) {
      rows = fd->lines + 2 + pbRows;
      posRow = 1;  // the first row, 0 once made 0-based
    } else {
      rows = std::min(rows, screenRows - 3);
    }
    if (cols == kEdge) {
      cols = pd->cols + 2;
      posCol = 1;
    } else {
      cols = std::min(cols, screenCols);
    }
    if (posRow == -1) posRow = 1;
    else if (posRow == -2) posRow = screenRows - rows - 2;
    if (posCol == -1) posCol = 1;
    else if (posCol == -2) posCol = screenCols - cols + 1;
    posRow = std::max(posRow - 1, 0);
    posCol = std::max(posCol - 1, 0);
    if (list) return 0;
  }
  fd->req_lines = static_cast<uint16_t>(rows);
  fd->req_cols = static_cast<uint16_t>(cols);
  fd->pos_row = static_cast<uint16_t>(posRow);
  fd->pos_col = static_cast<uint16_t>(posCol);
  // The handler adds the frame itself: it is given the lines and columns
  // inside it.
  const int inner = rows == kAuto ? rows : std::max(1, rows - 2 - pbRows);
  const int innerCols = cols == kAuto ? cols : std::max(1, cols - 2);
  SSM_SD *at = pd->attached;
  fd->fwin = vth_opwi(fd->lwin, sizing, at != nullptr ? at->row : 0, at != nullptr ? at->col : 0, posRow, posCol,
                      inner, innerCols);
  return fd->fwin != nullptr ? 0 : 28;
}

}  // namespace

extern "C" {

int ssm_paint(SSM_SD *sd, int first, int count, uint8_t state) {
  sd->state = state;
  const int rc = ssm_etab(sd->type)->ops->displ(sd, first, count);
  sd->state = rc == 0 ? SSM_SHOWN : SSM_NOTSHOWN;
  return rc;
}

void ssm_drpos(SSM_PD *pd) {
  if (pd == nullptr) return;
  SSM_SD *ruler = pd->cur_ruler;
  int r = 0;
  if (ruler != nullptr && ruler->visible) {
    ruler->row = 0;
    r = ruler->rows;
  }
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    sd->row = static_cast<uint16_t>(r);
    if (sd->visible) r += sd->rows;
  }
  pd->layout |= SSM_PL_REPOS;
}

void ssm_rasd(SSM_PD *pd) {
  if (pd == nullptr) return;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    int g = 0, h = 0;
    inView(pd, sd, &g, &h);
    sd->shown = static_cast<uint16_t>(h);
  }
  for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr; r = ssm_next(r))
    r->shown = r->visible ? r->rows : 0;
}

void ssm_dnos(SSM_PD *pd) {
  if (pd == nullptr) return;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    sd->state = sd->state != SSM_NOTSHOWN ? SSM_PAINTING : SSM_NOTSHOWN;
    sd->shown = 0;
  }
  for (SSM_SD *r = ssm_first(&pd->rulers); r != nullptr; r = ssm_next(r)) {
    r->state = SSM_NOTSHOWN;
    r->shown = 0;
  }
}

int ssm_vtr(int scroll, SSM_FD *fd, SSM_PD *pd, SSM_SD *sd, int row) {
  if (sd != nullptr) {
    row += sd->row;
    pd = sd->pd;
    fd = pd->fd;
  }
  if (fd == nullptr || pd == nullptr) return -1;
  if (fd->form_no == 0) return row;
  if (row < pd->top_rows) return row;
  if (row >= pd->rows - pd->bottom_rows) return row + fd->lines - pd->rows;
  const int line = row - pd->first;
  const int lo = fd->top_lines, hi = fd->lines - fd->bottom_lines;
  if (line >= lo && line < hi) return line;
  if (scroll != 0) {
    SSM_SD *at = sd != nullptr ? sd : ssm_sdget(pd, row);
    if (at != nullptr) {
      ssm_mvls(at, row - at->row, line < lo ? 1 : 0);
      const int moved = row - pd->first;
      if (moved >= lo && moved < hi) return moved;
    }
  }
  return line < lo ? ~lo : ~hi;
}

void ssm_mvls(SSM_SD *sd, int row, int mode) {
  if (sd == nullptr || sd->pd == nullptr || ssm_cur == nullptr) return;
  SSM_PD *pd = sd->pd;
  pd->prev_first = pd->first;
  if ((pd->layout & SSM_PL_REPOS) == 0 && ssm_vtr(0, nullptr, nullptr, sd, row) >= 0) return;
  pd->layout &= static_cast<uint16_t>(~SSM_PL_REPOS);
  const int bodyEnd = pd->rows - pd->bottom_rows;
  if (pd->rows <= ssm_cur->max_lines) {
    pd->first = 0;
    pd->end = static_cast<uint16_t>(std::max(bodyEnd, 0));
    pd->first_sd = ssm_first(&pd->sects);
    return;
  }
  // A window of max_lines lines over a longer body.
  const int window = std::max(1, ssm_cur->max_lines - pd->top_rows - pd->bottom_rows);
  const int bodyRows = bodyEnd - pd->top_rows;
  int first = pd->first;
  if (mode != 2) {
    const int target = sd->row + row - pd->top_rows;
    if (target < first || target >= first + window) {
      const int dist = target < first ? first - target : target - (first + window) + 1;
      if (dist > window / 2) first = target - window / 2;
      else first = target < first ? target : target - window + 1;
    }
  }
  first = std::clamp(first, 0, std::max(0, bodyRows - window));
  pd->first = static_cast<uint16_t>(first);
  pd->end = static_cast<uint16_t>(std::min(pd->top_rows + first + window, bodyEnd));
  pd->first_sd = ssm_sdget(pd, pd->top_rows + first);
}

int ssm_szrls(SSM_PD *pd, int mode, int n, int line) {
  if (n == 0) return 1;
  SSM_FD *fd = pd->fd;
  if (fd == nullptr || fd->lwin == nullptr) return 1;
  if (n < 0 && -n > fd->lines) n = -fd->lines;
  const int rc = vth_adls(fd->lwin, n, 0, line + 1, 0);
  if (mode != 0 && rc >= 0) fd->lines = static_cast<uint16_t>(fd->lines + n);
  return rc;
}

int ssm_adls(SSM_PD *pd) {
  SSM_FD *fd = pd->fd;
  if (fd->form_no == 0) {
    fd->lwin = vth_prls();
    return 0;
  }
  int rc = 0;
  if (fd->lwin == nullptr) rc = openList(fd, pd);
  else if (fd->shown_page == pd) rc = syncLines(fd, pd);
  else rc = otherPage(fd, pd);
  if (rc != 0) return rc;
  ssm_rasd(pd);
  if (pd->cols > fd->cols) {
    if (vth_icls(fd->lwin, fd->lines, pd->cols) < 1) return 28;
    fd->cols = pd->cols;
  }
  if (pd->top_rows != fd->top_lines || pd->bottom_rows != fd->bottom_lines) {
    if (vth_bowi(fd->lwin, pd->top_rows, pd->bottom_rows, 0, 0) == 1) {
      fd->top_lines = pd->top_rows;
      fd->bottom_lines = pd->bottom_rows;
    }
  }
  return 0;
}

int ssm_displ(HOI_DD *dd, int row) {
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *at = nullptr;
  if (ssm_cfps(dd, &fd, &pd, &at) != 0) return 0;
  if (pd->rows == 0 || pd->cols == 0 || fd->show == 0) return 0;
  SSM_SD *sd = ssm_sdget(pd, row);
  if (sd == nullptr) {
    sd = at;
    row = sd->row;
  }
  ssm_mvls(sd, row - sd->row, 0);
  if (const int rc = ssm_adls(pd); rc != 0) return rc;
  if (fd->form_no != 0) {
    vth_puat(fd->lwin, 0, 1);
    if (const int rc = viewWindow(dd, fd, pd); rc != 0) return rc;
    if (const int rc = paintPage(pd); rc != 0) return rc;
  } else if (at->visible && at->state != SSM_SHOWN) {
    ssm_dnos(pd);
    if (at->rows > 0 && at->cols > 0) {
      if (const int rc = ssm_paint(at, 0, 1, SSM_PAINTING); rc != 0) return rc;
    }
  }
  fd->shown_page = pd;
  return 0;
}

int ssm_redisp(VTH_LS *, int32_t r0, int32_t r1, int32_t c0, int32_t c1, intptr_t user, intptr_t, intptr_t) {
  auto *fd = reinterpret_cast<SSM_FD *>(user);
  if (fd == nullptr) return 0;
  SSM_PD *pd = fd->shown_page != nullptr ? fd->shown_page : fd->cur_page;
  if (pd == nullptr || pd->rows == 0 || pd->cols == 0 || fd->show == 0) return 0;
  if (fd->form_no == 0) {
    for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
      if (sd->state == SSM_SHOWN && sd->visible) {
        ssm_dnos(pd);
        ssm_paint(sd, 0, 1, SSM_PAINTING);
        break;
      }
    fd->shown_page = pd;
    return 0;
  }
  auto paintRows = [&](SSM_SD *sd, int g, int h) -> int {
    int lo = -1, hi = -1;
    for (int r = g; r < g + h; ++r) {
      const int l = rawLine(fd, pd, sd, r);
      if (l < r0 || l > r1) continue;
      if (lo < 0) lo = r;
      hi = r;
    }
    if (lo < 0) return 0;
    if (!fixedPlace(sd) && sd->type != SSM_RULER && (c1 < sd->col || c0 >= sd->col + sd->cols)) return 0;
    return ssm_paint(sd, lo - sd->row, hi - lo + 1, SSM_PAINTING);
  };
  // An editor's error stops the repaint and is returned.
  if (SSM_SD *ruler = pd->cur_ruler; ruler != nullptr && ruler->visible)
    if (const int rc = paintRows(ruler, ruler->row, ruler->rows); rc != 0) return rc;
  for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd)) {
    if (!sd->visible || sd->shown == 0) continue;
    int g = 0, h = 0;
    inView(pd, sd, &g, &h);
    if (const int rc = paintRows(sd, g, h); rc != 0) return rc;
    if (fixedPlace(sd) || sd->type == SSM_RULER) continue;
    // Rows of a body section that the page keeps fixed at its top or bottom
    // (a list's heading and footing lines) stand on their own lines.
    const int top = std::min<int>(sd->row + sd->rows, pd->top_rows) - sd->row;
    const int bottom = std::max<int>(sd->row, pd->rows - pd->bottom_rows) - sd->row;
    for (const auto &[from, to] : {std::pair{0, top}, std::pair{bottom, static_cast<int>(sd->rows)}}) {
      if (from >= to) continue;
      int lo = -1, hi = -1;
      for (int r = from; r < to; ++r) {
        const int l = ssm_vtr(0, nullptr, nullptr, sd, r);
        if (l < r0 || l > r1) continue;
        if (lo < 0) lo = r;
        hi = r;
      }
      if (lo >= 0)
        if (const int rc = ssm_paint(sd, lo, hi - lo + 1, SSM_PAINTING); rc != 0) return rc;
    }
  }
  fd->shown_page = pd;
  return 0;
}

int ssm_red0(void) {
  HOI_ROOT *root = hoi_cddr();
  SSM_FD *fd = root != nullptr && root->cur != nullptr ? ssm_fdsrch(root->cur, 0) : nullptr;
  if (fd == nullptr) return 0;
  ssm_redisp(fd->lwin, 0, 0, 0, 256, reinterpret_cast<intptr_t>(fd), 0, 0);
  return 1;
}

int ssm_viwi(SSM_SD *sd, int row, int col, int lastCol) {
  if (sd == nullptr || sd->type == SSM_RULER) return 1;
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  if (fd->lwin == nullptr || fd->form_no == 0) return 1;
  if (col != -1) col += sd->col;
  if (lastCol != -1) lastCol += sd->col;
  int top = 0, bottom = 0, line = 0, left = sd->col, right = sd->col + sd->cols - 1;
  if ((sd->sd_flags & SSM_SDF_FIRSTSCROLL) != 0) {
    const int firstLine = ssm_vtr(1, nullptr, nullptr, sd, 0);
    top = firstLine < 0 ? ~firstLine : firstLine;
    bottom = std::min(top + sd->rows - 1, static_cast<int>(fd->lines) - 1);
    for (SSM_SD *s = sd; s != nullptr; s = ssm_prev(s)) s->sd_flags &= static_cast<uint8_t>(~SSM_SDF_FIRSTSCROLL);
    line = row >= 0 ? top + row : top;
  } else {
    const int l = row >= 0 ? ssm_vtr(1, nullptr, nullptr, sd, row) : ssm_vtr(1, nullptr, nullptr, sd, 0);
    line = l < 0 ? ~l : l;
    top = bottom = line;
  }
  if (col == -1) col = left;
  if (lastCol == -1) lastCol = right;
  return vth_viwi(fd->lwin, top, left, bottom, right, line, col, lastCol);
}

}  // extern "C"
