// List windows: opening, placing, the window list with its current and
// modal window, activation, scrolling into view, inserting and removing
// lines and columns, and closing. Interface: veq/vth.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/vth.h"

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

// Moves the visible rows r0..r1 of the grid by delta rows (positive:
// down) on the screen and in the cell copy; the rows uncovered are blanked.
void moveRows(VTH_LS *ls, int32_t r0, int32_t r1, int32_t delta) {
  if (r0 > r1 || delta == 0 || ls->visCols <= 0) return;
  std::vector<char> text(static_cast<size_t>(ls->visCols) + 1);
  std::vector<uint32_t> attrs(static_cast<size_t>(ls->visCols));
  auto copyRow = [&](int32_t from, int32_t to) {
    const int32_t n = pm_cellGridRead(ls->client, from, 0, ls->visCols, text.data(), attrs.data());
    for (int32_t c = 0; c < n; ++c) pm_cellGridWrite(ls->client, to, c, &text[static_cast<size_t>(c)], 1, attrs[static_cast<size_t>(c)]);
  };
  if (delta > 0) {
    for (int32_t r = r1 - delta; r >= r0; --r) copyRow(r, r + delta);
    for (int32_t r = r0; r < r0 + delta && r <= r1; ++r) pm_cellGridFill(ls->client, r, 0, r, ls->visCols - 1, ' ', 0);
  } else {
    for (int32_t r = r0 - delta; r <= r1; ++r) copyRow(r, r + delta);
    for (int32_t r = std::max(r0, r1 + delta + 1); r <= r1; ++r) pm_cellGridFill(ls->client, r, 0, r, ls->visCols - 1, ' ', 0);
  }
  // The pixels follow by a repaint of the rows moved.
  PM_RECT rc{0, (ls->visLines - r1 - 1) * ls->cellCy + ls->remV + 1, ls->cx, (ls->visLines - r0) * ls->cellCy + ls->remV + 1};
  pm_invalidateRect(ls->client, &rc, 0);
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
  uint32_t flags = kindFlags(kind);
  if (frameFlags != nullptr) {
    char style[128] = {};
    if (styleText(style, sizeof style)) vth_wFlags(style, frameFlags);
    flags = (flags & (FCF_MENU | FCF_ICON | FCF_NOBYTEALIGN)) | *frameFlags;
  }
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
  if (kind != VTH_KIND_PRIMARY) ls->prevFrameProc = pm_subclassWindow(ls->frame, vth_wfrm);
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
  if (ls->positioned != 0 && lines == ls->visLines && cols == ls->visCols && line < 0) return ls;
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
  if (pm_setWindowPos(ls->frame, PM_HWND_TOP, x, y, w, h, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER) == 0)
    return nullptr;
  ls->frameX = x;
  ls->frameY = y;
  if (ls->positioned == 0) {
    ls->positioned = 1;
    pm_invalidateRect(ls->client, nullptr, 0);
  }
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
  // The scrolling part is redrawn from the redisplay callback.
  const int32_t r0 = ls->fixTop, r1 = ls->fixTop + rows - 1;
  if (r1 >= r0) pm_cellGridFill(ls->client, r0, 0, r1, ls->visCols - 1, ' ', 0);
  pm_invalidateRect(ls->client, nullptr, 0);
  return 1;
}

int vth_adls(VTH_LS *ls, int32_t dLines, int32_t, int32_t atLine, int32_t) {
  if (ls == nullptr || dLines == 0) return 1;
  const int32_t lastScrollVis = ls->visLines - ls->extraLines - ls->extra2Lines - ls->fixBottom - 1;
  const int32_t lastVis = ls->visLines - ls->extraLines - ls->extra2Lines - 1;
  if (dLines > 0) ls->virtLines += dLines;
  if (atLine < ls->fixTop) {
    int32_t d = dLines;
    if (d < 0) d = std::max(d, -(ls->fixTop - atLine));
    if (ls->positioned != 0) moveRows(ls, atLine, lastScrollVis, d);
    ls->fixTop += d;
    if (dLines < 0) ls->virtLines += d;
  } else if (atLine < ls->virtLines - (dLines > 0 ? dLines : 0) - ls->fixBottom) {
    const int32_t vr = std::max(atLine - ls->firstLine, ls->fixTop);
    if (ls->positioned != 0 && vr <= lastScrollVis) moveRows(ls, vr, lastScrollVis, dLines);
    if (dLines < 0) ls->virtLines += dLines;
  } else {
    const int32_t base = ls->virtLines - (dLines > 0 ? dLines : 0);
    int32_t d = dLines;
    if (d < 0) d = std::max(d, -(base - atLine));
    const int32_t vr = atLine + ls->visLines - ls->extraLines - ls->extra2Lines - base;
    if (ls->positioned != 0) moveRows(ls, std::max(vr, 0), lastVis, d);
    ls->fixBottom += d;
    if (dLines < 0) ls->virtLines += d;
  }
  ls->lastLine = ls->virtLines - 1;
  ls->lastColumn = ls->virtCols - 1;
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
  ls->closing = 1;
  if (ls->next != ls) unlink(ls);
  if (g->activeFrame == ls->frame) g->activeFrame = 0;
  const bool wasModal = g->modalWin == ls;
  if (wasModal) g->modalWin = nullptr;
  if (g->current == ls) g->current = nullptr;
  if (g->primary == ls) {
    g->primary = nullptr;
    g->parent = PM_HWND_DESKTOP;
  }
  const PM_HWND frame = ls->frame;
  ls->frame = ls->client = 0;
  // The frame gets its own procedure back first: the subclass no longer
  // finds the window and would keep the frame's destroy message from it.
  if (frame != 0 && ls->prevFrameProc != nullptr) pm_subclassWindow(frame, ls->prevFrameProc);
  if (frame != 0) pm_destroyWindow(frame);
  delete ls;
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
