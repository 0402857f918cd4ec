// List windows: opening, placing, the window list with its current and
// modal window, activation, scrolling into view, inserting and removing
// lines and columns, and closing. Interface: veq/vth.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "veq/bind_env.h"
#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "veq/vth_pb.h"
#include "veq/vth_open.h"

namespace {

struct Cascade {
  int32_t col = 0, line = 0;
};
Cascade g_cascade;

void unlink(VTH_LS *ls) {
  ls->prev->next = ls->next;
  ls->next->prev = ls->prev;
  ls->next = ls->prev = ls;
}

void linkHead(VTH_GLOB *g, VTH_LS *ls) {
  ls->next = g->head.next;
  ls->prev = &g->head;
  g->head.next->prev = ls;
  g->head.next = ls;
}

uint32_t kindFlags(int32_t kind) {
  switch (kind & 0xFF) {
    case VTH_KIND_PRIMARY:
      return FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_NOBYTEALIGN | FCF_ICON;
    case VTH_KIND_TEXT:
    case VTH_KIND_LISTBOX:
    case VTH_KIND_DEBUG:
      return FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON | FCF_NOBYTEALIGN;
    case VTH_KIND_MSGBOX:
      return FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_NOBYTEALIGN;
    default:
      return 0;
  }
}

void writeClientHandle(PM_HWND client) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  char text[24];
  std::snprintf(text, sizeof text, "+%lu", static_cast<unsigned long>(client));
  tlv_witem(root->curr, TLV_TEXT, "!cw_hwnd", static_cast<int32_t>(std::strlen(text) + 1), text);
}

// The window style text of the running step or of "curr".
bool styleText(char *text, int32_t room) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return false;
  return tlv_ritem(root->curr, TLV_BYTES, "WindowStyle", room - 1, text) > 0 && text[0] != '\0';
}

// Insets of the frame around its client (left + right, bottom + top).
void frameInsets(PM_HWND frame, int32_t *dx, int32_t *dy) {
  PM_SWP swp{};
  PM_RECT client{};
  pm_queryWindowPos(frame, &swp);
  pm_frameClientRect(frame, &client);
  *dx = swp.cx - (client.xRight - client.xLeft);
  *dy = swp.cy - (client.yTop - client.yBottom);
}

// Moves the visible rows (cols false) or columns v0..v1 of the grid by
// delta (positive: down or right) inside that band, on the cell copy; what
// the band uncovers is blanked. The pixels follow by a repaint of the band.
void moveCells(VTH_LS *ls, bool cols, int32_t v0, int32_t v1, int32_t delta) {
  if (v0 > v1 || delta == 0 || ls->visCols <= 0 || ls->visLines <= 0) return;
  const int32_t r0 = cols ? 0 : v0, r1 = cols ? ls->visLines - 1 : v1;
  const int32_t c0 = cols ? v0 : 0, c1 = cols ? v1 : ls->visCols - 1;
  vth_gridShift(ls, r0, c0, r1, c1, cols ? 0 : delta, cols ? delta : 0);
  PM_RECT rc{0, (ls->visLines - r1 - 1) * ls->cellCy + ls->remV + 1, ls->cx, (ls->visLines - r0) * ls->cellCy + ls->remV + 1};
  if (cols) rc = PM_RECT{c0 * ls->cellCx + ls->leftOff, 0, (c1 + 1) * ls->cellCx + ls->leftOff, ls->cy};
  pm_invalidateRect(ls->client, &rc, 0);
}

// One direction of the grid: lines or columns.
struct Axis {
  int32_t &fixLo, &fixHi, &virt, &first;
  int32_t used;  // visible rows or columns less those outside the grid
};

Axis axisOf(VTH_LS *ls, bool cols) {
  if (cols) return Axis{ls->fixLeft, ls->fixRight, ls->virtCols, ls->firstCol, ls->visCols - ls->extraCols - ls->extra2Cols};
  return Axis{ls->fixTop, ls->fixBottom, ls->virtLines, ls->firstLine, ls->visLines - ls->extraLines - ls->extra2Lines};
}

// Inserts (d > 0) or removes (d < 0) d lines or columns at `at`. The fixed
// leading area keeps its place at the top (left) edge and the fixed
// trailing area at the bottom (right) edge; the scrolling part between
// them gives up or takes the room. scrollPart: the change belongs to the
// scrolling part even at the first trailing line (a new grid size).
void adjust(VTH_LS *ls, bool cols, int32_t d, int32_t at, bool scrollPart) {
  Axis a = axisOf(ls, cols);
  const bool placed = ls->positioned != 0;
  const int32_t lastScroll = a.used - a.fixHi - 1;
  const int32_t oldVirt = a.virt;
  if (at < 0) at = 0;
  if (at < a.fixLo && !scrollPart) {
    if (d < 0) d = std::max(d, -(a.fixLo - at));
    // Leading lines removed while the scrolling part is scrolled: the lines
    // scrolled out of view above it come back into the room, as many as the
    // origin holds; the scrolling part moves up only by the rest.
    const int32_t taken = d < 0 ? std::min(-d, a.first) : 0;
    if (placed && taken > 0) {
      moveCells(ls, cols, at, a.fixLo - 1, d);
      if (-d > taken) moveCells(ls, cols, a.fixLo + d + taken, lastScroll, d + taken);
    } else if (placed) {
      moveCells(ls, cols, at, lastScroll, d);
    }
    a.first -= taken;
    a.fixLo += d;
    a.virt += d;
  } else if (scrollPart || at < oldVirt - a.fixHi || a.fixHi == 0) {
    // (Without a fixed trailing area a change at the end belongs to the
    // scrolling part: lines appended there must not become fixed lines.)
    if (d < 0) d = std::max(d, -(oldVirt - a.fixHi - at));
    const int32_t v = std::max(at - a.first, a.fixLo);
    if (placed && v <= lastScroll) moveCells(ls, cols, v, lastScroll, d);
    a.virt += d;
  } else {
    if (d < 0) d = std::max(d, -(oldVirt - at));
    // The trailing area grows upward (leftward) from the insertion point:
    // what lies before `at` moves towards the scrolling part.
    const int32_t v = at + a.used - oldVirt;  // visible place of `at`
    const int32_t top = a.used - a.fixHi;     // first trailing place
    if (placed) {
      if (d > 0)
        moveCells(ls, cols, top - d, v - 1, -d);
      else
        moveCells(ls, cols, top, v - d - 1, -d);
    }
    a.fixHi += d;
    a.virt += d;
  }
  if (a.virt < 0) a.virt = 0;
  // A removal that leaves the origin beyond the grid's end brings the end
  // of the grid into view.
  const int32_t most = std::max(0, a.virt - a.used);
  if (d < 0 && a.first > most) {
    a.first = most;
    if (placed) pm_invalidateRect(ls->client, nullptr, 0);
  }
}

}  // namespace

extern "C" {

const char *vth_wFlags(const char *text, uint32_t *flags) {
  static const struct {
    const char *word;
    uint32_t flag;
  } kWords[] = {{"lf", FCF_BORDER},    {"df", FCF_DLGBORDER}, {"sf", FCF_SIZEBORDER}, {"ca", FCF_TITLEBAR},
                {"ma", FCF_MAXBUTTON}, {"mi", FCF_MINBUTTON}, {"sm", FCF_SYSMENU}};
  if (text == nullptr || text[0] == '\0') {
    if (flags != nullptr) *flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON;
    return text;
  }
  uint32_t f = 0;
  const char *p = text;
  while (*p != '\0') {
    const char *end = std::strchr(p, ',');
    const size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    for (const auto &w : kWords) {
      if (len >= 2 && std::strncmp(p, w.word, 2) == 0) f |= w.flag;
    }
    p += len;
    if (*p == ',') ++p;
  }
  if (flags != nullptr) *flags = f;
  return p;
}

void vth_opwi_resetCascade(void) { g_cascade = Cascade{}; }

VTH_LS *vth_oplsEx(const char *title, int32_t lines, int32_t cols, int32_t, int32_t, int32_t kind,
                   uint32_t *frameFlags, VTH_REDISP redisp, intptr_t u1, intptr_t u2, intptr_t u3) {
  if (vth_inal_glob() != 0) return nullptr;
  VTH_GLOB *g = vth_glob();
  if (g->hab == 0) return nullptr;
  VTH_LS *top = vth_lsTop();
  auto *ls = new (std::nothrow) VTH_LS{};
  if (ls == nullptr) return nullptr;
  ls->next = ls->prev = ls;
  ls->kind = kind;
  ls->foreSent = ls->backSent = -256;
  ls->fkeyNo = -1;
  ls->mainDialNo = g->mainDialNo;
  ls->dialNo = g->dialNo;
  ls->redisp = redisp;
  ls->user1 = u1;
  ls->user2 = u2;
  ls->user3 = u3;
  ls->modal = kind == VTH_KIND_MSGBOX ? 1 : 0;
  ls->bottomOff = 2;
  ls->leftOff = 1;
  ls->inputState = 1;
  ls->sbarAllowed = 0;  // vth_sbarAllow turns the scroll bars on
  uint32_t flags = kindFlags(kind);
  if (frameFlags != nullptr) {
    char style[128] = {};
    if (styleText(style, sizeof style)) vth_wFlags(style, frameFlags);
    flags = (flags & (FCF_MENU | FCF_ICON | FCF_NOBYTEALIGN)) | *frameFlags;
  }
  if (kind == VTH_KIND_PRIMARY) flags = vth_pwinFrameFlags(com_genv("VEQ_PWIN"), flags);
  g->creating = ls;
  const PM_HWND parent = kind == VTH_KIND_PRIMARY || g->primary == nullptr ? PM_HWND_DESKTOP : g->parent;
  const uint32_t style = kind == VTH_KIND_PRIMARY ? WS_VISIBLE | WS_CLIPCHILDREN : WS_CLIPCHILDREN;
  ls->frame = pm_createStdWindow(parent, style, &flags, kind == VTH_KIND_PRIMARY ? "VEQPRIM" : "VEQ", "", 0, 1,
                                 &ls->client);
  if (ls->frame == 0 || ls->client == 0) {
    g->creating = nullptr;
    delete ls;
    return nullptr;
  }
  // A frame with a menu gets its action bar: the soft keys' menus go there.
  if ((flags & FCF_MENU) != 0 && pm_windowFromId(ls->frame, FID_MENU) == 0)
    pm_createWindow(ls->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, ls->frame, PM_HWND_TOP, FID_MENU,
                    nullptr, nullptr);
  // A message box over a window of another code keeps that window from input while open.
  if (kind == VTH_KIND_MSGBOX && top != nullptr && (top->kind & VTH_KIND_EXTERNAL) != 0 && top->frame != 0 &&
      pm_isWindowEnabled(top->frame) != 0) {
    pm_enableWindow(top->frame, 0);
    ls->disabledOwner = top->frame;
  }
  writeClientHandle(ls->client);
  vth_tiwi(ls, title);
  g->creating = nullptr;
  linkHead(g, ls);
  g->current = ls;
  ls->virtLines = lines;
  ls->virtCols = cols;
  ls->lastLine = lines - 1;
  ls->firstColumn = 0;
  ls->lastColumn = cols - 1;
  vth_font(0, ls, nullptr, nullptr, 0);
  // A list-box window without a font of its own keeps the handler's cell
  // size, so that its grid is never measured in cells of no size.
  if (ls->cellCx <= 0 || ls->cellCy <= 0) {
    ls->cellCx = g->cellCx;
    ls->cellCy = g->cellCy;
  }
  if (kind != VTH_KIND_PRIMARY) {
    vth_wfrm_subclass(ls);
    vth_acc_listFrame(ls);
  }
  if (kind == VTH_KIND_PRIMARY) {
    g->primary = ls;
    g->parent = ls->client;
    if (g->cellCx == 7 && g->cellCy == 16) {
      g->cellCx = ls->cellCx;
      g->cellCy = ls->cellCy;
    }
  }
  return ls;
}

VTH_LS *vth_opls(const char *title, int32_t lines, int32_t cols, int32_t a, int32_t b, int32_t kind,
                 VTH_REDISP redisp, intptr_t u1, intptr_t u2, intptr_t u3) {
  return vth_oplsEx(title, lines, cols, a, b, kind, nullptr, redisp, u1, u2, u3);
}

VTH_LS *vth_opwi(VTH_LS *ls, int32_t mode, int32_t, int32_t, int32_t line, int32_t col, int32_t lines,
                 int32_t cols) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr) return nullptr;
  const int32_t ccx = mode == -1 ? ls->cellCx : g->cellCx;
  const int32_t ccy = mode == -1 ? ls->cellCy : g->cellCy;
  VTH_LS *prim = g->primary != ls ? g->primary : nullptr;
  if ((lines == 0xFFFF || lines == 0xFFFE) && prim != nullptr) lines = prim->visLines - 4;
  if ((cols == 0xFFFF || cols == 0xFFFE) && prim != nullptr) cols = prim->visCols - 2;
  const bool hidden = (pm_queryWindowStyle(ls->frame) & WS_VISIBLE) == 0;
  if (ls->positioned != 0 && lines == ls->visLines && cols == ls->visCols && line < 0 && !hidden) return ls;
  if (line < 0 || col < 0) {
    if (ls->positioned == 0) {
      ls->cellX = g_cascade.col;
      ls->cellY = g_cascade.line;
      g_cascade.col += 8;
      if (g_cascade.col > 32) {
        g_cascade.col = 0;
        g_cascade.line += 2;
        if (g_cascade.line > 8) g_cascade.line = 0;
      }
    }
  } else {
    if (ls->positioned != 0 && (ls->cellX != col || ls->cellY != line)) {
      ls->prevCellX = ls->cellX;
      ls->prevCellY = ls->cellY;
    }
    ls->cellX = col;
    ls->cellY = line;
  }
  if (ls->positioned == 0) g->current = ls;
  int32_t dx = 0, dy = 0;
  frameInsets(ls->frame, &dx, &dy);
  int32_t cx = cols * ls->cellCx + 2 * (ls->leftOff + ls->frameMargin) + 2;
  int32_t cy = lines * ls->cellCy + ls->bottomOff + ls->frameMargin + 1;
  if (cols < ls->virtCols && ls->kind != VTH_KIND_PRIMARY) cy += ls->cellCy;
  int32_t w = cx + dx, h = cy + dy;
  int32_t x = ls->cellX * ccx;
  int32_t y = 0;
  if (prim != nullptr && ls->kind != VTH_KIND_MSGBOX) {
    const int32_t pw = prim->cx, ph = prim->cy;
    if (w > pw) {
      w = pw;
      x = 0;
      h += ls->cellCy;
    }
    if (h > ph - ccy - 3) {
      h = ph - ccy - 3;
      w += ls->cellCx;
      if (w > pw) w = pw;
    }
    y = ph - ls->cellY * ccy - h;
    if (x > pw - w) x = std::max(0, pw - w);
    if (y < ccy + 3) y = ccy + 3;
  } else if (ls->kind == VTH_KIND_PRIMARY) {
    y = std::max(0, g->screenCy - h);
    x = 0;
  }
  vth_tpls(ls);
  ls->placing = 1;
  const int placed = pm_setWindowPos(ls->frame, PM_HWND_TOP, x, y, w, h, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  ls->placing = 0;
  if (placed == 0) return nullptr;
  ls->frameX = x;
  ls->frameY = y;
  if (ls->positioned == 0 || hidden) {
    ls->positioned = 1;
    pm_invalidateRect(ls->client, nullptr, 0);
  }
  vth_sbar(ls);
  return ls;
}

int vth_szwi(VTH_LS *ls, int32_t line, int32_t col, int32_t lines, int32_t cols) {
  return vth_opwi(ls, 0, 0, 0, line, col, lines, cols) != nullptr ? 1 : -1;
}

int vth_viwi(VTH_LS *ls, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t curLine,
             int32_t curCol1, int32_t curCol2) {
  if (ls == nullptr || ls->positioned == 0 || ls->kind == VTH_KIND_LISTBOX) return 1;
  if (curLine < 0) curLine = top;
  if (curCol1 < 0) curCol1 = left;
  if (curCol2 < 0) curCol2 = curCol1;
  const int32_t sTop = ls->fixTop, sBottom = ls->virtLines - ls->fixBottom - 1;
  const int32_t sLeft = ls->fixLeft, sRight = ls->virtCols - ls->fixRight - 1;
  top = std::max(top, sTop);
  bottom = std::min(bottom, sBottom);
  left = std::max(left, sLeft);
  right = std::min(right, sRight);
  if (top > bottom || left > right) {
    // Outside the scrolling area: only the cursor cell counts.
    if (curLine < sTop || curLine > sBottom || curCol1 < sLeft || curCol1 > sRight) return 1;
    top = bottom = curLine;
    left = right = curCol1;
  }
  top = std::min(top, curLine);
  bottom = std::max(bottom, curLine);
  left = std::min(left, curCol1);
  right = std::max(right, curCol2);
  const int32_t rows = ls->visLines - ls->fixTop - ls->fixBottom - ls->extraLines - ls->extra2Lines;
  const int32_t colsV = ls->visCols - ls->fixLeft - ls->fixRight - ls->extraCols - ls->extra2Cols;
  const int32_t firstRow = ls->fixTop + ls->firstLine, lastRow = firstRow + rows - 1;
  const int32_t firstC = ls->fixLeft + ls->firstCol, lastC = firstC + colsV - 1;
  int32_t dLine = 0, dCol = 0;
  if (top < firstRow) dLine = top - firstRow;
  else if (bottom > lastRow) dLine = std::min(bottom - lastRow, top - firstRow);
  if (left < firstC) dCol = left - firstC;
  else if (right > lastC) dCol = std::min(right - lastC, left - firstC);
  if (dLine == 0 && dCol == 0) return 1;
  ls->firstLine += dLine;
  ls->firstCol += dCol;
  if (ls->vScroll != 0) pm_sendMsg(ls->vScroll, SBM_SETPOS, static_cast<PM_MP>(ls->firstLine), 0);
  if (ls->hScroll != 0) pm_sendMsg(ls->hScroll, SBM_SETPOS, static_cast<PM_MP>(ls->firstCol), 0);
  // The scrolling part is redrawn from the redisplay callback.
  const int32_t r0 = ls->fixTop, r1 = ls->fixTop + rows - 1;
  if (r1 >= r0) pm_cellGridFill(ls->client, r0, 0, r1, ls->visCols - 1, ' ', 0);
  pm_invalidateRect(ls->client, nullptr, 0);
  return 1;
}

int vth_adls(VTH_LS *ls, int32_t dLines, int32_t dCols, int32_t atLine, int32_t atCol) {
  if (ls == nullptr) return 1;
  if (dLines != 0) adjust(ls, false, dLines, atLine, false);
  if (dCols != 0) adjust(ls, true, dCols, atCol, false);
  ls->lastLine = ls->virtLines - 1;
  ls->lastColumn = ls->virtCols - 1;
  if (ls->positioned != 0) vth_sbar(ls);
  return 1;
}

int vth_icls(VTH_LS *ls, int32_t lines, int32_t cols) {
  if (ls == nullptr || lines < 0 || cols < 0) return 1;
  // The scrolling part takes the difference at its end, before the fixed
  // trailing lines and columns, which keep their count.
  const int32_t dl = lines - ls->virtLines, dc = cols - ls->virtCols;
  if (dl != 0) adjust(ls, false, dl, ls->virtLines - ls->fixBottom + std::min(dl, 0), true);
  if (dc != 0) adjust(ls, true, dc, ls->virtCols - ls->fixRight + std::min(dc, 0), true);
  ls->lastLine = ls->virtLines - 1;
  ls->lastColumn = ls->virtCols - 1;
  if (ls->positioned != 0) vth_sbar(ls);
  return 1;
}

int vth_siwi(VTH_LS *ls, int32_t mode) {
  VTH_LS *prim = vth_prls();
  if (ls == nullptr) return -1;
  if (mode == 2) {
    if (prim == nullptr) return -1;
    return vth_szwi(ls, 0, 0, prim->visLines, prim->visCols);
  }
  // A window not moved or sized yet keeps its place and size.
  const int32_t lines = ls->prevVisLines > 0 ? ls->prevVisLines : ls->visLines;
  const int32_t cols = ls->prevVisCols > 0 ? ls->prevVisCols : ls->visCols;
  return vth_szwi(ls, ls->prevCellY, ls->prevCellX, lines, cols);
}

int vth_clwi(VTH_LS *ls) {
  if (ls == nullptr || ls->frame == 0) return 1;
  pm_setWindowPos(ls->frame, 0, 0, 0, 0, 0, SWP_HIDE);
  return 1;
}

VTH_LS *vth_frls(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr) return nullptr;
  if (ls->next != ls) unlink(ls);
  if (ls->prevExtProc != nullptr && ls->extWindow != 0 && pm_isWindow(0, ls->extWindow) != 0)
    pm_subclassWindow(ls->extWindow, ls->prevExtProc);
  ls->prevExtProc = nullptr;
  if (g->current == ls) g->current = nullptr;
  if (g->modalWin == ls) g->modalWin = nullptr;
  if (g->creating == ls) g->creating = nullptr;
  if (ls->frame != 0 && g->activeFrame == ls->frame) g->activeFrame = 0;
  // The window's menu nodes go with it.
  while (ls->menus != nullptr && ls->menus->kind == VTH_MENU_SUB) vth_rmme(VTH_MENU_SUB, ls->menus);
  if (ls->frame != 0) {
    // The frame gets its own procedure back; a window of another code is
    // only unbound and stays with its owner, no other frame outlives its record.
    vth_wfrm_unsubclass(ls);
    if ((ls->kind & VTH_KIND_EXTERNAL) == 0) {
      const PM_HWND frame = ls->frame;
      ls->frame = ls->client = 0;
      pm_destroyWindow(frame);
    }
  }
  delete ls;
  return nullptr;
}

int vth_gtwi(VTH_LS *ls, VTH_WINFO *info) {
  if (ls == nullptr || info == nullptr) return 1;
  info->win = ls;
  info->win2 = ls;
  info->curLine = ls->curRow;
  info->curCol = ls->curCol;
  info->firstLine = ls->firstLine;
  info->firstCol = ls->firstCol;
  info->lines = ls->visLines + 2;
  info->cols = ls->visCols + 2;
  info->zero = 0;
  return 1;
}

void vth_tpls(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr || ls == g->primary || ls->next == ls) return;
  unlink(ls);
  linkHead(g, ls);
}

int vth_clls(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr) return 1;
  if ((ls->kind & VTH_KIND_EXTERNAL) != 0) {
    vth_frls(ls);  // a window of another code is only unbound
    return 1;
  }
  ls->closing = 1;
  // Its push buttons and its list box go with it (the list box gets its
  // own procedure back first: the record is gone when it is destroyed).
  vth_clpb(0, ls, nullptr);
  skh_qls(ls);
  if (ls->listBox != 0) {
    if (ls->lbPrevProc != nullptr) pm_subclassWindow(ls->listBox, ls->lbPrevProc);
    pm_destroyWindow(ls->listBox);
    ls->listBox = 0;
    ls->ddBar = nullptr;
  }
  if (ls->popupNode != nullptr) vth_closePopup(ls->popupNode);
  if (ls->disabledOwner != 0 && pm_isWindow(0, ls->disabledOwner) != 0) pm_enableWindow(ls->disabledOwner, 1);
  const bool wasModal = g->modalWin == ls;
  if (g->primary == ls) {
    vth_taskRemove();  // the entry stands for the primary frame
    g->primary = nullptr;
    g->parent = PM_HWND_DESKTOP;
  }
  vth_frls(ls);  // gives the frame its own procedure back before destroying it
  if (wasModal) {
    for (VTH_LS *n = g->head.next; n != &g->head; n = n->next) {
      if (n != g->primary && (n->kind & VTH_KIND_EXTERNAL) == 0) {
        vth_acwi(n->frame);
        g->modalWin = n;
        break;
      }
    }
  }
  return 1;
}

VTH_LS *vth_lsTop(void) {
  VTH_GLOB *g = vth_glob();
  return g != nullptr && g->head.next != &g->head ? g->head.next : nullptr;
}

VTH_LS *vth_gtls(PM_HWND hwnd) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || hwnd == 0) return nullptr;
  for (VTH_LS *ls = g->head.next; ls != &g->head; ls = ls->next) {
    if (ls->client == hwnd || ls->frame == hwnd || (ls->listBox != 0 && ls->listBox == hwnd)) return ls;
  }
  return nullptr;
}

VTH_LS *vth_gtls_top(int dialNo) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return nullptr;
  for (VTH_LS *ls = g->head.next; ls != &g->head; ls = ls->next) {
    if (ls->mainDialNo == dialNo) return ls;
  }
  return nullptr;
}

VTH_LS *vth_culs(void) { return vth_glob() != nullptr ? vth_glob()->current : nullptr; }

void vth_lsSetActive(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || ls == nullptr) return;
  g->current = ls;
  g->activeFrame = ls->frame;
}

VTH_LS *vth_prls(void) { return vth_glob() != nullptr ? vth_glob()->primary : nullptr; }

PM_HWND vth_gpwh(void) {
  VTH_LS *p = vth_prls();
  return p != nullptr ? p->client : 0;
}

PM_HWND vth_lsHwndClient(VTH_LS *ls) { return ls != nullptr ? ls->client : 0; }
PM_HWND vth_lsHwndFrame(VTH_LS *ls) { return ls != nullptr ? ls->frame : 0; }

int vth_acwi(PM_HWND frame) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 1;
  VTH_LS *ls = nullptr;
  if (frame == 0) {
    for (VTH_LS *n = g->head.next; n != &g->head; n = n->next) {
      if (n != g->primary && (n->kind & VTH_KIND_EXTERNAL) == 0) {
        ls = n;
        break;
      }
    }
    if (ls == nullptr) return 1;
    frame = ls->frame;
  } else {
    ls = vth_gtls(frame);
  }
  pm_enableWindow(frame, 1);
  g->activeFrame = frame;
  pm_setWindowPos(frame, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
  pm_setActiveWindow(frame);
  if (ls != nullptr) {
    if (ls != g->primary) g->modalWin = ls;
    writeClientHandle(ls->client);
  }
  return 1;
}

int vth_dewi(void) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return 1;
  if (g->primary == nullptr || (g->activeFrame != g->primary->frame && g->activeFrame != g->primary->client))
    g->activeFrame = 0;
  return 1;
}

uint32_t vth_gtat(VTH_LS *ls) { return ls != nullptr ? ls->attr : 0; }

void vth_sfno(VTH_LS *ls, int32_t number) {
  if (ls != nullptr) ls->fkeyNo = number;
}

int vth_mptr(VTH_LS *ls, int32_t shape) {
  if (ls == nullptr) ls = vth_prls();
  if (ls != nullptr) ls->pointerShape = shape;
  return 1;
}

}  // extern "C"

VTH_LS *vth_mels(int32_t kind, PM_HWND window) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr) return nullptr;
  auto *ls = new (std::nothrow) VTH_LS{};
  if (ls == nullptr) return nullptr;
  ls->next = ls->prev = ls;
  ls->kind = kind | VTH_KIND_EXTERNAL;  // the window is another code's: only unbound when freed
  ls->foreSent = ls->backSent = -256;
  ls->fkeyNo = -1;
  ls->mainDialNo = g->mainDialNo;
  ls->dialNo = g->dialNo;
  ls->frame = ls->client = window;
  ls->abId = 2000;
  ls->buttonFocus = 1;
  ls->inputState = 1;
  if ((kind & VTH_KIND_EXTERNAL) == 0) return ls;
  linkHead(g, ls);
  if (window == 0) return ls;
  char cls[64] = {};
  pm_queryClassName(window, cls, sizeof cls);
  if (cls[0] != '#') {
    ls->extWindow = window;
    ls->prevExtProc = pm_subclassWindow(window, vth_wext);
  }
  // A control inside a frame: the frame is what activation and z-order see.
  if (std::strcmp(cls, "#1") != 0) {
    const PM_HWND parent = pm_queryWindow(window, QW_PARENT);
    char pcls[64] = {};
    if (parent != 0 && parent != PM_HWND_DESKTOP && pm_queryClassName(parent, pcls, sizeof pcls) > 0 &&
        std::strcmp(pcls, "#1") == 0)
      ls->frame = parent;
  }
  return ls;
}

PM_MR vth_wext(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = nullptr;
  if (g != nullptr)
    for (VTH_LS *n = g->head.next; n != &g->head && ls == nullptr; n = n->next)
      if (n->extWindow == hwnd) ls = n;
  if (ls == nullptr || ls->prevExtProc == nullptr) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (pm_isWindowEnabled(hwnd) == 0) {
    if (msg == WM_QUERYFOCUSCHAIN && (static_cast<uint32_t>(mp1) & 0xFFFF) == QFC_ACTIVE) {
      VTH_LS *modal = g->modalWin;
      if (modal != nullptr && modal != ls && modal->frame != 0 && ls->activationRefused == 0) {
        pm_alarm();
        return static_cast<PM_MR>(modal->frame);
      }
      if (ls->activationRefused == 1) ls->activationRefused = 0;
    } else if (msg == WM_ACTIVATE) {
      // A refused activation is answered once: the flag follows the
      // activation state of the disabled window.
      if (static_cast<uint32_t>(mp1) != 0) {
        if (ls->activationRefused == 1) ls->activationRefused = 0;
      } else if (ls->activationRefused == 0) {
        ls->activationRefused = 1;
      }
    }
  }
  return ls->prevExtProc(hwnd, msg, mp1, mp2);
}
