// The window handler's key road: the keyboard stream that WM_CHAR messages
// feed, the key conversion tables that make key events of its bytes, the
// key reader that acts on runtime keys and decides which key ends an input,
// and field input on the character grid.
//
// Key events are two unsigned bytes, key type (below 32) and key value; a
// byte of 32 or more read from the road is a character. In the keyboard
// queue a ready key event is 28, type, value and a raw key 27, shift state,
// key code (shift state: the WM_CHAR flags masked with 0x3A; 1 for window
// events). Everything runs on the window thread.
#pragma once

#include <cstdint>

#include "veq/pm.h"
#include "veq/tlv.h"

extern "C" {

struct VTH_LS;

// ---- Keyboard stream -----------------------------------------------------------

// Handles one WM_CHAR message of a handler window (msg->mp1, msg->mp2 as
// the window manager packs them). The out-bytes for Shift, Alt and Ctrl (any
// may be null) are cleared when that key alone is pressed or released (Alt:
// released). 1 taken, 0 left to standard processing, -1 a key release for
// the primary window with no window reading.
int vth_char(VTH_LS *ls, const PM_QMSG *msg, uint8_t *shift, uint8_t *alt, uint8_t *ctrl);
// 1 when the scan code belongs to the numeric pad.
int vth_numpad(int scan);
// The shortcut label of a key as menus show it: "\tAlt+Ctrl+X" or
// "\tShift+F2" (function key: code minus 31). One static buffer that the
// next call overwrites.
const char *vth_scut(int shift, int ctrl, int alt, int character, int keyCode);
// Appends the text (may be null) and, when type is not 0, the pair type,
// value to the key buffer: bytes appended in the low 32 bits and the text's
// length in the high bits, 0 when it does not fit (nothing written).
int64_t vth_keybuf(const char *text, int type, int value);
// The next raw byte of the keyboard queue, running the message loop until
// one is there.
int vth_gckb(VTH_LS *ls);
// vth_gckb framed by the debugger's timer suspension; -1 when the handler's
// interrupt mark (a signal stored by vth_ssig) was set meanwhile, which is
// then cleared.
int vth_rdkb(VTH_LS *ls);
// The next key byte for the current key reader (0 unless it reads).
int vth_kbr(void);
// Drops type-ahead: the keyboard queue, pending WM_CHAR messages, the key
// buffer and the key circle.
void vth_kbclr(void);
// Sounds the alarm (note): 1.
int vth_bekb(int style);
int vth_kbsu(void);
int vth_syskey(int value);
// Focus states of a handler window (VTH_LS::inputState).
enum : int32_t {
  VTH_FOCUS_GRID = 1, VTH_FOCUS_BUTTONS = 2, VTH_FOCUS_ACTIONBAR = 3, VTH_FOCUS_PULLDOWN = 4,
  VTH_FOCUS_DROPDOWN = 5, VTH_FOCUS_CONTROL = 6,
};
// Bytes in the key buffer not yet read.
int32_t vth_keybufCount(void);

// ---- Key conversion tables --------------------------------------------------------

// Loads the main and the dialog-box table. names: "main" or "main,second",
// each maybe "directory.name"; null takes VEQ_CTAB, else "CTKBPM" and
// "CTKBPMDB". dir: directory of names without one (null: the runtime's
// default). 0, the pool's code, or '3'.
int vth_ctget(const char *names, const char *dir);
void vth_ctge_useDB(void);
void vth_ctge_unuseDB(void);
// 1 while the dialog-box table is matched first.
int vth_ctge_isDB(void);
// Converts the next key (see vth_kb.cpp). Out kind: 2 result, 1 input ran
// out mid-sequence, 3 hot key recognised, 0 no match. The test outputs
// (any may be null): raw bytes read, translation text and its kind (1
// character, 2 string, 4 no match, 5 key).
int vth_krconv(VTH_LS *ls, const uint8_t *mainTable, const uint8_t *dbTable, const uint8_t *input,
               int32_t inputLength, int *outKind, uint8_t *rawOut, int32_t *rawCount, char *textOut,
               int32_t *textLength, int *textKind);
void vth_rcirc(void);
// Converts a byte string of the dialog-box runtime: 2 (key type, value),
// the characters, 0 (incomplete or hot key), or the input copied.
int vth_bfconv(const uint8_t *raw, int32_t length, uint8_t *result);
// The loaded tables' 0xA401 data (null when not loaded) and its length.
const uint8_t *vth_ctMain(int32_t *length);
const uint8_t *vth_ctDB(int32_t *length);
// One line of the keyboard test for a key vth_krconv converted (its raw
// bytes, result and translation): 1 with the line, 0 when the key ends the
// test (a plain space, or the event 3, 0).
int vth_kblayLine(const uint8_t *raw, int32_t rawCount, int result, int textKind, const char *text,
                  int32_t textLength, char *line, int32_t room);
// Releases the loaded tables (the handler's kill).
void vth_ctFree(void);
// Keyboard test window: shows each key's bytes and translation until a
// plain space (or the event 3, 0). The list window's close result.
int vth_kblay(const char *title, void *none);

// Result of matching one key sequence against a table (the matcher alone,
// without key circle or keyboard).
struct VTH_CTMATCH {
  int status;            // VTH_CT_* below
  uint8_t type, value;   // function key, ready event
  uint8_t character;
  const uint8_t *text;   // string or hot-key name inside the table
  int32_t textLength;
  int shifted, control;  // shift state of a raw key in the sequence
  uint8_t lastByte;      // the last byte taken
  int32_t consumed;      // bytes taken from the source
  int viaNode;           // a character came from a node
  int broke;             // lastByte was not in the list of its sequence
};
enum : int {
  VTH_CT_NOKEY = 0,      // -1 from the source: no keyboard
  VTH_CT_EVENT = 1,      // 28, type, value
  VTH_CT_CHAR = 2,       // a character (node or no node)
  VTH_CT_FKEY = 3,       // function key node
  VTH_CT_STRING = 4,
  VTH_CT_HOTKEY = 5,
  VTH_CT_CONTROL = 6,    // a control byte without node
  VTH_CT_NOMATCH = 7,    // a sequence broke: lastByte broke it
  VTH_CT_INCOMPLETE = 8, // the source ran out within a sequence
};
// Byte source of the matcher: the next byte, -1 (no keyboard) or -2 (the
// given input ran out).
typedef int (*VTH_CTSOURCE)(void *user);
// Matches one sequence of table (len bytes; null: no table) against the
// source. Reads nothing outside the table and ends on any table.
void vth_ctmatch(const uint8_t *table, int32_t len, VTH_CTSOURCE next, void *user, VTH_CTMATCH *m);
// Finds item 0xA401 in a TLV object (top level or one constructor down):
// its data, or null; *length its length.
const uint8_t *vth_ctItem(const uint8_t *object, int32_t objectLength, int32_t *length);

// ---- Key reader ---------------------------------------------------------------------

// Field descriptor of field input.
struct VTH_FIELD {
  uint8_t keyType, keyValue;
  uint16_t bufSize;
  int32_t cursorOffset;
  char *text;
  uint8_t echo;
  uint32_t flags;
  int32_t row, col;
  uint8_t pad;
  uint16_t decimals;
  uint16_t displayWidth;
  uint16_t length;
  uint16_t maxLength;
  uint16_t displayOffset;
  uint32_t attr;
  uint16_t sepPos;
  uint16_t maxInt, maxDec;
  uint8_t fill;
  uint8_t skip;
};
enum : uint32_t {
  VTH_FLD_NOSEP = 0x1, VTH_FLD_NORIGHTEND = 0x2, VTH_FLD_NOLEFTEND = 0x4, VTH_FLD_NOSKIP = 0x8,
  VTH_FLD_MINUSEND = 0x10, VTH_FLD_SHOWEND = 0x20, VTH_FLD_NUMERIC = 0x40, VTH_FLD_FIRSTCLEARS = 0x80,
  VTH_FLD_KEEPATTR = 0x100, VTH_FLD_NOFILL = 0x200, VTH_FLD_COMMA = 0x400, VTH_FLD_CHANGED = 0x800,
  VTH_FLD_SUPPRESSED = 0x1000, VTH_FLD_SKTEXT = 0x2000, VTH_FLD_PROTECTED = 0x4000,
  VTH_FLD_SKUNCHECKED = 0x10000, VTH_FLD_SKERASE = 0x20000, VTH_FLD_DRAGDROP = 0x40000,
  VTH_FLD_SELECT = 0x80000, VTH_FLD_NOCANCEL = 0x100000,
};

// Reads until a key ends the input: a character in the low byte, or 0 with
// the key event in the reader record (vth_readerKey).
int vth_kfkr(VTH_FIELD *field, TLV_ADM *object, int32_t mask, int32_t tableLength,
             const uint8_t *table, int standalone);
// One key without a field: a character in the low byte, else 0 with the key
// event in the out-bytes (value without bit 7).
int vth_kgchar(VTH_LS *ls, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
               uint8_t *type, uint8_t *value);
int vth_kack(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength,
             const uint8_t *table, uint8_t *type, uint8_t *value, TLV_ADM *object);
int vth_kack_noCancel(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength,
                      const uint8_t *table, uint8_t *type, uint8_t *value, TLV_ADM *object);
int vth_tkack(VTH_LS *ls, int32_t row, int32_t col, int32_t mask, int32_t tableLength,
              const uint8_t *table, uint8_t *type, uint8_t *value, TLV_ADM *object);
int vth_tkgchar(VTH_LS *ls, int32_t mask, int32_t tableLength, const uint8_t *table, TLV_ADM *object,
                uint8_t *type, uint8_t *value);
int vth_tkadr(VTH_LS *ls, VTH_FIELD *field, int32_t mask, int32_t tableLength, const uint8_t *table,
              TLV_ADM *object);
int vth_kskh(TLV_ADM *object, int32_t mask, int32_t tableLength, const uint8_t *table);
int vth_kfkt(void);
int vth_kfktDB(int type, int value);
// The user function-key table: 0 delete, 1 and 2 write, 3 compact; 0 (51
// when the table cannot be made).
int vth_ufkt(int op, uint16_t itemType, int32_t length, const uint8_t *data);
// Copies the 0xC4xx items (types lowest..31) of a TLV buffer into the user
// function-key table: 0, 'Z' at another item, '3' when it cannot be opened.
int vth_xfkt(const uint8_t *buffer, int32_t length, int lowest);
// The user function-key table (null before its first item).
TLV_ADM *vth_ufktTable(void);
// Closes the user function-key table (the handler's close).
void vth_ufktClose(void);
// The key event of the current (or last ended) reader.
void vth_readerKey(uint8_t *type, uint8_t *value);
// Mark making runtime key 20 end a read.
void vth_setKey20(int on);

// ---- Field input ----------------------------------------------------------------------

int vth_kadr(VTH_LS *ls, VTH_FIELD *field, int32_t mask, int32_t tableLength, const uint8_t *table,
             TLV_ADM *object);
int vth_field(VTH_LS *ls, int value);
int vth_curs(VTH_LS *ls, int on);
int vth_focus(void);
// Redisplays the field being edited in the window (paint).
void vth_kredispl(VTH_LS *ls);

// ---- Controls the key road uses -------------------------------------------------------
// The tool bar shows the soft keys when an element has the soft-key role
// (veq/vth_tbar.h) or when switched on (vth_tbar_setSoftkey, for tests of
// the key road). vth_scpb presses the push button of a mnemonic
// (veq/vth_pb.h); vth_acpb moves the focus between a window and its
// buttons; vth_acdd draws the combo button pressed (open 1) or tells the
// client the drop-down ended (0); vth_delb closes a window's drop-down
// list.
int vth_tbar_issoftkey(void);
int vth_tbar_setSoftkey(int on);
int vth_scpb(VTH_LS *ls, int character);
int vth_acpb(VTH_LS *ls);
int vth_acdd(VTH_LS *ls, int open);
int vth_delb(VTH_LS *ls);

// Resets every key-road state (the handler's kill).
void vth_keysFree(void);

}  // extern "C"
