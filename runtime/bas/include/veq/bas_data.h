// VEQ-Basic statements that move data and reach the workstation: attr,
// color, buf_op, var_op, field_op (bas_varop.cpp, bas_bufop.cpp), file_op,
// obj_op, os_op and clip_op (bas_filop.cpp, bas_objop.cpp, bas_osop.cpp,
// bas_clipop.cpp). Every handler has the form of BAS_STMT (veq/bas_ip.h).
//
// Operand forms (behind opcode and length byte; every operand an
// expression ending with opcode 1):
//   13 buf_op   sub-operation, buffer name (file path, object reference or
//               dialogue), the operation's further operands
//   16 attr, 32 color   kind byte, flag byte (bit 7: four value bytes
//               follow), target reference
//   31 os_op, 33 obj_op, 34 file_op, 43 clip_op   sub-operation, operands
//   35 field_op sub-operation, field name (a single 0 byte and two more
//               when omitted), attribute, value or variable
//   44 var_op   sub-operation, variable reference(s)
// Outcomes a program tests are published in "!basrc" (veq/bas_var.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "veq/bas_ip.h"

extern "C" {

int bas_attr(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_colr(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_bufop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_varop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_fop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_filop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_objop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_osop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_clipop(BAS_STATE *state, const uint8_t *stmt, int opcode);

// Hook slot 8, field_op: (sub-operation 1 set, 2 get, 3 define; field
// name; attribute; value or null): the attribute's text for 2, else null.
typedef const char *(*BAS_FIELDOP)(int op, const char *field, const char *attribute, const char *value);
// Hook slot 6, around os_op system: (0 before, 1 after, command line).
typedef void (*BAS_OSNOTE)(int phase, const char *command);
// Hook slot 7, os_op on a worker: (6, interpreter state, 0) runs
// basXosop(state) and returns its result.
typedef int (*BAS_OSWORKER)(int op, void *state, void *unused);
// os_op itself, as the worker runs it.
int basXosop(BAS_STATE *state);
// The sleep hook of os_op sleep (seconds): its result is published; null
// sleeps on the calling thread.
extern int (*bas_sleep)(int seconds);

// Applies a mode text to *mode: 1 valid, 0 not.
int bas_chmod(const char *text, uint16_t *mode);

}  // extern "C"

// Tagged texts of ascii2buf and buf2ascii: '<' name '>' value; a value
// holding '<' or '>' stands between "[{" and "}]", nested pairs matched.
// Calls entry(name, value) for every entry of text; a '<' without its '>'
// ends the walk. One trailing line end of a value is dropped.
void bas_walkTagged(const char *text, size_t length,
                    const std::function<void(const std::string &, const std::string &)> &entry);
// Appends the entry of an item to text.
void bas_tagEntry(std::string &text, const std::string &name, const std::string &value);
// The longest tagged text buf2ascii stores.
inline constexpr size_t kTaggedMax = 59999;
