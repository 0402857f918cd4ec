// The window API of veqpm: anchor blocks and message queues, window classes
// and procedures, windows, messages (send, post, loops), timers, focus,
// activation, z-order, capture, painting, coordinate mapping, and the test
// interface of the back ends.
//
// Rules the callers rely on:
// - Every thread that uses windows calls pm_initialize and pm_createMsgQueue
//   first; a window belongs to the thread that created it, and its procedure
//   runs only on that thread. Other threads post to it, or send to it (the
//   send waits and the target's thread runs the procedure).
// - Coordinates grow to the right and upwards; a window's position is its
//   bottom-left corner in its parent's coordinates; desktop coordinates are
//   the screen's, origin bottom-left.
// - Window handles are unique among the processes of one user (see
//   pm_window.cpp), so a handle may be given to another process, which can
//   post to it (not send).
// - A window procedure that does not handle a message passes it to
//   pm_defWindowProc (or to the procedure it subclassed).
// - Functions return 0 / false / a null handle on failure; nothing throws.
//
// The back end is chosen on the first pm_initialize of the process by
// VEQ_DISPLAY ("x11" or "headless"); without it, x11 when DISPLAY is set,
// else headless. An explicit "x11" that cannot open the display makes
// pm_initialize fail; the default falls back to headless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"
#include "veq/pm_types.h"

extern "C" {

// ---- Constants -------------------------------------------------------------

// Special windows (besides PM_HWND_DESKTOP = 1 of pm_types.h).
enum : PM_HWND {
  PM_HWND_OBJECT = 2,  // parent of object windows: never shown or painted
  PM_HWND_TOP = 3,     // "insert behind": on top of the siblings
  PM_HWND_BOTTOM = 4,  // "insert behind": below the siblings
};

// Messages. Numbers from WM_USER (0x1000) up belong to the applications
// (4098 = 0x1002 and 4214 = 0x1076 are used by them).
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,    // mp1 control data, mp2 PM_CREATESTRUCT*; non-zero result aborts
  WM_DESTROY = 0x0002,   // sent before the children are destroyed
  WM_ENABLE = 0x0004,    // mp1 1 enabled / 0 disabled
  WM_SHOW = 0x0005,      // mp1 1 shown / 0 hidden
  WM_MOVE = 0x0006,      // position changed (relative to the parent)
  WM_SIZE = 0x0007,      // mp1 old cx | old cy << 16, mp2 new cx | new cy << 16
  WM_ADJUSTWINDOWPOS = 0x0008,  // mp1 PM_SWP* of the change about to be made (see
                                // pm_setWindowPos); the procedure may change it
  WM_HITTEST = 0x000C,   // sent before a button goes down, before the click activates
                         // the window; mp1 the position as in mouse messages; the
                         // answer HT_DISCARD or HT_ERROR drops the click (the default
                         // gives HT_NORMAL)
  WM_ACTIVATE = 0x000D,  // to top-level windows: mp1 1 active / 0 inactive, mp2 the window
  WM_SETFOCUS = 0x000F,  // mp1 the other window, mp2 1 gaining / 0 losing
  WM_FOCUSCHANGE = 0x0043,  // to the top-level windows whose focus changes, before
                            // WM_SETFOCUS: mp1 the other window, mp2 1 gaining / 0 losing
  WM_COMMAND = 0x0020,   // mp1 low word command id, mp2 source
  WM_SYSCOMMAND = 0x0021,
  WM_HELP = 0x0022,
  WM_PAINT = 0x0023,     // generated while the queue is empty and the window is invalid
  WM_TIMER = 0x0024,     // mp1 timer id
  WM_CLOSE = 0x0029,     // default: posts WM_QUIT to the window's queue
  WM_QUIT = 0x002A,
  WM_SYSCOLORCHANGE = 0x002B,  // the system colours (pm_querySysColor) changed
  WM_CONTROL = 0x0030,   // mp1 low word id, high word notification; mp2 data
  WM_VSCROLL = 0x0031,
  WM_HSCROLL = 0x0032,
  WM_INITMENU = 0x0033,
  WM_MENUSELECT = 0x0034,
  WM_MENUEND = 0x0035,
  WM_ERASEBACKGROUND = 0x004F,
  WM_WINDOWPOSCHANGED = 0x0055,  // after every pm_setWindowPos: mp1 PM_SWP[2], the
                                 // window's position, size and flags now ([0]) and
                                 // before ([1]); mp2 0
  WM_QUERYFOCUSCHAIN = 0x0051,  // to a frame: mp1 a QFC_ code, mp2 the window asked about;
                                // the frame asks its client first (non-zero answers)
  WM_MOUSEMOVE = 0x0070,  // mouse messages: mp1 x | y << 16 (window coordinates,
  WM_BUTTON1DOWN = 0x0071,  // signed 16 bits), mp2 high word the KC_ shift flags
  WM_BUTTON1UP = 0x0072,
  WM_BUTTON1DBLCLK = 0x0073,
  WM_BUTTON2DOWN = 0x0074,
  WM_BUTTON2UP = 0x0075,
  WM_BUTTON2DBLCLK = 0x0076,
  WM_BUTTON3DOWN = 0x0077,
  WM_BUTTON3UP = 0x0078,
  WM_BUTTON3DBLCLK = 0x0079,
  WM_CHAR = 0x007A,  // mp1 KC_ flags | repeat << 16 | scan code << 24,
                     // mp2 character | virtual key << 16
  WM_USER = 0x1000,
};

// Codes of WM_QUERYFOCUSCHAIN. A frame answers QFC_NEXTINCHAIN with its
// owner, QFC_ACTIVE and QFC_SELECTACTIVE with itself, anything else with 0.
// A button pressed over a disabled window asks the frame holding it
// (QFC_ACTIVE): an answer naming another window takes the focus there. A
// click that activates a top-level frame asks it first (QFC_SELECTACTIVE)
// and activates the window it names.
enum : uint32_t { QFC_NEXTINCHAIN = 1, QFC_ACTIVE = 2, QFC_FRAME = 3, QFC_SELECTACTIVE = 4, QFC_PARTOFCHAIN = 5 };
// Answers to WM_HITTEST: HT_NORMAL lets the button message through,
// HT_DISCARD drops it, HT_ERROR drops it and sounds the alarm; neither
// activates anything. HT_TRANSPARENT is taken as HT_NORMAL.
enum : int32_t { HT_NORMAL = 0, HT_TRANSPARENT = -1, HT_DISCARD = -2, HT_ERROR = -3 };

// Flags of WM_CHAR (low word of mp1).
enum : uint16_t {
  KC_CHAR = 0x0001,
  KC_VIRTUALKEY = 0x0002,
  KC_SCANCODE = 0x0004,
  KC_SHIFT = 0x0008,
  KC_CTRL = 0x0010,
  KC_ALT = 0x0020,
  KC_KEYUP = 0x0040,
  KC_PREVDOWN = 0x0080,
  KC_LONEKEY = 0x0100,
  KC_DEADKEY = 0x0200,
  KC_COMPOSITE = 0x0400,
  KC_INVALIDCOMP = 0x0800,
};

// Virtual keys (high word of mp2 of WM_CHAR).
enum : uint16_t {
  VK_BUTTON1 = 0x01, VK_BUTTON2 = 0x02, VK_BUTTON3 = 0x03, VK_BREAK = 0x04,
  VK_BACKSPACE = 0x05, VK_TAB = 0x06, VK_BACKTAB = 0x07, VK_NEWLINE = 0x08,
  VK_SHIFT = 0x09, VK_CTRL = 0x0A, VK_ALT = 0x0B, VK_ALTGRAF = 0x0C,
  VK_PAUSE = 0x0D, VK_CAPSLOCK = 0x0E, VK_ESC = 0x0F, VK_SPACE = 0x10,
  VK_PAGEUP = 0x11, VK_PAGEDOWN = 0x12, VK_END = 0x13, VK_HOME = 0x14,
  VK_LEFT = 0x15, VK_UP = 0x16, VK_RIGHT = 0x17, VK_DOWN = 0x18,
  VK_PRINTSCRN = 0x19, VK_INSERT = 0x1A, VK_DELETE = 0x1B, VK_SCRLLOCK = 0x1C,
  VK_NUMLOCK = 0x1D, VK_ENTER = 0x1E, VK_SYSRQ = 0x1F,
  VK_F1 = 0x20, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10,
  VK_F11, VK_F12, VK_F13, VK_F14, VK_F15, VK_F16, VK_F17, VK_F18, VK_F19,
  VK_F20, VK_F21, VK_F22, VK_F23, VK_F24,
};

// Window style bits; the low 16 bits belong to the window class.
enum : uint32_t {
  WS_VISIBLE = 0x80000000u,
  WS_DISABLED = 0x40000000u,
  WS_CLIPCHILDREN = 0x20000000u,
  WS_CLIPSIBLINGS = 0x10000000u,
  WS_MINIMIZED = 0x01000000u,
  WS_MAXIMIZED = 0x00800000u,
};

// pm_setWindowPos flags.
enum : uint32_t {
  SWP_SIZE = 0x0001,
  SWP_MOVE = 0x0002,
  SWP_ZORDER = 0x0004,
  SWP_SHOW = 0x0008,
  SWP_HIDE = 0x0010,
  SWP_ACTIVATE = 0x0080,
  SWP_DEACTIVATE = 0x0100,
};

// pm_queryWindow relations.
enum : int32_t {
  QW_NEXT = 0,    // next sibling below
  QW_PREV = 1,    // next sibling above
  QW_TOP = 2,     // topmost child
  QW_BOTTOM = 3,  // bottom child
  QW_OWNER = 4,
  QW_PARENT = 5,
};

// pm_peekMsg options.
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// pm_querySysValue items. SV_INSERTMODE is the one insert mode of every
// entry field and multi-line entry (1 insert, 0 overwrite; 1 at start): an
// Insert key without Shift, Ctrl or Alt toggles it as it comes in, and
// pm_setSysValue sets it.
// SV_CYTITLEBAR, the SIZEBORDER and DLGFRAME items and the icon size
// answer what the frame control draws with (veq/pm_ctl.h).
enum : int32_t {
  SV_CXSCREEN = 1, SV_CYSCREEN = 2, SV_DBLCLKTIME = 3,
  SV_CXSIZEBORDER = 4, SV_CYSIZEBORDER = 5, SV_CXDLGFRAME = 6, SV_CYDLGFRAME = 7,
  SV_CYTITLEBAR = 8, SV_CXICON = 9, SV_CYICON = 10,
  SV_CXBORDER = 22, SV_CYBORDER = 23,  // the thin border of windows (1 pel)
  SV_INSERTMODE = 59,
};

// System pointers (pm_querySysPointer).
enum : int32_t {
  SPTR_ARROW = 1, SPTR_TEXT = 2, SPTR_WAIT = 3,
  SPTR_ICONINFORMATION = 11, SPTR_ICONQUESTION = 12, SPTR_ICONERROR = 13,
  SPTR_ICONWARNING = 14,
};

// Hooks of a thread's queue (pm_setHook).
enum : int32_t {
  HK_INPUT = 1,    // each message about to be returned by pm_getMsg/pm_peekMsg
                   // with PM_REMOVE; a non-zero result swallows it
  HK_SENDMSG = 2,  // each message sent to a window of the thread, before the
                   // procedure; the result is ignored
};

// Position and size of a window (pm_queryWindowPos).
struct PM_SWP {
  uint32_t fl;  // WS_VISIBLE / WS_MINIMIZED / WS_MAXIMIZED of the style
  int32_t cy, cx, y, x;
  PM_HWND hwndInsertBehind;  // the sibling above, or PM_HWND_TOP
  PM_HWND hwnd;
};

// What WM_CREATE carries in mp2.
struct PM_CREATESTRUCT {
  void *presParams;
  void *ctlData;
  uint32_t id;
  PM_HWND hwndInsertBehind, hwndOwner;
  int32_t cy, cx, y, x;
  uint32_t flStyle;
  const char *text;
  const char *className;
  PM_HWND hwndParent;
};

typedef int (*PM_ENUMFN)(PM_HWND child, void *user);  // 0 ends the enumeration
typedef int (*PM_HOOKFN)(PM_HAB hab, PM_QMSG *msg);

// ---- Anchor blocks and queues -----------------------------------------------

// Makes the anchor block of the calling thread (the same one on a second
// call); 0 when the back end cannot start.
VEQ_API PM_HAB pm_initialize(void);
// Ends the thread's use of windows: destroys its windows and queue.
VEQ_API int pm_terminate(PM_HAB hab);
// Makes the calling thread's message queue (size is advisory: queues grow).
// 1, or 0 without an anchor block or when the thread has a queue already.
VEQ_API int pm_createMsgQueue(PM_HAB hab, int32_t size);
// Destroys the thread's queue and the windows of the thread. Messages sent
// to it that are still waiting return 0 to their senders.
VEQ_API int pm_destroyMsgQueue(PM_HAB hab);
// The anchor block of the calling thread (0 without pm_initialize).
VEQ_API PM_HAB pm_queryThreadHab(void);
// Name of the back end in use ("headless" or "x11"); null before the
// first pm_initialize.
VEQ_API const char *pm_backendName(void);

// ---- Classes and procedures ------------------------------------------------

// Registers a class of this process. `windowBytes` reserves window words
// (pm_setWindowPtr offsets 0, 4, 8 ... below it). Registering an existing
// name again replaces its procedure, style and word count (1).
VEQ_API int pm_registerClass(PM_HAB hab, const char *name, PM_WNDPROC proc,
                             uint32_t style, uint32_t windowBytes);
// Class styles: CS_MOVENOTIFY has the frame pass its WM_MOVE on to a client
// of the class; the others are kept for the callers that give them.
enum : uint32_t { CS_MOVENOTIFY = 0x0001, CS_SIZEREDRAW = 0x0004, CS_HITTEST = 0x0008 };
// The class style of the window's class (0 for an unknown window or class).
VEQ_API uint32_t pm_queryClassStyle(PM_HWND hwnd);
// Writes the class name of the window (NUL-terminated, cut to size - 1);
// the full length, 0 when the window is not known.
VEQ_API int32_t pm_queryClassName(PM_HWND hwnd, char *buf, int32_t size);
// The default procedure: WM_CLOSE posts WM_QUIT, WM_PAINT validates the
// window, WM_CHAR of a child goes to its parent; anything else gives 0.
VEQ_API PM_MR pm_defWindowProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Current procedure of the window (null for an unknown window).
VEQ_API PM_WNDPROC pm_queryWindowProc(PM_HWND hwnd);
// Replaces the window's procedure; returns the previous one (null when the
// window is not known, and then nothing changes). The new procedure passes
// messages on by calling the returned one.
VEQ_API PM_WNDPROC pm_subclassWindow(PM_HWND hwnd, PM_WNDPROC proc);

// ---- Windows ---------------------------------------------------------------

// Creates a window of `className` (the class as registered, else one whose
// name differs only in letter case) as a child of `parent` (PM_HWND_DESKTOP
// for a top-level window, PM_HWND_OBJECT for an object window), at x, y
// (bottom-left, parent coordinates) with size cx, cy; placed behind
// `insertBehind` (PM_HWND_TOP, PM_HWND_BOTTOM or a sibling). WM_CREATE is
// sent before the function returns; WS_VISIBLE shows it afterwards.
// 0 when the class is unknown, the parent is not a window, the thread has no
// queue, or WM_CREATE refused.
VEQ_API PM_HWND pm_createWindow(PM_HWND parent, const char *className,
                                const char *text, uint32_t style, int32_t x,
                                int32_t y, int32_t cx, int32_t cy,
                                PM_HWND owner, PM_HWND insertBehind,
                                uint32_t id, void *ctlData, void *presParams);
// Sends WM_DESTROY, destroys the children and owned windows, frees the
// handle. Focus, activation and capture held by them go away. 1 or 0.
VEQ_API int pm_destroyWindow(PM_HWND hwnd);
// 1 for the desktop; otherwise 1 if the handle is a live window of the
// given anchor block (any anchor block when hab is 0).
VEQ_API int pm_isWindow(PM_HAB hab, PM_HWND hwnd);
// The anchor block of the thread owning the window; 0 for the desktop and
// unknown handles.
VEQ_API PM_HAB pm_queryAnchorBlock(PM_HWND hwnd);
VEQ_API int pm_showWindow(PM_HWND hwnd, int show);
VEQ_API int pm_enableWindow(PM_HWND hwnd, int enable);
// Visible: the window and all its parents have WS_VISIBLE.
VEQ_API int pm_isWindowVisible(PM_HWND hwnd);
VEQ_API int pm_isWindowEnabled(PM_HWND hwnd);
// Relations (QW_*); 0 when none.
VEQ_API PM_HWND pm_queryWindow(PM_HWND hwnd, int32_t rel);
// Calls fn(child, user) for each immediate child, topmost first, until fn
// gives 0; returns the last result of fn (1 when there are no children).
VEQ_API int pm_enumChildren(PM_HWND hwnd, PM_ENUMFN fn, void *user);
// Moves the window under a new parent, keeping its position relative to the
// new parent's origin; on top of the new siblings. 1 or 0.
VEQ_API int pm_setParent(PM_HWND hwnd, PM_HWND newParent);
VEQ_API int pm_setOwner(PM_HWND hwnd, PM_HWND newOwner);
VEQ_API uint32_t pm_queryWindowId(PM_HWND hwnd);
// Child of `parent` with the given id, 0 when none.
VEQ_API PM_HWND pm_windowFromId(PM_HWND parent, uint32_t id);

// Window text (8-bit, stored as given). pm_queryWindowText copies at most
// size - 1 characters and a NUL; returns the number copied.
VEQ_API int pm_setWindowText(PM_HWND hwnd, const char *text);
VEQ_API int32_t pm_queryWindowText(PM_HWND hwnd, char *buf, int32_t size);
VEQ_API int32_t pm_queryWindowTextLength(PM_HWND hwnd);

// Style bits. pm_setWindowStyle returns the previous style (0 for an unknown
// window); changing WS_VISIBLE or WS_DISABLED acts like show / enable.
VEQ_API uint32_t pm_queryWindowStyle(PM_HWND hwnd);
VEQ_API uint32_t pm_setWindowStyle(PM_HWND hwnd, uint32_t style);

// Window words: pointer-sized slots addressed by byte offset in steps of 4
// (offset 4 is the second slot), below the class's windowBytes. Set gives
// 1, or 0 for an unknown window or a bad offset; query gives 0 then.
VEQ_API int pm_setWindowPtr(PM_HWND hwnd, int32_t offset, void *value);
VEQ_API void *pm_queryWindowPtr(PM_HWND hwnd, int32_t offset);
VEQ_API int pm_setWindowULong(PM_HWND hwnd, int32_t offset, uint32_t value);
VEQ_API uint32_t pm_queryWindowULong(PM_HWND hwnd, int32_t offset);

// ---- Messages --------------------------------------------------------------

// Runs the window's procedure and returns its result. On another thread's
// window the call waits while that thread runs it, and meanwhile runs the
// messages sent to the calling thread. 0 for an unknown window, a window of
// another process, or when the target's queue goes away.
VEQ_API PM_MR pm_sendMsg(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Queues the message for the window's thread; callable from any thread. A
// window of another process of this user gets it through that process's
// signal queue (mp1 and mp2 travel as 64-bit numbers). 1 or 0.
VEQ_API int pm_postMsg(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Queues a message with no window for the thread of `hab` (WM_QUIT ends its
// loop). 1 or 0.
VEQ_API int pm_postQueueMsg(PM_HAB hab, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Takes the next message of the calling thread's queue, waiting for one.
// Sent messages are run meanwhile. Order: posted messages (and input) in
// arrival order, then due WM_TIMERs, then WM_PAINT for an invalid window.
// hwndFilter limits to one window and its children, msgFirst..msgLast to a
// range (0, 0 = all). Returns 0 when the message is WM_QUIT, else 1; also 0
// (with WM_QUIT in *msg) when the thread has no queue.
VEQ_API int pm_getMsg(PM_HAB hab, PM_QMSG *msg, PM_HWND hwndFilter,
                      uint32_t msgFirst, uint32_t msgLast);
// Like pm_getMsg without waiting: 1 when a message was there (removed with
// PM_REMOVE), else 0.
VEQ_API int pm_peekMsg(PM_HAB hab, PM_QMSG *msg, PM_HWND hwndFilter,
                       uint32_t msgFirst, uint32_t msgLast, uint32_t options);
// Calls the procedure of msg->hwnd (nothing for hwnd 0); its result.
VEQ_API PM_MR pm_dispatchMsg(PM_HAB hab, const PM_QMSG *msg);
// Runs a message loop on the calling thread until *done becomes non-zero
// (checked after each message; set it from a procedure of this thread, or
// set it from another thread and then post any message) or WM_QUIT arrives.
// WM_QUIT is put back in the queue so that the outer loop ends too.
// 1 when *done ended it, 0 on WM_QUIT or without a queue.
VEQ_API int pm_runLoop(PM_HAB hab, const volatile int *done);
// Installs (fn) or removes (null) a hook of the thread's queue; 1 or 0.
VEQ_API int pm_setHook(PM_HAB hab, int32_t kind, PM_HOOKFN fn);
// The message being processed by a pm_sendMsg from another thread: 1 while
// the current procedure call came from another thread's send.
VEQ_API int pm_inSendMsg(PM_HAB hab);

// A datagram of a cross-process post (the layout is in pm_msg.cpp). The
// owner of the process's signal queue hands its non-signal datagrams here;
// 1 when it was a post and was queued.
VEQ_API int pm_deliverRemotePost(const uint8_t *bytes, size_t length);
// Any non-signal datagram of another process: an initiate datagram of DDE
// (pm_dde.h) or a cross-process post. The owner of the process's signal
// queue hands them all here, so that initiates reach its windows and their
// answers end its own initiates' waits. 1 when it was taken.
VEQ_API int pm_deliverDatagram(const uint8_t *bytes, size_t length);
// Makes the process's signal queue for cross-process posts, when no one
// else made it: posts are delivered, signals go to onSignal (may be null)
// on the queue's reading thread. 1, or 0 when the queue exists already.
VEQ_API int pm_openPostPort(void (*onSignal)(int32_t number, void *user),
                            void *user);
VEQ_API void pm_closePostPort(void);

// ---- Timers ----------------------------------------------------------------

// Starts (or restarts) timer `id` of the window: WM_TIMER with mp1 = id is
// generated every periodMs (at least 1) while the queue has nothing else to
// return; missed periods do not pile up. hwnd 0 makes a timer of the queue
// (messages with hwnd 0) and then id 0 picks a free id. The id, 0 on failure.
VEQ_API uint32_t pm_startTimer(PM_HAB hab, PM_HWND hwnd, uint32_t id,
                               uint32_t periodMs);
VEQ_API int pm_stopTimer(PM_HAB hab, PM_HWND hwnd, uint32_t id);

// ---- Focus, activation, z-order, capture, geometry ---------------------------

// Focus: WM_SETFOCUS is sent to the old window (losing) then the new one
// (gaining); the new window's top-level ancestor becomes active
// (WM_ACTIVATE). 0 removes the focus. 1 or 0.
VEQ_API int pm_setFocus(PM_HWND hwnd);
VEQ_API PM_HWND pm_queryFocus(void);
// Activates the top-level ancestor of the window (and focuses it when the
// focus is not inside it already).
VEQ_API int pm_setActiveWindow(PM_HWND hwnd);
VEQ_API PM_HWND pm_queryActiveWindow(void);
// Mouse messages go to the capture window wherever the pointer is. 0 ends it.
VEQ_API int pm_setCapture(PM_HWND hwnd);
VEQ_API PM_HWND pm_queryCapture(void);
// Changes what `fl` (SWP_*) names: position (SWP_MOVE, x y in the parent),
// size (SWP_SIZE), z-order (SWP_ZORDER, behind PM_HWND_TOP, PM_HWND_BOTTOM
// or a sibling), visibility (SWP_SHOW / SWP_HIDE), activation. Sends WM_MOVE
// and WM_SIZE as they change. 1 or 0.
// Before a window is moved, sized, re-ordered or activated (by this call,
// by pm_setActiveWindow, or by the focus moving into another top-level
// window) it gets WM_ADJUSTWINDOWPOS with the PM_SWP of the change; what
// the procedure leaves there is carried out (clearing SWP_ZORDER keeps the
// window's place, clearing SWP_ACTIVATE keeps it from becoming active).
// Changes the screen makes (the X server moving a window) are not offered.
VEQ_API int pm_setWindowPos(PM_HWND hwnd, PM_HWND behind, int32_t x, int32_t y,
                            int32_t cx, int32_t cy, uint32_t fl);
VEQ_API int pm_queryWindowPos(PM_HWND hwnd, PM_SWP *swp);
// The window's rectangle in its own coordinates: 0, 0, cx, cy.
VEQ_API int pm_queryWindowRect(PM_HWND hwnd, PM_RECT *rect);
// Maps count points from the coordinates of `from` to those of `to`
// (PM_HWND_DESKTOP for desktop coordinates). 1 or 0.
VEQ_API int pm_mapWindowPoints(PM_HWND from, PM_HWND to, PM_POINT *pts,
                               int32_t count);
// The visible child of `parent` under the point (parent coordinates),
// topmost first; deep: descend to the innermost. `parent` itself when none
// contains it; 0 when the point is outside `parent`.
VEQ_API PM_HWND pm_windowFromPoint(PM_HWND parent, const PM_POINT *pt, int deep);
// Pointer position in desktop coordinates.
VEQ_API int pm_queryPointerPos(PM_POINT *pt);
VEQ_API int pm_setPointerPos(int32_t x, int32_t y);
// State of a virtual key as last seen in input: bit 0x8000 down, bit 1
// toggled (odd number of presses).
VEQ_API int32_t pm_getKeyState(int32_t vk);
VEQ_API int32_t pm_querySysValue(int32_t item);
// Sets a system value that can be set (SV_INSERTMODE); 1, or 0 for another item.
VEQ_API int pm_setSysValue(int32_t item, int32_t value);
// Sounds the warning alarm (counted by the headless back end).
VEQ_API int pm_alarm(void);
// Version of the window manager: low byte the major version times 10,
// second byte the minor version, bits 16 and up the revision. veqpm answers
// 2.45 without revision.
VEQ_API uint32_t pm_queryVersion(void);
// The mouse pointer of the process: a system pointer (pm_querySysPointer)
// or an icon loaded with pm_gpiLoadIcon. pm_setPointer makes it current (1,
// or 0 for pointer 0); pm_queryPointer answers it (SPTR_ARROW's at start).
VEQ_API PM_HPTR pm_querySysPointer(int32_t id);
VEQ_API int pm_setPointer(PM_HPTR pointer);
VEQ_API PM_HPTR pm_queryPointer(void);

// Task-list entries: the programs' entries of the desktop's window list,
// one per top-level frame at most. On x11 an entry's title is the icon
// name of its frame (WM_ICON_NAME), which task bars show.
typedef uint32_t PM_HSWITCH;
struct PM_SWCNTRL {
  PM_HWND hwnd;        // the frame
  PM_HPTR icon;        // 0: the frame's
  uint32_t pid;        // process
  int32_t visibility;  // SWL_VISIBLE / SWL_INVISIBLE
  int32_t jumpable;    // SWL_JUMPABLE / SWL_NOTJUMPABLE
  char title[62];      // at most 61 characters, cut when longer
};
enum : int32_t { SWL_INVISIBLE = 1, SWL_VISIBLE = 4, SWL_NOTJUMPABLE = 1, SWL_JUMPABLE = 2 };
// Adds an entry for a window that has none: its handle, 0 on failure.
VEQ_API PM_HSWITCH pm_addSwitchEntry(const PM_SWCNTRL *entry);
// Changes or removes an entry; pm_querySwitchEntry copies it. 1 or 0.
VEQ_API int pm_changeSwitchEntry(PM_HSWITCH sw, const PM_SWCNTRL *entry);
VEQ_API int pm_removeSwitchEntry(PM_HSWITCH sw);
VEQ_API int pm_querySwitchEntry(PM_HSWITCH sw, PM_SWCNTRL *entry);
// Brings the program of process `pid` to the front: on x11 the desktop's
// window list is asked for a top-level window of that process
// (_NET_WM_PID, which veqpm puts on its own frames) and the window
// manager is asked to activate it (_NET_ACTIVE_WINDOW); this process's own
// task-list entries are looked at first (and alone headless), whose frame
// is shown, restored and activated. 1 when a window was found and asked,
// 0 otherwise.
VEQ_API int pm_switchToProcess(uint32_t pid);
// The handle of a top-level window of process `pid`: the frame of one of
// this process's own task-list entries for it, else (x11) the screen's id
// of a window in the desktop's window list whose _NET_WM_PID is `pid` (the
// frames veqpm makes carry it). 0 when there is none (headless: another
// process's windows are never known).
VEQ_API uint64_t pm_queryProcessWindow(uint32_t pid);

// The text cursor of the process: one at a time, owned by a window (as the
// focus). pm_createCursor makes it for hwnd at (x, y) of cx by cy pixels
// (window coordinates), hidden; made again for the same window with
// CURSOR_SETPOS only moves it. pm_showCursor shows (1) or hides (0) it.
// A shown cursor is drawn on the screen as inverted pixels over its window,
// steady or, with CURSOR_FLASH, flashing twice a second; the window's own
// pixels (what pm_headlessPixel reads) stay as painted. 1, or 0 for a
// window that does not own it (hwnd 0 in pm_createCursor, or an unknown
// window).
enum : uint32_t { CURSOR_SOLID = 0x0000, CURSOR_FLASH = 0x0004, CURSOR_SETPOS = 0x8000 };
struct PM_CURSORINFO {
  PM_HWND hwnd;  // 0 when there is no cursor
  int32_t x, y, cx, cy;
  uint32_t fs;   // CURSOR_* given at creation
  int32_t shown;
};
VEQ_API int pm_createCursor(PM_HWND hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t fs);
VEQ_API int pm_showCursor(PM_HWND hwnd, int show);
VEQ_API int pm_destroyCursor(PM_HWND hwnd);
VEQ_API int pm_queryCursorInfo(PM_CURSORINFO *info);

// ---- Presentation parameters ----------------------------------------------
// Values a window keeps for how it is drawn. The standard controls paint
// their text with PP_FOREGROUNDCOLOR and their face (the inside of entry
// fields and lists) with PP_BACKGROUNDCOLOR when the window has them; a
// colour is 3 or 4 bytes: blue, green, red (and a 0).
enum : uint32_t { PP_FOREGROUNDCOLOR = 1, PP_BACKGROUNDCOLOR = 3 };
// Sets (replaces) parameter `id` to `len` bytes (1 to 256) of value,
// invalidates the window and sends it WM_PRESPARAMCHANGED (0x00F5, mp1 the
// id). 1, or 0 for an unknown window or a bad length.
VEQ_API int pm_setPresParam(PM_HWND hwnd, uint32_t id, uint32_t len, const void *value);
// Copies at most `size` bytes of the parameter into buf; its full length,
// 0 when the window does not have it.
VEQ_API uint32_t pm_queryPresParam(PM_HWND hwnd, uint32_t id, void *buf, uint32_t size);
// The colour parameter as 0x00RRGGBB; -1 when the window has none.
VEQ_API int32_t pm_queryPresColor(PM_HWND hwnd, uint32_t id);
// Removes it (invalidating the window); 1, 0 when it was not set.
VEQ_API int pm_removePresParam(PM_HWND hwnd, uint32_t id);

// ---- Painting --------------------------------------------------------------

// Marks the rectangle (window coordinates; null = whole window) invalid;
// with includeChildren also the parts of the children under it.
VEQ_API int pm_invalidateRect(PM_HWND hwnd, const PM_RECT *rect,
                              int includeChildren);
VEQ_API int pm_validateRect(PM_HWND hwnd, const PM_RECT *rect);
// The invalid rectangle (bounding box); 0 when the window is valid.
VEQ_API int pm_queryUpdateRect(PM_HWND hwnd, PM_RECT *rect);
// Paints the invalid windows of this window and its children now (sends
// WM_PAINT on this thread's windows). 1 or 0.
VEQ_API int pm_updateWindow(PM_HWND hwnd);
// Begins painting (inside WM_PAINT): a presentation space clipped to the
// invalid area and the window, the area in *update (may be null); the window
// becomes valid. 0 for an unknown window or an object window (a hidden
// window gets a PS; what it draws lands in its surface).
VEQ_API PM_HPS pm_beginPaint(PM_HWND hwnd, PM_RECT *update);
// Ends painting: frees the PS and shows the result on the screen.
VEQ_API int pm_endPaint(PM_HWND hwnd, PM_HPS ps);
// A presentation space of the whole window outside WM_PAINT; release it
// with pm_releasePS (which shows what was drawn).
VEQ_API PM_HPS pm_getPS(PM_HWND hwnd);
VEQ_API int pm_releasePS(PM_HWND hwnd, PM_HPS ps);
// Scrolls the contents of rect (null: the whole window) by dx, dy and
// invalidates the uncovered area. 1 or 0.
VEQ_API int pm_scrollWindow(PM_HWND hwnd, int32_t dx, int32_t dy,
                            const PM_RECT *rect);

// ---- Character-grid windows -------------------------------------------------
// A window that draws a grid of character cells declares it; its drawing
// code records what it writes, so that tests read the screen as text. Row 0
// is the top row. The copy is kept with every back end.

VEQ_API int pm_cellGridSet(PM_HWND hwnd, int32_t rows, int32_t cols,
                           int32_t cellCx, int32_t cellCy);
// Records `length` characters written from (row, col) with `attr`;
// characters beyond the row's end are cut. 1 or 0.
VEQ_API int pm_cellGridWrite(PM_HWND hwnd, int32_t row, int32_t col,
                             const char *text, int32_t length, uint32_t attr);
// Sets the cells of the block (inclusive corners) to ch with attr.
VEQ_API int pm_cellGridFill(PM_HWND hwnd, int32_t row0, int32_t col0,
                            int32_t row1, int32_t col1, char ch, uint32_t attr);
// Moves what the block (inclusive corners) holds by dRows, dCols (positive:
// down, right) inside the block, as a scroll of its pixels does; the cells
// the move uncovers become blanks of attribute 0. 1 or 0.
VEQ_API int pm_cellGridMove(PM_HWND hwnd, int32_t row0, int32_t col0, int32_t row1,
                            int32_t col1, int32_t dRows, int32_t dCols);
// A watcher sees every write of pm_cellGridWrite after it is recorded (the
// text as written, uncut), so that tests can follow what was on the screen
// in the middle of an operation. One at a time; null removes it.
typedef void (*PM_CELLWATCH)(PM_HWND hwnd, int32_t row, int32_t col, const char *text,
                             int32_t length, uint32_t attr, void *user);
VEQ_API void pm_cellGridWatch(PM_CELLWATCH watch, void *user);
// Copies count cells from (row, col): characters into text (NUL added, so
// text holds count + 1) and, when attrs is not null, attributes. The number
// of cells copied (cut at the row's end), -1 without a grid.
VEQ_API int32_t pm_cellGridRead(PM_HWND hwnd, int32_t row, int32_t col,
                                int32_t count, char *text, uint32_t *attrs);

// ---- Input injection and window images (tests; every back end) ---------------

// Moves the pointer to (x, y) in desktop coordinates and, unless msg is 0,
// delivers mouse message msg to the window under it (or the capture window).
VEQ_API int pm_headlessMouse(uint32_t msg, int32_t x, int32_t y, uint16_t kc);
// Delivers WM_CHAR to the focus window with these fields.
VEQ_API int pm_headlessKey(uint16_t flags, uint8_t scan, uint16_t ch, uint16_t vk);
// Delivers each character of the text as a WM_CHAR with KC_CHAR.
VEQ_API int pm_headlessChars(const char *text);
// Writes what the window shows (its area of the top-level surface) as PNG.
// 1 or 0.
VEQ_API int pm_headlessWritePng(PM_HWND hwnd, const char *path);
// ARGB of a pixel of the window (x, y in window coordinates); 0 outside.
VEQ_API uint32_t pm_headlessPixel(PM_HWND hwnd, int32_t x, int32_t y);
// Number of pm_alarm calls so far.
VEQ_API int32_t pm_headlessAlarms(void);

}  // extern "C"
