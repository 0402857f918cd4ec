// Popup menus: the popup frame whose action-bar item 1000 holds the menu,
// popup nodes of soft-key bars, opening them at a rectangle; the event hooks
// of the menus (veq/vth.h).
#include <algorithm>
#include <new>

#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/vth.h"

namespace {

constexpr uint16_t kTopItem = 1000;
int32_t g_lastX = 0, g_lastY = 0;  // where the last popup opened

PM_HWND popupBar(PM_HWND frame) { return frame != 0 ? pm_windowFromId(frame, FID_MENU) : 0; }

// Opens the node's menu at a point of the desktop.
int openAt(VTH_LS *ls, VTH_MENU *node, int32_t x, int32_t y) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || node == nullptr) return 1;
  g_lastX = x;
  g_lastY = y;
  if (g->popupFrame != 0) vth_pume_ActivateMenu(g->popupFrame, 0, x, y);
  if (ls != nullptr) {
    ls->inputState = 5;
    if (node->menu != 0) pm_setFocus(node->menu);
  }
  return 1;
}

}  // namespace

extern "C" {

PM_HWND vth_pume_CreateMenuHab(PM_HWND ownerFrame) {
  uint32_t flags = FCF_BORDER | FCF_MENU;
  PM_HWND client = 0;
  const PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, nullptr, "", 0, 0, &client);
  if (frame == 0) return 0;
  if (popupBar(frame) == 0)
    pm_createWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame, PM_HWND_TOP, FID_MENU, nullptr,
                    nullptr);
  if (popupBar(frame) == 0) {
    pm_destroyWindow(frame);
    return 0;
  }
  // The popup's menu messages go to the owner's client, whose procedure
  // knows the popup nodes.
  if (const PM_HWND client = ownerFrame != 0 ? pm_windowFromId(ownerFrame, FID_CLIENT) : 0; client != 0)
    pm_setOwner(popupBar(frame), client);
  pm_setWindowPos(frame, PM_HWND_TOP, 0, 0, 0, 0, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
  return frame;
}

PM_HWND vth_pume_CreateMenu(PM_HWND popupFrame) {
  const PM_HWND bar = popupBar(popupFrame);
  if (bar == 0) return 0;
  const PM_HWND menu =
      pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, popupFrame, PM_HWND_TOP, 0, nullptr, nullptr);
  if (menu == 0) return 0;
  PM_MENUITEM mi{static_cast<int16_t>(MIT_END), static_cast<uint16_t>(MIS_TEXT | MIS_SUBMENU), 0, kTopItem, menu, 0};
  pm_sendMsg(bar, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>("top level"));
  return menu;
}

int vth_pume_ActivateMenu(PM_HWND popupFrame, int, int32_t x, int32_t y) {
  if (popupFrame == 0) return 0;
  const int32_t bx = pm_querySysValue(SV_CXSIZEBORDER), by = pm_querySysValue(SV_CYSIZEBORDER);
  const int32_t title = pm_querySysValue(SV_CYTITLEBAR);
  pm_setWindowPos(popupFrame, PM_HWND_TOP, x - bx, y + by + title, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW);
  pm_sendMsg(popupBar(popupFrame), MM_SELECTITEM, static_cast<PM_MP>(kTopItem), 0);
  return 1;
}

int vth_pume_DeactivateMenu(PM_HWND popupFrame) {
  if (popupFrame == 0) return 0;
  pm_setWindowPos(popupFrame, PM_HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDE | SWP_ZORDER);
  const PM_HWND bar = popupBar(popupFrame);
  PM_MENUITEM mi{};
  if (bar != 0 && pm_sendMsg(bar, MM_QUERYITEM, static_cast<PM_MP>(kTopItem), reinterpret_cast<PM_MP>(&mi)) != 0) {
    pm_sendMsg(bar, MM_DELETEITEM, static_cast<PM_MP>(kTopItem), 0);
    if (mi.hwndSubMenu != 0) pm_destroyWindow(mi.hwndSubMenu);
  }
  return 1;
}

int vth_pume_DestroyMenu(int, PM_HWND menu) { return menu != 0 ? pm_destroyWindow(menu) : 0; }
int vth_pume_DestroyMenuHab(PM_HWND popupFrame) { return popupFrame != 0 ? pm_destroyWindow(popupFrame) : 0; }

VTH_MENU *vth_crme(int, VTH_LS *ls, void *bar, const PM_RECT *) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || ls == nullptr) return nullptr;
  if (g->popupFrame == 0) g->popupFrame = vth_pume_CreateMenuHab(g->primary != nullptr ? g->primary->frame : 0);
  if (g->popupNode != nullptr) vth_closePopup(g->popupNode);
  const PM_HWND menu = vth_pume_CreateMenu(g->popupFrame);
  if (menu == 0) return nullptr;
  auto *node = new (std::nothrow) VTH_MENU{};
  if (node == nullptr) {
    vth_pume_DeactivateMenu(g->popupFrame);
    return nullptr;
  }
  node->kind = VTH_MENU_POPUP;
  node->menu = menu;
  node->id = kTopItem;
  node->ls = ls;
  node->bar = bar;
  node->nextPos = 1;
  int level = 1;
  if (bar != nullptr) skh_qline(0, static_cast<SKH_BAR *>(bar), &level);
  node->level = static_cast<int16_t>(level);
  ls->popupNode = node;
  g->popupNode = node;
  ls->popupShown = 2;
  if (bar != nullptr) skh_qsmid(static_cast<SKH_BAR *>(bar), node);
  return node;
}

int vth_acme(int, VTH_LS *ls, VTH_MENU *node, const PM_RECT *rect) {
  VTH_GLOB *g = vth_glob();
  if (ls == nullptr || rect == nullptr || g == nullptr) return 1;
  // The rectangle of the window in desktop coordinates: the menu opens at
  // its bottom edge and its right edge less the cell height (at most 15).
  PM_POINT pts[2] = {{rect->xLeft, rect->yBottom}, {rect->xRight, rect->yTop}};
  pm_mapWindowPoints(ls->client, PM_HWND_DESKTOP, pts, 2);
  const int32_t cell = std::min<int32_t>(ls->cellCy > 0 ? ls->cellCy : 15, 15);
  return openAt(ls, node, pts[1].x - cell, pts[0].y);
}

int vth_acme_desktop(int, VTH_LS *ls, VTH_MENU *node, const PM_RECT *rect) {
  if (ls == nullptr || rect == nullptr) return 1;
  const int32_t cell = std::min<int32_t>(ls->cellCy > 0 ? ls->cellCy : 15, 15);
  return openAt(ls, node, rect->xRight - cell, rect->yBottom);
}

void vth_acme_lastPoint(int32_t *x, int32_t *y) {
  if (x != nullptr) *x = g_lastX;
  if (y != nullptr) *y = g_lastY;
}

intptr_t vth_drme(intptr_t value) { return value; }

VTH_EVPROC vth_evme_callBack(VTH_EVPROC proc) {
  if (vth_inal_glob() != 0) return nullptr;
  VTH_EVPROC old = vth_glob()->eventCb;
  vth_glob()->eventCb = proc;
  return old;
}

VTH_EVPROC vth_evme_dialopBack(VTH_EVPROC proc) {
  if (vth_inal_glob() != 0) return nullptr;
  VTH_EVPROC old = vth_glob()->dialopCb;
  vth_glob()->dialopCb = proc;
  return old;
}

VTH_SWPROC vth_evme_switchBack(VTH_SWPROC proc) {
  if (vth_inal_glob() != 0) return nullptr;
  VTH_SWPROC old = vth_glob()->switchBackCb;
  vth_glob()->switchBackCb = proc;
  return old;
}

namespace {
int32_t swapValue(int32_t VTH_GLOB::*field, int32_t value) {
  if (vth_inal_glob() != 0) return 0;
  const int32_t old = vth_glob()->*field;
  vth_glob()->*field = value;
  return old;
}
}  // namespace

int32_t vth_evme_exit(int32_t value) { return swapValue(&VTH_GLOB::exitEvent, value); }
int32_t vth_evme_menu(int32_t value) { return swapValue(&VTH_GLOB::menuEvent, value); }
int32_t vth_evme_toolBar(int32_t value) { return swapValue(&VTH_GLOB::toolBarEvent, value); }
int32_t vth_evme_activDB(int32_t value) { return swapValue(&VTH_GLOB::dlgActEvent, value); }

VTH_GLOB *vth_dlgmsg(int32_t value) {
  if (vth_inal_glob() != 0) return nullptr;
  vth_glob()->dlgMsg = value;
  return vth_glob();
}

}  // extern "C"
