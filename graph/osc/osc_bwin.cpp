// oscBasicWindow: the window an object stands for, by kind, its frame, and
// the placing of both in library coordinates (y from the parent's top).
#include <cstring>

#include "veq/osc.h"

BclUnitY ParentHeight(PM_HWND window) {
  PM_HWND parent = pm_queryWindow(window, QW_PARENT);
  if (!parent || parent == PM_HWND_DESKTOP) return pm_querySysValue(SV_CYSCREEN);
  PM_RECT r{};
  pm_queryWindowRect(parent, &r);
  return r.yTop - r.yBottom;
}

oscBasicWindow::oscBasicWindow(const char *className) : hab_(oscEngine::Hab()), kind_(WinClassByName) {
  if (className) std::strncpy(className_, className, 32);
}

oscBasicWindow::oscBasicWindow(const oscWindowClass *windowClass)
    : hab_(oscEngine::Hab()), kind_(WinClassObject), windowClass_(windowClass) {}

oscBasicWindow::oscBasicWindow(WinClass kind) : hab_(oscEngine::Hab()), kind_(kind) {}

oscBasicWindow::oscBasicWindow(PM_HWND window)
    : client_(window), hab_(oscEngine::Hab()), kind_(WinClassWrapped) {}

int oscBasicWindow::Destroy() {
  if (kind_ == WinClassWrapped) return 0;
  PM_HWND w = outer();
  if (!w) return 0;
  int r = pm_destroyWindow(w);
  frame_ = client_ = 0;
  return r;
}

void oscBasicWindow::Show(int visible) {
  if (!frame_) {
    pm_showWindow(client_, visible);
    return;
  }
  PM_SWP swp{};
  pm_queryWindowPos(frame_, &swp);
  pm_setWindowPos(frame_, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_SHOW | SWP_MOVE | SWP_SIZE);
}

void oscBasicWindow::Hide() { pm_showWindow(outer(), 0); }

void oscBasicWindow::Enable() { pm_enableWindow(outer(), 1); }

void oscBasicWindow::Disable() { pm_enableWindow(outer(), 0); }

void oscBasicWindow::ToTop() {
  pm_setWindowPos(client_, PM_HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  if (pm_queryFocus() != client_) pm_setFocus(client_);
}

long oscBasicWindow::NotifyParent(short code) const {
  if (kind_ != WinClassWrapped) return -2;
  PM_HWND parent = pm_queryWindow(client_, QW_PARENT);
  if (!parent) return -1;
  PM_MP mp1 = (pm_queryWindowId(client_) & 0xFFFF) | static_cast<PM_MP>(static_cast<uint16_t>(code)) << 16;
  return static_cast<long>(pm_sendMsg(parent, WM_COMMAND, mp1, 0));
}

int oscBasicWindow::Locate(BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy) {
  PM_HWND w = outer();
  long h = ParentHeight(w);
  return pm_setWindowPos(w, PM_HWND_TOP, static_cast<int32_t>(x), static_cast<int32_t>(h - y - cy),
                         static_cast<int32_t>(cx), static_cast<int32_t>(cy), SWP_MOVE | SWP_SIZE);
}

void oscBasicWindow::Locate(BclCoordX *x, BclCoordY *y, BclUnitX *cx, BclUnitY *cy) const {
  PM_HWND w = outer();
  PM_SWP swp{};
  pm_queryWindowPos(w, &swp);
  *x = swp.x;
  *y = ParentHeight(w) - swp.y - swp.cy;
  *cx = swp.cx;
  *cy = swp.cy;
}

int oscBasicWindow::Rectangle(BclUnitX cx, BclUnitY cy) {
  PM_HWND w = outer();
  PM_SWP swp{};
  PM_RECT client{};
  if (!pm_queryWindowPos(w, &swp) || !pm_queryWindowRect(client_, &client)) return 0;
  // The frame grows by what the client lacks; its top edge stays.
  int32_t ncx = swp.cx + static_cast<int32_t>(cx) - (client.xRight - client.xLeft);
  int32_t ncy = swp.cy + static_cast<int32_t>(cy) - (client.yTop - client.yBottom);
  return pm_setWindowPos(w, 0, swp.x, swp.y + swp.cy - ncy, ncx, ncy, SWP_MOVE | SWP_SIZE);
}

void oscBasicWindow::Rectangle(BclUnitX *cx, BclUnitY *cy) const {
  PM_RECT r{};
  pm_queryWindowRect(client_, &r);
  *cx = r.xRight - r.xLeft;
  *cy = r.yTop - r.yBottom;
}

const char *oscBasicWindow::ClassName() const {
  switch (kind_) {
    case WinClassByName: return className_;
    case WinClassObject: return windowClass_ ? windowClass_->Name() : nullptr;
    case WinClassStatic: return WC_STATIC;
    case WinClassButton: return WC_BUTTON;
    case WinClassEntryField: return WC_ENTRYFIELD;
    case WinClassScrollBar: return WC_SCROLLBAR;
    case WinClassListBox: return WC_LISTBOX;
    default: return nullptr;
  }
}
