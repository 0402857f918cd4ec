// Changing a section's height: rows inserted or removed at a row or at the
// end, the page's rows and start rows, and the lines of the list window,
// moving the sections below. Interface: veq/ssm_rec.h.
#include <algorithm>

#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {

// A list section counts the fixed rows and lines as 0 during the call.
struct ListFixed {
  SSM_SD *sd;
  uint16_t top = 0, bottom = 0, topLines = 0, bottomLines = 0;
  explicit ListFixed(SSM_SD *s) : sd(s->type == SSM_LIST ? s : nullptr) {
    if (sd == nullptr) return;
    SSM_PD *pd = sd->pd;
    top = pd->top_rows;
    bottom = pd->bottom_rows;
    topLines = pd->fd->top_lines;
    bottomLines = pd->fd->bottom_lines;
    pd->top_rows = pd->bottom_rows = pd->fd->top_lines = pd->fd->bottom_lines = 0;
  }
  void restoreBottom() {
    if (sd == nullptr) return;
    sd->pd->bottom_rows = bottom;
    sd->pd->fd->bottom_lines = bottomLines;
  }
  ~ListFixed() {
    if (sd == nullptr) return;
    SSM_PD *pd = sd->pd;
    pd->top_rows = top;
    pd->bottom_rows = bottom;
    pd->fd->top_lines = topLines;
    pd->fd->bottom_lines = bottomLines;
  }
};

void takeRows(SSM_SD *sd, int n) {
  SSM_PD *pd = sd->pd;
  pd->rows = static_cast<uint16_t>(std::max(0, pd->rows + n));
  sd->rows = static_cast<uint16_t>(std::max(0, sd->rows + n));
  ssm_drpos(pd);
}

int lineOr(int v, int boundary) { return v < 0 ? boundary : v; }

}  // namespace

extern "C" {

int ssm_szh(SSM_SD *sd, int16_t count, int at) {
  int n = count;
  if (n == 0 || sd == nullptr) return 1;
  SSM_PD *pd = sd->pd;
  SSM_FD *fd = pd->fd;
  const uint16_t bottomLinesBefore = fd->bottom_lines;
  ListFixed fixed(sd);
  int a = at;
  if (a < 0) {
    if (n < 0) {
      n = std::max(n, -static_cast<int>(sd->rows));
      a = sd->rows + n;
    } else {
      n = std::max<int>(n, ssm_etab(sd->type)->grow);
      if (sd->max_rows > 0 && sd->rows + n > sd->max_rows) n = std::max(0, sd->max_rows - sd->rows);
      a = sd->rows;
    }
    if (sd->type == SSM_LIST) a = std::max(0, a - bottomLinesBefore);
  } else if (n < 0) {
    if (a >= sd->rows) return -1;
    n = std::max(n, -(sd->rows - a));
  } else {
    if (a > sd->rows) return -1;
    if (sd->exp == 1 && sd->max_rows > 0 && sd->rows + n > sd->max_rows) n = std::max(0, sd->max_rows - sd->rows);
  }
  const bool changes = sd->exp == 1 && (n < 0 || sd->rows < sd->max_rows);
  if (n == 0) return 1;

  if (sd->state == SSM_NOTSHOWN || fd->show == 0 || fd->lwin == nullptr) {
    if (changes) takeRows(sd, n);
    return 1;
  }
  const int lo = fd->top_lines, hi = fd->lines - fd->bottom_lines;
  int p = ssm_vtr(0, nullptr, nullptr, sd, a);

  if (!changes || sd->type == SSM_RULER) {
    // The lines inside the section move instead; its rows stay.
    const int last = lineOr(ssm_vtr(0, nullptr, nullptr, sd, sd->rows - 1), hi - 1);
    const int first = lineOr(p, lo);
    if (first <= last) vth_blsc(fd->lwin, n < 0 ? 0 : 1, std::abs(n), first, 0, last, std::max(0, pd->cols - 1));
    return 1;
  }

  if (n > 0) {
    const int bodyTop = pd->top_rows + pd->first;
    const int r = sd->state == SSM_SHOWN ? std::max(0, bodyTop - sd->row) : 0;
    takeRows(sd, n);
    ssm_mvls(sd, 0, 2);
    fixed.restoreBottom();
    const uint8_t state = sd->state;
    sd->state = SSM_PAINTING;
    const int rc = ssm_adls(pd);
    sd->state = state;
    if (rc != 0) return -rc;
    p = ssm_vtr(0, nullptr, nullptr, sd, a);
    if (p >= 0) {
      // The rows from a move down by n inside the section's new rows,
      // which opens n blank lines at row a.
      const int last = lineOr(ssm_vtr(0, nullptr, nullptr, sd, sd->rows - 1), fd->lines - fd->bottom_lines - 1);
      if (last >= p) vth_blsc(fd->lwin, 1, n, p, 0, last, std::max(0, fd->cols - 1));
    }
    ssm_rasd(pd);
    if (r > 0) {
      const int v = std::max(0, pd->top_rows + pd->first - sd->row);
      if (v < r) ssm_paint(sd, v, r - v, SSM_REPAINT);
    }
    return 1;
  }

  // Shrinking.
  const int q = ssm_vtr(0, nullptr, nullptr, sd, a - n - 1);
  if (!(p < 0 && p == q)) {
    const int first = lineOr(p, lo), last = lineOr(q, hi - 1);
    const int t = last - first + 1;
    if (t > 0) {
      const int rc = ssm_szrls(pd, 1, -t, first - 1);
      if (rc < 0) return rc;
      const int w = std::min(t, pd->rows + n - fd->lines);
      if (w > 0) {
        // The page is longer than a window: the window takes w lines of the
        // body below back. Window and page stay in agreement even when that
        // fails: the rows change by n in every case.
        const int rc2 = ssm_szrls(pd, 1, w, fd->lines - fd->bottom_lines - 1);
        takeRows(sd, n);
        if (rc2 < 0) {
          ssm_mvls(sd, 0, 2);
          ssm_rasd(pd);
          return rc2;
        }
        if (pd->attached != nullptr) ssm_mvls(pd->attached, 0, 2);
        ssm_rasd(pd);
        pd->layout &= static_cast<uint16_t>(~SSM_PL_REPOS);
        for (SSM_SD *s = ssm_first(&pd->sects); s != nullptr; s = ssm_next(s))
          if (s->state == SSM_SHOWN && s->shown > 0) ssm_paint(s, 0, s->rows, SSM_REPAINT);
        return 1;
      }
      pd->end = static_cast<uint16_t>(std::max(0, pd->end - t));
      sd->shown = static_cast<uint16_t>(std::max(0, sd->shown - t));
    }
  }
  takeRows(sd, n);
  return 1;
}

}  // extern "C"
