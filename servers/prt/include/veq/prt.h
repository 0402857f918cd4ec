// veqprt: the object printout server. It prints application objects of an
// object directory as plain text lines of at most 78 columns: one object,
// every object of one type, or every object of the directory, appended to a
// file ("tofile") or, started without the server environment, to standard
// output; "list" answers the levels of a soft-key set or the subroutines of
// a subroutine set.
//
// Result codes: 0 done; 40 the output file cannot be opened or a write to
// it was short (what was written stays); 90 bad parameter; 101 no such
// object directory; 102 directory text longer than 81 characters; 103 no
// memory or a damaged object (a TLV, packet or buffer operation failed);
// 105 the object file handler failed (or could not be opened at start);
// 106 reading an object failed; 107 bad object name, unknown type code or
// object not found; 108 type not printed here; 109/110 object not found
// (details 2 and 3 of the handler).
#pragma once

#include <cstdint>
#include <cstdio>

#include "veq/usk.h"

extern "C" {

// The service table and its size.
extern const USK_FUNC5 prt_ot[];
extern const int prt_ot_size;

// Server entry points.
void prt_init(int argc, char **argv);
int16_t prt_func(int argc, char **argv, int pargc, char **pargv);
void prt_close(UPS_CLNT *client);

// Server functions (rows of prt_ot).
int prt_tfile(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE option,
              USK_VALUE file, USK_VALUE charset);
int prt_list(USK_VALUE *slot, const char *fn, USK_VALUE dir, USK_VALUE name, USK_VALUE separator, USK_VALUE,
             USK_VALUE);
int prt_synt(USK_VALUE *slot, const char *fn, USK_VALUE order, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE);
int prt_ident(USK_VALUE *slot, const char *fn, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE);

// A printing run: option "short" or "full"; an empty name prints the
// directory, a type code (DM, DS, ...) every object of that type.
int prt_tsrn(const char *dir, const char *name, const char *option);
// One object by name and two-letter type code.
int prt_object(const char *name, const char *type);

// The output engine: text through the wrapping writer, then the mode's
// suffix (0 a blank, 1 a line end, 2 pad to 36 and ": ", 3 pad to 17 and
// ": ", 4 " : ", 5 pad to 24). 0, or 40 after a short write.
int prt_print(const char *text, int mode);
// The object header.
int prt_header(const char *title, const char *name, const char *dir, const char *updates);
// One character from the ANSI to the PC code page.
unsigned char veq_pxpc(unsigned char c);

// Where the output goes: a stream (a file, or memory in tests) and whether
// it is the console (then no short-write check and no conversion of the
// field data buffer dump). Resets the column and the write error.
void prt_setout(FILE *stream, int console);
// PC code-page conversion on (1) or off (0).
void prt_setpc(int on);
// Opens the object file handler when it is not open: 0, or 105 (busy).
int prt_fihopen(void);

// The printouts of the object types.
int prt_dm_main(const char *name);
int prt_ds_main(const char *name);
int prt_bs_main(const char *name);
int prt_ms_main(const char *name);
int prt_dx_main(const char *name);
int prt_fd_main(const char *name);

}  // extern "C"
