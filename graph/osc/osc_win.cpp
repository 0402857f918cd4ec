// oscWindow: frame creation, wrapping existing windows, and the dispatcher
// that turns messages into calls of the virtual handlers.
//
// Mouse positions arrive in window-manager coordinates in mp1 (x low word,
// y high word, signed); the handlers get library coordinates: x, and the
// client's height minus y.
#include <cstring>

#include "osc_int.h"
#include "veq/osc.h"
#include "veq/osd_win.h"

namespace {

constexpr int32_t kObjectWord = 4;      // where the object is kept
constexpr uint32_t kFrameStyle = 0x807;  // FS_ICON | FS_ACCELTABLE | FS_SHELLPOSITION | FS_SIZEBORDER
constexpr uint32_t kChildFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON;
constexpr uint32_t kNotForChildren = FS_ICON | FS_ACCELTABLE | FS_TASKLIST;
constexpr size_t kClassNameRead = 100;

// The window that was active when the last button went down, seen at the
// hit test that comes before the click can activate anything.
PM_HWND g_activeAtHitTest = 0;

int16_t lowSigned(PM_MP mp) { return static_cast<int16_t>(mp & 0xFFFF); }
int16_t highSigned(PM_MP mp) { return static_cast<int16_t>((mp >> 16) & 0xFFFF); }
uint16_t highWord(PM_MP mp) { return static_cast<uint16_t>((mp >> 16) & 0xFFFF); }

// The answer to a mouse message: 0 when the handler took it, else the
// default processing's.
PM_MR mouseReply(oscWindow *w, BCLBOOL handled, PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return handled ? 0 : w->AuxMsgHandler(window, msg, mp1, mp2);
}

void charMessage(oscWindow *w, PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  BCLBOOL alt, ctrl, shift;
  w->KeyState(&alt, &ctrl, &shift);
  uint8_t flags = static_cast<uint8_t>(mp1 & 0xFF);
  uint16_t vk = highWord(mp2);
  int repeat = static_cast<int>((mp1 >> 16) & 0xFF);
  uint8_t scan = static_cast<uint8_t>((mp1 >> 24) & 0xFF);
  if ((flags & KC_ALT) && !(flags & KC_CTRL)) {
    if (flags & KC_KEYUP)
      w->SystemKeyUp(window, vk, repeat, scan, alt, ctrl, shift, msg, mp2);
    else if (flags & KC_CHAR)
      w->SystemKey(window, vk, repeat, scan, alt, ctrl, shift, msg, mp2);
    else
      w->SystemKeyDown(window, vk, repeat, scan, alt, ctrl, shift, msg, mp2);
  } else if (flags & KC_KEYUP) {
    w->KeyUp(window, vk, repeat, scan, alt, ctrl, shift);
  } else if (flags & KC_CHAR) {
    w->Key(window, vk, repeat, scan, alt, ctrl, shift);
  } else {
    w->KeyDown(window, vk, repeat, scan, alt, ctrl, shift);
  }
}

}  // namespace

oscWindow::oscWindow(const oscWindowClass *windowClass) : oscBasicWindow(windowClass) {
  style_ = WS_VISIBLE | WS_CLIPCHILDREN;
  frameStyle_ = kFrameStyle;
}

oscWindow::oscWindow(PM_HWND window) : oscBasicWindow(window) {
  char name[kClassNameRead + 1] = "";
  osd_win_getClassName(window, name, sizeof name);
  PM_RECT r{};
  osd_win_getWindowRect(window, &r);
  style_ = osd_win_getWindowStyle(window);
  frameStyle_ = 0;
  PM_CREATESTRUCT cs{};
  cs.id = 1;
  cs.cx = r.xRight - r.xLeft;
  cs.cy = r.yTop - r.yBottom;
  cs.x = r.xLeft;
  cs.y = r.yBottom;
  cs.flStyle = style_;
  cs.className = name;
  cs.hwndParent = pm_queryWindow(window, QW_PARENT);
  attach(cs);
}

oscWindow::~oscWindow() {
  // Messages of the destruction no longer reach this object.
  if (client_ && pm_queryWindowPtr(client_, kObjectWord) == this) {
    pm_setWindowPtr(client_, kObjectWord, nullptr);
    // A wrapped window that lives on gets its class procedure back.
    if (classProc_ && pm_queryWindowProc(client_) == oscWindowProc) pm_subclassWindow(client_, classProc_);
  }
  Destroy();
}

void oscWindow::attach(PM_CREATESTRUCT &cs) {
  PM_WNDPROC previous = pm_subclassWindow(client_, oscWindowProc);
  // A wrapped window keeps its class procedure for what it must still see
  // (WM_DESTROY); a frame's client had the default procedure.
  if (kind_ == WinClassWrapped && previous != oscWindowProc) classProc_ = previous;
  pm_setWindowPtr(client_, kObjectWord, this);
  pm_sendMsg(client_, WM_CREATE, 0, reinterpret_cast<PM_MP>(&cs));
}

int oscWindow::Make(const char *title, uint32_t parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy) {
  if (client_) return 1;
  uint32_t flags = kChildFlags, frameStyle = frameStyle_;
  if (!parent) {
    parent = PM_HWND_DESKTOP;
    frameStyle |= FS_TASKLIST;
    flags = FCF_STANDARD;
  } else {
    frameStyle &= ~kNotForChildren;
  }
  frame_ = pm_createStdWindow(parent, frameStyle, &flags, ClassName(), title, style_, 1, &client_);
  if (!frame_) {
    client_ = 0;
    return 0;
  }
  PM_CREATESTRUCT cs{};
  cs.id = 1;
  cs.cx = static_cast<int32_t>(cx);
  cs.cy = static_cast<int32_t>(cy);
  cs.x = static_cast<int32_t>(x);
  cs.y = static_cast<int32_t>(y);
  cs.flStyle = style_;
  cs.text = title;
  cs.className = ClassName();
  cs.hwndParent = parent;
  attach(cs);
  Locate(x, y, cx, cy);
  return 1;
}

oscPS *oscWindow::OpenDC() { return new oscStandardPS(client_); }

BCLBOOL oscWindow::IsKeySet(int32_t vk) const { return (pm_getKeyState(vk) & 0x8000) ? 1 : 0; }

void oscWindow::KeyState(BCLBOOL *alt, BCLBOOL *ctrl, BCLBOOL *shift) {
  *alt = IsKeySet(VK_ALT);
  *ctrl = IsKeySet(VK_CTRL);
  *shift = IsKeySet(VK_SHIFT);
}

void oscWindow::Scroll(PM_HWND window, BclUnitX dx, BclUnitY dy, BclCoordX x, BclCoordY y, BclUnitX cx,
                       BclUnitY cy) {
  PM_RECT r{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + cx),
            static_cast<int32_t>(y + cy)};
  pm_scrollWindow(window, static_cast<int32_t>(dx), static_cast<int32_t>(dy), &r);
  pm_updateWindow(window);
}

PM_MR oscWindow::oscWindowProc(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return MessageHandler(window, msg, mp1, mp2);
}

PM_MR oscWindow::MessageHandler(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  auto *w = static_cast<oscWindow *>(pm_queryWindowPtr(window, kObjectWord));
  if (!w) return pm_defWindowProc(window, msg, mp1, mp2);
  BCLBOOL alt, ctrl, shift;
  auto x = [&] { return BclCoordX(lowSigned(mp1)); };
  auto y = [&] { return BclCoordY(osc_windowHeight(window) - highSigned(mp1)); };
  switch (msg) {
    case WM_CREATE:
      w->Create(window, reinterpret_cast<PM_CREATESTRUCT *>(mp2));
      return 0;
    case WM_SIZE:
      w->Resize(window, static_cast<long>(mp2 & 0xFFFF), static_cast<long>(highWord(mp2)));
      return 0;
    case WM_HITTEST:
      g_activeAtHitTest = pm_queryActiveWindow();
      return w->Executing() == 1 ? w->AuxMsgHandler(window, msg, mp1, mp2) : PM_MR(HT_NORMAL);
    case WM_SETFOCUS:
      return (mp2 & 0xFFFF) ? w->GettingFocus(static_cast<PM_HWND>(mp1))
                            : w->LoosingFocus(static_cast<PM_HWND>(mp1));
    case WM_COMMAND:
      w->Command(window, mp1, mp2);
      return 0;
    case WM_PAINT: {
      bclRect update;
      oscPaintPS ps(window, update);
      oscColor(ps, SystemColor(SYSCLR_WINDOW)).Background(ps);
      w->Paint(ps, update);
      return 0;
    }
    case WM_CLOSE:
      w->Close(window);
      return 0;
    case WM_SYSCOLORCHANGE:
      w->SystemColorChange(window, msg, mp1, mp2);
      return 0;
    case WM_VSCROLL:
      w->VerticalScroll(window, highWord(mp2), lowSigned(mp2));
      return 0;
    case WM_HSCROLL:
      w->HorizontalScroll(window, highWord(mp2), lowSigned(mp2));
      return 0;
    case WM_ERASEBACKGROUND: {
      auto *r = reinterpret_cast<PM_RECT *>(mp2);
      oscHandlePS ps(static_cast<PM_HPS>(mp1), r ? r->yTop - r->yBottom : 0);
      return w->EraseBackground(ps, r) == 1 ? 0 : 1;
    }
    case WM_MOUSEMOVE:
      return mouseReply(w, w->MouseMove(window, w->IsKeySet(VK_BUTTON1), mp1, x(), y()), window, msg, mp1, mp2);
    case WM_BUTTON1DOWN: {
      PM_HWND active = g_activeAtHitTest ? g_activeAtHitTest : pm_queryActiveWindow();
      g_activeAtHitTest = 0;
      if (w->Executing()) {
        w->KeyState(&alt, &ctrl, &shift);
        return mouseReply(w, w->LeftButtonDown(window, alt, ctrl, shift, x(), y()), window, msg, mp1, mp2);
      }
      // A window that is not executing takes no click and is not activated.
      pm_alarm();
      if (active) pm_setActiveWindow(active);
      return 0;
    }
    case WM_BUTTON1UP:
      w->KeyState(&alt, &ctrl, &shift);
      return mouseReply(w, w->LeftButtonUp(window, alt, ctrl, shift, x(), y()), window, msg, mp1, mp2);
    case WM_BUTTON1DBLCLK:
      w->KeyState(&alt, &ctrl, &shift);
      return mouseReply(w, w->LeftButtonDclick(window, alt, ctrl, shift, x(), y()), window, msg, mp1, mp2);
    case WM_CHAR:
      charMessage(w, window, msg, mp1, mp2);
      return 0;
    case WM_DESTROY: {
      // The object's own handling first, then the wrapped window's class
      // procedure, which may delete the object: nothing of it is used
      // after that call.
      PM_WNDPROC classProc = w->classProc_;
      PM_MR reply = w->AuxMsgHandler(window, msg, mp1, mp2);
      if (classProc) reply = classProc(window, msg, mp1, mp2);
      return reply;
    }
    default:
      return w->AuxMsgHandler(window, msg, mp1, mp2);
  }
}
