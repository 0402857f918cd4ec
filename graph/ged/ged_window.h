// The graph window and the debugger window: the window a graph is shown
// and edited in (toolbar with palette, bins and buttons at the left, the
// graph area to the right), its input, the control messages it answers, and
// the debugger's form with its strip of command buttons.
#pragma once

#include "veq/ged.h"
#include "veq/osc.h"

// A rectangle of the window in library coordinates (top-down) as the
// window manager's (bottom-up); invalidating one, children included.
PM_RECT gedPmRect(PM_HWND window, long x1, long y1, long x2, long y2);
void gedInvalidate(PM_HWND window, long x1, long y1, long x2, long y2);

// The lists an element description fills, held as one block of the
// module's memory so that a customization can replace them whole.
struct gedWinLists : public bclObject, public gedDescription {};

class gedWindow : public oscWindow {
 public:
  // Collected paint rectangles while painting is suspended.
  static constexpr int kRectangles = 2048;
  static constexpr uint16_t kOk = 1000, kCancel = 1001, kQuit = 103;

  // From a window class (plug-in mode): no window until Make.
  gedWindow(const oscWindowClass *cls, const char *description, GTC_HOST host, const GTC_CB *block);
  // On an existing window (class-window mode).
  gedWindow(const char *description, PM_HWND window);
  ~gedWindow() override;
  gedWindow(const gedWindow &) = delete;
  gedWindow &operator=(const gedWindow &) = delete;

  // ---- the window class library's handlers
  void Close(PM_HWND window) override;
  void Resize(PM_HWND window, BclUnitX cx, BclUnitY cy) override;
  void Paint(oscPS &ps, bclRect &update) override;
  void Command(PM_HWND window, PM_MP mp1, PM_MP mp2) override;
  BCLBOOL MouseMove(PM_HWND window, BCLBOOL button1, PM_MP mp1, BclCoordX x, BclCoordY y) override;
  BCLBOOL LeftButtonDclick(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                           BclCoordY y) override;
  BCLBOOL LeftButtonDown(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                         BclCoordY y) override;
  BCLBOOL LeftButtonUp(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x, BclCoordY y) override;
  void KeyDown(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
               BCLBOOL shift) override;
  void Key(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift) override;
  void KeyUp(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
             BCLBOOL shift) override;
  void SystemKeyDown(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
                     BCLBOOL shift, uint32_t msg, PM_MP mp2) override;
  void SystemKey(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift,
                 uint32_t msg, PM_MP mp2) override;
  void SystemKeyUp(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
                   BCLBOOL shift, uint32_t msg, PM_MP mp2) override;
  void VerticalScroll(PM_HWND window, uint16_t command, short position) override;
  BCLBOOL Executing() const override { return executing_; }
  BCLBOOL FrameDeactivate(PM_HWND window) override;
  BCLBOOL EraseBackground(oscPS &ps, PM_RECT *rect) override;
  BCLBOOL GettingFocus(PM_HWND other) override;
  BCLBOOL LoosingFocus(PM_HWND other) override;
  // The control messages (GEDM_), the right button; the rest to the
  // default processing.
  PM_MR AuxMsgHandler(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) override;

  // ---- the graph window's own operations
  // A width (height) of 0 or less becomes 600 (400); 1 made, 0 not.
  virtual int Make(const char *title, PM_HWND parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy,
                   const char *binFile);
  virtual void AdjustHeight(BclUnitY limit);
  virtual void AdjustWidth(BclUnitX limit);
  virtual void CreateGraph();
  virtual void UnpackGraph(SDP_ADM *packet);
  // The low byte of the graph's answer (0 packed).
  virtual int PackGraph(SDP_ADM *packet);
  virtual void PaintButtons();
  virtual void PaintBorder(PM_HWND window, oscPS &ps);
  virtual void PaintToolbar(oscPS &ps, const bclRect &update);
  virtual void PaintGraph(oscPS &ps, const bclRect &update);
  virtual void MakeButtons();
  virtual void MakeFont();

  // Applies an element description (see the message GEDM_CUSTOMIZE for
  // when a class window ignores it).
  void Customize(const char *description);

  void ExecutingOn();
  void ExecutingOff();
  void AsEditorOn();
  void AsEditorOff();
  void PushbuttonsOn();
  void PushbuttonsOff();

  // The edit operations of the keys and the graph-content functions.
  void StepRemove();
  void BranchRemove();
  void StepCopy();
  void BranchCopy();
  void StepCut();
  void BranchCut();
  void Paste();

  // Suspends (1) or resumes (0) painting; resuming with flush repaints the
  // collected rectangles now.
  void SuspendPaint(BCLBOOL on, BCLBOOL flush);
  BCLBOOL PaintSuspended() const { return suspended_; }
  int Collected() const { return collected_; }
  BCLBOOL AllDue() const { return allDue_; }

  gedGraph *Graph() const { return graph_; }
  gedWinLists *Lists() const { return lists_; }
  const gedCallback *Callback() const { return callback_; }
  // Replaces the host of a run (the pair the modal run is given).
  void SetCallback(GTC_HOST host, const GTC_CB *block);
  BCLBOOL ClassWindow() const { return classWindow_; }
  BCLBOOL Editor() const { return editor_; }
  BCLBOOL Pushbuttons() const { return pushbuttons_; }
  BCLBOOL Customized() const { return customized_; }
  long ToolbarWidth() const { return toolbar_; }
  long ButtonLine() const { return buttonLine_; }
  long WindowWidth() const { return winW_; }
  long WindowHeight() const { return winH_; }
  long GraphWidth() const { return graphW_; }
  long GraphHeight() const { return graphH_; }
  long TopOffset() const { return topOffset_; }
  const oscBasicWindow &OkButton() const { return ok_; }
  const oscBasicWindow &CancelButton() const { return cancel_; }
  void *BitmapContext() const { return bitmapContext_; }
  const char *BinFile() const { return binFile_; }
  // The palette took a second column at the last toolbar paint.
  BCLBOOL PaletteColumn() const { return paletteColumn_; }
  // Dragging: a step, from the store, a new step.
  BCLBOOL DraggingStep() const { return dragStep_; }

 protected:
  // The area handed to the graph and its painting origin.
  void layoutGraph();
  // WM_COMMAND to the parent: the window id and the code, mp2.
  void notify(short code, PM_MP mp2 = 0);
  // Notifications of user actions go only from a class window.
  void notifyUser(short code) {
    if (classWindow_) notify(code);
  }
  // The host's procedures as answers for the modal run.
  intptr_t hostCancel() const;
  intptr_t hostClick() const;
  intptr_t hostDclick() const;
  intptr_t hostHelp() const;
  // Event codes for the modal run (none from a class window); queue only
  // those other than 0.
  void runEvent(intptr_t code);
  void queue(intptr_t code);
  // Selection keys: the focus step becomes the host's line and the parent
  // hears GEDN_SELECT.
  void selected();
  void dropOnToolbar(long x, long y);
  void endDrag();
  void drawBin(gedBinList &list, bool open);

  BCLBOOL classWindow_ = 0;
  int collected_ = 0;
  bclRect rects_[kRectangles];
  BCLBOOL allDue_ = 0;
  BCLBOOL suspended_ = 0;
  BCLBOOL customized_ = 0;
  gedGraph *graph_ = nullptr;
  gedWinLists *lists_ = nullptr;
  BCLBOOL dragStep_ = 0, dragStore_ = 0, dragNew_ = 0;
  BCLBOOL branch_ = 0, copy_ = 0;
  long winW_ = 0, winH_ = 0;
  long graphW_ = 0, graphH_ = 0;
  long toolbar_ = 0;
  long topOffset_ = 0;
  oscDefaultPushButton ok_;
  oscPushButton cancel_;
  long marginX_ = 8, marginY_ = 8;
  oscBitmapMove *move_ = nullptr;
  long pressX_ = 0, pressY_ = 0;
  long buttonLine_ = 0;
  BCLBOOL shiftDown_ = 0, ctrlDown_ = 0, altDown_ = 0;
  gedCallback *callback_ = nullptr;
  oscFont font_{"System", 7, 16, 0, 0};
  long paintedToolbar_ = 0;
  const char *binFile_ = nullptr;
  BCLBOOL executing_ = 0;
  BCLBOOL editor_ = 1;
  BCLBOOL pushbuttons_ = 1;
  void *bitmapContext_ = nullptr;
  BCLBOOL paletteColumn_ = 0;
  BCLBOOL storeOpen_ = 0, dropOpen_ = 0;
  int32_t cellW_ = 0, cellH_ = 0;

 private:
  void init(const char *description);
  void newLists();
};

// The debugger's graph window: no toolbar, a strip of seven command
// buttons along the top, a margin for the cursor and breakpoint marks.
class debugWindow : public gedWindow {
 public:
  static constexpr int kButtons = 7;
  debugWindow(const oscWindowClass *cls, const char *description, GTC_HOST host, const GTC_CB *block);
  ~debugWindow() override;

  void Close(PM_HWND window) override;
  void Resize(PM_HWND window, BclUnitX cx, BclUnitY cy) override;
  void Paint(oscPS &ps, bclRect &update) override;
  void Command(PM_HWND window, PM_MP mp1, PM_MP mp2) override;
  BCLBOOL MouseMove(PM_HWND window, BCLBOOL button1, PM_MP mp1, BclCoordX x, BclCoordY y) override;
  BCLBOOL LeftButtonDclick(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                           BclCoordY y) override;
  BCLBOOL LeftButtonDown(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x,
                         BclCoordY y) override;
  BCLBOOL LeftButtonUp(PM_HWND window, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift, BclCoordX x, BclCoordY y) override;
  void KeyDown(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl,
               BCLBOOL shift) override;
  void Key(PM_HWND window, uint16_t vk, int repeat, uint8_t scan, BCLBOOL alt, BCLBOOL ctrl, BCLBOOL shift) override;
  void VerticalScroll(PM_HWND window, uint16_t command, short position) override;
  int Make(const char *title, PM_HWND parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy,
           const char *binFile) override;
  void AdjustWidth(BclUnitX limit) override;
  void PaintButtons() override;
  void PaintBorder(PM_HWND window, oscPS &ps) override;
  void MakeButtons() override;

  void SetResetBreakpoint();
  void ResetAllBreakpoints();
  void SetStepOverLevel();
  void ResetStepOverLevel();
  void DisableButtons();
  void EnableButtons();
  long MinimumWidth() const { return minWidth_; }
  const oscBasicWindow &Button(int i) const { return buttons_[i]; }

 private:
  oscPushButton buttons_[kButtons];
  long minWidth_ = 450;
  long buttonH_ = 24;
  long buttonX_ = 2, buttonY_ = 2;
  long borderGap_ = 3;
};
