// Scroll bars of list windows (veq/vth.h): a vertical bar at the right edge
// while the virtual rows do not fit, a horizontal bar at the bottom while
// the virtual columns do not fit, both children of the client.
//
// Rows and columns a bar takes from the grid: the horizontal bar takes
// (t - bottom margin - 1) / cell height + 1 rows (extraLines), the vertical
// bar (t - right margin - 1) / cell width + 1 columns (extraCols), t being
// the bar thickness (the cell height, kept between 12 and 15 pixels) and
// the margins the pixels the grid leaves free below and at the right.
// Ranges run from 0 to what does not fit; the position is the view's first
// scrolled row or column; the thumb shows the visible part of the total.
#include <algorithm>

#include "veq/osd_win.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"

namespace {

PM_MP twoShorts(int32_t lo, int32_t hi) {
  return static_cast<PM_MP>((static_cast<uint32_t>(hi) & 0xFFFF) << 16 | (static_cast<uint32_t>(lo) & 0xFFFF));
}

// Where a bar stands now (client coordinates); false when it has none.
bool placeOf(PM_HWND bar, PM_SWP *swp) { return bar != 0 && pm_queryWindowPos(bar, swp) != 0; }

// Creates the bar, or moves and sizes it when its place differs.
PM_HWND place(VTH_LS *ls, PM_HWND bar, bool vertical, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  cx = std::max(cx, 1);
  cy = std::max(cy, 1);
  PM_SWP now{};
  if (placeOf(bar, &now)) {
    if (now.x != x || now.y != y || now.cx != cx || now.cy != cy)
      pm_setWindowPos(bar, PM_HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    return bar;
  }
  const uint32_t style = WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ);
  return pm_createWindow(ls->client, WC_SCROLLBAR, "", style, x, y, cx, cy, ls->client, PM_HWND_TOP,
                         vertical ? VTH_SBAR_VERT : VTH_SBAR_HORZ, nullptr, nullptr);
}

// Removes a bar no longer needed: its area is erased and, unless the
// window closes or is being laid out anew, repainted.
void remove(VTH_LS *ls, PM_HWND *bar, bool relayout) {
  PM_SWP swp{};
  const bool known = placeOf(*bar, &swp);
  pm_showWindow(*bar, 0);
  const int32_t closing = ls->closing;
  ls->closing = 1;  // the bar's end must not reach the window's own handling
  pm_destroyWindow(*bar);
  ls->closing = closing;
  *bar = 0;
  if (known && ls->closing == 0 && !relayout) {
    const PM_RECT area{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    pm_invalidateRect(ls->client, &area, 0);
  }
}

void setBar(PM_HWND bar, int32_t range, int32_t visible, int32_t total) {
  pm_sendMsg(bar, SBM_SETSCROLLBAR, 0, twoShorts(0, std::max(range, 0)));
  pm_sendMsg(bar, SBM_SETTHUMBSIZE, twoShorts(std::max(visible, 0), std::max(total, 0)), 0);
}

void *dimm(VTH_LS *ls, PM_HWND VTH_LS::*bar, bool disable) {
  if (ls == nullptr) return nullptr;
  const PM_HWND w = ls->*bar;
  if (w == 0) return ls;
  return reinterpret_cast<void *>(static_cast<intptr_t>(disable ? osd_win_disable(w) : osd_win_enable(w)));
}

}  // namespace

extern "C" {

int vth_sbar(VTH_LS *ls) {
  if (ls == nullptr) return 1;
  const bool relayout = ls->relayout != 0;
  ls->relayout = 0;
  const int kind = ls->kind & 0xFF;
  if ((kind != VTH_KIND_TEXT && kind != VTH_KIND_DEBUG) || ls->sbarAllowed == 0 || ls->client == 0 ||
      ls->cellCx <= 0 || ls->cellCy <= 0)
    return 1;
  const int32_t t = std::clamp(ls->cellCy, 12, 15);
  const int32_t bottomMargin = ls->remV, rightMargin = ls->remH;
  const int32_t offsets = ls->bottomOff + ls->frameMargin;

  // Each bar can make the other necessary: decide twice.
  int32_t vCols = 0, hRows = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (ls->visLines - hRows - ls->buttonRows < ls->virtLines) vCols = (t - rightMargin - 1) / ls->cellCx + 1;
    if (ls->visCols - vCols - ls->extra2Cols < ls->virtCols) hRows = (t - bottomMargin - 1) / ls->cellCy + 1;
  }
  ls->extraLines = hRows;
  ls->extraCols = vCols;
  bool removed = false;

  int32_t vx = 0, vy = 0;
  if (vCols > 0) {
    vx = ls->cx - ls->cellCx * ls->extra2Cols - t + 1;
    if (ls->footerRows + ls->buttonRows > 0)
      vy = (ls->footerRows + hRows + ls->buttonRows) * ls->cellCy + offsets + bottomMargin + 1;
    else
      vy = hRows > 0 ? t - 1 : 0;
    const int32_t vcy = ls->cy - ls->cellCy * ls->headerRows - vy + 1;
    const PM_RECT strip{vx, vy, ls->cx, vy + vcy};
    pm_invalidateRect(ls->client, &strip, 0);
    ls->vScroll = place(ls, ls->vScroll, true, vx, vy, t, vcy);
    setBar(ls->vScroll, ls->virtLines + hRows + ls->buttonRows - ls->visLines,
           ls->visLines - ls->headerRows - ls->footerRows - ls->buttonRows - hRows,
           ls->virtLines - ls->headerRows - ls->footerRows);
  } else if (ls->vScroll != 0) {
    remove(ls, &ls->vScroll, relayout);
    removed = true;
  }

  if (hRows > 0) {
    int32_t hx = ls->cellCx * ls->fixLeft - 1;
    int32_t hy = ls->cellCy * ls->buttonRows - 1;
    if (ls->buttonRows > 0) hy += bottomMargin;
    const int32_t w = std::max(vCols > 0 ? t - 1 : 0, ls->cellCx * ls->fixRight);
    int32_t hcx = ls->cx - (ls->extra2Cols + ls->fixLeft) * ls->cellCx - w + 2;
    if (vCols > 0) {
      hy = vy - t - ls->cellCy * ls->footerRows - 1;
      hcx = vx - hx + 1;
    }
    const PM_RECT strip{0, ls->cellCy * ls->buttonRows, ls->cx, ls->cellCy * (ls->buttonRows + hRows) + offsets};
    pm_invalidateRect(ls->client, &strip, 0);
    ls->hScroll = place(ls, ls->hScroll, false, hx, hy, hcx, t);
    setBar(ls->hScroll, ls->virtCols + vCols + ls->extra2Cols - ls->visCols,
           ls->visCols - ls->fixLeft - ls->fixRight - ls->extra2Cols - vCols,
           ls->virtCols - ls->fixLeft - ls->fixRight);
  } else if (ls->hScroll != 0) {
    remove(ls, &ls->hScroll, relayout);
    removed = true;
  }

  if (removed) {
    // Everything fits again in that direction: the view goes back to its
    // first scrolled row and column.
    const int32_t row = ls->fixTop, col = ls->fixLeft;
    vth_viwi(ls, row, col, row, col, row, col, col);
  }
  if (ls->vScroll != 0) pm_sendMsg(ls->vScroll, SBM_SETPOS, static_cast<PM_MP>(ls->firstLine), 0);
  if (ls->hScroll != 0) pm_sendMsg(ls->hScroll, SBM_SETPOS, static_cast<PM_MP>(ls->firstCol), 0);
  return 1;
}

int vth_sbarAllow(VTH_LS *ls, int allowed) {
  if (ls == nullptr) return 1;
  ls->sbarAllowed = allowed != 0 ? 1 : 0;
  if (ls->sbarAllowed == 0) {
    // Without bars the grid gets back what they took.
    if (ls->vScroll != 0) remove(ls, &ls->vScroll, false);
    if (ls->hScroll != 0) remove(ls, &ls->hScroll, false);
    ls->extraLines = ls->extraCols = 0;
    return 1;
  }
  return ls->positioned != 0 ? vth_sbar(ls) : 1;
}

void *vth_sbar_horDimm(VTH_LS *ls) { return dimm(ls, &VTH_LS::hScroll, true); }
void *vth_sbar_horUndimm(VTH_LS *ls) { return dimm(ls, &VTH_LS::hScroll, false); }
void *vth_sbar_verDimm(VTH_LS *ls) { return dimm(ls, &VTH_LS::vScroll, true); }
void *vth_sbar_verUndimm(VTH_LS *ls) { return dimm(ls, &VTH_LS::vScroll, false); }

}  // extern "C"
