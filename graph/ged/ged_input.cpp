// gedWindow's input: keys, Alt keys, focus, the scroll bar, mouse presses,
// drags of steps, new steps and stored steps, drops on the graph and the
// bins, automatic scrolling at the edges, double clicks, and the event
// codes that end a modal run.
#include "ged_window.h"
#include "veq/osd_win.h"

namespace {

constexpr uint8_t kScanPlus = 0x4E, kScanMinus = 0x4A, kScanR = 19;
constexpr long kEdge = 4;

}  // namespace

// A class window runs no modal loop: its codes would wait in the engine's
// queue and end the next run of another window, so it queues none.
void gedWindow::runEvent(intptr_t code) {
  if (!classWindow_) oscEngine::Event(static_cast<int>(code));
}

void gedWindow::queue(intptr_t code) {
  if (code) runEvent(code);
}

// ---- Keys ----------------------------------------------------------------------------------

void gedWindow::selected() {
  if (!graph_) return;
  graph_->UserStepIndex(BclBool(1));
  notifyUser(GEDN_SELECT);
}

void gedWindow::KeyDown(PM_HWND window, uint16_t vk, int, uint8_t scan, BCLBOOL, BCLBOOL ctrl, BCLBOOL shift) {
  if (!graph_) return;
  switch (vk) {
    case VK_DELETE:
      if (editor_ && graph_->currentStep) {
        if (graph_->currentStep->IsHead() || ctrl)
          BranchRemove();
        else
          StepRemove();
      }
      break;
    case VK_ENTER:
    case VK_NEWLINE: runEvent(0); break;
    case VK_F1: runEvent(hostHelp()); break;
    case VK_ESC: pm_postMsg(window, WM_CLOSE, 0, 0); break;
    case VK_SHIFT: shiftDown_ = 1; break;
    case VK_CTRL: ctrlDown_ = 1; break;
    case VK_ALT: altDown_ = 1; break;
    case VK_UP:
      if (graph_->MakePrevCurrent()) selected();
      break;
    case VK_DOWN:
      if (graph_->MakeNextCurrent()) selected();
      break;
    case VK_HOME:
      if (graph_->MakeFirstCurrent()) selected();
      break;
    case VK_END:
      if (graph_->MakeLastCurrent()) selected();
      break;
    case VK_PAGEUP: graph_->ScrollPageUp(); break;
    case VK_PAGEDOWN: graph_->ScrollPageDown(); break;
    case VK_TAB:
    case VK_BACKTAB:
      if (!ctrl) break;
      if (shift || vk == VK_BACKTAB)
        graph_->MakePrevFieldCurrent();
      else
        graph_->MakeNextFieldCurrent();
      selected();
      break;
    case VK_SPACE:
      if (intptr_t code = hostDclick()) {
        runEvent(code);
      } else {
        graph_->UserStepIndex(BclBool(1));
        notifyUser(GEDN_DCLICK);
      }
      break;
    default:
      if (ctrl && (vk == 'r' || vk == 'R' || scan == kScanR)) {
        const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
        PM_RECT all{};
        pm_queryWindowRect(window, &all);
        const long h = all.yTop - all.yBottom;
        PM_RECT r{static_cast<int32_t>(t), static_cast<int32_t>(h - (topOffset_ + graphH_ + 30)),
                  static_cast<int32_t>(t + graphW_), static_cast<int32_t>(h - topOffset_)};
        pm_invalidateRect(window, &r, 1);
        pm_updateWindow(window);
      }
      break;
  }
  if (client_) pm_updateWindow(client_);
}

void gedWindow::Key(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
                    BCLBOOL shift) {
  if (!graph_) return;
  if (scan == kScanPlus && vk != VK_ENTER) {
    graph_->Expand();
  } else if (scan == kScanMinus) {
    graph_->Collapse();
  } else {
    switch (vk) {
      case VK_ESC: Close(window); break;
      case VK_ENTER:
      case VK_NEWLINE: runEvent(0); break;
      case VK_TAB:
      case VK_BACKTAB:
      case VK_SPACE: KeyDown(window, vk, repeat, scan, alt, ctrl, shift); break;
      default: break;
    }
  }
  if (client_) pm_updateWindow(client_);
}

void gedWindow::KeyUp(PM_HWND, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL) {
  switch (vk) {
    case VK_SHIFT: shiftDown_ = 0; break;
    case VK_CTRL: ctrlDown_ = 0; break;
    case VK_ALT: altDown_ = 0; break;
    default: break;
  }
}

// Alt keys go on to the surrounding dialog (parent) or frame (owner), so
// that their accelerators work while the graph has the focus.
void gedWindow::SystemKeyDown(PM_HWND window, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL, uint32_t msg,
                              PM_MP mp2) {
  PM_HWND owner = pm_queryWindow(outer(), QW_OWNER);
  if (!owner) return;
  PM_HWND to = classWindow_ ? pm_queryWindow(window, QW_PARENT) : owner;
  if (to) pm_sendMsg(to, msg, vk, mp2);
  if (pm_queryFocus() == owner) pm_setFocus(window);
}

void gedWindow::SystemKey(PM_HWND window, uint16_t vk, int, uint8_t, BCLBOOL, BCLBOOL, BCLBOOL, uint32_t msg,
                          PM_MP mp2) {
  PM_HWND owner = pm_queryWindow(outer(), QW_OWNER);
  if (!owner) return;
  pm_setFocus(owner);
  PM_HWND to = classWindow_ ? pm_queryWindow(window, QW_PARENT) : owner;
  if (to) pm_sendMsg(to, msg, vk, mp2);
  if (pm_queryFocus() == owner) pm_setFocus(window);
}

void gedWindow::SystemKeyUp(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
                            BCLBOOL shift, uint32_t msg, PM_MP mp2) {
  SystemKeyDown(window, vk, repeat, scan, alt, ctrl, shift, msg, mp2);
}

// ---- Focus and the scroll bar ------------------------------------------------------------

BCLBOOL gedWindow::GettingFocus(PM_HWND other) {
  notify(GEDN_SETFOCUS, other);
  return 0;
}

BCLBOOL gedWindow::LoosingFocus(PM_HWND other) {
  notify(GEDN_KILLFOCUS, other);
  return 0;
}

void gedWindow::VerticalScroll(PM_HWND, uint16_t command, short position) {
  if (!graph_) return;
  switch (command) {
    case SB_LINEUP: graph_->ScrollUp(); break;
    case SB_LINEDOWN: graph_->ScrollDown(); break;
    case SB_PAGEUP: graph_->ScrollPageUp(); break;
    case SB_PAGEDOWN: graph_->ScrollPageDown(); break;
    case SB_SLIDERPOSITION: graph_->ScrollThumb(position); break;
    default: break;
  }
  if (client_) pm_updateWindow(client_);
}

// ---- The mouse ----------------------------------------------------------------------------

BCLBOOL gedWindow::LeftButtonDown(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                                  BclCoordY y) {
  if (osd_win_getFocus() != window) osd_win_setFocus(window);
  pm_setCapture(window);
  pressX_ = x;
  pressY_ = y;
  branch_ = ctrlDown_ = ctrl;
  copy_ = shiftDown_ = shift;
  const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
  if (graph_ && (!editor_ || long(x) > t)) {
    dragNew_ = dragStore_ = 0;
    dragStep_ = graph_->LeftClick(alt, ctrl, shift, x, y) ? 1 : 0;
    if (dragStep_ && graph_->currentStep && graph_->currentStep->collapsed) branch_ = ctrlDown_ = 1;
  } else if (lists_) {
    dragNew_ = lists_->defs.MakeCurrent(x, y) ? 1 : 0;
    dragStore_ = lists_->store.Within(x, y);
    dragStep_ = 0;
    if (dragStore_) {
      SDP_ADM *p = lists_->store.StartUnpack(binFile_);
      delete move_;
      move_ = nullptr;
      if (p && graph_) {
        if (!storeOpen_) drawBin(lists_->store, true);
        oscStandardPS ps(window);
        graph_->PaintMove(window, ps, &move_, pressX_, pressY_, sdp_buffer(p));
      }
    }
  }
  if (!editor_) dragStep_ = 0;
  queue(hostClick());
  if (client_) pm_updateWindow(client_);
  return 0;
}

BCLBOOL gedWindow::MouseMove(PM_HWND window, BCLBOOL button1, PM_MP mp1, BclCoordX x, BclCoordY y) {
  if (!graph_ || !lists_) return 0;
  if (!editor_) {
    graph_->MouseMove(x, y);
    return 0;
  }
  long dx = x, dy = y;
  if (move_) move_->ConvertPos(&dx, &dy);
  if (storeOpen_ && !lists_->store.Within(dx, dy)) {
    if (move_) move_->Restore(window);
    drawBin(lists_->store, false);
  }
  if (dropOpen_ && !lists_->drop.Within(dx, dy)) {
    if (move_) move_->Restore(window);
    drawBin(lists_->drop, false);
  }
  if (!button1) {
    graph_->MouseMove(x, y);
    return 0;
  }
  const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
  if (move_ && long(x) > t) {
    int scrolled = 0;
    if (long(y) < kEdge) {
      move_->Restore(window);
      scrolled = graph_->ScrollUp();
    } else if (long(y) > winH_ - kEdge) {
      move_->Restore(window);
      scrolled = graph_->ScrollDown();
    }
    if (scrolled) pm_postMsg(window, WM_MOUSEMOVE, mp1, 0);
  }
  if (dragStep_) {
    if (!move_) {
      long px = pressX_, py = pressY_;
      move_ = graph_->CreateBitmapMove(px, py, &branch_);
      if (move_) notifyUser(GEDN_DRAGSTART);
    } else if (lists_->store.Within(dx, dy)) {
      if (!storeOpen_) {
        move_->Restore(window);
        drawBin(lists_->store, true);
      }
    } else if (lists_->drop.Within(dx, dy)) {
      if (!dropOpen_) {
        move_->Restore(window);
        drawBin(lists_->drop, true);
      }
    }
    if (move_) move_->Move(window, x, y);
  } else if (dragNew_) {
    if (!move_) {
      if (gedStepDef *d = lists_->defs.Current()) {
        long px, py, pw, ph;
        d->Location(&px, &py, &pw, &ph);
        move_ = new oscBitmapMove(window, px, py, pw, ph, pressX_ - px, pressY_ - py);
      }
    }
    if (move_) move_->Move(window, x, y);
  } else if (dragStore_) {
    if (move_) move_->Move(window, x, y);
  }
  return 0;
}

void gedWindow::dropOnToolbar(long x, long y) {
  if (!dragStep_ || !graph_ || !lists_) return;
  if (lists_->store.Within(x, y)) {
    if (SDP_ADM *p = lists_->store.StartPack()) {
      if (branch_)
        graph_->BranchPack(p);
      else
        graph_->StepPack(p);
      lists_->store.EndPack(binFile_);
    }
    if (!copy_) {
      if (branch_)
        graph_->BranchRemove();
      else
        graph_->StepRemove();
    }
  } else if (lists_->drop.Within(x, y) && !copy_) {
    if (branch_)
      graph_->BranchRemove();
    else
      graph_->StepRemove();
  }
}

BCLBOOL gedWindow::LeftButtonUp(PM_HWND window, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) {
  if (graph_ && lists_ && move_ && long(x) >= 0 && long(x) < winW_ && long(y) >= 0 && long(y) < winH_) {
    long dx = x, dy = y;
    move_->ConvertPos(&dx, &dy);
    move_->Restore(window);
    const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
    if (dx > t) {
      if (dragStep_) {
        notifyUser(GEDN_DROP);
        if (copy_) {
          if (branch_)
            graph_->BranchCopy(dx, dy);
          else
            graph_->StepCopy(dx, dy);
        } else if (branch_) {
          graph_->BranchMove(dx, dy);
        } else {
          graph_->StepMove(dx, dy);
        }
      } else if (dragNew_) {
        if (gedStepDef *d = lists_->defs.Current(); d && graph_->Insert(d, dx, dy) == 0) notifyUser(GEDN_DROP);
      } else if (dragStore_) {
        if (graph_->InsertList(dx, dy) == 0) notifyUser(GEDN_DROP);
      }
    } else {
      dropOnToolbar(dx, dy);
    }
  }
  endDrag();
  pm_setCapture(0);
  if (client_) pm_updateWindow(client_);
  return 0;
}

void gedWindow::endDrag() {
  if (dragStore_ && lists_) {
    lists_->store.EndUnpack();
    if (graph_) graph_->RemoveAllMove();
  }
  if (move_) {
    move_->Restore(client_);
    delete move_;
    move_ = nullptr;
  }
  dragStep_ = dragNew_ = dragStore_ = 0;
  if (lists_) {
    if (storeOpen_) drawBin(lists_->store, false);
    if (dropOpen_) drawBin(lists_->drop, false);
  }
}

BCLBOOL gedWindow::LeftButtonDclick(PM_HWND window, BCLBOOL, BCLBOOL, BCLBOOL shift, BclCoordX x, BclCoordY y) {
  if (!graph_) return 0;
  const intptr_t code = hostDclick();
  const bool onItem = graph_->WithinStep(x, y) || graph_->WithinField(x, y);
  const long t = toolbar_ < 0 ? paintedToolbar_ : toolbar_;
  if (code == 0) {
    if (onItem) notifyUser(GEDN_DCLICK);
  } else if (!editor_ || long(x) > t) {
    if (shift || onItem) runEvent(code);
  } else if (lists_ && lists_->drop.Within(x, y)) {
    pm_invalidateRect(window, nullptr, 1);
  }
  return 0;
}
