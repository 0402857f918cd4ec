// VEQ-Basic compiler (libveqbpap2): turns VEQ-Basic source lines, routines
// and expressions into byte code (layout in basic/bpa_code.cpp).
//
// Every caller works through a compile context: bpa_open makes it, every
// compile call takes it as its last argument (bpa_graph, bpa_call_hook and
// the calls that only read or free it take it first), bpa_close frees it.
// Result codes of every compile call:
//   0 compiled; 3 nothing to compile (empty text or blank line);
//   4..17 syntax error, the error position stored through the cursor of
//   the call (5 jump target not a line number, 6 statement not allowed,
//   7 missing part or unbalanced parentheses, 8 wrong function type,
//   9 syntax error, 10 operand type, 11 unexpected word or operator,
//   12 operator not allowed for the type, 13 unbalanced parentheses in an
//   operand, 14 wrong argument count or operand type, 15 malformed name,
//   reference, literal or label, 16 line too long);
//   51 no memory; 90 no context; 92 output area too small.
// Every compile raises the caller's format number to the lowest interpreter
// format (1 to 8) that can run what was compiled. The header serves C
// callers as well as C++ ones.
#pragma once

#include <stdint.h>

#include "veq/api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BPA_CTX BPA_CTX;  // the compile context (opaque to callers)

// What the compiler reports to a hook: the code byte and the reported text,
// NUL-terminated at end in a work buffer of the compiler. The label hook may
// overwrite the name in place (at most 300 characters) with the text that
// is to be compiled instead.
typedef struct BPA_HOOKREC {
  uint8_t code;
  char *text;
  char *end;
} BPA_HOOKREC;

// Every hook gets the compile context as its second argument (the label
// hooks use it; the others may ignore it). The compiler ignores the result.
typedef int (*BPA_HOOK)(BPA_HOOKREC *rec, BPA_CTX *ctx);

// The caller's hook record, in slot order. Any slot may be null.
typedef struct BPA_HOOKS {
  BPA_HOOK label;    // kind 1: a label named in a jump
  BPA_HOOK server;   // kind 2: a server name
  BPA_HOOK textfile; // kind 3: a file name
  BPA_HOOK object;   // kind 4: an object reference (code = object kind)
  BPA_HOOK variable; // kind 7: a variable reference
  BPA_HOOK program;  // kind 5: a program name
} BPA_HOOKS;

// Hook kinds of bpa_call_hook.
enum {
  BPA_HOOK_LABEL = 1, BPA_HOOK_SERVER = 2, BPA_HOOK_TEXTFILE = 3,
  BPA_HOOK_OBJECT = 4, BPA_HOOK_PROGRAM = 5, BPA_HOOK_LABELDEF = 6,
  BPA_HOOK_VARIABLE = 7
};

// One entry of the caller's field table; the table ends with a null name.
typedef struct BPA_FIELD {
  const char *name;  // at most 30 characters
  int32_t type;      // 0 numeric, 1 alpha
} BPA_FIELD;

// Program kinds of bpa_open (select the keyword table).
enum {
  BPA_KIND_FIELD = 1,  // field program
  BPA_KIND_STEP = 2,   // dialogue-model step code (also 3 and 4)
  BPA_KIND_SUBR = 5,   // subroutine (and every kind without a table)
  BPA_KIND_GUARD = 6   // guard
};

// Opens a compile context. hooks may be null; formatNo is the caller's
// format-number variable (set to 1 here, raised by the compiles; null keeps
// it inside the context); fieldTable may be null for "no fields";
// fieldType is the type of !inp and !fid (0 numeric, 1 alpha, -1 none).
// Null when no memory is left.
VEQ_API BPA_CTX *bpa_open(const BPA_HOOKS *hooks, int kind, uint16_t *formatNo,
                          const BPA_FIELD *fieldTable, int32_t fieldType);
// Frees the context (not its label list). 90 when ctx is null.
VEQ_API uint16_t bpa_close(BPA_CTX *ctx);

// Compiles the NUL-terminated source line at *cursor into one byte-code
// line in lineOut (at least 256 bytes). On an error *cursor is the error
// position.
VEQ_API uint16_t bpa_line(const char **cursor, uint8_t *lineOut, BPA_CTX *ctx);

// Compiles a whole routine: text NUL-terminated, lines separated by '\n',
// labels instead of line numbers. *size holds the capacity of out on entry
// and the bytes written on success; 92 leaves it unchanged.
VEQ_API uint16_t bpa_routine(const char *text, uint8_t *out, uint16_t *size, BPA_CTX *ctx);

// Compiles the expression from *cursor to end. flags: 1 value expression,
// 2 condition. *type: expected type on entry (0 numeric, 1 alpha, 2 buffer
// reference, 5 structure, -1 any), the type found on return. *outLen holds
// the size of the output area out on entry (the compiler never writes
// beyond it) and the code length on return (0 for a blank text); 92, with
// nothing written, when the code does not fit. A text holding "inC" or
// "inL" behind its first character is compiled as a For Each head.
VEQ_API uint16_t bpa_expr(const char **cursor, const char *end, int flags, int *type,
                          uint8_t *out, uint16_t *outLen, BPA_CTX *ctx);
// As bpa_expr, but always a For Each head.
VEQ_API uint16_t bpa_forEach(const char **cursor, const char *end, uint8_t *out,
                             uint16_t *outLen, BPA_CTX *ctx);
// The position behind "inC" or "inL" when one of them stands behind the
// text's first character, else null.
VEQ_API const char *bpa_expr_isForEach(const char *text, const char *end);

// Checks that the text is a subroutine reference and reports it to the
// object hook (code 4). No byte code.
VEQ_API uint16_t bpa_gosub(const char **cursor, const char *end, BPA_CTX *ctx);

// Scans the first symbol of text (option words allowed) and stores its
// symbol type in *type. 90 when ctx or text is null.
VEQ_API uint16_t bpa_symbol(const char *text, int *type, BPA_CTX *ctx);

// flag 1: rem statements produce no byte code; any other value keeps them.
VEQ_API BPA_CTX *bpa_remrem(int flag, BPA_CTX *ctx);

// Builds the label list of a routine text and switches the context into
// label mode for good. 51 no memory, 16 a line longer than 255 characters.
VEQ_API uint16_t bpa_bld_label_list(const char *text, BPA_CTX *ctx);
// Frees the label list.
VEQ_API void bpa_remove_label_list(BPA_CTX *ctx);

// The current format number; 0 when ctx is null.
VEQ_API uint16_t bpa_formatNo(BPA_CTX *ctx);

// Calls the hook of that kind (BPA_HOOK_...) with {code, text, end};
// returns its result, 0 when the kind has no hook.
VEQ_API int bpa_call_hook(BPA_CTX *ctx, int kind, int code, char *text, char *end);

// Graph programs: compiles the NUL-terminated graph text (layout in
// basic/bpa_grph.cpp) into an SDP packet returned in *out (freed with
// bpa_free) and *outLen. dropRem: the drop-rem flag for the Basic leaves;
// convert 1: the packet's Basic code in the other byte order (com_pcbas).
// 0 compiled; 90 not a graph program or a malformed text; 51 no memory or
// a Basic leaf that does not compile; 4..17 a condition leaf that does not
// compile; convert 1 on a packet that is not a graph program in stored form
// (root Nid 1024) gives 90. On every failure *out is null and *outLen 0.
// The Basic leaves are compiled as routines: the context is in label mode
// afterwards (see bpa_bld_label_list).
VEQ_API uint16_t bpa_graph(BPA_CTX *ctx, const char *text, uint8_t **out, uint32_t *outLen,
                           int dropRem, int convert);
// After a bpa_graph that failed: the position in its text where the error
// lies; null after a success and after a failure for lack of memory.
VEQ_API const char *bpa_graph_errpos(BPA_CTX *ctx);
VEQ_API void bpa_free(void *buffer);

#ifdef __cplusplus
}  // extern "C"
#endif
