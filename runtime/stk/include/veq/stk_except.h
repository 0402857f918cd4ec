// The exception stack of a dialogue: the exceptions VEQ-Basic code raised
// and not yet handled, and the exception routines that graph programs
// declared, each on a list of its own.
//
// Both lists are circular lists of the common library whose head's next is
// the top; their records come from fixed-block pools of the module's
// common-library context (10 blocks, growing by 10). Each exception record
// carries its own TLV item buffer named "veqexcept" with the items a
// handler reads as plain variables (all texts, type 0xCF00, in this order):
//   the items of the raiser's extra buffer (copied first, so they cannot
//   override the standard ones), "name", "category" ("fatal" 4096, "error"
//   256, "warning" 16, "info" 1, any other value in hexadecimal), "exceptno",
//   "comment", the return codes "basrc", "retc", "steprc" (the one given, the
//   other two copied from "!basrc", "!retc", "!steprc" of buffer "curr"
//   where they exist) and "exceptvar" ("veqexcept.basrc", ".retc",
//   ".steprc", or "" when no code was given).
//
// A routine declares a category mask per exception name, kept as a text
// ",name=hex,name=hex": the hexadecimal value is a set of category bits
// (0x1000 fatal, 0x100 error, 0x10 warning, 0x1 info). The leading ','
// makes a name match only its own entry (sys does not match veqsys).
//
// Every operation takes the stack first; a null stack means the current
// dialogue's (com_getExceptStack of the binding library). Pushes answer 1,
// or 0 when nothing could be linked; getters 0 or null when there is no
// stack or no record; setters act on the top record and return it, or null.
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

struct STK_EXCEPT;          // an exception stack
struct STK_EXCEPT_ROUTINE;  // a declared exception routine
struct STK_EXCEPT_RECORD;   // a raised exception

// Categories.
enum : uint16_t {
  STK_EXC_FATAL = 4096,
  STK_EXC_ERROR = 256,
  STK_EXC_WARNING = 16,
  STK_EXC_INFO = 1,
};

// A new empty stack; null when memory or a pool cannot be had.
STK_EXCEPT *stk_except_new(void);
// Pops every routine and every exception and frees the stack; null.
STK_EXCEPT *stk_except_delete(STK_EXCEPT *stack);

// ---------------------------------------------------------------------------
// Routines.

// Pushes a routine of the graph level with its mask (kept as ',' and the
// text). 0 when no frame, or no memory for the mask's copy (nothing linked).
int stk_except_pushRoutine(STK_EXCEPT *stack, void *routine, const char *mask, int16_t level);
// Removes the first routine from the top whose level is level (level 0:
// the top routine): 1, or 0 when there is none.
int stk_except_popRoutine(STK_EXCEPT *stack, int16_t level);
STK_EXCEPT_ROUTINE *stk_except_topRoutine(STK_EXCEPT *stack);
STK_EXCEPT_ROUTINE *stk_except_nextRoutine(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *routine);
void *stk_except_routine(STK_EXCEPT_ROUTINE *routine);
int16_t stk_except_level(STK_EXCEPT_ROUTINE *routine);
// The 16-bit category mask the routine declares for name; 0 when it has no
// entry for it. Names of any length.
uint16_t stk_except_categorymask(STK_EXCEPT_ROUTINE *routine, const char *name);
// The first routine from the top whose mask for name shares a bit with
// category; null when none.
STK_EXCEPT_ROUTINE *stk_except_getRoutine(STK_EXCEPT *stack, const char *name, uint16_t category);
// Takes the routines from first down to last out of the stack into a ring
// of their own: first, or null when an argument is null.
STK_EXCEPT_ROUTINE *stk_except_cutRoutines(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *first,
                                           STK_EXCEPT_ROUTINE *last);
// Puts such a ring back on top in its old order: the stack.
STK_EXCEPT *stk_except_pasteRoutines(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *first);

// ---------------------------------------------------------------------------
// Exceptions.

// Raises an exception: the worker and its three forms, each with one return
// code (the other two 0). extra may be null.
int stk_except_pushExcept(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                          const char *comment, int32_t basrc, int32_t retc, int32_t steprc, TLV_ADM *extra);
int stk_except_pushExceptBasrc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                               const char *comment, int32_t basrc, TLV_ADM *extra);
int stk_except_pushExceptRetc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                              const char *comment, int32_t retc, TLV_ADM *extra);
int stk_except_pushExceptSteprc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                                const char *comment, int32_t steprc, TLV_ADM *extra);
// Removes the top record with its texts and item buffer: 1, or 0.
int stk_except_popExcept(STK_EXCEPT *stack);
STK_EXCEPT_RECORD *stk_except_topExcept(STK_EXCEPT *stack);
STK_EXCEPT_RECORD *stk_except_nextExcept(STK_EXCEPT *stack, STK_EXCEPT_RECORD *record);
// Selects the exception to handle: while the record below the top is new
// too, the top is discarded; the survivor is marked not new and returned
// (null for an empty stack). Of several exceptions raised in a row the
// oldest is handled.
STK_EXCEPT_RECORD *stk_except_HandleNewExceptions(STK_EXCEPT *stack);

// Getters of the top record.
TLV_ADM *stk_except_buffer(STK_EXCEPT *stack);
int32_t stk_except_IsNew(STK_EXCEPT *stack);
// Records marked new on all exception stacks of the process together: while
// it is zero, stk_except_IsNew answers 0 for every stack, which a caller
// asking after each step may take without finding the current stack.
int32_t stk_except_newRecords(void);
uint16_t stk_except_category(STK_EXCEPT *stack);
const char *stk_except_name(STK_EXCEPT *stack);
int16_t stk_except_retCode(STK_EXCEPT *stack);
int16_t stk_except_resumeAction(STK_EXCEPT *stack);
int32_t stk_except_exitCode(STK_EXCEPT *stack);
int32_t stk_except_stopCode(STK_EXCEPT *stack);
int32_t stk_except_basicErr(STK_EXCEPT *stack);
const char *stk_except_errMsg(STK_EXCEPT *stack);
uint8_t stk_except_keyType(STK_EXCEPT *stack);
uint8_t stk_except_keyValue(STK_EXCEPT *stack);
const char *stk_except_stopData(STK_EXCEPT *stack);
const char *stk_except_retValue(STK_EXCEPT *stack);

// Setters of the top record. The texts are kept as owned copies (null:
// none; setRetValue ignores null).
STK_EXCEPT_RECORD *stk_except_setRetCode(STK_EXCEPT *stack, int16_t code);
STK_EXCEPT_RECORD *stk_except_setResumeAction(STK_EXCEPT *stack, int16_t action);
STK_EXCEPT_RECORD *stk_except_setExitCode(STK_EXCEPT *stack, int32_t code);
STK_EXCEPT_RECORD *stk_except_setStopCode(STK_EXCEPT *stack, int32_t code);
STK_EXCEPT_RECORD *stk_except_setBasicErr(STK_EXCEPT *stack, int32_t code);
STK_EXCEPT_RECORD *stk_except_setKeyType(STK_EXCEPT *stack, uint8_t type);
STK_EXCEPT_RECORD *stk_except_setKeyValue(STK_EXCEPT *stack, uint8_t value);
STK_EXCEPT_RECORD *stk_except_setErrMsg(STK_EXCEPT *stack, const char *text);
STK_EXCEPT_RECORD *stk_except_setStopData(STK_EXCEPT *stack, const char *text);
STK_EXCEPT_RECORD *stk_except_setRetValue(STK_EXCEPT *stack, const char *text);
// Writes a named text item into the top record's buffer: the item
// reference, or null when there is no record.
TLV_ITEMREF *stk_except_addField(STK_EXCEPT *stack, const char *name, const char *value);

}  // extern "C"
