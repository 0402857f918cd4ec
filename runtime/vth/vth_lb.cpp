// List boxes of list windows: a list section's list box, the drop-down list
// of a soft-key bar under a combo field, and the combo button's drop-down
// (veq/vth_sipb.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "vth_pctx.h"
#include "veq/vth_key.h"
#include "veq/vth_sipb.h"

namespace {

constexpr uint32_t kDropId = 6000;
constexpr uint32_t kSaveBits = 0x04000000u;

PM_HWND box(const VTH_LS *ls) { return ls != nullptr ? ls->listBox : 0; }

int32_t itemCount(PM_HWND lb) { return static_cast<int32_t>(pm_sendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)); }

// The next list-box id: 5000 to 5999, then 5000 again.
uint32_t nextId(VTH_GLOB *g) {
  if (g->lbId < 5000 || g->lbId > 5999) g->lbId = 5000;
  return static_cast<uint32_t>(g->lbId++);
}


}  // namespace

extern "C" {

int32_t vth_lbTextWidth(VTH_LS *ls, const char *text) {
  if (text == nullptr || text[0] == '\0') return 0;
  VTH_GLOB *g = vth_glob();
  const PM_HWND w = box(ls) != 0 ? box(ls) : g != nullptr && g->primary != nullptr ? g->primary->client : 0;
  const PM_HPS ps = w != 0 ? pm_getPS(w) : 0;
  PM_SIZE size{};
  int32_t width = static_cast<int32_t>(std::strlen(text)) * 8;
  if (ps != 0) {
    if (pm_gpiQueryTextExtent(ps, text, static_cast<int32_t>(std::strlen(text)), &size) != 0) width = size.cx;
    pm_releasePS(w, ps);
  }
  return width;
}

int vth_adlb(uint32_t command, VTH_LS *ls, const char *text, int32_t line) {
  const PM_HWND lb = box(ls);
  if (lb == 0) return 1;
  switch (command & ~0x300u) {
    case 1:
      ls->lbWidest = 0;
      ls->lbTopSet = 0;
      break;
    case 2:
      pm_showWindow(lb, 1);
      break;
    case 4:
      if (line >= 1) {
        pm_sendMsg(lb, LM_SELECTITEM, static_cast<PM_MP>(line - 1), 1);
        pm_sendMsg(lb, LM_SETTOPINDEX, static_cast<PM_MP>(line - 1), 0);
      }
      break;
    case 5:
      if (line >= 1) pm_sendMsg(lb, LM_SELECTITEM, static_cast<PM_MP>(line - 1), 0);
      break;
    default: {
      const std::string t = vth_pcText(text);
      const auto at = static_cast<int32_t>(
          pm_sendMsg(lb, LM_INSERTITEM, static_cast<PM_MP>(static_cast<uint32_t>(LIT_END)), reinterpret_cast<PM_MP>(t.c_str())));
      ls->lbWidest = std::max(ls->lbWidest, vth_lbTextWidth(ls, t.c_str()));
      if (at < 0) break;
      if ((command & 0x100u) != 0) {
        pm_sendMsg(lb, LM_SELECTITEM, static_cast<PM_MP>(at), 1);
        if (ls->lbTopSet == 0 && (command & 0x200u) == 0) {
          pm_sendMsg(lb, LM_SETTOPINDEX, static_cast<PM_MP>(at), 0);
          ls->lbTopSet = 1;
        }
      }
      if ((command & 0x200u) != 0) pm_sendMsg(lb, LM_SELECTITEM, static_cast<PM_MP>(at), 0);
      break;
    }
  }
  return 1;
}

int vth_rmlb(int, VTH_LS *ls) {
  if (box(ls) != 0) pm_sendMsg(box(ls), LM_DELETEALL, 0, 0);
  return 1;
}

int vth_salb(int select, VTH_LS *ls) {
  const PM_HWND lb = box(ls);
  if (lb == 0) return 1;
  const int32_t n = itemCount(lb);
  for (int32_t i = 0; i < n; ++i) pm_sendMsg(lb, LM_SELECTITEM, static_cast<PM_MP>(i), select != 0 ? 1 : 0);
  return 1;
}

int vth_selb(VTH_LS *ls) {
  const PM_HWND lb = box(ls);
  if (lb == 0) return 1;
  vth_fifo(1, nullptr);  // a push without value empties the FIFO first
  const bool multi = (ls->lbStyle & 1u) != 0;
  auto sel = static_cast<int32_t>(pm_sendMsg(lb, LM_QUERYSELECTION, static_cast<PM_MP>(static_cast<uint32_t>(LIT_FIRST)), 0));
  if (!multi) {
    int32_t v = sel >= 0 ? sel : -1;
    vth_fifo(1, &v);
  } else {
    while (sel >= 0) {
      int32_t v = sel;
      vth_fifo(1, &v);
      const auto next = static_cast<int32_t>(pm_sendMsg(lb, LM_QUERYSELECTION, static_cast<PM_MP>(sel), 0));
      if (next <= sel) break;
      sel = next;
    }
  }
  vth_wait(1);
  return 1;
}

PM_MR vth_wlb(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  VTH_GLOB *g = vth_glob();
  VTH_LS *ls = vth_gtls(hwnd);
  if (msg == WM_BUTTON1DOWN && g != nullptr && g->modalWin != nullptr && g->modalWin != ls) {
    // Another list window keeps the focus.
    pm_alarm();
    vth_acwi(g->modalWin->frame);
    return 1;
  }
  PM_WNDPROC prev = ls != nullptr ? ls->lbPrevProc : nullptr;
  return prev != nullptr ? prev(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

VTH_LS *vth_oplb(uint32_t flags, VTH_LS *ls, int32_t row, int32_t col, int32_t lines, int32_t cols) {
  if (ls == nullptr || (ls->kind & 0xFF) != VTH_KIND_LISTBOX) return nullptr;
  VTH_GLOB *g = vth_glob();
  VTH_LS *placed = vth_opwi(ls, 0, 0, 0, row, col, lines, cols);
  if (ls->listBox != 0 || g == nullptr) return placed;
  // The list box's borders lie outside the client: its rectangle is the
  // client's widened by the border sizes, less the header and footer rows.
  PM_RECT rc{};
  pm_queryWindowRect(ls->client, &rc);
  const int32_t bx = pm_querySysValue(SV_CXSIZEBORDER), by = pm_querySysValue(SV_CYSIZEBORDER);
  rc.xLeft -= bx;
  rc.xRight += bx;
  rc.yBottom -= by;
  rc.yTop += by;
  const int32_t cell = ls->cellCy > 0 ? ls->cellCy : 16;
  const int32_t header = cell * ls->headerRows;
  const int32_t footer = cell * (ls->buttonRows + ls->footerRows + ls->sbarRows);
  ls->lbStyle = 2u | ((flags & 4u) != 0 ? 1u : 0u);
  const uint32_t style = LS_OWNERDRAW | ((flags & 4u) != 0 ? LS_MULTIPLESEL : 0u);
  const int32_t height = std::max<int32_t>(1, rc.yTop - rc.yBottom - header - footer);
  ls->listBox = pm_createWindow(ls->client, WC_LISTBOX, "", style, rc.xLeft, rc.yBottom + footer, rc.xRight - rc.xLeft,
                                height, ls->client, PM_HWND_TOP, nextId(g), nullptr, nullptr);
  if (ls->listBox == 0) return placed;
  ls->lbPrevProc = pm_subclassWindow(ls->listBox, vth_wlb);
  const int32_t rows = std::max<int32_t>(1, ls->virtLines - ls->headerRows - ls->footerRows - ls->buttonRows - ls->sbarRows);
  ls->lbLineH = std::max<int32_t>(1, (height - 2 * by) / rows);
  // Next to a header or a footer the list box's border is inside the
  // client: the frame grows by a border for each (its top edge stays), and
  // the list box's bottom edge sits on the footer. The frame procedure
  // leaves this placing as it is (no snapping to whole rows).
  const int32_t grow = vth_lbBorderRoom(ls, by);
  if (grow > 0 && ls->frame != 0) {
    PM_SWP f{};
    pm_queryWindowPos(ls->frame, &f);
    ls->placing = 1;
    pm_setWindowPos(ls->frame, PM_HWND_TOP, f.x, f.y - grow, f.cx, f.cy + grow, SWP_MOVE | SWP_SIZE);
    ls->placing = 0;
    pm_setWindowPos(ls->listBox, PM_HWND_TOP, rc.xLeft, footer > 0 ? footer : -by, rc.xRight - rc.xLeft, height,
                    SWP_MOVE | SWP_SIZE);
  }
  if (ls->frame != 0) pm_showWindow(ls->frame, 1);
  pm_showWindow(ls->listBox, 1);
  return placed;
}

int32_t vth_lbBorderRoom(const VTH_LS *ls, int32_t border) {
  if (ls == nullptr) return 0;
  const bool header = ls->headerRows > 0;
  const bool footer = ls->buttonRows + ls->footerRows + ls->sbarRows > 0;
  // The grid's first line starts below the client's top edge by the text
  // offset: header rows end that much lower.
  const int32_t gap = header ? ls->bottomOff + ls->frameMargin : 0;
  return (header ? border + gap : 0) + (footer ? border : 0);
}

int vth_crlb(int command, VTH_LS *ls, void *bar, const PM_RECT *rect) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || g == nullptr) return -1;
  if (command == static_cast<int>(kDropId)) {
    if (ls->listBox != 0) return -1;
    ls->ddLineH = ls->ddX = ls->ddY = ls->ddW = ls->ddH = 0;
    ls->listBox = pm_createWindow(PM_HWND_DESKTOP, WC_LISTBOX, "", kSaveBits, 0, 0, 0, 0, ls->client, PM_HWND_TOP,
                                  kDropId, nullptr, nullptr);
    if (ls->listBox == 0) return -1;
    ls->lbPrevProc = nullptr;
    ls->lbStyle = 0;
    ls->ddBar = bar;
    ls->popupShown = 1;
    ls->inputState = 5;
    return 1;
  }
  if (ls->listBox == 0 || rect == nullptr) return -1;
  const VTH_LS *prim = g->primary != nullptr ? g->primary : ls;
  ls->ddLineH = prim->cellCy + 1;
  PM_SWP pf{}, wf{};
  pm_queryWindowPos(prim->frame, &pf);
  pm_queryWindowPos(ls->frame, &wf);
  if (ls == prim) wf = PM_SWP{};
  const int32_t bx = pm_querySysValue(SV_CXSIZEBORDER), by = pm_querySysValue(SV_CYSIZEBORDER);
  const int32_t x = pf.x + wf.x + 2 * bx + rect->xLeft;
  const int32_t y = pf.y + wf.y + 2 * by + rect->yBottom;
  const int32_t width = std::max(rect->xRight - rect->xLeft, ls->lbWidest + 2 * bx + 15);
  const int32_t height = itemCount(ls->listBox) * ls->ddLineH;
  int32_t top = y - height + 1;  // drops down below the field
  if (top < 0) top = y + (rect->yTop - rect->yBottom);  // no room below: opens above
  ls->ddX = x;
  ls->ddY = top;
  ls->ddW = width;
  ls->ddH = height;
  pm_setWindowPos(ls->listBox, PM_HWND_TOP, x, top, width, height, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
  pm_showWindow(ls->listBox, 1);
  return 1;
}

int vth_delb(VTH_LS *ls) {
  // Only a drop-down list closes here; a list section's list box stays.
  if (ls == nullptr || ls->listBox == 0 || ls->ddBar == nullptr) return 1;
  const PM_HWND lb = ls->listBox;
  if (ls->lbPrevProc != nullptr) pm_subclassWindow(lb, ls->lbPrevProc);
  ls->lbPrevProc = nullptr;
  ls->listBox = 0;
  ls->ddBar = nullptr;
  pm_setFocus(ls->client);
  ls->inputState = 1;
  pm_destroyWindow(lb);
  if (ls->comboRect.xRight > ls->comboRect.xLeft) vth_combo(ls, 0, &ls->comboRect);
  ls->popupShown = 0;
  return 1;
}

int vth_acdd(VTH_LS *ls, int pressed) {
  if (ls == nullptr) return 1;
  VTH_GLOB *g = vth_glob();
  if (pressed != 0) {
    if (ls->comboRect.xRight > ls->comboRect.xLeft && ls->comboRect.yTop > ls->comboRect.yBottom)
      vth_combo(ls, 1, &ls->comboRect);
    return 1;
  }
  // The client hears that the drop-down ended; pending messages are left
  // to the caller's loop, which may be reading this very key.
  pm_postMsg(ls->client, WM_USER, 0, 0);
  if (g != nullptr) {
    g->eventPending = 1;
    if (ls != g->primary && ls->popupNode != nullptr) vth_rmme(VTH_MENU_SUB, ls->popupNode);
  }
  return 1;
}

}  // extern "C"
