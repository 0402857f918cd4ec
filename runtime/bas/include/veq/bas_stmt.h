// VEQ-Basic statements that change the flow of a program (jumps, program
// ends, subroutine calls), the assignments, and the exception routines they
// hand raised exceptions to. Every handler has the form of BAS_STMT
// (veq/bas_ip.h): (interpreter state, statement, opcode), its operands
// between state->cursor and state->end.
//
// Operand forms (behind opcode and length byte):
//   0-3    value expression (ends with opcode 1), target reference
//   4, 5   goto: target line, two bytes, most significant first
//   6      if-then line: condition, then the target in the last two bytes
//   8      if-then statement: condition
//   10, 11 on-goto: expression (ends with opcode 1), targets of two bytes
//   18     stop: nothing; '#' and a code byte; '%' text NUL; '%' '%' field
//          reference NUL; '0' or '4', text NUL, expression
//   20     exit: expression
//   21     gosub: reference expression
//   22, 24 err, warn: attribute byte (bit 7: a 32-bit colour follows, low
//          byte first), text expression
//   23     return: optional expression
//   25, 27 gostep, gostate: sub-operation byte
//   47     endstep: nothing
#pragma once

#include <cstdint>

#include "veq/bas_ip.h"

extern "C" {

// Jumps (bas_jump.cpp).
int bas_goto(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_lift(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_sift(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_ongoto(BAS_STATE *state, const uint8_t *stmt, int opcode);
// Moves the running program to the first line whose number is not below
// line (unsigned). Past the last line a called program returns and the
// run's first program ends. 0, or BAS_E_CODE for a malformed line on the way.
int bas_sgoto(uint16_t line);
// The value of a text as an integer: sign and leading digits ("+2", "-3",
// "2.7" gives 2); 0 for a text that does not start with them. Clamped to
// 32 bits.
int32_t bas_intValue(const char *text, uint16_t length);

// Program ends (bas_end.cpp).
int bas_exit(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_err(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_warn(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_stop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_endstep(BAS_STATE *state, const uint8_t *stmt, int opcode);
// gostep and gostate: sub-operation 1 "eos" 188, 2 "postproc" 189, 3 "next"
// 190, 4 "view" 131 (not while the section state is 'V'), 5 "execute" 133
// (not while it is 'E'), other 188; key type 12.
int bas_godmi(BAS_STATE *state, const uint8_t *stmt, int opcode);

// Subroutine calls (bas_gosub.cpp). A reference is routine, object.routine
// or directory.object.routine (the directory gets ".koz"); a leading '%' is
// resolved first. Objects come through the interpreter's pool: a Basic
// object (type tag 0xB455) whose routine items (number byte 1) are named by
// the routine and hold the code in item "r"; a control item 0xD4FF whose
// "fr" is above 8 or no number ends the search. 0, BAS_E_NOTFOUND or
// BAS_E_MEMORY.
int bas_gosub(BAS_STATE *state, const uint8_t *stmt, int opcode);

// Assignments (bas_ass.cpp): text (0, 1) and numeric (2, 3), alike at run
// time. The evaluator's error of the value or of the store, or 0.
int bas_aass(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_nass(BAS_STATE *state, const uint8_t *stmt, int opcode);

// Raise and resume (bas_excp.cpp). raise: name expression, category byte
// (0 fatal 4096, 1 error 256, 2 warning 16, 3 info 1), number, comment and
// an optional buffer-name expression; raises the exception with "!basrc" 0
// and the named buffer's items: 12, or 8 with "!basrc" -5 when it cannot
// be raised. resume (in an exception routine): sub-operation 0 next, 1
// retry, 2 stop (with a stop statement's operand: stop data, action 6;
// without: action 10), 3 return with an optional value expression (the
// exception's return value); ends the routine with block state 10 and the
// action in the block's resume action.
int bas_raise(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_resume(BAS_STATE *state, const uint8_t *stmt, int opcode);

// Exception routines (bas_gr09.cpp): chooses and runs the routine for the
// top exception and leaves its outcome in the exception record: the
// routine's end state, or 0 when no routine ran.
int bas_gr09_execute(const char *progName, int16_t debug, void *userData, TLV_ADM *dial, TLV_ADM *sect,
                     TLV_ADM *step);

}  // extern "C"
