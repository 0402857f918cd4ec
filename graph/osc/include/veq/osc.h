// The window half of the window and graphics class library (osc): the
// message engine with its event queue and modal loop, window classes, the
// window base, the window with virtual message handlers, and the controls
// (static texts, push buttons, entry fields, scroll bars, list boxes).
//
// Coordinates are library coordinates (y downward from the top, see
// veq/osc_gpi.h): window positions from the top edge of the parent, mouse
// and drawing positions from the top edge of the window. Controls made with
// oscControl::Make and the rectangle of oscWindow::Scroll are the
// exception: they take the window manager's coordinates.
//
// A window object and its window are tied through the window words: the
// object is kept at offset 4, so every class whose windows are given to
// oscWindow reserves at least 8 bytes of window words (the default class
// reserves 8).
#pragma once

#include <cstdint>

#include "veq/bcl.h"
#include "veq/osc_gpi.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

// The kind of window an object stands for.
enum WinClass : uint8_t {
  WinClassByName = 0,   // a class given by name
  WinClassObject = 1,   // a class given by an oscWindowClass
  WinClassWrapped = 2,  // an existing window, never made or destroyed here
  WinClassStatic = 3,
  WinClassButton = 4,
  WinClassEntryField = 5,
  WinClassScrollBar = 6,
  WinClassListBox = 7,
};

// The message engine: the anchor block of the process and the queue of
// event codes that end modal loops.
class oscEngine {
 public:
  // The anchor block of the window; the first non-zero one found becomes the
  // engine's for the rest of the process.
  static PM_HAB Anchor(PM_HWND window);
  // The modal message loop: the code given to Event, 1 without an anchor
  // block, 2 when the loop is ended by WM_QUIT.
  static int Dispatcher();
  // Queues an event code: the running (or next) Dispatcher returns it after
  // the message being dispatched. 0, or -1 without memory; the code -1024
  // cannot be told from no event and is dropped.
  static int Event(int code);
  static PM_HAB Hab() { return hab_; }

 private:
  static bclSList &queue();
  static PM_HAB hab_;
};

class oscWindowClass : public bclObject {
 public:
  oscWindowClass();
  virtual ~oscWindowClass() { Unregister(); }
  // The name and the menu name are kept as pointers, not copied.
  oscWindowClass &Name(const char *name) {
    name_ = name;
    return *this;
  }
  oscWindowClass &Style(uint32_t style) {
    style_ = style;
    return *this;
  }
  oscWindowClass &Menu(const char *menu) {
    menu_ = menu;
    return *this;
  }
  const char *Name() const { return name_; }
  int Register();
  int Unregister() { return 1; }

 private:
  PM_HAB hab_;
  const char *name_ = "DefaultWindowClass";
  const char *menu_ = nullptr;
  PM_WNDPROC proc_ = pm_defWindowProc;
  uint32_t style_ = 0;
  uint32_t bytes_ = 8;
};

// The height of the window's parent (of the screen for top-level windows).
BclUnitY ParentHeight(PM_HWND window);

class oscBasicWindow : public bclObject {
 public:
  explicit oscBasicWindow(const char *className);
  explicit oscBasicWindow(const oscWindowClass *windowClass);
  explicit oscBasicWindow(WinClass kind);
  explicit oscBasicWindow(PM_HWND window);  // wraps an existing window
  ~oscBasicWindow() { Destroy(); }
  oscBasicWindow(const oscBasicWindow &) = delete;
  oscBasicWindow &operator=(const oscBasicWindow &) = delete;

  // Destroys the frame (else the client window); 0 for a wrapped window or
  // when none exists.
  int Destroy();
  void Show(int visible);
  void Hide();
  void Enable();
  void Disable();
  void ToTop();
  // WM_COMMAND to the parent of a wrapped window (id, code): its answer,
  // -1 without a parent, -2 for any other kind of window.
  long NotifyParent(short code) const;
  // Places the frame (else the client) with (x, y) its top-left corner from
  // the parent's top-left corner.
  int Locate(BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy);
  // Where the frame (else the client) is, in the same terms.
  void Locate(BclCoordX *x, BclCoordY *y, BclUnitX *cx, BclUnitY *cy) const;
  // Resizes the frame (else the client) so that the client becomes cx x cy,
  // keeping its top-left corner.
  int Rectangle(BclUnitX cx, BclUnitY cy);
  void Rectangle(BclUnitX *cx, BclUnitY *cy) const;  // the client's size
  const char *ClassName() const;

  PM_HWND Client() const { return client_; }
  PM_HWND Frame() const { return frame_; }
  WinClass Kind() const { return kind_; }

 protected:
  // The frame if there is one, else the client.
  PM_HWND outer() const { return frame_ ? frame_ : client_; }
  PM_HWND client_ = 0;
  PM_HAB hab_;
  uint32_t style_ = 0;
  char className_[33] = {};
  WinClass kind_;
  PM_HWND frame_ = 0;
  uint32_t frameStyle_ = 0;
  const oscWindowClass *windowClass_ = nullptr;
};

// A window whose messages go to virtual handlers (the dispatcher is
// MessageHandler; the handlers' defaults are those below).
class oscWindow : public oscBasicWindow {
 public:
  explicit oscWindow(const oscWindowClass *windowClass);
  // Wraps an existing window: subclasses it and sends it WM_CREATE.
  explicit oscWindow(PM_HWND window);
  virtual ~oscWindow();

  virtual void Create(PM_HWND, PM_CREATESTRUCT *) {}
  virtual void Close(PM_HWND) {}
  virtual void Resize(PM_HWND, BclUnitX, BclUnitY) {}
  virtual void Paint(oscPS &, bclRect &) {}
  virtual void Command(PM_HWND, PM_MP, PM_MP) {}
  virtual void ScrollClient(BclUnitX dx, BclUnitY dy, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy) {
    Scroll(client_, dx, dy, x, y, cx, cy);
  }
  // Scrolls the rectangle (PM coordinates) by dx, dy and updates the window.
  virtual void Scroll(PM_HWND window, BclUnitX dx, BclUnitY dy, BclCoordX x, BclCoordY y, BclUnitX cx,
                      BclUnitY cy);
  virtual BCLBOOL MouseMove(PM_HWND, BCLBOOL /*button1Down*/, PM_MP, BclCoordX, BclCoordY) { return 0; }
  virtual BCLBOOL LeftButtonDclick(PM_HWND, BCLBOOL /*alt*/, BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, BclCoordX,
                                   BclCoordY) {
    return 0;
  }
  virtual BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL /*alt*/, BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, BclCoordX,
                                 BclCoordY) {
    return 0;
  }
  virtual BCLBOOL LeftButtonUp(PM_HWND, BCLBOOL /*alt*/, BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, BclCoordX,
                               BclCoordY) {
    return 0;
  }
  virtual void KeyDown(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                       BCLBOOL /*ctrl*/, BCLBOOL /*shift*/) {}
  virtual void Key(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                   BCLBOOL /*ctrl*/, BCLBOOL /*shift*/) {}
  virtual void KeyUp(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                     BCLBOOL /*ctrl*/, BCLBOOL /*shift*/) {}
  virtual void SystemKeyDown(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                             BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, uint32_t /*msg*/, PM_MP /*mp2*/) {}
  virtual void SystemKey(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                         BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, uint32_t /*msg*/, PM_MP /*mp2*/) {}
  virtual void SystemKeyUp(PM_HWND, uint16_t /*vk*/, int /*repeat*/, uint8_t /*scan*/, BCLBOOL /*alt*/,
                           BCLBOOL /*ctrl*/, BCLBOOL /*shift*/, uint32_t /*msg*/, PM_MP /*mp2*/) {}
  // Alt, Ctrl and Shift as they are now.
  virtual void KeyState(BCLBOOL *alt, BCLBOOL *ctrl, BCLBOOL *shift);
  virtual void VerticalScroll(PM_HWND, uint16_t /*command*/, short /*position*/) {}
  virtual void HorizontalScroll(PM_HWND, uint16_t /*command*/, short /*position*/) {}
  // 0 while the window takes no clicks: a click then beeps and activates
  // nothing.
  virtual BCLBOOL Executing() const { return 0; }
  virtual BCLBOOL FrameActivate(PM_HWND) { return 0; }
  virtual BCLBOOL FrameDeactivate(PM_HWND) { return 0; }
  // 1 when the window erased its background itself.
  virtual BCLBOOL EraseBackground(oscPS &, PM_RECT *) { return 0; }
  virtual void SystemColorChange(PM_HWND, uint32_t, PM_MP, PM_MP) {}
  virtual BCLBOOL GettingFocus(PM_HWND) { return 1; }
  virtual BCLBOOL LoosingFocus(PM_HWND) { return 1; }
  virtual BCLBOOL DrawItem(int, const PM_OWNERITEM *) { return 0; }
  virtual BCLBOOL DeleteItem(int, void *const *) { return 0; }
  virtual BCLBOOL CompareItem(int, void *const *) { return 0; }
  virtual BCLBOOL MeasureItem(int, void *const *) { return 0; }
  // Every message the dispatcher does not handle: the default procedure.
  virtual PM_MR AuxMsgHandler(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2) {
    return pm_defWindowProc(window, msg, mp1, mp2);
  }

  BCLBOOL IsKeySet(int32_t vk) const;
  // A frame window with this object's client; 1 when it exists.
  int Make(const char *title, uint32_t parent, BclCoordX x, BclCoordY y, BclUnitX cx, BclUnitY cy);
  // A new presentation space of the client window; the caller deletes it.
  oscPS *OpenDC();

  static PM_MR MessageHandler(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2);
  static PM_MR oscWindowProc(PM_HWND window, uint32_t msg, PM_MP mp1, PM_MP mp2);

 private:
  // Ties the client window to this object and sends it WM_CREATE.
  void attach(PM_CREATESTRUCT &cs);
  // A wrapped window's own procedure from before the subclassing; it gets
  // WM_DESTROY after the object (none for windows made here).
  PM_WNDPROC classProc_ = nullptr;
};

// ---- Controls -------------------------------------------------------------------

class oscControl : public oscBasicWindow {
 public:
  // Makes the control in the parent's client window, at (x, y) of the
  // window manager's coordinates; 1 when it exists.
  int Make(const oscWindow &parent, const char *text, uint16_t id, BclCoordX x, BclCoordY y, BclUnitX cx,
           BclUnitY cy);

 protected:
  oscControl(WinClass kind, uint32_t style) : oscBasicWindow(kind) { style_ = style; }
  PM_MR send(uint32_t msg, PM_MP mp1 = 0, PM_MP mp2 = 0) const;
};

class oscStatic : public oscControl {
 public:
  oscStatic() : oscControl(WinClassStatic, WS_VISIBLE | SS_TEXT) {}
};
class oscStaticLeft : public oscControl {
 public:
  oscStaticLeft() : oscControl(WinClassStatic, WS_VISIBLE | SS_TEXT) {}
};
class oscPushButton : public oscControl {
 public:
  oscPushButton() : oscControl(WinClassButton, BS_PUSHBUTTON) {}
};
class oscDefaultPushButton : public oscControl {
 public:
  oscDefaultPushButton() : oscControl(WinClassButton, BS_DEFAULT) {}
};
class oscEditLeft : public oscControl {
 public:
  oscEditLeft() : oscControl(WinClassEntryField, WS_VISIBLE | ES_AUTOSCROLL) {}
};
class oscEditMulti : public oscControl {
 public:
  oscEditMulti() : oscControl(WinClassEntryField, WS_VISIBLE | ES_AUTOSCROLL) {}
};

// Scroll bars: without a window they send nothing and their queries give 0.
class oscScrollBar : public oscControl {
 public:
  oscScrollBar() : oscControl(WinClassScrollBar, 0) {}
  // Sets the range from b (first) to a (last), keeping the slider position.
  long Range(int a, int b) const;
  void Range(int *a, int *b) const;
  long ThumbPos(int position) const;
  long ThumbPos() const;
  void ThumbPos(int *position) const;

 protected:
  explicit oscScrollBar(uint32_t style) : oscControl(WinClassScrollBar, style) {}
};
class oscVerScroll : public oscScrollBar {
 public:
  oscVerScroll() : oscScrollBar(WS_VISIBLE | SBS_VERT) {}
};
class oscHorScroll : public oscScrollBar {
 public:
  oscHorScroll() : oscScrollBar(WS_VISIBLE | SBS_HORZ) {}
};

// List boxes: each operation sends one list-box message and answers the
// reply, except those that answer constants.
class oscListbox : public oscControl {
 public:
  oscListbox() : oscListbox(0) {}
  virtual ~oscListbox() = default;
  virtual long addItem(const char *text) const;
  virtual long appendItem(const char *text) const;
  virtual long insertItem(int index, const char *text) const;
  virtual long deleteItem(int index) const;
  virtual long findItem(const char *text) const;
  virtual long findItem(int start, const char *text) const;
  virtual long findItemExact(const char *text) const;
  virtual long findItemExact(int start, const char *text) const;
  virtual long numberOfItems() const;
  virtual long horizontalExtent() const { return 0; }
  virtual long itemData(int) const { return 0; }
  virtual long itemRect(int, PM_RECT *) const { return 0; }
  virtual long selectionState(int) const { return 0; }
  virtual long text(int index, int length, char *buffer) const;
  virtual long textLength(int index) const;
  virtual long topIndex() const;
  virtual long removeAll() const;
  virtual long selectItemString(const char *text) const;
  virtual long selectItemString(int index, const char *text) const;
  virtual long setHorizontalExtent(int) const { return 0; }
  virtual long setItemData(int, long) const { return 0; }
  virtual long setTabStops(int, const int *) const { return 0; }
  virtual long setTopIndex(int index) const;

 protected:
  explicit oscListbox(uint32_t style) : oscControl(WinClassListBox, style) {}
};

class oscListboxSingle : public oscListbox {
 public:
  oscListboxSingle() : oscListbox(0) {}
  virtual long currentSelection() const;
  virtual long selectItem(int index) const;

 protected:
  explicit oscListboxSingle(uint32_t style) : oscListbox(style) {}
};

class oscListboxMulti : public oscListbox {
 public:
  oscListboxMulti() : oscListbox(LS_MULTIPLESEL) {}
  virtual long focusIndex() const { return -1; }
  virtual long setFocusIndex(int) const { return 0; }
  virtual long numberOfSelectedItems() const;
  // Writes at most count selected indexes in ascending order; 1.
  virtual long selectedItems(int count, int *indexes) const;
  // selectItem / unselectItem for first to last; nothing when first > last; 1.
  virtual long selectItems(int first, int last) const;
  virtual long unselectItems(int first, int last) const;
  virtual long selectItem(int index) const;
  virtual long unselectItem(int index) const;

 protected:
  explicit oscListboxMulti(uint32_t style) : oscListbox(LS_MULTIPLESEL | style) {}
};

class oscListboxExtended : public oscListboxMulti {};

class oscListboxOwnerFixSingle : public oscListboxSingle {
 public:
  oscListboxOwnerFixSingle() : oscListboxSingle(LS_OWNERDRAW) {}
  virtual long drawItem(const PM_OWNERITEM *) const { return 1; }
};
class oscListboxOwnerFixMulti : public oscListboxMulti {
 public:
  oscListboxOwnerFixMulti() : oscListboxMulti(LS_OWNERDRAW) {}
  virtual long drawItem(const PM_OWNERITEM *) const { return 1; }
};
class oscListboxOwnerFixExtended : public oscListboxOwnerFixMulti {};

class oscListboxOwnerVarSingle : public oscListboxSingle {
 public:
  oscListboxOwnerVarSingle() : oscListboxSingle(LS_OWNERDRAW) {}
  virtual long drawItem(const PM_OWNERITEM *) const { return 1; }
  virtual long itemHeight(int) const { return -1; }
  virtual long setItemHeight(int index, int height) const;
};
class oscListboxOwnerVarMulti : public oscListboxMulti {
 public:
  oscListboxOwnerVarMulti() : oscListboxMulti(LS_OWNERDRAW) {}
  virtual long drawItem(const PM_OWNERITEM *) const { return 1; }
  virtual long itemHeight(int) const { return -1; }
  virtual long setItemHeight(int index, int height) const;
};
class oscListboxOwnerVarExtended : public oscListboxOwnerVarMulti {};
