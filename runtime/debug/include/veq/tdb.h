// Runtime debuggers and tool box: tool windows and the input box, the
// timers with their suspension, the I/O and object-pool traces and the pool
// statistics table, start and end.
//
// Everything runs on the window thread of the runtime, except the trace
// hooks, which run on the thread of the traced operation; nothing is locked.
#pragma once

#include <cstdint>
#include <cstdio>

#include "veq/tlv.h"

extern "C" {

struct VTH_LS;
struct TDB_WIN;

// The key reader's mask of the tool windows: every key type is checked
// against the accepted-keys table (a type without an item sounds the alarm).
enum : int32_t { TDB_KEYMASK = -1 };

// ---- Tool windows ------------------------------------------------------------

// The caller's redraw routine of a tool window: document lines first to
// last, a column and a width (or flag), the record; the two last are 0.
typedef int (*TDB_REDRAW)(int32_t first, int32_t last, int32_t col, int32_t width, TDB_WIN *win,
                          intptr_t, intptr_t);

// A list window with `fixed` header lines that never scroll and a body over
// a longer document. Document line L >= fixed stands at window line
// L + fixed - top.
struct TDB_WIN {
  VTH_LS *window;
  int32_t top;    // document line shown at window line `fixed`
  int32_t used;   // body lines written so far, from the top of the body
  int32_t lines;  // line count as opened
  int32_t fixed;  // header lines
  TDB_REDRAW redraw;
  uint16_t rows;  // the window's line count (R)
  void *user;     // the caller's data
};

// Opens a tool window: `lines` lines of max(width, 256) columns, placed at
// row, col (-1 centres), height x width; the redraw routine is called once
// for document lines 0 to max(lines - 1, 0). Null (nothing left behind)
// when the record or the window cannot be made.
TDB_WIN *tdb_wopen(const char *title, uint32_t attr, int32_t row, int32_t col, int32_t height, int32_t width,
                   int32_t fixed, TDB_REDRAW redraw, void *user, int32_t lines);
void tdb_wclose(TDB_WIN *win);
// Writes text (length 0: up to its end) at a document line; body lines
// outside the window are not written. Null.
void *tdb_wdispl(TDB_WIN *win, int32_t line, int32_t col, const char *text, uint16_t length);
int tdb_wblcl(TDB_WIN *win, int32_t line0, int32_t col0, int32_t line1, int32_t col1);
// Makes a document line visible, scrolling the body. 0.
int tdb_wshow(TDB_WIN *win, int32_t line, int32_t col);
int tdb_wvis(TDB_WIN *win, int32_t line, int32_t col);
// Shows the line and reads one key there (no time-out). 0.
int tdb_wkack(TDB_WIN *win, int32_t line, int32_t col, uint16_t flags, int32_t tableLength,
              const uint8_t *table, uint8_t *keyType, uint8_t *keyValue);
struct VTH_FIELD;
VTH_FIELD *tdb_wkadr(TDB_WIN *win, VTH_FIELD *field, int32_t flags, int32_t tableLength, const uint8_t *table,
                     TLV_ADM *keyContext);
// The input box: asks for a text of at most 99 characters, text holding
// the initial value (at least 100 bytes). 0 accepted (text replaced), 3
// cancelled, 28 no window; text is unchanged unless 0.
int tdb_input(const char *title, const char *prompt, char *text);
// The screen's row count as the tool windows place themselves by it.
int32_t tdb_screenRows(void);
int32_t tdb_screenCols(void);

// ---- Start and end -----------------------------------------------------------

// Starts the tool box once at runtime start: opens "veqdeb", sets the base
// time, switches the server timing on, starts the traces VEQ_OBJ_TRACE and
// VEQ_IO_TRACE name. 0, or 51 when "veqdeb" cannot be opened.
int tdb_init(void);
// Stops the traces, frees the statistics table and closes "veqdeb". 0.
int tdb_kill(void);
// The tool box buffer "veqdeb", null outside tdb_init .. tdb_kill.
TLV_ADM *tdb_veqdeb(void);

// ---- Timers ------------------------------------------------------------------

// Five counters in milliseconds; only `real` is measured.
struct TDB_TIMES {
  int32_t real, user, sys, cuser, csys;
};
// The clock the timers read, in milliseconds (null: the process clock).
typedef int64_t (*TDB_CLOCK)(void);
void tdb_setClock(TDB_CLOCK clock);
int tdb_times(TDB_TIMES *t);
// Suspends the timers (nesting) / ends one suspension. 0.
int tdb_tinh(void);
int tdb_tenb(void);
// Suspension depth.
int tdb_tinhCount(void);
// Net application time in ms: now (or the snapshot while suspended) less
// the base.
int64_t tdb_netTime(void);
// Updates the timer window. 0.
int tdb_utwin(void);
// The timer window (line 1: net seconds ending at column 13, server
// seconds ending at column 29); force rewrites both values at the next
// update. Null forgets it.
void tdb_setTimerWindow(VTH_LS *window);
VTH_LS *tdb_timerWindow(void);
// A duration in ms as the trace time column writes it: "%3.2f" seconds
// right-aligned in 6 characters, wider (never cut) from 1,000 s on.
void tdb_timeColumn(char *out, size_t room, int64_t ms);

// ---- Traces ------------------------------------------------------------------

// Command 1 starts the trace into file (null: ask with the input box),
// anything else stops it. 0.
int tdb_iocmd(int command, const char *file);
int tdb_pcmd(int command, const char *file);
// 1 while the trace writes a file.
int tdb_ioActive(void);
int tdb_pActive(void);

// One entry of the pool statistics table, in the order of first access.
struct TDB_PSTAT {
  char object[30];
  char directory[60];
  char kind;
  int32_t size;
  int32_t poolAccesses;
  int32_t discAccesses;
  int32_t accessTime[3];  // real, user, system ms
  TDB_TIMES locked;       // while the innermost locked object
};
int32_t tdb_pstatCount(void);
const TDB_PSTAT *tdb_pstatEntry(int32_t index);
// The pool access and lock hooks as the pool calls them.
void tdb_ptrace(int done, int read, const char *dir, const char *name, int kind, int size);
void tdb_xplock(int delta, const char *dir, const char *name, int kind);
int tdb_xpush(const char *dir, const char *name, int kind);
int tdb_xpop(const char *dir, const char *name, int kind);
// Depth of the lock stack (at most TDB_LOCKS entries; further locks are
// ignored).
enum : int { TDB_LOCKS = 256 };
int tdb_lockDepth(void);

// ---- Viewer and tool box entries of the key reader -----------------------------

// The symbol and field viewer: the buffer (else the one named; "$" the
// environment) shown when both key results are given (they receive the key
// that ended it), else printed into file. 0, 3 cancelled (8/15), 28 no
// window, 51 no memory.
int tdb_sctlv(TLV_ADM *buffer, const char *name, const char *title, TLV_ADM *keyContext, int *keyType,
              int *keyValue, FILE *file);
// Quick keys 101 to 109: the remembered buffer *keyValue - 100 again.
int tdb_sctl_fast(TLV_ADM *keyContext, int *keyType, int *keyValue);
// The remembered buffer names, newest first ("" for an empty slot); and
// their end (tdb_kill).
const char *tdb_remembered(int i);
void tdb_forget(void);
// Debugger and tool-window reads in progress (a key-script host gives its
// next key while this is above 0): tdb_waitBegin, tdb_waitEnd.
int tdb_waiting(void);
void tdb_waitBegin(void);
void tdb_waitEnd(void);
// ---- Tool box and menus ------------------------------------------------------

// A menu entry: its text (one beginning with "--" is a separator) and its
// function, which gets the entry's index: 0 keeps the menu open, any other
// value closes it and becomes its result.
struct tdb_MenuItem {
  const char *text;
  int (*run)(int index);
};
// Shows a menu and runs entries until it is left: -1 no window, 1 left
// with 8/15, an entry's non-zero result, or 0. selection: the line to start
// with and, afterwards, the last one. font: null, or the menu's font (the
// window then stands at the top-left corner).
int tdb_menu(const char *title, const tdb_MenuItem *items, int count, const char *softKeys, int *selection,
             const char *font);
int tdb_menuRedraw(int first, int last, void *state);
// The tool box (runtime key 43). 0.
int tdb_tools(void);
// The tool box's entry texts in order ("B" entries with "B" in VEQ_OPT):
// their count; at most max texts written.
int tdb_toolsEntries(const char **texts, int max);
// The font list. The result of its last menu.
int tdb_font(void);
// ---- Line, tree and stack views ------------------------------------------------

// A line of a listing: length 0 takes the text's length (stored back by the
// view); the text, NUL-terminated when shorter than 100 characters.
struct tdb_ViewLine {
  int32_t length;
  char text[100];
};
// An entry of a tree: its kind character shown in front of the text (0: a
// header entry), level (0 the root level), a flag the tree view does not
// read, and the text.
struct tdb_TreeEntry {
  char kind;
  uint8_t level;
  uint8_t flag;
  char text[100];
};
struct tdb_ViewHandler;
// A listing's handler: key type and value, the selected line, the open file
// of a print or save (else null) and the record; non-zero closes the view
// and becomes its result.
typedef int (*TDB_VIEWFN)(int keyType, int keyValue, int line, FILE *file, tdb_ViewHandler *record);
// The caller's handler record: its function (may be null), the title of the
// file-name question, the last target file, the plain listing of a tree
// view, and the caller's function while the tree view has put its own in
// handle.
struct tdb_ViewHandler {
  TDB_VIEWFN handle;
  char prompt[60];
  char fileName[80];
  tdb_ViewLine *lines;
  int32_t count;
  TDB_VIEWFN next;
};
// Shows a listing with `headers` fixed lines: the handler's non-zero
// result, 1 for 8/15, or 0. width 0: the longest line.
int tdb_view(tdb_ViewLine *lines, int count, int width, const char *softKeys, const char *title, int headers,
             tdb_ViewHandler *record);
int tdb_viewRedraw(int32_t first, int32_t last, int32_t col, int32_t width, TDB_WIN *win, intptr_t, intptr_t);
// Shows entries as a tree (leading entries of kind 0 are its header
// lines); soft keys of type 28 print (value 1) or save the plain listing,
// then the caller's function appends its own data to the file.
int tdb_gview(const tdb_TreeEntry *entries, int count, const char *softKeys, const char *title,
              tdb_ViewHandler *record);
int tdb_gviewHandle(int keyType, int keyValue, int line, FILE *file, tdb_ViewHandler *record);
// The lines of a tree as the view shows them: graphic (plain 0: attribute
// switches and line characters) or plain; the number of header lines into
// *headers.
int tdb_gviewLines(const tdb_TreeEntry *entries, int count, int plain, tdb_ViewLine *lines, int *headers);
// Asks for a file and shows it: 1 when the question is not confirmed, else
// the view's result (0 without a window).
int tdb_fview(void);
// The object stack as a menu: -1 when a frame was chosen.
int tdb_stack(void);
// The label of an object-stack frame kind.
const char *tdb_stackLabel(int kind);
// A frame's menu text (label and name, or a buffer set's three buffers).
int tdb_stackText(void *frame, char *out, int room);

// ---- Buffer list, pool, statistics, section sequence table ---------------------

// The buffer list: mode 0 every buffer with dialogue numbers, 2 the current
// dialogue's and global ones; softKeys 1 "DEB_SK.10>pb", 0 "DEB_SK.7>pb".
// The viewer's result that ended it, 1 for 8/15, or 0.
int tdb_lbids(int mode, int softKeys);
int tdb_pool(void);
int tdb_pstat(void);
int tdb_pstatShow(int sortIndex);
int tdb_xstat(void);
int tdb_sst(void);
// The section sequence table's handler, and the detail lines of one of its
// lines (shown in a window, or written into file).
int tdb_sstHandle(int keyType, int keyValue, int line, FILE *file, tdb_ViewHandler *record);
int tdb_sstDetails(int line, FILE *file);
// The expression stack window: 1 on, 0 off (a switch to the state in
// force beeps). 0. The interpreter's hook 5 while on; off; the values
// pushed and not yet popped.
int tdb_bpush(int on);
void tdb_bpushHook(int push, int option, int type, const char *text, int length);
void tdb_bpushOff(void);
int tdb_bpushDepth(void);
int tdb_bpushRedraw(int32_t first, int32_t last, int32_t col, int32_t width, TDB_WIN *win, intptr_t, intptr_t);
// The timer window: open (0, -1 without a window; nothing when open),
// close, reset the times (the window shows zeros at once), and show it and
// wait for one key in it. Its redraw writes the labels and every value.
int tdb_otwin(void);
int tdb_ctwin(void);
int tdb_rtwin(void);
int tdb_vtwin(void);
int tdb_twinRedraw(VTH_LS *ls, int32_t first, int32_t last, int32_t firstCol, int32_t lastCol, intptr_t,
                   intptr_t, intptr_t);

}  // extern "C"
