// The window and terminal handler: its state record, the list windows of
// the character grid, their window procedures, the drawing attribute and
// the display strings, the key FIFO and the small services around them.
//
// All of it runs on the thread that called vth_pmin (the window thread); the
// only entry points other threads may use are the posting ones (vth_ssig).
// Records live in the memory of the process only; nothing of them goes to
// disk or to other programs, except the display-string escapes, which are
// written with explicit byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/com.h"
#include "veq/pm.h"
#include "veq/tlv.h"

extern "C" {

struct HOI_DD;
struct VTH_LS;
struct VTH_MENU;
struct COM_POOLRQ;

// Private window messages of the handler's windows.
enum : uint32_t {
  VTH_WM_CLOSELIST = 0x1000,  // close the window's pop-up list
  VTH_WM_WAKE = 0x1001,       // wake-up: one byte 28 into the keyboard queue
  VTH_WM_READY = 0x1002,      // a worker thread finished its operation
  VTH_WM_SWITCHBACK = 0x1003, // switch-back callback with mp2
  VTH_WM_SIGNAL7 = 4212,      // dialogue signal 7 from another program
  VTH_WM_SIGNAL8 = 4213,
  VTH_WM_SIGNAL9 = 4214,
};

// System-menu item that switches to the next parallel dialogue.
enum : uint32_t { VTH_CMD_NEXTDIAL = 0x8009, VTH_CMD_PREVDIAL = 2 };

// Kinds of list windows.
enum : int32_t {
  VTH_KIND_PRIMARY = 0,
  VTH_KIND_TEXT = 1,
  VTH_KIND_LISTBOX = 2,
  VTH_KIND_MSGBOX = 4,
  VTH_KIND_DEBUG = 8,
  VTH_KIND_EXTERNAL = 0x1000,
  VTH_KIND_MODALEXT = 0x2000,
};

// Redisplay callback of a list window: redraws the virtual cells of rows
// first..last and columns firstCol..lastCol.
typedef int (*VTH_REDISP)(VTH_LS *ls, int32_t firstRow, int32_t lastRow, int32_t firstCol,
                          int32_t lastCol, intptr_t user1, intptr_t user2, intptr_t user3);
// Event callback (closing the primary window, dialog-box activation) and
// dialogue-operation callback.
typedef int (*VTH_EVPROC)(int event);
// Dialogue-switch callback: called with the second parameter of the
// switch-back message, which names the box (a pointer-sized value) whose
// dialogue the operator chose.
typedef int (*VTH_SWPROC)(PM_MP value);

// A list window: a frame whose client shows a grid of virtual lines and
// columns through a viewport, with fixed rows and columns that never scroll.
struct VTH_LS {
  VTH_LS *next, *prev;  // handler's list, most recently raised first
  PM_HWND frame, client;
  PM_HWND listBox;      // list-box control inside the client, if any
  PM_HPS ps;            // presentation space of the client while shown
  PM_RECT clientRect;   // (0, 0, width, height)
  PM_RECT pending;      // area left to repaint
  int32_t pendingMark;
  int32_t cellCx, cellCy, descender;  // cell geometry from the font
  int32_t fontHeight, fontWidth;      // font size asked for
  char face[32];                      // font face
  uint32_t fontFlags;                 // FATTR_SEL_* the logical font is made with (underscore)
  int32_t frameOn, frameWidth;        // cell frames
  int32_t cx, cy;                     // client size in pixels
  int32_t curRow, curCol;             // cursor cell
  int32_t firstLine, firstCol;        // scroll origin of the scrolling part
  int32_t fixTop, fixBottom, fixLeft, fixRight;
  int32_t extraLines, extraCols, extra2Lines, extra2Cols;
  uint32_t attr;                      // current drawing attribute
  int32_t foreSent, backSent;         // colours last sent, -256 none
  VTH_REDISP redisp;
  intptr_t user1, user2, user3;
  int32_t positioned;
  int32_t cellX, cellY;               // frame position in cells of the primary window
  int32_t visCols, visLines;
  int32_t prevCellX, prevCellY, prevVisCols, prevVisLines;
  int32_t virtLines, virtCols;
  int32_t kind;
  int32_t activationRefused;
  int32_t bottomOff, leftOff, cursorOff, frameMargin;
  int32_t noErase;
  int32_t textBottom, textRight;
  int32_t pointerShape;               // 0 normal, 2 special, 3 wait
  int32_t popupShown;
  int32_t inputState;                 // 1, 2, 5 accept clicks
  int32_t remV, remH;                 // pixel remainders
  int32_t minmaxPending;              // 1 minimise, 2 maximise, 3 restore
  int32_t lastLine, firstColumn, lastColumn;
  int32_t frameX, frameY, prevFrameX, prevFrameY;
  int32_t closing, sizeKnown;
  int32_t ptrX, ptrY;                 // last mouse position in the client
  int32_t modal;
  int32_t fkeyNo;
  int16_t mainDialNo, dialNo;
  int32_t blockMode;                  // 1 inside vth_blat
  int32_t blockRect[4];               // first row, first col, last row, last col
  int32_t inPaint;                    // rows and columns being repainted
  int32_t paintRange[4];
  int32_t lastScroll;                 // 0 none, 1 vertical, 2 horizontal
  int32_t cursorOn;
  int32_t placing;                    // 1 inside vth_opwi
  PM_HWND cursorOwner;                // window owning the text cursor while the focus is here
  PM_HWND disabledOwner;              // external frame a message box disabled while open
  PM_WNDPROC prevFrameProc;
  // Procedures the title-bar, system-menu and min/max subclasses replaced.
  PM_WNDPROC prevTitleProc, prevSysMenuProc, prevMinMaxProc;
  VTH_MENU *menus;                    // top-level menu nodes (action-bar entries)
  PM_RECT comboRect;                  // drop-down button of the last field frame (mouse hits)
  PM_RECT keptFrame;                  // the field frame remembered with its button
  int32_t abPos, abId;                // next action-bar position and id (2000 to 2999)
  // Soft-key push buttons (veq/vth_pb.h).
  struct VTH_PB *buttons;             // in creation order
  struct VTH_PB *curButton;           // the button with the default emphasis
  int32_t buttonCounter;              // 0 to 999: ids 1000 + counter
  int32_t buttonRows;                 // character rows the buttons take
  int32_t buttonFocus;                // 1 while a button has the focus
  int32_t relayout;                   // the last button went: lay out anew
  int32_t headerRows, footerRows, sbarRows;  // rows around a list box
  // List box of a list section or drop-down list (veq/vth_sipb.h).
  PM_WNDPROC lbPrevProc;
  uint32_t lbStyle;                   // 2 owner-drawn, + 1 multiple selection
  int32_t lbWidest;                   // widest item in pixels
  int32_t lbTopSet;                   // the top line was set since filling began
  void *ddBar;                        // soft-key bar of the drop-down list
  int32_t ddLineH, ddX, ddY, ddW, ddH;  // drop-down list geometry
  int32_t lbLineH;                    // list line height
  VTH_MENU *popupNode;                // the open popup menu
  // Scroll bars (vth_sbar): the bars' windows, children of the client, and
  // whether the window may have them (kinds 1 and 8 only use it). While
  // bars show, extraLines holds the rows the horizontal bar takes and
  // extraCols the columns the vertical bar takes; extra2Cols are columns
  // at the right edge that neither the grid nor the bar use.
  PM_HWND hScroll, vScroll;
  int32_t sbarAllowed;
  // A window of another code (vth_mels): the window whose procedure
  // vth_wext replaced, and that procedure.
  PM_HWND extWindow;
  PM_WNDPROC prevExtProc;
};

// What vth_gtwi reports of a list window.
struct VTH_WINFO {
  VTH_LS *win, *win2;          // the window, twice
  int32_t curLine, curCol;     // cursor cell
  int32_t firstLine, firstCol; // scroll origin
  int32_t lines, cols;         // visible lines + 2, visible columns + 2
  int32_t zero;
};

// The handler state: one per process (see vth_inal_glob).
struct VTH_GLOB {
  TLV_ADM *keyWork;       // key work handle
  uint8_t *keyBuf;        // type-ahead key buffer
  int32_t keyBufSize, keyBufLimit;
  uint8_t *scratch;       // 256 bytes
  int16_t signo;          // last value given to vth_ssig
  int32_t sendFlag;
  TLV_ADM *userKeys;      // user key table (buffer type 0xD409)
  int32_t optT;
  int16_t mainDialNo, dialNo;
  PM_HWND parent;         // parent of new list windows
  VTH_LS head;            // list head (next/prev only)
  VTH_LS *creating;       // window under creation
  VTH_LS *current;        // current list window
  VTH_LS *modalWin;       // window that keeps the focus
  PM_HPTR savedPointer;
  int32_t pointerSaved;
  PM_HPTR initialIcon, icon;
  PM_HAB hab;
  int32_t sysMenuBitmap;  // system bitmap of the list windows' system menus
  int32_t cellCx, cellCy; // customizing vt8, vt9
  // Keyboard queue: a ring of bytes.
  uint8_t *kbq;
  int32_t kbqSize, kbqRead, kbqWrite, kbqCount;
  uint8_t eventPending;
  VTH_LS *primary;
  int32_t screenCy, screenCx;
  int32_t inPeek;
  int32_t sizeWords[2];
  uint8_t pmMajor, pmMinor, pmRevision;
  VTH_EVPROC eventCb, dialopCb;
  VTH_SWPROC switchBackCb;
  int32_t exitEvent, menuEvent, dlgActEvent;
  int32_t cursorWidth;    // vt10
  PM_HWND activeFrame;
  int32_t active;
  int32_t poolLimit;      // object pool size in bytes (vt2)
  int32_t poolEntries;
  int32_t buttonsInhibited;
  int32_t timerHookSet;
  uint8_t focusChange;    // cleared when a list window gains or loses the focus
  uint32_t accel;         // the rewritten accelerator table (PM_HACCEL)
  PM_HSWITCH taskEntry;   // the process's task-list entry (of the primary frame)
  COM_POOLRQ *pool;       // the handler's object pool
  int (*timerHook)(VTH_GLOB *);
  int (*paintHook)(VTH_GLOB *);
  PM_HPTR specialPointer; // shown over windows of pointer shape 2 (0: none loaded)
  int32_t closes;         // close requests so far: WM_CLOSE of a list window or frame, WM_QUIT
  PM_HWND popupFrame;     // frame whose action bar holds the popup menus
  VTH_MENU *popupNode;    // the popup menu open now
  int32_t popupDone;      // a popup menu ended
  int32_t dlgMsg;         // dialog-message value (vth_dlgmsg)
  int32_t toolBarEvent, exitEvent2;  // tool-bar event value; spare
  int32_t lbId;           // list-box ids 5000 to 5999
};

// ---- State -------------------------------------------------------------------

// Allocate the handler state / the current record when absent: 0, or 51.
int vth_inal_glob(void);
int vth_inal_cur(void);
void vth_inal_freeGlob(void);
void vth_inal_freeCur(void);
// The handler state, null before vth_inal_glob.
VTH_GLOB *vth_glob(void);
// 1 when the handler state or its user function-key table is absent.
int vth_isclosed(void);
int vth_active(void);
VTH_GLOB *vth_activeOn(void);
VTH_GLOB *vth_activeOff(void);
// Buttons-inhibited byte of the current record: vth_buinh sets, vth_buenb clears.
void *vth_buenb(void);
void *vth_buinh(void);
int vth_buinhGet(void);
int vth_glob_isCtl3dLoaded(void);
int vth_sccp(const char *file);

// ---- Window-system session ---------------------------------------------------

// Version bytes of the window manager (0 without handler state).
int vth_pmin_major(void);
int vth_pmin_minor(void);
int vth_pmin_revision(void);
// Lets pending messages through; a WM_QUIT queues the close request 28, 8, 15
// and stays queued. Returns the handler state.
VTH_GLOB *vth_peek(void);

// ---- Row 8 of the runtime's handler table -------------------------------------

int vth_init(HOI_DD *dd);
int vth_kill(HOI_DD *dd);
int vth_open(HOI_DD *dd);
int vth_close(HOI_DD *dd);
int vth_receiv(HOI_DD *dd);
int vth_send(HOI_DD *dd);
// The row's value after the six operations, and the extension table.
enum : int { VTH_ROWVALUE = 6, VTH_EXTSIZE = 11 };
void *vth_ext(int index);
// Key conversion and function-key tables: veq/vth_key.h; the user key
// table: veq/vth_pool.h.
// The loaded user key table (null when none).
TLV_ADM *vth_userKeys(void);

// ---- Keyboard queue ----------------------------------------------------------

// mode > 0 writes length bytes of data repeat times (data null empties the
// queue); mode 0 reads a byte, mode < 0 peeks at it; -1 when empty.
int vth_pmkb(int mode, const void *data, int32_t length, int32_t repeat);

// Input hook and send-message hook of the handler's queue, installed by
// vth_init: both let every message pass (0).
int vth_ihok(PM_HAB hab, PM_QMSG *msg);
int vth_shok(PM_HAB hab, PM_QMSG *msg);

// ---- Key FIFO, pointer, timer, signal ------------------------------------------

int vth_fifo(int op, int32_t *value);
int vth_wait(int flag);
int vth_timer(int op, uint32_t id, uint32_t ms);
// Draws a system icon into the window at the cell (line, col): flags 0x8
// error, else 0x10 warning, else 0x2 question, else information. 1.
int vth_sptr(VTH_LS *ls, uint32_t flags, int32_t col, int32_t line);
// Capacity of the key FIFO in entries (0 before its first use).
size_t vth_fifoCapacity(void);

// ---- List windows ------------------------------------------------------------

VTH_LS *vth_oplsEx(const char *title, int32_t lines, int32_t cols, int32_t, int32_t, int32_t kind,
                   uint32_t *frameFlags, VTH_REDISP redisp, intptr_t u1, intptr_t u2, intptr_t u3);
VTH_LS *vth_opls(const char *title, int32_t lines, int32_t cols, int32_t, int32_t, int32_t kind,
                 VTH_REDISP redisp, intptr_t u1, intptr_t u2, intptr_t u3);
VTH_LS *vth_opwi(VTH_LS *ls, int32_t mode, int32_t, int32_t, int32_t line, int32_t col,
                 int32_t lines, int32_t cols);
int vth_szwi(VTH_LS *ls, int32_t line, int32_t col, int32_t lines, int32_t cols);
int vth_adls(VTH_LS *ls, int32_t dLines, int32_t dCols, int32_t atLine, int32_t atCol);
// Resizes the grid to lines x cols: the scrolling part takes the
// difference at its end, the fixed counts stay.
int vth_icls(VTH_LS *ls, int32_t lines, int32_t cols);
// Mode 2: the primary window's visible size at line 0, column 0; else the
// window's previous cell position and visible size. 1 or -1.
int vth_siwi(VTH_LS *ls, int32_t mode);
// Hides the window; vth_opwi shows it again.
int vth_clwi(VTH_LS *ls);
// Frees the record: a window of another code is unbound (its frame stays),
// any other frame is destroyed. Returns null.
VTH_LS *vth_frls(VTH_LS *ls);
// A list-window record for a window of another code (a dialog box, kind
// 0x3000; a plug-in control, 0x1000). With kind bit 0x1000 the record
// joins the handler's list as its top window and, unless the window's
// class name begins with '#', vth_wext is put in front of the window's
// procedure; a window inside a frame (class "#1") records that frame.
// vth_frls unbinds it and leaves the window. Null without memory.
VTH_LS *vth_mels(int32_t kind, PM_HWND window);
// Foreign-window procedure put in front of a window vth_mels records:
// while the window is disabled, a modal list window keeps the focus (the
// alarm sounds and the modal frame answers a focus-chain query); every
// message then goes to the window's own procedure.
PM_MR vth_wext(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
int vth_gtwi(VTH_LS *ls, VTH_WINFO *info);
int vth_viwi(VTH_LS *ls, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t curLine,
             int32_t curCol1, int32_t curCol2);
int vth_clls(VTH_LS *ls);
void vth_tpls(VTH_LS *ls);
VTH_LS *vth_lsTop(void);
VTH_LS *vth_gtls(PM_HWND hwnd);
VTH_LS *vth_gtls_top(int dialNo);
VTH_LS *vth_culs(void);
void vth_lsSetActive(VTH_LS *ls);
VTH_LS *vth_prls(void);
PM_HWND vth_gpwh(void);
PM_HWND vth_lsHwndClient(VTH_LS *ls);
PM_HWND vth_lsHwndFrame(VTH_LS *ls);
int vth_acwi(PM_HWND frame);
int vth_dewi(void);
uint32_t vth_gtat(VTH_LS *ls);
void vth_sfno(VTH_LS *ls, int32_t number);
int vth_mptr(VTH_LS *ls, int32_t shape);
// Converts comma-separated window-style words into frame flags; returns the
// end of the text.
const char *vth_wFlags(const char *text, uint32_t *flags);
// Resets the cascading placement counters (a new process starts with them at 0).
void vth_opwi_resetCascade(void);

// ---- Scroll bars ---------------------------------------------------------------

// Lays out the scroll bars of a window of kind 1 or 8 that allows them:
// a vertical bar while its virtual rows do not fit, a horizontal one while
// its virtual columns do not fit (each can make the other necessary);
// creates, places, sets and removes them; a removed bar scrolls the view
// back to its first row and column. 1.
int vth_sbar(VTH_LS *ls);
// Allows (1) or forbids (0) a window its scroll bars and lays them out
// anew; a new window has none until allowed. 1.
int vth_sbarAllow(VTH_LS *ls, int allowed);
// Disable or enable a window's horizontal or vertical bar: what the
// window-system call answers, the window itself when it has no such bar,
// null for no window.
void *vth_sbar_horDimm(VTH_LS *ls);
void *vth_sbar_horUndimm(VTH_LS *ls);
void *vth_sbar_verDimm(VTH_LS *ls);
void *vth_sbar_verUndimm(VTH_LS *ls);
// Ids of the bars inside the client.
enum : uint16_t { VTH_SBAR_VERT = 0x8007, VTH_SBAR_HORZ = 0x8008 };

// ---- Window procedures ---------------------------------------------------------

PM_MR vth_wp(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR vth_pwp(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR vth_wfrm(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Subclasses of a list window's title bar, system menu and min/max
// control: windows of another main dialogue let the pointer through (-1),
// windows of the current one below the top window of their second
// dialogue refuse it (-3); button 1 on another dialogue's window switches
// to that dialogue.
PM_MR vth_wfrm_titleBar(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR vth_wfrm_sysMenu(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
PM_MR vth_wfrm_minmax(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Installs the frame subclass and the three control subclasses of a list
// window, keeping the procedures they replace; the window, or null when the
// frame has no min/max control.
VTH_LS *vth_wfrm_subclass(VTH_LS *ls);
// Puts back what vth_wfrm_subclass replaced.
void vth_wfrm_unsubclass(VTH_LS *ls);
// Installs the event, dialogue-operation and switch-back callbacks.
void vth_evme_setCallbacks(VTH_EVPROC eventCb, VTH_EVPROC dialopCb, VTH_SWPROC switchBack);
// Wakes the event loop for a queued dialogue request: the dialogue-operation
// callback with the main dialogue number; 1, or 0 without a callback.
int vth_evme_dialOp(void);

// ---- Menus of the action bar ---------------------------------------------------

// A menu node: an item, a submenu (an action-bar entry when it has no
// parent) or a popup menu, showing soft keys of a bar.
enum : int16_t { VTH_MENU_ITEM = 2000, VTH_MENU_SUB = 3000, VTH_MENU_POPUP = 6000 };
enum : uint16_t { VTH_MENU_PLACEHOLDER = 0xFFFF };
struct VTH_MENU {
  VTH_MENU *next;       // next sibling
  PM_HWND menu;         // the submenu's menu window
  uint16_t id;          // item id in the parent menu
  uint16_t keyValue;    // soft-key value choosing sends; VTH_MENU_PLACEHOLDER
  VTH_LS *ls;           // the window the menu belongs to (the primary one)
  void *bar;            // soft-key bar whose keys it shows
  VTH_MENU *children;
  int16_t kind;
  int16_t nextPos;      // position and id of the next child, from 1
  VTH_MENU *parent;
  int16_t level;
  int16_t disabled;
};
// Adds a node: kind 2000 an item at the parent's next position (a
// separator for an empty label), kind 3000 a submenu (below the parent, or
// a new action-bar entry without one) holding the placeholder "******". A
// label starting with '_' is disabled (the '_' dropped), and so is
// everything below a disabled parent; check bit 0 checks an item. Null
// without the primary window's action bar or for other kinds.
VTH_MENU *vth_adme(int kind, PM_HWND unused, VTH_MENU *parent, const char *label, void *bar, uint16_t keyValue,
                   int check);
// Kind 0xFFFF removes the node's placeholders; any other empties it; kind
// 3000 on a submenu also removes the node itself. 1.
int vth_rmme(int kind, VTH_MENU *node);
// The node with that item id, searched depth first through submenus; null
// when none.
VTH_MENU *vth_seme(VTH_MENU *list, uint16_t id);
// The submenu or popup node showing menu window `menu`; null when none.
VTH_MENU *vth_menuOfWindow(VTH_MENU *list, PM_HWND menu);
// Kinds of vth_adme beyond items and submenus: 1 retitles the action-bar
// entry given as parent (its key value and bar too), 2 and 3 disable and
// enable the action-bar entry of a bar, 4000 adds a help item at the end of
// the action bar (id 0; returns null).
enum : int { VTH_ADME_TEXT = 1, VTH_ADME_DISABLE = 2, VTH_ADME_ENABLE = 3, VTH_ADME_HELP = 4000 };
// Removes every action-bar entry of every list window that shows the bar. 1.
int vth_rqme(void *bar);
// What 0 the node's bar, 1 its parent; else null.
void *vth_qyme(VTH_MENU *node, int what);
// Builds the nested submenus of a node (depth 7 or more: nothing): each
// child submenu's key is sent through skh_getkey (its "s" action switches
// the level), and its items are built on that level. 0.
int vth_sumenu(VTH_LS *ls, VTH_MENU *node, int depth);
// A popup menu node for a bar in the popup frame's action bar; it becomes
// the window's popup node (popup state 2). Null when it cannot be made.
VTH_MENU *vth_crme(int unused, VTH_LS *ls, void *bar, const PM_RECT *rect);
// Opens a node's menu at the rectangle (of the window; of the desktop for
// vth_acme_desktop): at its bottom edge, at its right edge less the cell
// height (at most 15). Input state 5. 1.
int vth_acme(int unused, VTH_LS *ls, VTH_MENU *node, const PM_RECT *rect);
int vth_acme_desktop(int unused, VTH_LS *ls, VTH_MENU *node, const PM_RECT *rect);
// Where the last vth_acme opened its menu (desktop coordinates).
void vth_acme_lastPoint(int32_t *x, int32_t *y);
// The popup frame: a bordered frame of the owner's client class with an
// action bar; 0 on failure. Its menu item 1000 ("top level") holds the
// popup menu.
PM_HWND vth_pume_CreateMenuHab(PM_HWND ownerFrame);
PM_HWND vth_pume_CreateMenu(PM_HWND popupFrame);
int vth_pume_ActivateMenu(PM_HWND popupFrame, int unused, int32_t x, int32_t y);
int vth_pume_DeactivateMenu(PM_HWND popupFrame);
int vth_pume_DestroyMenu(int unused, PM_HWND menu);
int vth_pume_DestroyMenuHab(PM_HWND popupFrame);
// Returns its value.
intptr_t vth_drme(intptr_t value);
// Closes a popup node (vth_rmme of any kind on a popup node does this).
void vth_closePopup(VTH_MENU *node);
// Event hooks: each setter returns the previous value.
VTH_EVPROC vth_evme_callBack(VTH_EVPROC proc);
VTH_EVPROC vth_evme_dialopBack(VTH_EVPROC proc);
VTH_SWPROC vth_evme_switchBack(VTH_SWPROC proc);
int32_t vth_evme_exit(int32_t value);
int32_t vth_evme_menu(int32_t value);
int32_t vth_evme_toolBar(int32_t value);
int32_t vth_evme_activDB(int32_t value);
// Stores the dialog-message value; the handler state.
VTH_GLOB *vth_dlgmsg(int32_t value);

// ---- Attributes, text, drawing ---------------------------------------------------

uint32_t vth_xtat(uint8_t byte);
uint32_t vth_shat(uint32_t attr);
int vth_puat(VTH_LS *ls, int op, uint32_t attr);
// Makes the window's logical font underscore or not as its attribute asks,
// re-creating it in ps (the window's paint space, or 0 for none) when that
// changes; on failure the font and its attributes stay as they were.
void vth_fontUnderscore(VTH_LS *ls, PM_HPS ps);
int vth_geat(VTH_LS *ls, int op, uint8_t attrByte, uint8_t backByte, int32_t len1,
             const uint8_t *ext1, int32_t len2, const uint8_t *ext2);
// Colours of a drawing attribute (window-manager colour indexes) and
// whether it underscores.
void vth_attrColours(uint32_t attr, int32_t *fore, int32_t *back, int *underscore);
uint8_t *vth_bpat(uint8_t *buf, uint8_t attrByte, int32_t len, const uint8_t *ext);
uint8_t *vth_bpcu(uint8_t *buf, int32_t row, int32_t col);
int vth_geds(VTH_LS *ls, int mode, int32_t row, int32_t col, const char *text, int32_t length);
int vth_ltor(VTH_LS *ls, int32_t *row, int32_t *col);
int vth_blcl(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1);
int vth_blat(VTH_LS *ls, int op, int32_t r0, int32_t c0, int32_t r1, int32_t c1, uint32_t attr);
int vth_blsc(VTH_LS *ls, int dir, int32_t count, int32_t r0, int32_t c0, int32_t r1, int32_t c1);
// Moves the contents of the visible cells r0..r1, c0..c1 by dRows, dCols
// inside that block, on the cell copy; what the block uncovers is blanked.
void vth_gridShift(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1, int32_t dRows, int32_t dCols);
// Maps a block of virtual cells (in place) to the visible cells that show
// it; with a rectangle, its pixels (vth_blde). -1 when none is visible.
int vth_bllr(int mode, VTH_LS *ls, int32_t *r0, int32_t *c0, int32_t *r1, int32_t *c1, PM_RECT *rect);
// Pixel rectangle of visible cells: modes 1 and 3 take in the cell frames,
// mode 2 one pixel around them and is not clipped to the text area. -1 when empty.
int vth_blde(int mode, VTH_LS *ls, int32_t vr0, int32_t vc0, int32_t vr1, int32_t vc1, PM_RECT *rect);
// Text regions: one line from c0 to c1, or line r0 from c0 on, the lines
// between and line r1 whole.
int vth_rgcl(VTH_LS *ls, int32_t r0, int32_t c0, int32_t r1, int32_t c1);
int vth_rgat(VTH_LS *ls, int op, int32_t r0, int32_t c0, int32_t r1, int32_t c1, uint32_t attr);
// Background over the cell-frame strips above and below a text written
// from pos (the bottom-left corner of its first cell).
int vth_geer(VTH_LS *ls, const PM_POINT *pos, int32_t length);
// WM_VSCROLL / WM_HSCROLL: code 1 one back, 2 one on, 3 a page back, 4 a
// page on, 6 to position (first scrolled line or column).
int vth_scroll(VTH_LS *ls, uint32_t msg, int32_t position, int32_t code);
int vth_bowi(VTH_LS *ls, int32_t top, int32_t bottom, int32_t left, int32_t right);
// Field frame around cells: solid (0x1) or dotted, none with 0x8 or with
// cell frames off outside the primary window; 0x10 / 0x20 add the
// drop-down button on the right (0x20 two pixels further, 0x40 pressed,
// 0x100 keeps the frame too); 0x80 only asks whether the last mouse
// position lies in the kept button (1) or not (0); flags 2 only invalidate.
int vth_frame(VTH_LS *ls, uint32_t flags, int32_t row, int32_t col, int32_t height, int32_t width);
// Draws the drop-down button at rect of the window, pressed or released;
// pressed, it drops down the soft keys' list (without one it is drawn
// released again). 1.
int vth_combo(VTH_LS *ls, int pressed, const PM_RECT *rect);
int vth_gegr(VTH_LS *ls, PM_HPS ps, const PM_POINT *pos, int32_t length, const uint8_t *codes);
int vth_cufu(VTH_LS *ls, int op, int32_t row, int32_t col);
// Moves the window's text cursor to its cursor cell and shows it, when the
// window owns the cursor, its cursor is on and the cell is visible; else
// hides it. 1 when shown.
int vth_cursorPlace(VTH_LS *ls);
// Rewrites the frame's accelerator table (Alt with space or F4 to F9
// becomes Ctrl; Ctrl+Shift+F6 gives command 2), attaches it to the frame
// and keeps it for the list windows opened later. 1, or 0 when the frame
// has no table or memory runs out (then the handler keeps none).
int vth_accelRewrite(PM_HWND frame);
// At open of a list window other than the primary one: its system menu
// gets "N~ext\tCtrl+F6" (and "Ctrl+" for "Alt+"), its frame the table.
void vth_acc_listFrame(VTH_LS *ls);
// Paints the window (WM_PAINT): 0, or all bits set for default processing.
PM_MR vth_paint(VTH_LS *ls);
int vth_ptit(const char *title);
int vth_stxt(int op, const char *text);
int vth_tiwi(VTH_LS *ls, const char *text);
// Shows the guidance text (at most 255 characters; length 0: up to the
// NUL) on the bottom line of the primary window, kept as the current
// parallel dialogue's; an empty text erases the line. 1.
int vth_guid(const char *text, int32_t length);
// Draws the kept guidance line again within the area of the primary
// window (its WM_PAINT).
void vth_guidRedraw(const PM_RECT *area);
int vth_guir(void);

// ---- Fonts ---------------------------------------------------------------------

int vth_font(int op, VTH_LS *ls, const char *spec, char *result, int32_t size);

// ---- Parallel dialogues ------------------------------------------------------------

int vth_icon(const char *name);
// The task text of the current parallel dialogue, shown in the process's
// task-list entry (made for the primary frame; none without terminal I/O).
int vth_task(const char *text);
// Removes the process's task-list entry.
void vth_taskRemove(void);
void vth_dial_BringDialSetWindowsToTop(int dialNo);
// The text shown in the task list for the current parallel dialogue.
const char *vth_taskText(void);
// The icon file last loaded for the current parallel dialogue ("" for the
// frame's initial icon).
const char *vth_iconName(void);
// The guidance text of the current parallel dialogue: keep it, or the one
// kept ("" without a parallel dialogue).
void vth_guidKeep(const char *text);
const char *vth_guidText(void);

}  // extern "C"
