// Small server skeleton (vequsk): what the small servers veqdoc, veqcts,
// veqskc, veqchart, vequpss, vequks and veqcas share on top of the server
// runtime (veq/ups.h).
//
// Request parameters, as a client's `call ups(server, function, a1, a2,
// a3)` sends them: argv[0] the server name, argv[1] the function name,
// argv[2..4] the function's arguments (texts, or TLV images of type 0xB456).
//
// Function tables. A server with a function table (veqcts, vequks, veqcas)
// describes each function by a USK_FUNC row; usk_func dispatches a request
// through the table:
//   - only argv[0]: the function list, item "list" of "<li>name,description"
//     per row, code 0 (an empty table: code 3, no item);
//   - the first row whose name equals argv[1] and whose argument count + 1
//     equals argc - 1; none: code 90, nothing packed;
//   - the arguments converted by the row's kinds (prt_mpar; a buffer where
//     the row wants a text gives 90), the handler
//     called once with an empty result slot;
//   - a handler code below the table's pack limit packs the slot by the
//     row's result kind (prt_mres) into the row's result buffer ("retd" when
//     the row names none); a failed packing does not change the code.
// veqskc's older table (USK_OFUNC) counts the request's parameters after
// argv[0] and hands the handler the parameters themselves; the handler's
// code is the request's code.
//
// Result slot: a handler may store a number (result kind 2) or the address
// of a NUL-terminated text (kind 0) that stays valid until the handler is
// called again; kind -1 packs nothing.
//
// Start options (usk_opts): an argument beginning with '-' that contains
// "help" or "info" prints the server's manual page and its ident line and
// ends the program with 0; else one containing "date" prints the ident line
// and ends it with 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/ups.h"

extern "C" {

// Result kinds of a row and of prt_mres.
enum : int16_t { USK_R_NONE = -1, USK_R_TEXT = 0, USK_R_NUMBER = 2 };
// Argument kinds of a row and of prt_mpar.
enum : int16_t { USK_A_NONE = -1, USK_A_TEXT = 0, USK_A_NUMBER = 1 };

// A converted argument or a result value: a 32-bit number, or the address
// of a text (or of a TLV image) of the request.
typedef intptr_t USK_VALUE;

// Handler of a function-table row: the result slot, the function name and
// the three converted arguments (0 beyond the row's count); its code.
typedef int (*USK_HANDLER)(USK_VALUE *result, const char *function, USK_VALUE a1, USK_VALUE a2,
                           USK_VALUE a3);

struct USK_FUNC {
  const char *name;      // at most 20 characters
  const char *descr;     // at most 60 characters (the function list)
  const char *syntax;    // at most 81 characters (answered by "syntax")
  USK_HANDLER handler;
  int16_t kind;          // USK_R_*
  const char *rbuf;      // result buffer; null or empty: "retd"
  const char *ritem;     // result item name
  int16_t nargs;         // 0 to 3
  int16_t akind[3];      // USK_A_* of each argument
};

// A row of up to five arguments (veqprt): the same fields, a handler of
// five converted arguments (0 beyond the row's count).
typedef int (*USK_HANDLER5)(USK_VALUE *result, const char *function, USK_VALUE a1, USK_VALUE a2,
                            USK_VALUE a3, USK_VALUE a4, USK_VALUE a5);

struct USK_FUNC5 {
  const char *name;
  const char *descr;
  const char *syntax;
  USK_HANDLER5 handler;
  int16_t kind;
  const char *rbuf;
  const char *ritem;
  int16_t nargs;         // 0 to 5
  int16_t akind[5];
};

// Handler of an older table row: the parameters after the function name
// (null beyond the row's count); its code is the request's.
typedef int (*USK_OHANDLER)(char *p2, char *p3, char *p4);

struct USK_OFUNC {
  const char *name;      // at most 20 characters
  const char *descr;     // at most 62 characters
  int16_t count;         // parameters after argv[0], the name included: 1 to 4
  USK_OHANDLER handler;
  const char *syntax;    // at most 83 characters
};

// Dispatch of a request through a function table; handler codes below
// packBelow are packed (9 for veqcts and vequks, 3 for veqcas).
int16_t usk_func(const USK_FUNC *table, int rows, int packBelow, int argc, char **argv);
// Dispatch through a table of five-argument rows, as usk_func.
int16_t usk_func5(const USK_FUNC5 *table, int rows, int packBelow, int argc, char **argv);
// "syntax" of a table of five-argument rows, as usk_synt.
int usk_synt5(const USK_FUNC5 *table, int rows, const char *name, USK_VALUE *slot);
// Dispatch through an older table.
int16_t usk_ofunc(const USK_OFUNC *table, int rows, int argc, char **argv);

// "syntax": the syntax line of the row named `name` into the result slot:
// 0; 90 (slot untouched) for an unknown name.
int usk_synt(const USK_FUNC *table, int rows, const char *name, USK_VALUE *slot);

// True when a request parameter is a TLV image (type 0xB456), not a text.
bool usk_isimage(const char *parameter);

// Start options; returns only when none of them is given.
void usk_opts(const char *program, const char *const *manpage);

// A server program's main once ups_funcs is filled: opens the context,
// serves requests and ends the process.
[[noreturn]] void usk_main(int argc, char **argv, char **envp);

// Decimal text as a server reads a number: leading blanks, an optional sign
// and the digits up to the first other character; no digits give 0, values
// beyond 32 bits are held at the nearest limit.
int32_t usk_atol(const char *text);
// Strict decimal number: optional blanks, an optional sign, at least one
// digit, optional blanks and nothing else; false otherwise (value untouched).
bool usk_decimal(const char *text, size_t length, long *value);

// Most bytes a text item of a reply can hold; longer results cannot be sent.
inline constexpr size_t USK_TEXTMAX = 65000;

// Argument conversion (kind 1 decimal text to a number, kind 0 the text
// itself): 0, or 90 for another kind (out untouched).
int prt_mpar(int kind, const char *text, USK_VALUE *out);
// Packs a result: kind -1 nothing (0); kind 2 the number as "+%d" (0 and
// up) or "%d"; kind 0 the text the value points at (an empty or missing
// text: 90). Into the buffer named bufname (flags 0x201) when one is
// given, else "retd" (flag 1). area: room of at least 12 bytes for the
// number's text, or null. The packing's code.
int prt_mres(USK_VALUE value, char *area, int kind, const char *bufname, const char *item);
// "ident": the items "family", "product", "platform", "release",
// "turnover", "gendate", "gentime", "gensys", "crtxt1" and "descr" (ident
// items 1 to 10) appended to "retd"; empties the slot; 3.
int prt_iden(USK_VALUE *slot);

}  // extern "C"
