// debugWindow: the graph window of the debugger view: a strip of seven
// command buttons along the top, a margin for the cursor and breakpoint
// marks on the left, keys and buttons that end the view's modal run with
// the developer's command.
#include "ged_window.h"
#include "veq/osd_win.h"

namespace {

constexpr long kMargin = 20, kStrip = 30;

struct ButtonDef {
  const char *text;
  long x, width;
  uint16_t command;
};
// In the order of the window's button fields.
const ButtonDef kButtonDefs[debugWindow::kButtons] = {
    {"Breakpoint", 210, 90, 1002}, {"Reset all", 302, 90, 1004}, {"-->>", 106, 50, 1008},
    {"-->>|", 54, 50, 1007},      {"-->|", 158, 50, 1003},      {"Debugger off", 394, 90, 1005},
    {"Go", 2, 50, 1006},
};

}  // namespace

debugWindow::debugWindow(const oscWindowClass *cls, const char *description, GTC_HOST host, const GTC_CB *block)
    : gedWindow(cls, description, host, block) {
  toolbar_ = kMargin;
  topOffset_ = kStrip;
  if (graph_) graph_->WindowResized(kMargin, kStrip, 0, 0);
}

debugWindow::~debugWindow() = default;

int debugWindow::Make(const char *title, PM_HWND parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy,
                      const char *binFile) {
  if (long(cx) < 1) cx = 600;
  if (long(cy) < 1) cy = 400;
  if (!oscWindow::Make(title, parent, x, y, cx, cy)) return 0;
  // The frame has that size; the window's own is its client's.
  BclUnitX w;
  BclUnitY h;
  Rectangle(&w, &h);
  winW_ = w;
  winH_ = h;
  graphW_ = winW_ - kMargin;
  graphH_ = winH_ - kStrip;
  binFile_ = binFile;
  if (graph_) graph_->WindowResized(kMargin, kStrip, graphW_, graphH_);
  MakeButtons();
  MakeFont();
  return 1;
}

void debugWindow::MakeButtons() {
  if (!client_) return;
  for (int i = 0; i < kButtons; ++i) {
    const ButtonDef &d = kButtonDefs[i];
    oscPushButton &b = buttons_[i];
    if (b.Client()) continue;
    const long x = buttonX_ + d.x - 2;  // the table counts from the first button at 2
    if (b.Make(*this, d.text, d.command, x, winH_ - buttonY_ - buttonH_, d.width, buttonH_)) {
      b.Locate(x, buttonY_, d.width, buttonH_);
      b.Show(1);
    }
  }
  minWidth_ = 394 + 90 + 2;
}

void debugWindow::PaintButtons() {
  for (int i = 0; i < kButtons; ++i) {
    oscPushButton &b = buttons_[i];
    if (!b.Client()) continue;
    // Children keep their distance from the bottom edge when the window's
    // height changes: the strip is placed at the top again.
    BclCoordX x;
    BclCoordY y;
    BclUnitX cx;
    BclUnitY cy;
    b.Locate(&x, &y, &cx, &cy);
    if (long(y) != buttonY_) b.Locate(buttonX_ + kButtonDefs[i].x - 2, buttonY_, kButtonDefs[i].width, buttonH_);
    pm_invalidateRect(b.Client(), nullptr, 1);
    pm_updateWindow(b.Client());
  }
}

void debugWindow::PaintBorder(PM_HWND window, oscPS &ps) {
  const long y = buttonY_ + buttonH_ + borderGap_;
  gedLine(0, y, winW_, y, 2, PenStyle(7), -1).Draw(window, ps, DrawMode(9));
}

void debugWindow::Paint(oscPS &ps, bclRect &update) {
  PM_RECT r = gedPmRect(client_, update.x1(), update.y1(), update.x2(), update.y2());
  pm_gpiFillRect(ps.Handle(), &r, oscColor(ps, SystemColor(SYSCLR_WINDOW)).Index());
  font_.Select(ps);
  graphW_ = winW_ - toolbar_;
  graphH_ = winH_ - topOffset_;
  if (graph_) {
    graph_->WindowResized(toolbar_ + 2, topOffset_, graphW_ - 2, graphH_);
    bclRect area(update.x1(), update.y1(), update.x2(), update.y2());
    graph_->Paint(client_, ps, marginX_ + toolbar_, marginY_ + topOffset_, area);
  }
  paintedToolbar_ = toolbar_;
  font_.Unselect(ps);
  if (update.y1() < topOffset_ || update.y2() < topOffset_) PaintButtons();
  PaintBorder(client_, ps);
}

void debugWindow::Resize(PM_HWND, BclUnitX cx, BclUnitY cy) {
  graphW_ += long(cx) - winW_;
  graphH_ += long(cy) - winH_;
  if (graph_) graph_->WindowResized(toolbar_ + 2, topOffset_, graphW_ - 2, graphH_);
  winW_ = cx;
  winH_ = cy;
  PaintButtons();
  if (client_) {
    PM_RECT r = gedPmRect(client_, 0, 0, graphW_, graphH_);
    pm_invalidateRect(client_, &r, 1);
  }
}

void debugWindow::AdjustWidth(BclUnitX limit) {
  const long width = long(limit) < minWidth_ ? long(limit) : minWidth_;
  Rectangle(width, winH_);
  winW_ = width;
}

void debugWindow::Command(PM_HWND window, PM_MP mp1, PM_MP) {
  switch (mp1 & 0xFFFF) {
    case kQuit: pm_postMsg(window, WM_QUIT, 0, 0); break;
    case 1002: SetResetBreakpoint(); break;
    case 1003: oscEngine::Event(102); break;
    case 1004: ResetAllBreakpoints(); break;
    case 1005: oscEngine::Event(104); break;
    case 1006: oscEngine::Event(105); break;
    case 1007:
      SetStepOverLevel();
      oscEngine::Event(105);
      break;
    case 1008: oscEngine::Event(107); break;
    default: break;
  }
}

void debugWindow::KeyDown(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL shift) {
  switch (vk) {
    case VK_TAB: oscEngine::Event(102); break;
    case VK_NEWLINE:
    case VK_ENTER:
      if (shift) {
        SetStepOverLevel();
        oscEngine::Event(105);
      } else {
        oscEngine::Event(107);
      }
      break;
    case VK_SHIFT: shiftDown_ = 1; break;
    case VK_CTRL: ctrlDown_ = 1; break;
    case VK_ALT: altDown_ = 1; break;
    case VK_UP:
      if (graph_) {
        if (gedGraphStep *s = graph_->currentStep; s && s->y - topOffset_ < 2 * s->Height()) graph_->ScrollUp();
        graph_->MakePrevCurrent();
      }
      break;
    case VK_DOWN:
      if (graph_) {
        if (gedGraphStep *s = graph_->currentStep; s && topOffset_ + graphH_ - s->y < 2 * s->Height())
          graph_->ScrollDown();
        graph_->MakeNextCurrent();
      }
      break;
    default: break;
  }
  if (client_) pm_updateWindow(client_);
}

void debugWindow::Key(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
                      BCLBOOL shift) {
  if (vk == VK_TAB || vk == VK_NEWLINE || vk == VK_ENTER) KeyDown(window, vk, repeat, scan, alt, ctrl, shift);
}

BCLBOOL debugWindow::LeftButtonDown(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                                    BclCoordY y) {
  pm_setCapture(window);
  altDown_ = alt;
  ctrlDown_ = ctrl;
  shiftDown_ = shift;
  if (graph_ && long(y) >= topOffset_) {
    graph_->LeftClick(alt, ctrl, shift, x, y);
    pm_updateWindow(window);
  }
  return 0;
}

BCLBOOL debugWindow::LeftButtonUp(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX, BclCoordY) {
  pm_setCapture(0);
  return 0;
}

BCLBOOL debugWindow::LeftButtonDclick(PM_HWND window, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX, BclCoordY) {
  if (osd_win_getFocus() != window) osd_win_setFocus(window);
  return 0;
}

BCLBOOL debugWindow::MouseMove(PM_HWND, BCLBOOL, PM_MP, BclCoordX x, BclCoordY y) {
  if (graph_) graph_->MouseMove(x, y);
  return 0;
}

void debugWindow::VerticalScroll(PM_HWND window, uint16_t command, short position) {
  if (!graph_) return;
  graph_->WindowResized(toolbar_, topOffset_, graphW_ - 16, graphH_);
  switch (command) {
    case SB_LINEUP: graph_->ScrollUp(); break;
    case SB_LINEDOWN: graph_->ScrollDown(); break;
    case SB_PAGEUP: graph_->ScrollPageUp(); break;
    case SB_PAGEDOWN: graph_->ScrollPageDown(); break;
    case SB_SLIDERPOSITION: graph_->ScrollThumb(position); break;
    default: break;
  }
  graph_->WindowResized(toolbar_, topOffset_, graphW_, graphH_);
  pm_updateWindow(window);
}

// The window goes; a run waiting on it ends as "debugger off", since no
// button or key of it can end the run any more.
void debugWindow::Close(PM_HWND) {
  const BCLBOOL running = executing_;
  Destroy();
  if (running) oscEngine::Event(104);
}

void debugWindow::SetResetBreakpoint() {
  if (graph_ && graph_->currentStep) {
    if (graph_->currentStep->breakpoint)
      graph_->currentStep->ResetBreakpoint(this);
    else
      graph_->currentStep->SetBreakpoint(this);
  }
  if (client_) osd_win_setFocus(client_);
}

void debugWindow::ResetAllBreakpoints() {
  if (graph_) graph_->ResetAllBreakpoints();
  if (client_) {
    pm_invalidateRect(client_, nullptr, 1);
    osd_win_setFocus(client_);
  }
}

void debugWindow::SetStepOverLevel() {
  if (graph_ && graph_->currentStep) graph_->stepOverLevel = graph_->currentStep->level;
}

void debugWindow::ResetStepOverLevel() {
  if (graph_) graph_->stepOverLevel = 0;
}

void debugWindow::DisableButtons() {
  for (oscPushButton &b : buttons_)
    if (b.Client()) b.Disable();
}

void debugWindow::EnableButtons() {
  for (oscPushButton &b : buttons_)
    if (b.Client()) b.Enable();
}
