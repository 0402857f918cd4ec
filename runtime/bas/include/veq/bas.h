// The VEQ-Basic interpreter: its hook slots and the interpreter state that
// the statement handlers, the expression evaluator (veq/bas_expr.h) and the
// variable services (veq/bas_var.h) share.
//
// The hook table is kept here until the interpreter context exists; the
// evaluator reads slots 2 (field read) and 5 (value-stack trace) from it,
// and slot 1 (field write) from the copy in the interpreter state that runs.
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

typedef int (*BAS_HOOK)(...);

// Installs proc in hook slot number (1 to 14); null removes it. 0.
// A hook is stored as BAS_HOOK and called with its own type: hook 12 (a
// user buffer was opened) as int (*)(TLV_ADM *buffer, int scope), which the
// runtime host fills with hoi_ddBuf_insert; the evaluator's hooks as the
// types below.
int bas_proc(int number, BAS_HOOK proc);
// The procedure in hook slot number, or null.
BAS_HOOK bas_hook(int number);
// Shuts the interpreter down at process end: 0.
int bas_delete(void);

// Slot 1, field write (the data section editor): (index name or null,
// buffer or null, item name or null, value text or copy marker). 3 asks the
// caller to write the item itself; anything else means it was handled.
typedef int (*BAS_FIELDWRITE)(const char *index, TLV_ADM *buffer, const char *item, const char *value);
// Slot 2, field read: (buffer name or null, item name, out item type): the
// item's data, or null.
typedef char *(*BAS_FIELDREAD)(const char *buffer, const char *item, uint16_t *type);
// Slot 5, value-stack trace: (1, flags, type, text, length) after every
// push, (0, 0, 0, null, 0) before every pop.
typedef void (*BAS_STACKTRACE)(int push, int flags, int type, const char *text, int length);

// The system-field hook of the call block: sys(1) asks it for the key
// value (code 1), sys(2) for the key type (code 2).
typedef int (*BAS_SYSFIELD)(int code);

struct BAS_VALUE;

// Statement kinds as the evaluator's item operators read them: evaluate,
// store (the four assignment opcodes 0 to 3 alike), field attribute and
// colour operations.
enum : int16_t { BAS_KIND_EVAL = -1, BAS_KIND_ATTR = 16, BAS_KIND_COLOR = 32 };

// The state of one running program: handed to every statement handler and
// to bas_expr. The evaluator reads the buffer ids where the object stack
// has no buffer set, the statement kind, the code cursor and end, and the
// program name; it writes the result and the error code.
struct BAS_STATE {
  TLV_ADM *dial = nullptr;        // dialogue buffer
  TLV_ADM *sect = nullptr;        // section (default) buffer
  TLV_ADM *step = nullptr;        // step (local) buffer
  int16_t kind = BAS_KIND_EVAL;   // statement kind: -1 while nothing stores
  const uint8_t *cursor = nullptr;  // operand pointer: the code being run
  const uint8_t *end = nullptr;     // statement end
  BAS_VALUE *result = nullptr;    // the value of the last expression
  int32_t error = 0;              // evaluator error code, 0 none
  int16_t dialNo = 0;
  BAS_HOOK hook[5] = {};          // copies of hook slots 1 to 4 (index = slot)
  BAS_HOOK gosubLookup = nullptr;  // from the call block
  BAS_HOOK sysField = nullptr;     // from the call block
  const char *progName = nullptr;  // program's directory name, ".koz" kept
};

}  // extern "C"
