// The line debugger of VEQ-Basic: a list window per debugged program that
// shows its text one line per program line, marks the statement about to
// run, keeps breakpoints on lines and waits for a command before the
// interpreter goes on. The statement loop drives it through bas_d00_debug.
#pragma once

#include <cstdint>

extern "C" {

struct VTH_LS;

// Requests: 0 open, 1 close, 10 show the current program (1 shown, 0 no
// window: the run goes on undebugged), 11 before a statement (the frame's
// new debug flag: 1 go on debugging, 0 stop), 20 the current program's
// debugging ends.
enum : int {
  BAS_D00_OPEN = 0,
  BAS_D00_CLOSE = 1,
  BAS_D00_ACTIVE = 10,
  BAS_D00_STEP = 11,
  BAS_D00_RUN = 20,
};

int bas_d00_debug(int code);

// The text shown with the program the debugger opens for (field code:
// "(sec = SECTION N  fid = FIELD  type = pre )"); null none. The last text
// given stays readable (bas_d00_lastTrace) until the next.
void bas_d00_trace(const char *text);
const char *bas_d00_lastTrace(void);

// The debug-key hook (window-handler event 21): copies indicator 8 into
// the debug flag of every frame of every interpreter level. 1.
int bas_d00_debToggle(int event = 0);
// Set and clear the run flag (no stop but at breakpoints).
void bas_d00_runFlagOn(void);
void bas_d00_runFlagOff(void);
// While a program runs under the graph debugger: dims the debugger's soft
// keys and the scroll bars of the dim window, and back. The argument.
int bas_d00_dimm(int any = 0);
int bas_d00_undimm(int any = 0);

// The text of one program line into text (size bytes): " %5d ", one blank
// per indent unit, the statements as the unparser prints them, the last
// character removed. Mode 1 reports the first statement's start column and
// length, mode 0 those of the running frame's current statement when it is
// in this line (else start and length are left alone). unparse: a BUN_CTX.
// Never reads past the line's length or writes past size. text.
char *bas_d10_line_to_src(const uint8_t *line, char *text, int size, int mode, uint16_t *start,
                          uint16_t *length, void *unparse);
// The same, reading at most `room` bytes from line (the code's end).
char *bas_d10_line_to_src_n(const uint8_t *line, int32_t room, char *text, int size, int mode,
                            uint16_t *start, uint16_t *length, void *unparse);
// The name of data field n of the current data section; null (none) while
// the data section editor does not answer.
const char *bas_d30_get_df_name(int number);

// Line-table entry: breakpoint, first column, line number.
struct BAS_D00_LINE {
  uint8_t breakpoint;
  uint16_t firstCol;
  uint16_t number;
};

// The debugger's state, for the graph debugger and the tests.
struct BAS_D00_STATE {
  uint16_t openCount;  // runs that opened and did not close
  uint16_t depth;      // programs with a window
  uint16_t pending;    // depth of the last run / step-over command, 0 none
  uint16_t runFlag;
  int32_t code;        // call in progress, 0 outside
  void *bar;           // the debugger's soft-key bar
  VTH_LS *dimWin;      // the window of the program debugged now
};
BAS_D00_STATE *bas_d00_state(void);

// An observer told of every stop, before the wait: the line as the window
// shows it and the statement's start and length in it (null: none).
typedef void (*BAS_D00_OBSERVER)(const char *line, int start, int length);
void bas_d00_setObserver(BAS_D00_OBSERVER observer);

// Window attributes: normal text and the current statement.
enum : uint32_t { BAS_D00_NORMAL = 0x00000001u, BAS_D00_HIGHLIGHT = 0x00330300u };

}  // extern "C"
