// The window procedures of the handler's windows: list windows (class
// "VEQ"), the primary window ("VEQPRIM") and the frames of list windows.
// They turn clicks, commands, closes and signals into key events of the
// keyboard queue and keep the character grid in step with the window size.
// Interface: veq/vth.h.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "veq/evt.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/skh.h"
#include "veq/vth_evme.h"
#include "veq/vth.h"
#include "veq/vth_rmou.h"
#include "veq/vth_sipb.h"
#include "veq/vth_pb.h"
#include "vth_keys.h"
#include "veq/vth_tdeb.h"
#include "veq/vth_twin.h"

namespace {

// Results inside the procedures: default processing follows, or the message
// is not one of the shared ones.
constexpr PM_MR kDefault = ~PM_MR{0};
constexpr PM_MR kNotShared = ~PM_MR{0} - 1;

void queueRaw(uint8_t code) {
  const uint8_t rec[3] = {27, 1, code};
  vth_pmkb(1, rec, 3, 1);
  vth_glob()->eventPending = 1;
}

void queueKey(uint8_t type, uint8_t value) {
  const uint8_t rec[3] = {28, type, value};
  vth_pmkb(1, rec, 3, 1);
  vth_glob()->eventPending = 1;
}

VTH_LS *windowOf(PM_HWND hwnd) {
  VTH_LS *ls = vth_gtls(hwnd);
  if (ls == nullptr && vth_glob() != nullptr) ls = vth_glob()->creating;
  return ls;
}

// Item of buffer "curr" as a number; -1 when missing.
long currNumber(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return -1;
  char text[32] = {};
  if (tlv_ritem(root->curr, TLV_BYTES, name, sizeof text - 1, text) <= 0) return -1;
  return std::strtol(text, nullptr, 10);
}

int16_t lo(PM_MP mp) { return static_cast<int16_t>(static_cast<uint32_t>(mp) & 0xFFFF); }
int16_t hi(PM_MP mp) { return static_cast<int16_t>(static_cast<uint32_t>(mp) >> 16 & 0xFFFF); }

// Grid size from a new client size.
void sizeGrid(VTH_LS *ls, int32_t cx, int32_t cy) {
  const int32_t oldLines = ls->visLines, oldCols = ls->visCols;
  ls->cx = cx;
  ls->cy = cy;
  const int32_t usable = cy - ls->bottomOff - ls->frameMargin - 1;
  ls->visLines = usable > 0 ? usable / ls->cellCy : 0;
  ls->remV = usable > 0 ? usable % ls->cellCy : 0;
  ls->textBottom = ls->visLines * ls->cellCy + ls->bottomOff - 2;
  ls->visCols = cx / ls->cellCx;
  ls->remH = cx % ls->cellCx;
  ls->textRight = ls->visCols * ls->cellCx + ls->leftOff - 1;
  if (ls->visLines != oldLines || ls->visCols != oldCols) {
    ls->prevVisLines = oldLines;
    ls->prevVisCols = oldCols;
  }
  auto clampOrigin = [](int32_t first, int32_t virt, int32_t used) {
    const int32_t most = virt - used;
    return std::min(first, most > 0 ? most : 0);
  };
  // The rows and columns the scroll bars and other elements take are no
  // part of the view: the origin may go as far as vth_scroll takes it.
  ls->firstLine = clampOrigin(ls->firstLine, ls->virtLines, ls->visLines - ls->extraLines - ls->extra2Lines);
  ls->firstCol = clampOrigin(ls->firstCol, ls->virtCols, ls->visCols - ls->extraCols - ls->extra2Cols);
  ls->clientRect = PM_RECT{0, 0, cx, cy};
  ls->sizeKnown = 1;
  pm_cellGridSet(ls->client, ls->visLines, ls->visCols, ls->cellCx, ls->cellCy);
}

// The frame moved: keep the previous and new frame position, and the cell
// of the primary grid it now stands at (the previous one kept when it
// changes). Nothing while a minimise is pending.
void frameMoved(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  PM_SWP swp{};
  if (ls->minmaxPending == 1 || pm_queryWindowPos(ls->frame, &swp) == 0) return;
  ls->prevFrameX = ls->frameX;
  ls->prevFrameY = ls->frameY;
  ls->frameX = swp.x;
  ls->frameY = swp.y;
  VTH_LS *p = g->primary;
  if (p == nullptr || p == ls || g->cellCx <= 0 || g->cellCy <= 0) return;
  PM_RECT client{};
  pm_frameClientRect(ls->frame, &client);
  const int32_t clientCy = client.yTop - client.yBottom;
  const int32_t h = p->cy - (swp.cy - clientCy);  // the primary area less this frame's edges
  const int32_t col = swp.x / g->cellCx, line = (h - swp.y - clientCy) / g->cellCy;
  if (ls->placing == 0 && (col != ls->cellX || line != ls->cellY)) {
    ls->prevCellX = ls->cellX;
    ls->prevCellY = ls->cellY;
  }
  ls->cellX = col;
  ls->cellY = line;
}

// Focus gained or lost: grid windows with a text cursor (kinds 1 and 8)
// make it and take input, or give both up.
void focusChanged(VTH_LS *ls, bool gained) {
  VTH_GLOB *g = vth_glob();
  g->focusChange = 0;
  const int32_t kind = ls->kind & 0xFF;
  if (kind != VTH_KIND_TEXT && kind != VTH_KIND_DEBUG) return;
  if (gained) {
    pm_createCursor(ls->client, 0, 0, g->cursorWidth, ls->cellCy - ls->cursorOff - 1, CURSOR_FLASH);
    ls->inputState = 1;
    ls->cursorOwner = ls->client;
    vth_cursorPlace(ls);
  } else {
    pm_showCursor(ls->client, 0);
    if (ls->inputState == 1) {
      ls->inputState = 0;
      ls->cursorOwner = 0;
    }
    pm_destroyCursor(ls->client);
  }
}

// A frame sized by the user keeps whole cells: the client height snaps to
// whole lines and the width to whole columns (rounding at half a cell), at
// least the fixed and extra lines and columns plus one; a window with a
// section's list box (and no open drop-down list) snaps its height to whole
// list rows above its fixed rows instead (rounding at half a row, at least
// one). The top edge stays where the request puts it. vth_opwi's own placing is left as it computes it.
void snapToCells(VTH_LS *ls, PM_SWP *swp) {
  const uint32_t rest = swp->fl & ~(SWP_ACTIVATE | SWP_ZORDER | 0x2000u);
  if ((rest & SWP_SIZE) == 0 || (rest & ~(SWP_SIZE | SWP_MOVE)) != 0) return;
  if (ls->sizeKnown == 0 || ls->placing != 0 || ls->minmaxPending == 1 || ls->minmaxPending == 2) return;
  if (ls->cellCx <= 0 || ls->cellCy <= 0) return;
  PM_SWP now{};
  PM_RECT client{};
  pm_queryWindowPos(ls->frame, &now);
  pm_frameClientRect(ls->frame, &client);
  const int32_t dx = now.cx - (client.xRight - client.xLeft), dy = now.cy - (client.yTop - client.yBottom);
  const int32_t cx = swp->cx - dx, cy = swp->cy - dy;
  const int32_t hExtra = ls->bottomOff + ls->frameMargin + 1, wExtra = 2 * (ls->leftOff + ls->frameMargin) + 2;
  const int32_t minLines = ls->fixTop + ls->fixBottom + ls->extraLines + ls->extra2Lines + 1;
  const int32_t minCols = ls->fixLeft + ls->fixRight + ls->extraCols + ls->extra2Cols + 1;
  const int32_t cols = std::max(minCols, (cx - wExtra + ls->cellCx / 2) / ls->cellCx);
  int32_t ncy = 0;
  if (ls->listBox != 0 && ls->popupShown == 0 && ls->lbStyle != 0 && ls->lbLineH > 0) {
    // A section's list box: whole list rows between the fixed rows and the
    // list box's borders.
    const int32_t fixed = ls->cellCy * (ls->headerRows + ls->footerRows + ls->buttonRows + ls->sbarRows) +
                          vth_lbBorderRoom(ls, pm_querySysValue(SV_CYSIZEBORDER));
    const int32_t rows = std::max<int32_t>(1, (cy - fixed + ls->lbLineH / 2) / ls->lbLineH);
    ncy = fixed + rows * ls->lbLineH;
  } else {
    const int32_t lines = std::max(minLines, (cy - hExtra + ls->cellCy / 2) / ls->cellCy);
    ncy = lines * ls->cellCy + hExtra;
  }
  const int32_t ncx = cols * ls->cellCx + wExtra;
  if (ncy == cy && ncx == cx) return;
  const int32_t top = ((swp->fl & SWP_MOVE) != 0 ? swp->y : now.y) + swp->cy;
  swp->cx = ncx + dx;
  swp->cy = ncy + dy;
  swp->y = top - swp->cy;
  if ((rest & SWP_MOVE) == 0) swp->x = now.x;
  swp->fl |= SWP_MOVE;
}

// Maps a click at (x, y) of the client to a virtual cell; false when the
// click lies outside the grid.
bool cellOf(const VTH_LS *ls, int32_t x, int32_t y, int32_t *line, int32_t *col) {
  const int32_t rowPix = y - ls->remV - ls->bottomOff + 1;
  if (rowPix < 0 || x < ls->leftOff) return false;
  const int32_t row = ls->visLines - 1 - rowPix / ls->cellCy;
  const int32_t c = (x - ls->leftOff) / ls->cellCx;
  const int32_t lastRow = ls->visLines - ls->extraLines - ls->extra2Lines - 1;
  if (row < 0) return false;
  if (row < ls->fixTop)
    *line = row;
  else if (row > lastRow)
    return false;
  else if (row > lastRow - ls->fixBottom)
    *line = ls->extraLines + row + ls->virtLines + ls->extra2Lines - ls->visLines;
  else
    *line = row + ls->firstLine;
  const int32_t lastCol = ls->visCols - ls->extraCols - ls->extra2Cols - 1;
  if (c < ls->fixLeft)
    *col = c;
  else if (c > lastCol)
    return false;
  else if (c > lastCol - ls->fixRight)
    *col = ls->virtCols + c - ls->visCols;
  else
    *col = c + ls->firstCol;
  return true;
}

// The main dialogue of `ls` becomes the current one; the dialogue callback
// is told.
void switchToDialogue(const VTH_LS *ls) {
  hoi_ddModQ_switchDialNo(ls->mainDialNo);
  if (VTH_GLOB *g = vth_glob(); g->dialopCb != nullptr) g->dialopCb(ls->mainDialNo);
}

PM_MR click(VTH_LS *ls, uint32_t msg, PM_MP mp1) {
  VTH_GLOB *g = vth_glob();
  ls->ptrX = lo(mp1);
  ls->ptrY = hi(mp1);
  if (g->modalWin != nullptr && g->modalWin != ls && ls->mainDialNo == g->mainDialNo) {
    pm_alarm();
    vth_acwi(g->modalWin->frame);
    return 0;
  }
  const bool dbl = msg == WM_BUTTON1DBLCLK;
  if ((ls->inputState == 1 || ls->inputState == 2) && (ls->kind & 0xFF) != VTH_KIND_LISTBOX) {
    bool report;
    if (!dbl) {
      report = ls->kind == VTH_KIND_DEBUG || currNumber("!b1clk") != 0;
    } else {
      const long d = currNumber("!b1dclk");
      report = ls->popupShown == 0 && (ls->kind == VTH_KIND_DEBUG || (d != -1 && d != 0));
    }
    int32_t line = 0, col = 0;
    if (report && cellOf(ls, ls->ptrX, ls->ptrY, &line, &col)) {
      queueRaw(dbl ? 52 : 50);
      vth_fifo(1, &line);
      vth_fifo(1, &col);
    }
  }
  if (ls->mainDialNo != g->mainDialNo) switchToDialogue(ls);
  return kDefault;
}

// The pointer over a window: the primary window's shape while it has one,
// else the window's own. Shape 3 shows the wait pointer and 2 the handler's
// special one, each saving the pointer it replaces once; any other shape
// brings a saved pointer back. Nothing saved and nothing to show: default.
PM_MR pointerOver(const VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  const VTH_LS *p = g->primary;
  const int32_t shape = p != nullptr && p->pointerShape != 0 ? p->pointerShape : ls->pointerShape;
  const PM_HPTR show = shape == 3 ? pm_querySysPointer(SPTR_WAIT) : shape == 2 ? g->specialPointer : 0;
  if (show != 0) {
    if (g->pointerSaved == 0) {
      g->savedPointer = pm_queryPointer();
      g->pointerSaved = 1;
    }
    pm_setPointer(show);
    return 1;
  }
  if (g->pointerSaved == 0) return kDefault;
  pm_setPointer(g->savedPointer);
  g->pointerSaved = 0;
  g->savedPointer = 0;
  return 1;
}

// The selected entry of the list box `id` of the window (its own list-box
// control when the id names no child); -1 when none is selected.
int32_t selectedEntry(const VTH_LS *ls, uint32_t id) {
  PM_HWND box = pm_windowFromId(ls->client, id);
  if (box == 0) box = ls->listBox;
  if (box == 0) return -1;
  const auto sel = static_cast<int32_t>(pm_sendMsg(box, LM_QUERYSELECTION, static_cast<PM_MP>(LIT_FIRST), 0));
  return sel >= 0 ? sel : -1;
}

// Notifications of the list boxes in a list window: Enter in a list box
// (ids 5000 to 5999) confirms its entry, Enter in a pop-up list (6000 to
// 6999) chooses the soft key shown on the selected line, as a lower-case
// letter unless Shift is down; the pop-up list losing the focus closes it.
PM_MR listControl(VTH_LS *ls, PM_HWND hwnd, PM_MP mp1) {
  const uint32_t id = static_cast<uint32_t>(mp1) & 0xFFFF, note = static_cast<uint32_t>(mp1) >> 16 & 0xFFFF;
  if (note == LN_ENTER && id >= 5000 && id <= 5999) {
    queueKey(8, 24);
  } else if (note == LN_ENTER && id >= 6000 && id <= 6999) {
    const int32_t line = selectedEntry(ls, id);
    const int key = line >= 0 ? skh_xddl(line) : -1;
    if (key >= 0 && key < 26) queueKey(4, static_cast<uint8_t>((vth_keys().shift == 1 ? 'A' : 'a') + key));
  } else if (note == LN_KILLFOCUS && ls->popupShown != 0) {
    pm_postMsg(hwnd, VTH_WM_CLOSELIST, 0, 0);
  }
  return 0;
}

// While a modal window exists the focus stays with it: the next window in
// the chain and the window a click selects are the modal frame. A click on
// a disabled window whose activation was refused only clears the refusal;
// one of another main dialogue switches to that dialogue; any other sounds
// the alarm and names the modal frame. Without a modal window: default.
PM_MR focusChain(VTH_LS *ls, PM_MP mp1) {
  VTH_GLOB *g = vth_glob();
  const VTH_LS *modal = g->modalWin;
  if (modal == nullptr || modal->frame == 0) return kDefault;
  const uint32_t code = static_cast<uint32_t>(mp1) & 0xFFFF;
  if (code == QFC_NEXTINCHAIN || code == QFC_SELECTACTIVE) return modal->frame;
  if (code != QFC_ACTIVE || pm_isWindowEnabled(ls->frame) != 0) return kDefault;
  if (ls->activationRefused != 0) {
    ls->activationRefused = 0;
    return kDefault;
  }
  if (ls->mainDialNo != g->mainDialNo) {
    hoi_ddModQ_switchDialNo(ls->mainDialNo);
    return ls->frame;
  }
  pm_alarm();
  return modal->frame;
}

// The child of `node` (or of the top-level list) with item id `id`.
VTH_MENU *childWithId(VTH_MENU *first, uint16_t id) {
  for (VTH_MENU *n = first; n != nullptr; n = n->next) {
    if (n->id == id) return n;
  }
  return nullptr;
}

// Menus of a window's action bar. An item chosen in a submenu (WM_MENUSELECT
// with its post flag) queues its soft-key event 28, 4, value and tells the
// event callback (menu event), else marks the event pending; the
// placeholder chooses nothing. A submenu opening makes its bar answering;
// at the end of the menu, submenus built from a soft-key bar go back to
// their placeholder, to be built again when they open.
// popupOnly: a popup at the pointer is open; the window's own menus choose
// nothing meanwhile.
PM_MR menuMessage(VTH_LS *ls, uint32_t msg, PM_MP mp1, PM_MP mp2, bool popupOnly = false) {
  VTH_GLOB *g = vth_glob();
  const auto id = static_cast<uint16_t>(static_cast<uint32_t>(mp1) & 0xFFFF);
  VTH_MENU *const menus = popupOnly ? nullptr : ls->menus;
  switch (msg) {
    case WM_INITMENU: {
      // A submenu opens: its bar answers on the node's level; a submenu that
      // holds only its placeholder is built now, with its nested submenus.
      VTH_MENU *node = vth_seme(menus, id);
      if (node == nullptr && g->popupNode != nullptr) node = vth_seme(g->popupNode->children, id);
      if (node == nullptr || node->bar == nullptr) return 0;
      auto *bar = static_cast<SKH_BAR *>(node->bar);
      if (node->level > 0) {
        int level = node->level;
        skh_qline(1, bar, &level);
      }
      skh_qset(1, node, bar);
      if (node->kind == VTH_MENU_SUB && node->children != nullptr && node->children->next == nullptr &&
          node->children->keyValue == VTH_MENU_PLACEHOLDER) {
        skh_qaab(ls, node, bar);
        vth_sumenu(ls, node, 0);
      }
      return 0;
    }
    case WM_MENUSELECT: {
      if ((static_cast<uint32_t>(mp1) >> 16 & 0xFFFF) == 0) return 1;
      VTH_MENU *in = vth_menuOfWindow(menus, static_cast<PM_HWND>(mp2));
      VTH_MENU *node = in != nullptr ? childWithId(in->children, id) : vth_seme(menus, id);
      if (node == nullptr || node->kind != VTH_MENU_ITEM || node->keyValue == 0 || node->keyValue == VTH_MENU_PLACEHOLDER)
        return 1;
      const uint8_t rec[3] = {28, 4, static_cast<uint8_t>(node->keyValue)};
      vth_pmkb(1, rec, 3, 1);
      if (g->eventCb != nullptr)
        g->eventCb(g->menuEvent);
      else
        g->eventPending = 1;
      return 1;
    }
    default: {  // WM_MENUEND
      for (VTH_MENU *n = menus; n != nullptr; n = n->next) {
        if (n->kind != VTH_MENU_SUB || n->bar == nullptr) continue;
        vth_rmme(0, n);
        vth_adme(VTH_MENU_ITEM, 0, n, "******", nullptr, VTH_MENU_PLACEHOLDER, 0);
      }
      // The end of the popup frame's menu closes the open popup.
      const PM_HWND ended = static_cast<PM_HWND>(mp2);
      VTH_MENU *popup = g->popupNode;
      if (popup != nullptr && ended != 0 &&
          (ended == popup->menu || (g->popupFrame != 0 && ended == pm_windowFromId(g->popupFrame, FID_MENU)))) {
        vth_closePopup(popup);
        g->popupDone = 1;
      }
      return 0;
    }
  }
}

// Owner-drawn entries of a list-box window take the window's font.
PM_MR drawItem(const VTH_LS *ls, PM_MP mp2) {
  auto *item = reinterpret_cast<PM_OWNERITEM *>(mp2);
  if ((ls->kind & 0xFF) != VTH_KIND_LISTBOX || ls->face[0] == '\0' || item == nullptr || item->hps == 0) return 0;
  if (pm_gpiCreateLogFontSized(item->hps, 1, ls->face, ls->fontHeight, ls->fontWidth, 0) != FONT_ERROR)
    pm_gpiSetCharSet(item->hps, 1);
  return 0;
}

PM_MR signalMsg(uint32_t msg, PM_MP mp1) {
  (void)mp1;  // the low word names the sender; the dialogue signal is all that counts
  hoi_signal(msg == VTH_WM_SIGNAL7 ? 7 : msg == VTH_WM_SIGNAL8 ? 8 : 9);
  return 0;
}

// What both procedures do alike; kNotShared when the message is not one of them.
PM_MR common(VTH_LS *ls, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  switch (msg) {
    case WM_HELP:
      queueRaw(3);
      return 0;
    case WM_PAINT:
      return ls != nullptr ? vth_paint(ls) : kDefault;
    case WM_TIMER:
      if (static_cast<uint32_t>(mp1) == 1 && g->timerHook != nullptr) return g->timerHook(g);
      return kDefault;
    case WM_ERASEBACKGROUND:
      return ls != nullptr && ls->noErase != 0 ? 0 : 1;
    case VTH_WM_WAKE: {
      const uint8_t wake = 28;
      vth_pmkb(1, &wake, 1, 1);
      g->eventPending = 1;
      return 0;
    }
    case VTH_WM_READY:
      vth_twin_threadReady(static_cast<uint32_t>(mp1));
      return 0;
    case VTH_WM_SWITCHBACK:
      if (g->switchBackCb != nullptr) g->switchBackCb(mp2);
      return 0;
    case VTH_WM_SIGNAL7:
    case VTH_WM_SIGNAL8:
    case VTH_WM_SIGNAL9:
      return signalMsg(msg, mp1);
    default:
      (void)hwnd;
      return kNotShared;
  }
}

// WM_CHAR: the key stream, or standard processing for what it leaves.
PM_MR keyMessage(VTH_LS *ls, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_MP flagged = mp1;
  if (ls->listBox != 0 && (pm_queryVersion() & 0xFF) / 10 > 1) {
    // With a list box in the window, a plain key's character comes on its
    // release: the press loses the character flag, the release gains it.
    uint32_t fl = static_cast<uint32_t>(mp1) & 0xFFFF;
    if ((fl & (KC_VIRTUALKEY | KC_CTRL | KC_ALT)) == 0) {
      fl = (fl & KC_CHAR) != 0 ? fl & ~KC_CHAR : (fl | KC_CHAR) & ~KC_KEYUP;
      flagged = static_cast<PM_MP>((static_cast<uint64_t>(mp1) & ~uint64_t{0xFFFF}) | fl);
    }
  }
  const PM_QMSG q{hwnd, msg, flagged, mp2, 0, {0, 0}};
  VTH_KEYS &k = vth_keys();
  const int r = vth_char(ls, &q, &k.shift, &k.alt2, &k.ctrl);
  return r == 1 ? 1 : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

PM_MR fallThrough(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2, PM_MR r) {
  return r == kDefault || r == kNotShared ? pm_defWindowProc(hwnd, msg, mp1, mp2) : r;
}

// A window of the current main dialogue takes the pointer only when it is
// the top window of its second dialogue.
bool topOfItsDialogue(const VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  for (VTH_LS *o = g->head.next; o != &g->head; o = o->next) {
    if (o->mainDialNo == ls->mainDialNo && o->dialNo == ls->dialNo) return o == ls;
  }
  return false;
}

// What the frame and its controls do alike: hit-testing answers `other`
// for another main dialogue's window and HT_ERROR below the top window of
// the current one; button 1 on another main dialogue's window switches to
// that dialogue and is consumed (1). False: the previous procedure runs.
bool frameControl(const VTH_LS *ls, uint32_t msg, int32_t other, PM_MR *result) {
  VTH_GLOB *g = vth_glob();
  const bool foreign = ls->mainDialNo != g->mainDialNo;
  if (msg == WM_HITTEST) {
    if (!foreign && topOfItsDialogue(ls)) return false;
    *result = static_cast<PM_MR>(foreign ? other : HT_ERROR);
    return true;
  }
  if ((msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP) && foreign) {
    switchToDialogue(ls);
    *result = 1;
    return true;
  }
  return false;
}

// The list window whose frame holds control `hwnd`.
VTH_LS *ownerOfControl(PM_HWND hwnd) { return vth_gtls(pm_queryWindow(hwnd, QW_PARENT)); }

PM_WNDPROC g_defTitle = nullptr, g_defSysMenu = nullptr, g_defMinMax = nullptr;

// The frame controls the handler subclasses: their id, the procedure put in,
// the window's slot for the one it replaced, and the first replaced one seen
// (the control class's own, for a control whose window has no record).
struct FrameControl {
  uint32_t id;
  PM_WNDPROC proc;
  PM_WNDPROC VTH_LS::*slot;
  PM_WNDPROC *classDefault;
};
const FrameControl kFrameControls[] = {{FID_TITLEBAR, vth_wfrm_titleBar, &VTH_LS::prevTitleProc, &g_defTitle},
                                       {FID_SYSMENU, vth_wfrm_sysMenu, &VTH_LS::prevSysMenuProc, &g_defSysMenu},
                                       {FID_MINMAX, vth_wfrm_minmax, &VTH_LS::prevMinMaxProc, &g_defMinMax}};

// One of the three control subclasses; `slot` picks the procedure it replaced.
PM_MR controlProc(PM_WNDPROC VTH_LS::*slot, PM_WNDPROC fallback, PM_HWND hwnd, uint32_t msg, PM_MP mp1,
                  PM_MP mp2) {
  VTH_LS *ls = vth_glob() != nullptr ? ownerOfControl(hwnd) : nullptr;
  PM_WNDPROC prev = ls != nullptr && ls->*slot != nullptr ? ls->*slot : fallback;
  if (prev == nullptr) prev = pm_defWindowProc;
  if (ls == nullptr || ls == vth_glob()->primary) return prev(hwnd, msg, mp1, mp2);
  PM_MR r = 0;
  return frameControl(ls, msg, HT_TRANSPARENT, &r) ? r : prev(hwnd, msg, mp1, mp2);
}

// The primary window repaints its grid, then lets the paint hook (the
// section manager's root form) draw what it owns there; unless the hook
// answers that it did (non-zero), the guidance line is drawn again within
// the repainted area. A primary window that was never placed as a grid
// (the runtime's, placed by its frame) still erases its update area: what
// a hidden or closed window left on it goes, and the windows under that
// area paint again over the background.
PM_MR primaryPaint(VTH_LS *ls, PM_HWND hwnd, PM_MP mp1, PM_MP mp2) {
  PM_RECT area{};
  if (pm_queryUpdateRect(hwnd, &area) == 0) area = PM_RECT{0, 0, ls->cx, ls->cy};
  PM_MR r = vth_paint(ls);
  if (r == kDefault && ls != vth_glob()->creating) {
    PM_RECT upd{};
    if (const PM_HPS ps = pm_beginPaint(hwnd, &upd); ps != 0) {
      pm_gpiFillRect(ps, &upd, CLR_BACKGROUND);
      pm_endPaint(hwnd, ps);
      area = upd;
      r = 0;
    }
  }
  if (r == kDefault) return pm_defWindowProc(hwnd, WM_PAINT, mp1, mp2);
  const VTH_TDEBPROC hook = vth_tdebHook(70);
  if (hook == nullptr || hook(70) == 0) vth_guidRedraw(&area);
  ls->minmaxPending = 0;
  return r;
}

}  // namespace

extern "C" {

void vth_evme_setCallbacks(VTH_EVPROC eventCb, VTH_EVPROC dialopCb, VTH_SWPROC switchBack) {
  if (vth_inal_glob() != 0) return;
  vth_glob()->eventCb = eventCb;
  vth_glob()->dialopCb = dialopCb;
  vth_glob()->switchBackCb = switchBack;
}

int vth_evme_dialOp(void) {
  if (vth_inal_glob() != 0) return 0;
  VTH_GLOB *g = vth_glob();
  if (g->dialopCb == nullptr) return 0;
  g->dialopCb(vth_dial_GetMainDialNo());
  return 1;
}

PM_MR vth_wp(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = g != nullptr ? windowOf(hwnd) : nullptr;
  if (ls == nullptr) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_MR r = common(ls, hwnd, msg, mp1, mp2);
  if (r != kNotShared) return fallThrough(hwnd, msg, mp1, mp2, r);
  switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_ENABLE:
    case WM_SHOW:
    case WM_ADJUSTWINDOWPOS:
      return 0;
    case WM_SIZE:
      sizeGrid(ls, static_cast<int32_t>(static_cast<uint32_t>(mp2) & 0xFFFF),
               static_cast<int32_t>(static_cast<uint32_t>(mp2) >> 16));
      // A window sized by the user lays out its scroll bars anew (vth_opwi
      // does so itself once it has placed the window).
      if (ls->positioned != 0 && ls->placing == 0) vth_sbar(ls);
      return 0;
    case WM_HITTEST:
      return ls->mainDialNo == g->mainDialNo ? pm_defWindowProc(hwnd, msg, mp1, mp2) : 0;
    case WM_COMMAND: {
      const uint32_t cmd = static_cast<uint32_t>(mp1) & 0xFFFF;
      const uint32_t src = static_cast<uint32_t>(mp2) & 0xFFFF;
      if (cmd == VTH_CMD_NEXTDIAL || (cmd == VTH_CMD_PREVDIAL && src == CMDSRC_ACCELERATOR)) {
        if (cmd == VTH_CMD_NEXTDIAL)
          hoi_ddModQ_nextDial();
        else
          hoi_ddModQ_prevDial();
        if (g->dialopCb != nullptr) g->dialopCb(0);
        return 0;
      }
      if (src == CMDSRC_ACCELERATOR) {
        pm_postMsg(ls->frame, WM_SYSCOMMAND, mp1, mp2);
        return 0;
      }
      // A soft-key push button sends its key event.
      for (VTH_PB *b = ls->buttons; src == CMDSRC_PUSHBUTTON && b != nullptr; b = b->next) {
        if (b->id != cmd) continue;
        queueKey(b->keyKind, b->keyValue);
        if (g->eventCb != nullptr) g->eventCb(g->menuEvent);
        break;
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      vth_scroll(ls, msg, lo(mp2), hi(mp2));
      return 0;
    case WM_CLOSE:
      ++vth_glob()->closes;
      queueRaw(ls->kind == VTH_KIND_MSGBOX ? 4 : 5);
      return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
      return fallThrough(hwnd, msg, mp1, mp2, click(ls, msg, mp1));
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK: {
      // The right-mouse subroutine may take the click (2), or the action of
      // "%curr.RIGHTMOUSEACTION"; else, on the current window, it confirms
      // the list box's entry (the pop-up list's when one is open) or
      // becomes key event 27 1 2.
      int type = 0, value = 0;
      if (evt_rightMouseClick(&type, &value) == 2 || vth_rmou_action() == 1 || ls != g->current) return 0;
      if (ls->listBox != 0) {
        const uint32_t id = ls->popupShown != 0 ? 6000 : 5000;
        pm_postMsg(ls->client, WM_CONTROL, static_cast<PM_MP>(id | LN_ENTER << 16), 0);
      } else {
        queueRaw(2);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      ls->ptrX = lo(mp1);
      ls->ptrY = hi(mp1);
      return fallThrough(hwnd, msg, mp1, mp2, pointerOver(ls));
    case WM_CONTROL:
      return listControl(ls, hwnd, mp1);
    case WM_DRAWITEM:
      return drawItem(ls, mp2);
    case WM_QUERYFOCUSCHAIN:
      return fallThrough(hwnd, msg, mp1, mp2, focusChain(ls, mp1));
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
      return menuMessage(ls, msg, mp1, mp2);
    case WM_MEASUREITEM:
      if ((ls->kind & 0xFF) == VTH_KIND_LISTBOX) return ls->cellCy;
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
      focusChanged(ls, static_cast<uint32_t>(mp2) != 0);
      return 0;
    case WM_CHAR:
      return keyMessage(ls, hwnd, msg, mp1, mp2);
    case VTH_WM_CLOSELIST:
      ls->popupShown = 0;
      return 0;
    default:
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

PM_MR vth_pwp(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = g != nullptr ? windowOf(hwnd) : nullptr;
  if (ls == nullptr) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_PAINT) return primaryPaint(ls, hwnd, mp1, mp2);
  PM_MR r = common(ls, hwnd, msg, mp1, mp2);
  if (r != kNotShared) return fallThrough(hwnd, msg, mp1, mp2, r);
  switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_ENABLE:
    case WM_SHOW:
    case WM_SETFOCUS:
      return 0;
    case WM_SIZE: {
      const int32_t oldCy = ls->cy;
      sizeGrid(ls, static_cast<int32_t>(static_cast<uint32_t>(mp2) & 0xFFFF),
               static_cast<int32_t>(static_cast<uint32_t>(mp2) >> 16));
      ls->visLines = ls->cy / ls->cellCy;
      ls->remV = ls->cy % ls->cellCy;
      ls->virtLines = ls->visLines;
      if (HOI_ROOT *root = hoi_cddr(); root != nullptr) {
        root->psHeight = static_cast<int16_t>(ls->visLines - 1);
        root->psWidth = static_cast<int16_t>(ls->visCols - 2);
      }
      g->sizeWords[0] = 0;
      g->sizeWords[1] = ls->cellCy;
      // The other windows keep their distance from the top edge.
      const int32_t dy = ls->cy - oldCy;
      if (oldCy != 0 && dy != 0) {
        for (VTH_LS *o = g->head.next; o != &g->head; o = o->next) {
          if (o == ls || o->positioned == 0) continue;
          PM_SWP swp{};
          pm_queryWindowPos(o->frame, &swp);
          pm_setWindowPos(o->frame, 0, swp.x, swp.y + dy, 0, 0, SWP_MOVE);
        }
      }
      pm_cellGridSet(ls->client, ls->visLines, ls->visCols, ls->cellCx, ls->cellCy);
      return 0;
    }
    case WM_ACTIVATE:
      if (static_cast<uint32_t>(mp1) != 0)
        vth_activeOn();
      else
        vth_activeOff();
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case WM_CLOSE:
      ++g->closes;
      if (g->eventCb != nullptr)
        g->eventCb(g->exitEvent);
      else
        queueRaw(6);
      return 0;
    case WM_MINMAXFRAME: {
      // mp1: the PM_SWP of the change about to be made.
      auto *swp = reinterpret_cast<PM_SWP *>(mp1);
      const bool minimised = (pm_queryWindowStyle(ls->frame) & WS_MINIMIZED) != 0;
      if (swp != nullptr && !minimised && (swp->fl & WS_MINIMIZED) != 0) {
        if (evt_iconize() == 2) return 1;
      } else if (swp != nullptr && minimised) {
        if (evt_deiconize() == 2) return 1;
      }
      for (VTH_LS *o = g->head.next; o != &g->head; o = o->next) {
        if (o != ls && swp != nullptr)
          o->minmaxPending = (swp->fl & WS_MINIMIZED) != 0 ? 1 : (swp->fl & WS_MAXIMIZED) != 0 ? 2 : 3;
      }
      return 0;
    }
    case WM_BUTTON2DBLCLK:
      queueKey(8, 5);
      return 0;
    case WM_MOUSEMOVE:
      return fallThrough(hwnd, msg, mp1, mp2, pointerOver(ls));
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND: {
      // The menus belong to the window owning the active pull-down: with a
      // popup menu open (state 2) the current window's; a popup at the
      // pointer (3) alone answers them (found through the handler's
      // popup node).
      VTH_LS *owner = ls->popupShown == 2 && g->current != nullptr ? g->current : ls;
      return menuMessage(owner, msg, mp1, mp2, ls->popupShown == 3);
    }
    case WM_MOVE: {
      // Frame positions, unless minimised.
      PM_SWP swp{};
      if ((pm_queryWindowStyle(ls->frame) & WS_MINIMIZED) == 0 && pm_queryWindowPos(ls->frame, &swp) != 0) {
        ls->prevFrameX = ls->frameX;
        ls->prevFrameY = ls->frameY;
        ls->frameX = swp.x;
        ls->frameY = swp.y;
      }
      return 0;
    }
    case WM_CONTROL: {
      // Enter in a list box of the primary window: its selected entry goes
      // into the emptied key FIFO beside the confirming key event.
      const uint32_t id = static_cast<uint32_t>(mp1) & 0xFFFF, note = static_cast<uint32_t>(mp1) >> 16 & 0xFFFF;
      if (note == LN_ENTER && id >= 5000 && id <= 5999) {
        int32_t entry = selectedEntry(ls, id);
        vth_fifo(2, &entry);
        vth_fifo(1, &entry);
        queueKey(8, 24);
      }
      return 0;
    }
    case WM_CHAR:
      return keyMessage(ls, hwnd, msg, mp1, mp2);
    default:
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
  }
}

PM_MR vth_wfrm(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = g != nullptr ? vth_gtls(hwnd) : nullptr;
  PM_WNDPROC prev = ls != nullptr && ls->prevFrameProc != nullptr ? ls->prevFrameProc : pm_defWindowProc;
  if (ls == nullptr) return prev(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_HITTEST:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP: {
      PM_MR r = 0;
      return frameControl(ls, msg, 0, &r) ? r : prev(hwnd, msg, mp1, mp2);
    }
    case WM_MOVE:
      frameMoved(ls);
      return prev(hwnd, msg, mp1, mp2);
    case WM_ADJUSTWINDOWPOS: {
      auto *swp = reinterpret_cast<PM_SWP *>(mp1);
      if (swp != nullptr) snapToCells(ls, swp);
      if (swp != nullptr && ls != vth_lsTop()) swp->fl &= ~(SWP_ACTIVATE | SWP_ZORDER);
      return prev(hwnd, msg, mp1, mp2);
    }
    default:
      return prev(hwnd, msg, mp1, mp2);
  }
}

PM_MR vth_wfrm_titleBar(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return controlProc(&VTH_LS::prevTitleProc, g_defTitle, hwnd, msg, mp1, mp2);
}

PM_MR vth_wfrm_sysMenu(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return controlProc(&VTH_LS::prevSysMenuProc, g_defSysMenu, hwnd, msg, mp1, mp2);
}

PM_MR vth_wfrm_minmax(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return controlProc(&VTH_LS::prevMinMaxProc, g_defMinMax, hwnd, msg, mp1, mp2);
}

VTH_LS *vth_wfrm_subclass(VTH_LS *ls) {
  if (ls == nullptr || ls->frame == 0) return nullptr;
  ls->prevFrameProc = pm_subclassWindow(ls->frame, vth_wfrm);
  for (const FrameControl &c : kFrameControls) {
    const PM_HWND w = pm_windowFromId(ls->frame, c.id);
    if (w == 0) continue;
    ls->*c.slot = pm_subclassWindow(w, c.proc);
    if (*c.classDefault == nullptr) *c.classDefault = ls->*c.slot;
  }
  return ls->prevMinMaxProc != nullptr ? ls : nullptr;
}

void vth_wfrm_unsubclass(VTH_LS *ls) {
  if (ls == nullptr || ls->frame == 0) return;
  for (const FrameControl &c : kFrameControls) {
    const PM_HWND w = pm_windowFromId(ls->frame, c.id);
    if (w != 0 && ls->*c.slot != nullptr) pm_subclassWindow(w, ls->*c.slot);
    ls->*c.slot = nullptr;
  }
  if (ls->prevFrameProc != nullptr) pm_subclassWindow(ls->frame, ls->prevFrameProc);
  ls->prevFrameProc = nullptr;
}

}  // extern "C"
