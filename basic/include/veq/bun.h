// VEQ-Basic unparser (libveqbunp2): turns the byte code of the compiler
// (veq/bpa.h, layout in basic/bpa_code.cpp) back into source text, and graph
// programs (SDP packets, veq/sdp.h) back into the tagged text form that
// bpa_graph reads.
//
// Every caller works through an unparse context: bun_open makes it,
// bun_close frees it. The line, statement, expression and routine printers
// take it last, the others first. Result codes:
//   0 printed; 1..3 success as well (3: nothing left to print);
//   16 a line or a partial expression would pass 300 characters;
//   27 malformed byte code (an unknown operator, a sub-command or choice
//      byte outside its table, a missing operand, a broken dotted chain, a
//      statement or line length that does not fit its line or the code);
//   51 no memory; 90 no context, a bad argument, or a graph item that
//   cannot be printed; 92 the caller's output area is too small.
// Nothing is ever read beyond the code given nor written beyond the area
// given; every text written is NUL-terminated within the area.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

struct BUN_CTX;  // the unparse context (opaque to callers)

// What a hook is told: a code byte and a NUL-terminated text. The text lies
// in a work area of at least 301 bytes; a hook may rewrite it in place with
// at most 300 characters, and printing goes on with the rewritten text.
struct BUN_HOOKMSG {
  uint8_t code;
  char *text;
};
// The unparser ignores what a hook returns.
typedef int (*BUN_HOOK)(BUN_HOOKMSG *msg, BUN_CTX *ctx);

// The caller's hook record, in slot order; any slot may be null.
struct BUN_HOOKS {
  BUN_HOOK unused;     // not called
  BUN_HOOK statement;  // kind 2: every statement printed (code: opcode)
  BUN_HOOK operand;    // kind 3: every operand, target and declared name
  BUN_HOOK oper;       // kind 4: every operator, function, whole expression
  BUN_HOOK bufref;     // kind 6: the argument of buf_ref
};

// Hook kinds of bun_call_hook. Kinds 1 and 5 are the unparser's own (set by
// bun_routine): jump targets and label definitions.
enum {
  BUN_HOOK_TARGET = 1, BUN_HOOK_STATEMENT = 2, BUN_HOOK_OPERAND = 3,
  BUN_HOOK_OPERATOR = 4, BUN_HOOK_LABEL = 5, BUN_HOOK_BUFREF = 6
};

// Maps a field number of the caller's data section to the field's name;
// null when there is no such field.
typedef const char *(*BUN_FIELDNAME)(int number);

// Opens an unparse context. hooks and fieldName may be null. The first
// bun_open of a process opens the library's common-library context. Null
// when no memory is left.
VEQ_API BUN_CTX *bun_open(const BUN_HOOKS *hooks, BUN_FIELDNAME fieldName);
// Frees the context. 90 when ctx is null.
VEQ_API uint16_t bun_close(BUN_CTX *ctx);

// Prints one byte-code line from the start of out (size bytes): outside a
// routine, in numbered form the line number as "%5u" and a blank, then the
// indent, then the statements, each ended by ';' (a statement that opens an
// if-block by a blank), the last separator removed.
VEQ_API uint16_t bun_line(const uint8_t *line, char *out, uint16_t size, BUN_CTX *ctx);
// Prints one statement (its opcode byte at stm) behind the text already in
// out, ended by ';' (or the blank of an if-block).
VEQ_API uint16_t bun_stm(const uint8_t *stm, char *out, uint16_t size, BUN_CTX *ctx);
// Prints the expression at *cursor (a For Each head when its first byte is
// 'N' or 'O') behind the text already in out and moves *cursor behind it;
// 3 when *cursor already stands at end.
VEQ_API uint16_t bun_expr(const uint8_t **cursor, const uint8_t *end, char *out, uint16_t size,
                          BUN_CTX *ctx);
// As bun_expr, for a For Each head: "variable inC collection" or "... inL ...".
VEQ_API uint16_t bun_forEach(const uint8_t **cursor, const uint8_t *end, char *out, uint16_t size,
                             BUN_CTX *ctx);
// Prints the routine [start, end) as source text in label form, one line
// end behind every line: a routine in numbered form (its first line number
// is not 0) gets a label "L<number>:" line in front of every line that a
// jump reaches, and its jumps name those labels. 92 when fewer than 300
// bytes stay free in out before a line, with out holding the lines printed
// so far. The context is reset at the start, so it may print any number of
// routines one after another.
VEQ_API uint16_t bun_routine(const uint8_t *start, const uint8_t *end, char *out, uint16_t size,
                             BUN_CTX *ctx);
// The opcode of the last statement printed (or the mark 72/73 of the last
// declaration a graph printed); 255 for a null context.
VEQ_API int bun_stmtype(BUN_CTX *ctx);

// Prints a graph program as tagged text into a new text, set in *result
// (null on failure) and freed with bun_free. convert 1: the Basic code of
// the graph is first converted in place to the machine's byte order
// (com_pcbas; a packet that is no graph program, root Nid 1024, is refused
// with 90 and left alone); 0 leaves the graph untouched. 0, 51 no memory,
// 90 an item of data type 5 or above 7, a constructor that cannot be
// entered (nested beyond the packet's levels) or a data line starting
// beyond column 300,
// 92 a routine whose text needs more than 65,535 bytes, or an error of the
// line and expression printers above 3.
VEQ_API uint16_t bun_graph(BUN_CTX *ctx, uint8_t *graph, char **result, int convert);
// Frees a text of bun_graph; null is ignored.
VEQ_API void bun_free(char *text);

// Calls the context's hook of that kind (BUN_HOOK_...) with {code, text};
// an empty hook or an unknown kind does nothing. Kind 3 with the code 'H'
// or 'I' (a declared function or structure name) also makes that letter
// what bun_stmtype answers. text must lie in an area
// of at least 301 bytes, as a hook may rewrite it (the jump-target hook
// that bun_routine leaves set turns a line number T into "LT").
VEQ_API void bun_call_hook(BUN_CTX *ctx, int kind, int code, char *text);

}  // extern "C"
