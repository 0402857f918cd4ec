// The standard controls of veqpm and what is built from them: class numbers
// and names, styles, messages and notifications of the frame, static,
// button, entry field, multi-line entry, list box, combo box, scroll bar,
// slider, spin button and value set; menus, popup menus and accelerator
// tables; dialogs from an in-memory template; message boxes; the clipboard.
//
// Conventions the callers rely on:
// - A predefined class is named '#' and its decimal number ("#6" is the
//   entry field); the WC_* macros are those names, WCN_* the numbers.
// - Controls tell their owner (the parent when there is no owner) what
//   happened with WM_CONTROL: mp1 = id | notification << 16, mp2 = the
//   control's handle unless the notification says otherwise. Push buttons
//   send WM_COMMAND instead (mp1 = id, mp2 = CMDSRC_PUSHBUTTON | 1 << 16
//   when the click came from the mouse), or WM_SYSCOMMAND / WM_HELP with
//   BS_SYSCOMMAND / BS_HELP.
// - "MPFROM2SHORT(a, b)" below means (a & 0xFFFF) | (b & 0xFFFF) << 16.
// - Controls draw with the presentation space's default font (the "System"
//   face, 16 pixels); dialog units come from its average character width
//   (x units are quarters of it) and maximum baseline extent (y units are
//   eighths of it): see pm_ctlQueryCharBox.
// - Texts are 8-bit in the code page of the caller (850 by default).
// - The constants are typed constexpr values rather than enumerators so that
//   they combine with the WS_* styles without mixing enumeration types.
//
// The classes are registered for the calling thread's process by
// pm_ctlRegisterAll (idempotent; called by pm_createMsgQueue and by the
// functions below that create controls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"
#include "veq/pm.h"
#include "veq/pm_types.h"

extern "C" {

typedef uint32_t PM_HACCEL;  // accelerator table
typedef uint32_t PM_ATOM;    // clipboard format / atom (0 = none)

// ---- Classes -----------------------------------------------------------------

inline constexpr uint32_t WCN_FRAME = 1;
inline constexpr uint32_t WCN_COMBOBOX = 2;
inline constexpr uint32_t WCN_BUTTON = 3;
inline constexpr uint32_t WCN_MENU = 4;
inline constexpr uint32_t WCN_STATIC = 5;
inline constexpr uint32_t WCN_ENTRYFIELD = 6;
inline constexpr uint32_t WCN_LISTBOX = 7;
inline constexpr uint32_t WCN_SCROLLBAR = 8;
inline constexpr uint32_t WCN_TITLEBAR = 9;
inline constexpr uint32_t WCN_MLE = 10;
inline constexpr uint32_t WCN_SPINBUTTON = 32;
inline constexpr uint32_t WCN_SLIDER = 38;
inline constexpr uint32_t WCN_VALUESET = 39;
#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_TITLEBAR "#9"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_SLIDER "#38"
#define WC_VALUESET "#39"

// Registers every control class (once per process; later calls do nothing).
// 1, or 0 when the thread has no anchor block.
VEQ_API int pm_ctlRegisterAll(PM_HAB hab);
// The class number of a window of a predefined class ("#n"), 0 otherwise.
VEQ_API uint32_t pm_ctlClassNumber(PM_HWND hwnd);
// Average character width (cx) and maximum baseline extent (cy) of the
// controls' font: the base of dialog units. 1 or 0.
VEQ_API int pm_ctlQueryCharBox(PM_SIZE *box);

// ---- Window styles and messages shared by the controls -------------------------

inline constexpr uint32_t WS_GROUP = 0x00010000u;  // first control of a group (cursor keys stay inside)
inline constexpr uint32_t WS_TABSTOP = 0x00020000u;  // Tab stops here
inline constexpr uint32_t WS_MULTISELECT = 0x00040000u;

inline constexpr uint32_t WM_SETWINDOWPARAMS = 0x000B;  // mp1 PM_WNDPARAMS*
inline constexpr uint32_t WM_QUERYWINDOWPARAMS = 0x000C;  // mp1 PM_WNDPARAMS*
inline constexpr uint32_t WM_DRAWITEM = 0x0036;  // owner-drawn item: mp1 id, mp2 PM_OWNERITEM*; 1 = drawn
inline constexpr uint32_t WM_MEASUREITEM = 0x0037;  // mp1 id, mp2 item index; result item height
inline constexpr uint32_t WM_QUERYDLGCODE = 0x003A;  // result DLGC_* of the control
inline constexpr uint32_t WM_INITDLG = 0x003B;  // mp1 focus window, mp2 create params; 1 = focus set by the procedure
inline constexpr uint32_t WM_MATCHMNEMONIC = 0x003D;  // mp1 the character; 1 when the control's text has it after '~'
inline constexpr uint32_t WM_FORMATFRAME = 0x0041;
inline constexpr uint32_t WM_MINMAXFRAME = 0x0046;  // to a frame's client before minimise, maximise or restore: mp1 PM_SWP* of the change (fl the new WS_ bits); 1 refuses
inline constexpr uint32_t WM_SETICON = 0x0047;  // frames: mp1 the icon (0 none); 1
inline constexpr uint32_t WM_QUERYICON = 0x0048;  // frames: the icon set last, 0 none
inline constexpr uint32_t WM_SETACCELTABLE = 0x0049;
inline constexpr uint32_t WM_QUERYACCELTABLE = 0x004A;
inline constexpr uint32_t WM_TRANSLATEACCEL = 0x004B;  // mp1 PM_QMSG*; 1 when it became a command
inline constexpr uint32_t WM_NEXTMENU = 0x004E;
inline constexpr uint32_t WM_PRESPARAMCHANGED = 0x00F5;

// WM_SETWINDOWPARAMS: pm_setWindowText sends it (WPM_TEXT, the new text)
// after storing the text, so that controls and their subclasses see every
// change. WM_QUERYWINDOWPARAMS: what fsStatus names is queried.
inline constexpr uint32_t WPM_TEXT = 0x0001;
inline constexpr uint32_t WPM_CTLDATA = 0x0004;
inline constexpr uint32_t WPM_PRESPARAMS = 0x0008;
inline constexpr uint32_t WPM_CCHTEXT = 0x0002;
inline constexpr uint32_t WPM_CBCTLDATA = 0x0010;
inline constexpr uint32_t WPM_CBPRESPARAMS = 0x0020;
struct PM_WNDPARAMS {
  uint32_t fsStatus;
  uint32_t cchText;
  char *pszText;
  uint32_t cbPresParams;
  void *pPresParams;
  uint32_t cbCtlData;
  void *pCtlData;
};

// WM_QUERYDLGCODE results.
inline constexpr uint32_t DLGC_ENTRYFIELD = 0x0001;
inline constexpr uint32_t DLGC_BUTTON = 0x0002;
inline constexpr uint32_t DLGC_RADIOBUTTON = 0x0004;
inline constexpr uint32_t DLGC_STATIC = 0x0008;
inline constexpr uint32_t DLGC_DEFAULT = 0x0010;  // the default push button
inline constexpr uint32_t DLGC_PUSHBUTTON = 0x0020;
inline constexpr uint32_t DLGC_CHECKBOX = 0x0040;
inline constexpr uint32_t DLGC_SCROLLBAR = 0x0080;
inline constexpr uint32_t DLGC_MENU = 0x0100;
inline constexpr uint32_t DLGC_TABONCLICK = 0x0200;
inline constexpr uint32_t DLGC_MLE = 0x0400;  // takes Tab / Enter / cursor keys itself

// Sources of WM_COMMAND (low word of mp2); the high word is 1 when the mouse
// caused it.
inline constexpr uint32_t CMDSRC_OTHER = 0;
inline constexpr uint32_t CMDSRC_PUSHBUTTON = 1;
inline constexpr uint32_t CMDSRC_MENU = 2;
inline constexpr uint32_t CMDSRC_ACCELERATOR = 3;

// Owner-drawn items (list box, menu, value set): WM_DRAWITEM's mp2.
struct PM_OWNERITEM {
  PM_HWND hwnd;       // the control
  PM_HPS hps;         // PS of the control, already clipped to rclItem
  uint32_t fsState;   // 1 = selected / hilited
  uint32_t fsAttribute;
  uint32_t fsStateOld;
  uint32_t fsAttributeOld;
  PM_RECT rclItem;    // the item's rectangle in the control
  int32_t idItem;     // item index (list box) or id (menu)
  uintptr_t hItem;    // item handle
};

// ---- Frame -------------------------------------------------------------------

// Frame creation flags (PM_FRAMECDATA.flCreateFlags, pm_createStdWindow).
inline constexpr uint32_t FCF_TITLEBAR = 0x00000001;
inline constexpr uint32_t FCF_SYSMENU = 0x00000002;
inline constexpr uint32_t FCF_MENU = 0x00000004;
inline constexpr uint32_t FCF_SIZEBORDER = 0x00000008;
inline constexpr uint32_t FCF_MINBUTTON = 0x00000010;
inline constexpr uint32_t FCF_MAXBUTTON = 0x00000020;
inline constexpr uint32_t FCF_MINMAX = 0x00000030;
inline constexpr uint32_t FCF_VERTSCROLL = 0x00000040;
inline constexpr uint32_t FCF_HORZSCROLL = 0x00000080;
inline constexpr uint32_t FCF_DLGBORDER = 0x00000100;
inline constexpr uint32_t FCF_BORDER = 0x00000200;
inline constexpr uint32_t FCF_SHELLPOSITION = 0x00000400;
inline constexpr uint32_t FCF_TASKLIST = 0x00000800;
inline constexpr uint32_t FCF_NOBYTEALIGN = 0x00001000;
inline constexpr uint32_t FCF_ICON = 0x00004000;
inline constexpr uint32_t FCF_ACCELTABLE = 0x00008000;
inline constexpr uint32_t FCF_SYSMODAL = 0x00010000;
inline constexpr uint32_t FCF_STANDARD = 0x0000CC3F;
// Frame styles (low word of the frame's window style).
inline constexpr uint32_t FS_ICON = 0x0001;
inline constexpr uint32_t FS_ACCELTABLE = 0x0002;
inline constexpr uint32_t FS_SHELLPOSITION = 0x0004;
inline constexpr uint32_t FS_TASKLIST = 0x0008;
inline constexpr uint32_t FS_NOBYTEALIGN = 0x0010;
inline constexpr uint32_t FS_NOMOVEWITHOWNER = 0x0020;
inline constexpr uint32_t FS_SYSMODAL = 0x0040;
inline constexpr uint32_t FS_DLGBORDER = 0x0080;
inline constexpr uint32_t FS_BORDER = 0x0100;
inline constexpr uint32_t FS_SCREENALIGN = 0x0200;
inline constexpr uint32_t FS_MOUSEALIGN = 0x0400;
inline constexpr uint32_t FS_SIZEBORDER = 0x0800;
inline constexpr uint32_t FS_AUTOICON = 0x1000;
// Ids of the frame's controls (pm_windowFromId(frame, FID_...)).
inline constexpr uint32_t FID_SYSMENU = 0x8002;
inline constexpr uint32_t FID_TITLEBAR = 0x8003;
inline constexpr uint32_t FID_MINMAX = 0x8004;
inline constexpr uint32_t FID_MENU = 0x8005;
inline constexpr uint32_t FID_VERTSCROLL = 0x8006;
inline constexpr uint32_t FID_HORZSCROLL = 0x8007;
inline constexpr uint32_t FID_CLIENT = 0x8008;
// WM_SYSCOMMAND commands (mp1), from the system menu, the min/max buttons
// and the keyboard.
inline constexpr uint32_t SC_SIZE = 0x8000;
inline constexpr uint32_t SC_MOVE = 0x8001;
inline constexpr uint32_t SC_MINIMIZE = 0x8002;
inline constexpr uint32_t SC_MAXIMIZE = 0x8003;
inline constexpr uint32_t SC_CLOSE = 0x8004;  // the frame sends WM_CLOSE to its client (or itself)
inline constexpr uint32_t SC_NEXT = 0x8005;
inline constexpr uint32_t SC_APPMENU = 0x8006;
inline constexpr uint32_t SC_SYSMENU = 0x8007;
inline constexpr uint32_t SC_RESTORE = 0x8008;
// Frame creation data (pm_createWindow's ctlData for WC_FRAME).
struct PM_FRAMECDATA {
  uint16_t cb;             // sizeof(PM_FRAMECDATA)
  uint32_t flCreateFlags;  // FCF_*
  uint16_t hmodResources;
  uint16_t idResources;
};
// A frame with the controls that flCreateFlags names and, when clientClass
// is not null, a client window of that class (id FID_CLIENT) filling the
// frame's inside; *client gets it (may be null). The frame's text is the
// title. 0 on failure.
VEQ_API PM_HWND pm_createStdWindow(PM_HWND parent, uint32_t frameStyle,
                                   uint32_t *createFlags, const char *clientClass,
                                   const char *title, uint32_t clientStyle,
                                   uint32_t id, PM_HWND *client);
// Title bar height and border width the frame uses (pixels).
inline constexpr int32_t PM_CTL_TITLE_CY = 20;
inline constexpr int32_t PM_CTL_BORDER_CX = 2;
inline constexpr int32_t PM_CTL_DLGBORDER_CX = 3;
// The frame's inside (client rectangle) in frame coordinates. 1 or 0.
VEQ_API int pm_frameClientRect(PM_HWND frame, PM_RECT *rect);

// ---- Static ----------------------------------------------------------------------

inline constexpr uint32_t SS_TEXT = 0x0001;  // text drawn with the DT_* flags of the style
inline constexpr uint32_t SS_GROUPBOX = 0x0002;
inline constexpr uint32_t SS_ICON = 0x0003;  // icon: SM_SETHANDLE with a PM_HPTR
inline constexpr uint32_t SS_BITMAP = 0x0004;  // bitmap: SM_SETHANDLE with a PM_HBM
inline constexpr uint32_t SS_FGNDRECT = 0x0005;
inline constexpr uint32_t SS_HALFTONERECT = 0x0006;
inline constexpr uint32_t SS_BKGNDRECT = 0x0007;
inline constexpr uint32_t SS_FGNDFRAME = 0x0008;
inline constexpr uint32_t SS_HALFTONEFRAME = 0x0009;
inline constexpr uint32_t SS_BKGNDFRAME = 0x000A;
inline constexpr uint32_t SS_SYSICON = 0x000B;
inline constexpr uint32_t SS_AUTOSIZE = 0x0040;
inline constexpr uint32_t SM_SETHANDLE = 0x0100;  // mp1 icon or bitmap handle; result the old one
inline constexpr uint32_t SM_QUERYHANDLE = 0x0101;

// ---- Buttons ----------------------------------------------------------------------

inline constexpr uint32_t BS_PUSHBUTTON = 0;
inline constexpr uint32_t BS_CHECKBOX = 1;
inline constexpr uint32_t BS_AUTOCHECKBOX = 2;
inline constexpr uint32_t BS_RADIOBUTTON = 3;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 4;
inline constexpr uint32_t BS_3STATE = 5;
inline constexpr uint32_t BS_AUTO3STATE = 6;
inline constexpr uint32_t BS_USERBUTTON = 7;
inline constexpr uint32_t BS_PRIMARYSTYLES = 0x000F;
inline constexpr uint32_t BS_BITMAP = 0x0040;
inline constexpr uint32_t BS_ICON = 0x0080;
inline constexpr uint32_t BS_HELP = 0x0100;  // a click sends WM_HELP instead of WM_COMMAND
inline constexpr uint32_t BS_SYSCOMMAND = 0x0200;  // a click sends WM_SYSCOMMAND
inline constexpr uint32_t BS_DEFAULT = 0x0400;  // the default push button (thick border)
inline constexpr uint32_t BS_NOPOINTERFOCUS = 0x0800;
inline constexpr uint32_t BS_NOBORDER = 0x1000;
inline constexpr uint32_t BS_NOCURSORSELECT = 0x2000;
inline constexpr uint32_t BS_AUTOSIZE = 0x4000;
inline constexpr uint32_t BM_CLICK = 0x0120;  // mp1 1 = up click only; acts as a mouse click
inline constexpr uint32_t BM_QUERYCHECKINDEX = 0x0121;  // index of the checked radio button of the group, -1
inline constexpr uint32_t BM_QUERYHILITE = 0x0122;
inline constexpr uint32_t BM_SETHILITE = 0x0123;  // mp1 1 / 0
inline constexpr uint32_t BM_QUERYCHECK = 0x0124;  // 0, 1, 2 (indeterminate)
inline constexpr uint32_t BM_SETCHECK = 0x0125;  // mp1 state; result the old state
inline constexpr uint32_t BM_SETDEFAULT = 0x0126;  // mp1 1 / 0: gives or takes BS_DEFAULT
// WM_CONTROL notifications of check boxes, radio buttons and user buttons.
inline constexpr uint32_t BN_CLICKED = 1;
inline constexpr uint32_t BN_DBLCLICKED = 2;
inline constexpr uint32_t BN_PAINT = 3;  // user button: mp2 PM_USERBUTTON*
// States of a user button (PM_USERBUTTON.fsState).
inline constexpr uint32_t BDS_HILITED = 0x0100;
inline constexpr uint32_t BDS_DISABLED = 0x0200;
inline constexpr uint32_t BDS_DEFAULT = 0x0400;
struct PM_USERBUTTON {
  PM_HWND hwnd;
  PM_HPS hps;
  uint32_t fsState;
  uint32_t fsStateOld;
};

// ---- Entry field ------------------------------------------------------------------

inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_CENTER = 0x0001;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_AUTOSCROLL = 0x0004;
inline constexpr uint32_t ES_MARGIN = 0x0008;
inline constexpr uint32_t ES_AUTOTAB = 0x0010;  // a full field moves the focus to the next tab stop
inline constexpr uint32_t ES_READONLY = 0x0020;
inline constexpr uint32_t ES_COMMAND = 0x0040;
inline constexpr uint32_t ES_UNREADABLE = 0x0080;  // shows '*' for each character
inline constexpr uint32_t ES_AUTOSIZE = 0x0200;
inline constexpr uint32_t EM_QUERYCHANGED = 0x0140;  // 1 when changed since the last query
inline constexpr uint32_t EM_QUERYSEL = 0x0141;  // MPFROM2SHORT(first, last + 1)
inline constexpr uint32_t EM_SETSEL = 0x0142;  // mp1 MPFROM2SHORT(first, end); 0xFFFF = the text length
inline constexpr uint32_t EM_SETTEXTLIMIT = 0x0143;  // mp1 maximum number of characters (default 32)
inline constexpr uint32_t EM_CUT = 0x0144;
inline constexpr uint32_t EM_COPY = 0x0145;
inline constexpr uint32_t EM_CLEAR = 0x0146;
inline constexpr uint32_t EM_PASTE = 0x0147;
inline constexpr uint32_t EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr uint32_t EM_SETFIRSTCHAR = 0x0149;
inline constexpr uint32_t EM_QUERYREADONLY = 0x014A;
inline constexpr uint32_t EM_SETREADONLY = 0x014B;  // mp1 1 / 0; result the old state
inline constexpr uint32_t EM_SETINSERTMODE = 0x014C;  // mp1 1 insert / 0 overwrite; result the old mode
inline constexpr uint32_t EN_SETFOCUS = 0x0001;
inline constexpr uint32_t EN_KILLFOCUS = 0x0002;
inline constexpr uint32_t EN_CHANGE = 0x0004;
inline constexpr uint32_t EN_SCROLL = 0x0008;
inline constexpr uint32_t EN_MEMERROR = 0x0010;
inline constexpr uint32_t EN_OVERFLOW = 0x0020;  // typed or pasted text did not fit the limit; the owner may raise it and answer 1 to have it tried again
inline constexpr uint32_t EN_INSERTMODETOGGLE = 0x0040;
// Entry field creation data (optional ctlData).
struct PM_ENTRYFDATA {
  uint16_t cb;
  uint16_t cchEditLimit;
  uint16_t ichMinSel;
  uint16_t ichMaxSel;
};
inline constexpr uint32_t PM_EF_DEFAULT_LIMIT = 32;

// ---- Multi-line entry ---------------------------------------------------------------

inline constexpr uint32_t MLS_WORDWRAP = 0x0001;
inline constexpr uint32_t MLS_BORDER = 0x0002;
inline constexpr uint32_t MLS_VSCROLL = 0x0004;
inline constexpr uint32_t MLS_HSCROLL = 0x0008;
inline constexpr uint32_t MLS_READONLY = 0x0010;
inline constexpr uint32_t MLS_IGNORETAB = 0x0020;
inline constexpr uint32_t MLS_DISABLEUNDO = 0x0040;
// Offsets are character offsets into the text, whose lines end with "\n"
// (one character); the window text gives the lines with "\r\n" and a text
// set from outside may use either. MLM_CUT / MLM_COPY / MLM_PASTE and
// EM_CUT / EM_COPY / EM_PASTE use the clipboard's CF_TEXT (Shift+Delete,
// Ctrl+Insert, Shift+Insert); an ES_UNREADABLE field does not copy.
inline constexpr uint32_t MLM_SETTEXTLIMIT = 0x01B0;  // mp1 limit (-1: none)
inline constexpr uint32_t MLM_QUERYTEXTLIMIT = 0x01B1;
inline constexpr uint32_t MLM_SETWRAP = 0x01B4;
inline constexpr uint32_t MLM_QUERYWRAP = 0x01B5;
inline constexpr uint32_t MLM_SETREADONLY = 0x01B8;
inline constexpr uint32_t MLM_QUERYREADONLY = 0x01B9;
inline constexpr uint32_t MLM_QUERYCHANGED = 0x01BA;
inline constexpr uint32_t MLM_SETCHANGED = 0x01BB;
inline constexpr uint32_t MLM_QUERYLINECOUNT = 0x01BC;
inline constexpr uint32_t MLM_CHARFROMLINE = 0x01BD;  // mp1 line (-1: the cursor's); offset of its first character
inline constexpr uint32_t MLM_LINEFROMCHAR = 0x01BE;  // mp1 offset; line number
inline constexpr uint32_t MLM_QUERYLINELENGTH = 0x01BF;  // mp1 offset of a line's first character
inline constexpr uint32_t MLM_QUERYTEXTLENGTH = 0x01C0;
inline constexpr uint32_t MLM_DELETE = 0x01C6;  // mp1 offset, mp2 count
inline constexpr uint32_t MLM_INSERT = 0x01C9;  // mp1 const char*: replaces the selection
inline constexpr uint32_t MLM_SETSEL = 0x01CA;  // mp1 anchor, mp2 cursor
inline constexpr uint32_t MLM_QUERYSEL = 0x01CB;  // mp1 MLFQS_*
inline constexpr uint32_t MLM_QUERYSELTEXT = 0x01CC;  // mp1 char* buffer (large enough); the length
inline constexpr uint32_t MLM_QUERYUNDO = 0x01CD;
inline constexpr uint32_t MLM_UNDO = 0x01CE;
inline constexpr uint32_t MLM_RESETUNDO = 0x01CF;
inline constexpr uint32_t MLM_QUERYFIRSTCHAR = 0x01D6;
inline constexpr uint32_t MLM_SETFIRSTCHAR = 0x01D7;
inline constexpr uint32_t MLM_CUT = 0x01D8;
inline constexpr uint32_t MLM_COPY = 0x01D9;
inline constexpr uint32_t MLM_PASTE = 0x01DA;
inline constexpr uint32_t MLM_CLEAR = 0x01DB;
inline constexpr uint32_t MLFQS_MINSEL = 0;
inline constexpr uint32_t MLFQS_MAXSEL = 1;
inline constexpr uint32_t MLFQS_ANCHORSEL = 2;
inline constexpr uint32_t MLFQS_CURSORSEL = 3;
inline constexpr uint32_t MLN_OVERFLOW = 0x0001;
inline constexpr uint32_t MLN_PIXHORZOVERFLOW = 0x0002;
inline constexpr uint32_t MLN_PIXVERTOVERFLOW = 0x0003;
inline constexpr uint32_t MLN_TEXTOVERFLOW = 0x0004;
inline constexpr uint32_t MLN_VSCROLL = 0x0005;
inline constexpr uint32_t MLN_HSCROLL = 0x0006;
inline constexpr uint32_t MLN_CHANGE = 0x0007;
inline constexpr uint32_t MLN_SETFOCUS = 0x0008;
inline constexpr uint32_t MLN_KILLFOCUS = 0x0009;
inline constexpr uint32_t MLN_MEMERROR = 0x000C;
inline constexpr uint32_t MLN_UNDOOVERFLOW = 0x000D;
inline constexpr uint32_t MLN_CLPBDFAIL = 0x000F;

// ---- List box -----------------------------------------------------------------------

inline constexpr uint32_t LS_MULTIPLESEL = 0x0001;
inline constexpr uint32_t LS_OWNERDRAW = 0x0002;  // items drawn by the owner (WM_DRAWITEM / WM_MEASUREITEM)
inline constexpr uint32_t LS_NOADJUSTPOS = 0x0004;
inline constexpr uint32_t LS_HORZSCROLL = 0x0008;
inline constexpr uint32_t LS_EXTENDEDSEL = 0x0010;
inline constexpr uint32_t LM_QUERYITEMCOUNT = 0x0160;
inline constexpr uint32_t LM_INSERTITEM = 0x0161;  // mp1 index or LIT_END / LIT_SORT*, mp2 text; the index or LIT_ERROR / LIT_MEMERROR
inline constexpr uint32_t LM_SETTOPINDEX = 0x0162;
inline constexpr uint32_t LM_DELETEITEM = 0x0163;  // mp1 index; the remaining count
inline constexpr uint32_t LM_SELECTITEM = 0x0164;  // mp1 index (LIT_NONE: deselect all), mp2 1 select / 0 deselect
inline constexpr uint32_t LM_QUERYSELECTION = 0x0165;  // mp1 LIT_FIRST or the index after which to search; index or LIT_NONE
inline constexpr uint32_t LM_SETITEMTEXT = 0x0166;  // mp1 index, mp2 text
inline constexpr uint32_t LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr uint32_t LM_QUERYITEMTEXT = 0x0168;  // mp1 MPFROM2SHORT(index, buffer size), mp2 char*; the length copied
inline constexpr uint32_t LM_SETITEMHANDLE = 0x0169;  // mp1 index, mp2 the handle
inline constexpr uint32_t LM_QUERYITEMHANDLE = 0x016A;
inline constexpr uint32_t LM_SEARCHSTRING = 0x016B;  // mp1 MPFROM2SHORT(LSS_*, start index or LIT_FIRST), mp2 text
inline constexpr uint32_t LM_SETITEMHEIGHT = 0x016C;
inline constexpr uint32_t LM_QUERYTOPINDEX = 0x016D;
inline constexpr uint32_t LM_DELETEALL = 0x016E;
inline constexpr uint32_t LM_INSERTMULTITEMS = 0x016F;
// Special indexes and results (as signed 16-bit values in mp1 / results).
inline constexpr int32_t LIT_CURSOR = -4;
inline constexpr int32_t LIT_ERROR = -3;
inline constexpr int32_t LIT_MEMERROR = -2;
inline constexpr int32_t LIT_NONE = -1;
inline constexpr int32_t LIT_FIRST = -1;
inline constexpr int32_t LIT_END = -1;
inline constexpr int32_t LIT_SORTASCENDING = -2;
inline constexpr int32_t LIT_SORTDESCENDING = -3;
inline constexpr uint32_t LSS_SUBSTRING = 0x0001;
inline constexpr uint32_t LSS_PREFIX = 0x0002;
inline constexpr uint32_t LSS_CASESENSITIVE = 0x0004;
inline constexpr uint32_t LN_SELECT = 1;
inline constexpr uint32_t LN_SETFOCUS = 2;
inline constexpr uint32_t LN_KILLFOCUS = 3;
inline constexpr uint32_t LN_SCROLL = 4;
inline constexpr uint32_t LN_ENTER = 5;  // Enter or a double click

// ---- Combo box ----------------------------------------------------------------------
// A combo box is an entry field (id CBID_EDIT, class "#6") and a list box
// (id CBID_LIST); it takes the LM_* messages of its list and the EM_* of its
// entry field.

inline constexpr uint32_t CBS_SIMPLE = 0x0001;
inline constexpr uint32_t CBS_DROPDOWN = 0x0002;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0004;
inline constexpr uint32_t CBID_LIST = 0x029A;
inline constexpr uint32_t CBID_EDIT = 0x029B;
inline constexpr uint32_t CBM_SHOWLIST = 0x0170;  // mp1 1 show / 0 hide
inline constexpr uint32_t CBM_HILITE = 0x0171;
inline constexpr uint32_t CBM_ISLISTSHOWING = 0x0172;
inline constexpr uint32_t CBN_EFCHANGE = 1;
inline constexpr uint32_t CBN_EFSCROLL = 2;
inline constexpr uint32_t CBN_MEMERROR = 3;
inline constexpr uint32_t CBN_LBSELECT = 4;
inline constexpr uint32_t CBN_LBSCROLL = 5;
inline constexpr uint32_t CBN_SHOWLIST = 6;
inline constexpr uint32_t CBN_ENTER = 7;

// ---- Scroll bar ---------------------------------------------------------------------

inline constexpr uint32_t SBS_HORZ = 0x0000;
inline constexpr uint32_t SBS_VERT = 0x0001;
inline constexpr uint32_t SBS_THUMBSIZE = 0x0002;
inline constexpr uint32_t SBS_AUTOTRACK = 0x0004;
inline constexpr uint32_t SBS_AUTOSIZE = 0x2000;
inline constexpr uint32_t SBM_SETSCROLLBAR = 0x01A0;  // mp1 position, mp2 MPFROM2SHORT(first, last)
inline constexpr uint32_t SBM_SETPOS = 0x01A1;  // mp1 position (clamped to the range)
inline constexpr uint32_t SBM_QUERYPOS = 0x01A2;
inline constexpr uint32_t SBM_QUERYRANGE = 0x01A3;  // MPFROM2SHORT(first, last)
inline constexpr uint32_t SBM_SETTHUMBSIZE = 0x01A6;  // mp1 MPFROM2SHORT(visible, total)
// The scroll bar tells its owner with WM_VSCROLL / WM_HSCROLL: mp1 = id,
// mp2 = MPFROM2SHORT(position, SB_*). It moves its own thumb only for
// SB_SLIDERTRACK with SBS_AUTOTRACK; the owner answers the others with
// SBM_SETPOS.
inline constexpr uint32_t SB_LINEUP = 1;
inline constexpr uint32_t SB_LINELEFT = 1;
inline constexpr uint32_t SB_LINEDOWN = 2;
inline constexpr uint32_t SB_LINERIGHT = 2;
inline constexpr uint32_t SB_PAGEUP = 3;
inline constexpr uint32_t SB_PAGELEFT = 3;
inline constexpr uint32_t SB_PAGEDOWN = 4;
inline constexpr uint32_t SB_PAGERIGHT = 4;
inline constexpr uint32_t SB_SLIDERTRACK = 5;
inline constexpr uint32_t SB_SLIDERPOSITION = 6;
inline constexpr uint32_t SB_ENDSCROLL = 7;

// ---- Slider -------------------------------------------------------------------------

inline constexpr uint32_t SLS_HORIZONTAL = 0x0000;
inline constexpr uint32_t SLS_VERTICAL = 0x0001;
inline constexpr uint32_t SLS_CENTER = 0x0000;
inline constexpr uint32_t SLS_BOTTOM = 0x0002;
inline constexpr uint32_t SLS_TOP = 0x0004;
inline constexpr uint32_t SLS_LEFT = 0x0002;
inline constexpr uint32_t SLS_RIGHT = 0x0004;
inline constexpr uint32_t SLS_SNAPTOINCREMENT = 0x0008;
inline constexpr uint32_t SLS_BUTTONSLEFT = 0x0010;
inline constexpr uint32_t SLS_BUTTONSBOTTOM = 0x0010;
inline constexpr uint32_t SLS_BUTTONSRIGHT = 0x0020;
inline constexpr uint32_t SLS_BUTTONSTOP = 0x0020;
inline constexpr uint32_t SLS_HOMELEFT = 0x0000;
inline constexpr uint32_t SLS_HOMEBOTTOM = 0x0000;
inline constexpr uint32_t SLS_HOMERIGHT = 0x0040;
inline constexpr uint32_t SLS_HOMETOP = 0x0040;
inline constexpr uint32_t SLS_PRIMARYSCALE1 = 0x0000;
inline constexpr uint32_t SLS_PRIMARYSCALE2 = 0x0080;
inline constexpr uint32_t SLS_READONLY = 0x0100;
inline constexpr uint32_t SLS_RIBBONSTRIP = 0x0200;
inline constexpr uint32_t SLS_OWNERDRAW = 0x0400;
// Slider creation data (ctlData): scale 1 has usScale1Increments positions
// (ticks), 0 .. increments - 1.
struct PM_SLDCDATA {
  uint32_t cbSize;
  uint16_t usScale1Increments;
  uint16_t usScale1Spacing;  // pixels between ticks; 0: spread over the shaft
  uint16_t usScale2Increments;
  uint16_t usScale2Spacing;
};
inline constexpr uint32_t SLM_ADDDETENT = 0x0369;  // mp1 pixel offset; result the detent id
inline constexpr uint32_t SLM_QUERYDETENTPOS = 0x036A;  // mp1 id; MPFROM2SHORT(offset, increment)
inline constexpr uint32_t SLM_QUERYSCALETEXT = 0x036B;  // mp1 MPFROM2SHORT(tick, buffer size), mp2 char*
inline constexpr uint32_t SLM_QUERYSLIDERINFO = 0x036C;  // mp1 MPFROM2SHORT(SMA_ what, SMA_ how)
inline constexpr uint32_t SLM_QUERYTICKPOS = 0x036D;  // mp1 tick; MPFROM2SHORT(x, y)
inline constexpr uint32_t SLM_QUERYTICKSIZE = 0x036E;
inline constexpr uint32_t SLM_REMOVEDETENT = 0x036F;  // mp1 id
inline constexpr uint32_t SLM_SETSCALETEXT = 0x0370;  // mp1 tick, mp2 text (null clears)
inline constexpr uint32_t SLM_SETSLIDERINFO = 0x0371;  // mp1 MPFROM2SHORT(SMA_ what, SMA_ how), mp2 value;
                                                       // moves the arm without SLN_CHANGE
inline constexpr uint32_t SLM_SETTICKSIZE = 0x0372;  // mp1 MPFROM2SHORT(tick or SMA_SETALLTICKS, length)
inline constexpr uint32_t SMA_SLIDERARMPOSITION = 0x0001;
inline constexpr uint32_t SMA_SLIDERARMDIMENSIONS = 0x0002;
inline constexpr uint32_t SMA_SHAFTDIMENSIONS = 0x0003;
inline constexpr uint32_t SMA_SHAFTPOSITION = 0x0004;
inline constexpr uint32_t SMA_RANGEVALUE = 0x0000;  // position as MPFROM2SHORT(pixels, track length)
inline constexpr uint32_t SMA_INCREMENTVALUE = 0x0001;  // position as a tick number
inline constexpr uint32_t SMA_SETALLTICKS = 0xFFFF;
inline constexpr uint32_t SLN_CHANGE = 1;  // mp2 the new arm position (pixels)
inline constexpr uint32_t SLN_SLIDERTRACK = 2;
inline constexpr uint32_t SLN_SETFOCUS = 3;
inline constexpr uint32_t SLN_KILLFOCUS = 4;

// ---- Spin button --------------------------------------------------------------------

inline constexpr uint32_t SPBS_ALLCHARACTERS = 0x0000;
inline constexpr uint32_t SPBS_NUMERICONLY = 0x0001;
inline constexpr uint32_t SPBS_READONLY = 0x0002;
inline constexpr uint32_t SPBS_JUSTDEFAULT = 0x0000;
inline constexpr uint32_t SPBS_JUSTRIGHT = 0x0004;
inline constexpr uint32_t SPBS_JUSTLEFT = 0x0008;
inline constexpr uint32_t SPBS_JUSTCENTER = 0x000C;
inline constexpr uint32_t SPBS_MASTER = 0x0010;
inline constexpr uint32_t SPBS_SERVANT = 0x0000;
inline constexpr uint32_t SPBS_NOBORDER = 0x0020;
inline constexpr uint32_t SPBS_PADWITHZEROS = 0x0080;
inline constexpr uint32_t SPBS_FASTSPIN = 0x0100;
inline constexpr uint32_t SPBM_OVERRIDESETLIMITS = 0x0200;
inline constexpr uint32_t SPBM_QUERYLIMITS = 0x0201;  // mp1 int32_t* upper, mp2 int32_t* lower
inline constexpr uint32_t SPBM_SETTEXTLIMIT = 0x0202;
inline constexpr uint32_t SPBM_SPINUP = 0x0203;  // mp1 steps
inline constexpr uint32_t SPBM_SPINDOWN = 0x0204;
inline constexpr uint32_t SPBM_QUERYVALUE = 0x0205;  // mp1 int32_t* value (or the array index), or
// char* buffer with mp2 MPFROM2SHORT(size, SPBQ_*)
// when size is not 0; 1 when the text is valid
inline constexpr uint32_t SPBM_SETARRAY = 0x0206;  // mp1 const char* const* items, mp2 count (copied)
inline constexpr uint32_t SPBM_SETLIMITS = 0x0207;  // mp1 upper, mp2 lower (numeric mode)
inline constexpr uint32_t SPBM_SETCURRENTVALUE = 0x0208;  // mp1 value, or index in array mode
inline constexpr uint32_t SPBM_SETMASTER = 0x0209;
inline constexpr uint32_t SPBQ_UPDATEIFVALID = 0;
inline constexpr uint32_t SPBQ_ALWAYSUPDATE = 1;
inline constexpr uint32_t SPBQ_DONOTUPDATE = 3;
inline constexpr uint32_t SPBN_UPARROW = 0x020A;
inline constexpr uint32_t SPBN_DOWNARROW = 0x020B;
inline constexpr uint32_t SPBN_ENDSPIN = 0x020C;
inline constexpr uint32_t SPBN_CHANGE = 0x020D;
inline constexpr uint32_t SPBN_SETFOCUS = 0x020E;
inline constexpr uint32_t SPBN_KILLFOCUS = 0x020F;

// ---- Value set ----------------------------------------------------------------------

inline constexpr uint32_t VS_BITMAP = 0x0001;
inline constexpr uint32_t VS_ICON = 0x0002;
inline constexpr uint32_t VS_TEXT = 0x0004;
inline constexpr uint32_t VS_RGB = 0x0008;
inline constexpr uint32_t VS_COLORINDEX = 0x0010;
inline constexpr uint32_t VS_BORDER = 0x0020;
inline constexpr uint32_t VS_ITEMBORDER = 0x0040;
inline constexpr uint32_t VS_SCALEBITMAPS = 0x0080;
inline constexpr uint32_t VS_RIGHTTOLEFT = 0x0100;
inline constexpr uint32_t VS_OWNERDRAW = 0x0200;
// Item attributes (VM_SETITEMATTR / VM_QUERYITEMATTR).
inline constexpr uint32_t VIA_BITMAP = 0x0001;
inline constexpr uint32_t VIA_ICON = 0x0002;
inline constexpr uint32_t VIA_TEXT = 0x0004;
inline constexpr uint32_t VIA_RGB = 0x0008;
inline constexpr uint32_t VIA_COLORINDEX = 0x0010;
inline constexpr uint32_t VIA_OWNERDRAW = 0x0020;
inline constexpr uint32_t VIA_DISABLED = 0x0040;
// Value set creation data (ctlData): rows and columns, counted from 1.
struct PM_VSCDATA {
  uint32_t cbSize;
  uint16_t usRowCount;
  uint16_t usColumnCount;
};
// Cells are addressed as mp1 = MPFROM2SHORT(row, column), both from 1.
inline constexpr uint32_t VM_QUERYITEM = 0x0375;  // the cell's value (handle, colour) or, for a
                                                  // text cell, a pointer to its text (valid until changed)
inline constexpr uint32_t VM_QUERYITEMATTR = 0x0376;
inline constexpr uint32_t VM_QUERYMETRICS = 0x0377;  // mp1 VMA_ITEMSIZE / VMA_ITEMSPACING; MPFROM2SHORT(cx, cy)
inline constexpr uint32_t VM_QUERYSELECTEDITEM = 0x0378;  // MPFROM2SHORT(row, column), 0 when none
inline constexpr uint32_t VM_SELECTITEM = 0x0379;  // selects without VN_SELECT
inline constexpr uint32_t VM_SETITEM = 0x037A;  // mp2 the value: bitmap, icon, const char* (copied), RGB, index
inline constexpr uint32_t VM_SETITEMATTR = 0x037B;  // mp2 MPFROM2SHORT(VIA_*, 1 set / 0 clear)
inline constexpr uint32_t VM_SETMETRICS = 0x037C;
inline constexpr uint32_t VMA_ITEMSIZE = 1;
inline constexpr uint32_t VMA_ITEMSPACING = 2;
inline constexpr uint32_t VN_SELECT = 120;  // mp2 MPFROM2SHORT(row, column)
inline constexpr uint32_t VN_ENTER = 121;
inline constexpr uint32_t VN_SETFOCUS = 128;
inline constexpr uint32_t VN_KILLFOCUS = 129;

// ---- Menus --------------------------------------------------------------------------
// A menu is a window of class WC_MENU (an action bar with MS_ACTIONBAR, else
// a pull-down); items carry ids, texts with '~' before the mnemonic, and
// submenus (other WC_MENU windows). Choosing an item sends WM_COMMAND (mp1
// id, mp2 MPFROM2SHORT(CMDSRC_MENU, mouse)) — WM_SYSCOMMAND for MIS_SYSCOMMAND,
// WM_HELP for MIS_HELP — to the menu's owner.

inline constexpr uint32_t MS_ACTIONBAR = 0x0001;
inline constexpr uint32_t MS_TITLEBUTTON = 0x0002;
inline constexpr uint32_t MS_VERTICALFLIP = 0x0004;
inline constexpr uint32_t MS_CONDCASCADE = 0x0040;
inline constexpr uint32_t MIS_TEXT = 0x0001;
inline constexpr uint32_t MIS_BITMAP = 0x0002;
inline constexpr uint32_t MIS_SEPARATOR = 0x0004;
inline constexpr uint32_t MIS_OWNERDRAW = 0x0008;
inline constexpr uint32_t MIS_SUBMENU = 0x0010;
inline constexpr uint32_t MIS_MULTMENU = 0x0020;
inline constexpr uint32_t MIS_SYSCOMMAND = 0x0040;
inline constexpr uint32_t MIS_HELP = 0x0080;
inline constexpr uint32_t MIS_STATIC = 0x0100;
inline constexpr uint32_t MIS_BUTTONSEPARATOR = 0x0200;
inline constexpr uint32_t MIS_BREAK = 0x0400;
inline constexpr uint32_t MIS_BREAKSEPARATOR = 0x0800;
inline constexpr uint32_t MIA_NODISMISS = 0x0020;
inline constexpr uint32_t MIA_FRAMED = 0x1000;
inline constexpr uint32_t MIA_CHECKED = 0x2000;
inline constexpr uint32_t MIA_DISABLED = 0x4000;
inline constexpr uint32_t MIA_HILITED = 0x8000;
inline constexpr int32_t MIT_END = -1;
inline constexpr int32_t MIT_NONE = -1;
inline constexpr int32_t MIT_MEMERROR = -1;
inline constexpr int32_t MIT_ERROR = -1;
inline constexpr int32_t MIT_LAST = -2;
inline constexpr int32_t MIT_FIRST = -3;
// A menu item record: MM_INSERTITEM mp1 PM_MENUITEM*, mp2 the text; result
// the position or MIT_ERROR / MIT_MEMERROR. MM_QUERYITEM mp1
// MPFROM2SHORT(id, 1 = search submenus), mp2 PM_MENUITEM* filled in.
struct PM_MENUITEM {
  int16_t iPosition;     // MIT_END appends
  uint16_t afStyle;      // MIS_*
  uint16_t afAttribute;  // MIA_*
  uint16_t id;
  PM_HWND hwndSubMenu;
  uintptr_t hItem;       // bitmap handle or owner-draw value
};
inline constexpr uint32_t MM_INSERTITEM = 0x0180;
inline constexpr uint32_t MM_DELETEITEM = 0x0181;  // mp1 MPFROM2SHORT(id, search submenus)
inline constexpr uint32_t MM_QUERYITEM = 0x0182;
inline constexpr uint32_t MM_SETITEM = 0x0183;
inline constexpr uint32_t MM_QUERYITEMCOUNT = 0x0184;
inline constexpr uint32_t MM_STARTMENUMODE = 0x0185;  // mp1 1 = show the submenu of the selected item
inline constexpr uint32_t MM_ENDMENUMODE = 0x0186;
inline constexpr uint32_t MM_REMOVEITEM = 0x0188;
inline constexpr uint32_t MM_SELECTITEM = 0x0189;  // mp1 MPFROM2SHORT(id, search), mp2 MPFROM2SHORT(0, dismiss)
inline constexpr uint32_t MM_QUERYSELITEMID = 0x018A;
inline constexpr uint32_t MM_QUERYITEMTEXT = 0x018B;  // mp1 MPFROM2SHORT(id, buffer size), mp2 char*; the length
inline constexpr uint32_t MM_QUERYITEMTEXTLENGTH = 0x018C;
inline constexpr uint32_t MM_SETITEMHANDLE = 0x018D;
inline constexpr uint32_t MM_SETITEMTEXT = 0x018E;  // mp1 id, mp2 text; 1 or 0
inline constexpr uint32_t MM_ITEMPOSITIONFROMID = 0x018F;  // mp1 MPFROM2SHORT(id, search); position or MIT_NONE
inline constexpr uint32_t MM_ITEMIDFROMPOSITION = 0x0190;  // mp1 position; id or MIT_ERROR
inline constexpr uint32_t MM_QUERYITEMATTR = 0x0191;  // mp1 MPFROM2SHORT(id, search), mp2 mask
inline constexpr uint32_t MM_SETITEMATTR = 0x0192;  // mp1 MPFROM2SHORT(id, search), mp2 MPFROM2SHORT(mask, value)
inline constexpr uint32_t MM_ISITEMVALID = 0x0193;
inline constexpr uint32_t MM_QUERYITEMRECT = 0x0194;  // mp1 MPFROM2SHORT(id, search), mp2 PM_RECT*
// pm_popupMenu flags.
inline constexpr uint32_t PU_POSITIONONITEM = 0x0001;
inline constexpr uint32_t PU_HCONSTRAIN = 0x0002;
inline constexpr uint32_t PU_VCONSTRAIN = 0x0004;
inline constexpr uint32_t PU_MOUSEBUTTON1DOWN = 0x0008;
inline constexpr uint32_t PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr uint32_t PU_SELECTITEM = 0x0020;
inline constexpr uint32_t PU_MOUSEBUTTON1 = 0x0040;
inline constexpr uint32_t PU_MOUSEBUTTON2 = 0x0080;
inline constexpr uint32_t PU_KEYBOARD = 0x0200;
// Shows `menu` (a pull-down WC_MENU) as a popup at (x, y) of `parent`,
// sending its commands to `owner`; runs until an item is chosen or the
// menu is dismissed (Escape, a click outside). 1 or 0.
VEQ_API int pm_popupMenu(PM_HWND parent, PM_HWND owner, PM_HWND menu, int32_t x, int32_t y,
                         uint32_t idItem, uint32_t flags);

// Accelerator tables: a key (character, virtual key or scan code with shift
// states) becomes WM_COMMAND (mp2 CMDSRC_ACCELERATOR) to the frame's client
// (or the window given to pm_translateAccel).
inline constexpr uint16_t AF_CHAR = 0x0001;
inline constexpr uint16_t AF_VIRTUALKEY = 0x0002;
inline constexpr uint16_t AF_SCANCODE = 0x0004;
inline constexpr uint16_t AF_SHIFT = 0x0008;
inline constexpr uint16_t AF_CONTROL = 0x0010;
inline constexpr uint16_t AF_ALT = 0x0020;
inline constexpr uint16_t AF_LONEKEY = 0x0040;
inline constexpr uint16_t AF_SYSCOMMAND = 0x0100;
inline constexpr uint16_t AF_HELP = 0x0200;
struct PM_ACCEL {
  uint16_t fs;   // AF_*
  uint16_t key;  // character, VK_* or scan code
  uint16_t cmd;
};
// A copy of the count entries; 0 on failure.
VEQ_API PM_HACCEL pm_createAccelTable(PM_HAB hab, const PM_ACCEL *entries, int32_t count);
VEQ_API int pm_destroyAccelTable(PM_HACCEL accel);
// Copies up to max entries of the table into entries (may be null); the
// number of entries the table holds, 0 for an unknown table.
VEQ_API int32_t pm_copyAccelTable(PM_HACCEL accel, PM_ACCEL *entries, int32_t max);
// Attaches the table to a frame (0 detaches); hwnd 0: the queue's table,
// tried for every window of the thread. 1 or 0.
VEQ_API int pm_setAccelTable(PM_HAB hab, PM_HACCEL accel, PM_HWND frame);
VEQ_API PM_HACCEL pm_queryAccelTable(PM_HAB hab, PM_HWND frame);
// Turns a WM_CHAR in *msg that matches the table (0: the table of the
// focus window's frame or of the queue) into the command message posted in
// its place (*msg becomes it); 1 when it did.
VEQ_API int pm_translateAccel(PM_HAB hab, PM_HWND hwnd, PM_HACCEL accel, PM_QMSG *msg);

// ---- Dialogs ------------------------------------------------------------------------
// The in-memory dialog template (all numbers little-endian, read with
// explicit offsets; the template may lie at any address):
//   head, 14 bytes:
//     0 u16 cbTemplate      size of the whole template
//     2 u16 type            0
//     4 u16 codepage        (437, 850, ...)
//     6 u16 offadlgti       offset of the item array (14)
//     8 u16 fsTemplateStatus 1
//    10 u16 iItemFocus      index of the item that gets the focus, 0xFFFF none
//    12 u16 coffPresParams  0
//   item array at offadlgti, 30 bytes per item; item 0 is the dialog's frame
//   and its cChildren counts the items that follow (nested items follow
//   their parent the same way):
//     0 u16 fsItemStatus
//     2 u16 cChildren
//     4 u16 cchClassName    0: offClassName is a predefined class number (WCN_*)
//     6 u16 offClassName    else the offset of the class name (not NUL-terminated)
//     8 u16 cchText
//    10 u16 offText         offset of the text (cchText bytes)
//    12 u32 flStyle         window style (WS_*, class bits)
//    16 s16 x               position and size in dialog units, relative to the
//    18 s16 y               parent's bottom-left corner
//    20 s16 cx
//    22 s16 cy
//    24 u16 id
//    26 u16 offPresParams   0xFFFF: none
//    28 u16 offCtlData      0xFFFF: none; else offset of the control data (the
//                           frame's: u32 FCF_* flags)
//   all offsets count from the template's first byte; texts and class names
//   lie in the text area behind the item array.
inline constexpr size_t PM_DLGT_HEAD = 14;
inline constexpr size_t PM_DLGT_ITEM = 30;
inline constexpr uint32_t DID_OK = 1;
inline constexpr uint32_t DID_CANCEL = 2;
inline constexpr uint32_t DID_ERROR = 0xFFFF;
// The controls of a dialog are created in template order, each below its
// siblings, so QW_TOP then QW_NEXT walks them in template order; a group
// runs from a WS_GROUP control to the one before the next WS_GROUP control.
// Dialog procedures get WM_INITDLG after the controls exist and before the
// dialog shows; WM_COMMAND from the push buttons; pm_defDlgProc ends the
// dialog on DID_OK / DID_CANCEL commands and handles Tab / Shift+Tab, cursor
// keys within a group, Enter (the default push button, else DID_OK),
// Escape (DID_CANCEL) and mnemonics (Alt+letter, or the letter alone when
// the focus control takes no characters).
VEQ_API PM_MR pm_defDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
// Creates the dialog (hidden until WM_INITDLG returned, then shown when the
// frame item has WS_VISIBLE) with `proc` as its procedure; createParams
// goes to WM_INITDLG's mp2. 0 for a malformed template or a failing
// control. The template is not kept.
VEQ_API PM_HWND pm_createDlg(PM_HWND parent, PM_HWND owner, PM_WNDPROC proc,
                             const void *dlgTemplate, size_t templateLen, void *createParams);
// Runs the dialog modally (the owner is disabled meanwhile) until
// pm_dismissDlg; the result given there (DID_ERROR when the dialog went
// away without one).
VEQ_API uint32_t pm_processDlg(PM_HWND dlg);
// pm_createDlg + pm_processDlg + pm_destroyWindow.
VEQ_API uint32_t pm_dlgBox(PM_HWND parent, PM_HWND owner, PM_WNDPROC proc,
                           const void *dlgTemplate, size_t templateLen, void *createParams);
// Ends the modal loop of the dialog with `result` and hides it. 1 or 0.
VEQ_API int pm_dismissDlg(PM_HWND dlg, uint32_t result);
VEQ_API PM_MR pm_sendDlgItemMsg(PM_HWND dlg, uint32_t id, uint32_t msg, PM_MP mp1, PM_MP mp2);
VEQ_API int pm_setDlgItemText(PM_HWND dlg, uint32_t id, const char *text);
VEQ_API int32_t pm_queryDlgItemText(PM_HWND dlg, uint32_t id, char *buf, int32_t size);
// Walks the dialog's controls: EDI_* from `from` (0 for the FIRST / LAST codes).
inline constexpr int32_t EDI_FIRSTTABITEM = 0;
inline constexpr int32_t EDI_LASTTABITEM = 1;
inline constexpr int32_t EDI_NEXTTABITEM = 2;
inline constexpr int32_t EDI_PREVTABITEM = 3;
inline constexpr int32_t EDI_FIRSTGROUPITEM = 4;
inline constexpr int32_t EDI_LASTGROUPITEM = 5;
inline constexpr int32_t EDI_NEXTGROUPITEM = 6;
inline constexpr int32_t EDI_PREVGROUPITEM = 7;
VEQ_API PM_HWND pm_enumDlgItem(PM_HWND dlg, PM_HWND from, int32_t code);
// Converts count points between dialog units and pixels (toPixels 1: units
// to pixels), with pm_ctlQueryCharBox's box; divisions round toward zero.
VEQ_API int pm_mapDlgPoints(PM_HWND dlg, PM_POINT *pts, int32_t count, int toPixels);

// ---- Message boxes --------------------------------------------------------------------

inline constexpr uint32_t MB_OK = 0x0000;
inline constexpr uint32_t MB_OKCANCEL = 0x0001;
inline constexpr uint32_t MB_RETRYCANCEL = 0x0002;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr uint32_t MB_YESNO = 0x0004;
inline constexpr uint32_t MB_YESNOCANCEL = 0x0005;
inline constexpr uint32_t MB_CANCEL = 0x0006;
inline constexpr uint32_t MB_ENTER = 0x0007;
inline constexpr uint32_t MB_ENTERCANCEL = 0x0008;
inline constexpr uint32_t MB_NOICON = 0x0000;
inline constexpr uint32_t MB_ICONQUESTION = 0x0010;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x0020;
inline constexpr uint32_t MB_ICONASTERISK = 0x0030;
inline constexpr uint32_t MB_ICONHAND = 0x0040;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x0000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x0200;
inline constexpr uint32_t MB_APPLMODAL = 0x0000;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_HELP = 0x2000;
inline constexpr uint32_t MB_MOVEABLE = 0x4000;
inline constexpr uint32_t MBID_OK = 1;
inline constexpr uint32_t MBID_CANCEL = 2;
inline constexpr uint32_t MBID_ABORT = 3;
inline constexpr uint32_t MBID_RETRY = 4;
inline constexpr uint32_t MBID_IGNORE = 5;
inline constexpr uint32_t MBID_YES = 6;
inline constexpr uint32_t MBID_NO = 7;
inline constexpr uint32_t MBID_HELP = 8;
inline constexpr uint32_t MBID_ENTER = 9;
inline constexpr uint32_t MBID_ERROR = 0xFFFF;
// A modal box with the text, the caption and the buttons of `style`; the
// MBID_* of the button pressed (Escape: MBID_CANCEL when there is a Cancel
// button), MBID_ERROR on failure. `id` is the help id.
VEQ_API uint32_t pm_messageBox(PM_HWND parent, PM_HWND owner, const char *text,
                               const char *caption, uint32_t id, uint32_t style);
// The MBID_* of the default button of a box of that style (what Enter
// would press); MBID_ERROR for a style without buttons.
VEQ_API uint32_t pm_messageBoxDefault(uint32_t style);

// ---- Clipboard ------------------------------------------------------------------------
// One clipboard per display: in-process on the headless back end, the X
// CLIPBOARD selection on x11 (CF_TEXT as UTF8_STRING / STRING converted from
// and to the process's code page; a registered format as the target of its
// name). Data is copied in and out as bytes; CF_TEXT holds the 8-bit text
// without a NUL (pm_clipQueryData adds one when there is room).

inline constexpr PM_ATOM CF_TEXT = 1;
inline constexpr PM_ATOM CF_BITMAP = 2;
inline constexpr PM_ATOM CF_DSPTEXT = 3;
inline constexpr PM_ATOM CF_PALETTE = 9;
inline constexpr PM_ATOM PM_CF_FIRST_PRIVATE = 0xC000;  // registered formats count from here
// Opens the clipboard for this thread (waits while another thread of the
// process has it open). 1 or 0.
VEQ_API int pm_clipOpen(PM_HAB hab);
// Removes every format and takes the ownership (needs pm_clipOpen). 1 or 0.
VEQ_API int pm_clipEmpty(PM_HAB hab);
// Puts a copy of `len` bytes under `format` (needs pm_clipOpen). 1 or 0.
VEQ_API int pm_clipSetData(PM_HAB hab, PM_ATOM format, const void *data, size_t len);
// The size of the data under `format` (-1 when there is none) and, when
// buf is not null, a copy of at most size bytes of it (CF_TEXT: size - 1
// characters and a NUL). Needs pm_clipOpen.
VEQ_API int64_t pm_clipQueryData(PM_HAB hab, PM_ATOM format, void *buf, size_t size);
// Enumerates the formats present: the one after `format` (0: the first),
// 0 at the end.
VEQ_API PM_ATOM pm_clipEnumFormats(PM_HAB hab, PM_ATOM format);
VEQ_API int pm_clipClose(PM_HAB hab);
// The format of a name (case-sensitive), made on the first request; the
// same number for the same name in every process of the user. 0 for a null
// or empty name.
VEQ_API PM_ATOM pm_clipRegisterFormat(const char *name);
// The name of a registered format (CF_TEXT: "TEXT"); the full length, 0
// when unknown.
VEQ_API int32_t pm_clipQueryFormatName(PM_ATOM format, char *buf, int32_t size);

}  // extern "C"
