// String primitives of veqcomp2: search, comparison, wildcard matching,
// splitting and tokenising, joining and bounded copies, blank padding,
// overlap-safe moves, octal and hexadecimal conversion, sorting.
//
// All work on zero-terminated byte strings in the system's single-byte code
// page and allocate nothing. Only dllstrtoken takes a context, for the
// position it keeps between calls.
//
// Two case foldings are used:
//  - bit fold: both bytes are compared with bit 0x20 set ('A' equals 'a', but
//    also '@' equals '`', '[' equals '{' and a text's terminating zero equals
//    a blank);
//  - letter fold: only 'A'..'Z' and 0xC0..0xDF get bit 0x20 set.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// com_cpmax's answer when the string did not fit.
#define COM_CPMAX_NOFIT (reinterpret_cast<char *>(-1))

// --- search (com_strindex) ---------------------------------------------
// First occurrence of needle in text, or null. An empty needle is found at
// the start of a non-empty text; nothing is found in an empty text.
VEQ_API char *strindex(const char *needle, const char *text);
// As strindex, comparing with the bit fold.
VEQ_API char *strindex_ignore_case(const char *needle, const char *text);
// Last occurrence of needle that starts within the first
// min(limit, strlen(text)) characters (the needle may run past the limit).
VEQ_API char *strrindex(const char *needle, const char *text, int limit);

// --- comparison (com_strcomp) ------------------------------------------
// Compares two texts, each ending at its own terminator character or at its
// zero byte. 0 equal; -3/3 only text 1/2 empty; -1/1 text 1/2 ended first;
// -2/2 text 1's differing byte is smaller/greater (unsigned).
VEQ_API int strcomp(const char *t1, int term1, const char *t2, int term2);
// 1 if the texts are equal, else 0.
VEQ_API int streql(const char *t1, const char *t2);
// Bit-fold comparison of positions 0..length (length + 1 characters) of both
// texts; length 0 compares the whole texts, which must be of equal length.
// 0 equal, -1 otherwise.
VEQ_API int strlcomp(const char *t1, const char *t2, int length);

// --- wildcard matching (com_strwcmp) -----------------------------------
// '*' any run, '?' one byte, a leading '!' negates. 0 match, -1 no match.
VEQ_API int strwcmp(const char *text, const char *pattern);
// fold is ORed into every byte compared (0 exact, 0x20 bit fold).
VEQ_API int strwncomp(const char *pattern, int plen, const char *text, int tlen, int fold);

// --- splitting (com_strbreak) ------------------------------------------
// Splits text in place at every separator byte into at most max pieces;
// returns the number of pieces. Text behind the max-th piece is dropped.
VEQ_API int breakline(char *text, int sep, char **pieces, int max);
// *count = 1 + number of separator bytes, *length = strlen(text); returns
// the length.
VEQ_API int strsize(const char *text, int sep, int *count, int *length);

// --- tokenising (com_strtoken) -----------------------------------------
// Next token of a scan whose position is kept in the context: a text starts
// a new scan, null continues it. A token ends at the first byte that is one
// of delims (which becomes a zero); adjacent delimiters give empty tokens.
// Null when the scan is over.
VEQ_API char *dllstrtoken(COM_DLL *ctx, char *text, const char *delims);

// --- joining and bounded copies (com_strcopy) --------------------------
// Copies the texts of the null-ended list one after another into dest (which
// may be the first text) and terminates it; returns the terminating zero.
VEQ_API char *strcatl(char *dest, ...);
// Copies at most count characters, always terminates (dest needs count + 1
// bytes); returns the number of characters copied.
VEQ_API int com_str_cpy(char *dest, const char *src, int count);
// Copies one string into dest of size bytes (dest[size - 1] always zero).
// Returns the position in src behind the copied terminator, COM_CPMAX_NOFIT
// when it did not fit, src itself for size <= 0.
VEQ_API char *com_cpmax(const char *src, char *dest, int size);

// --- blank padding (com_strpad) ----------------------------------------
// Pads text with blanks or cuts it to exactly length characters; returns 0.
VEQ_API int com_padsp(char *text, int length);
// Removes trailing blanks in place.
VEQ_API void com_rmtrsp(char *text);

// --- byte moves (com_strmove) ------------------------------------------
// Sets count bytes to byte; returns dest + count.
VEQ_API void *com_fillbf(int byte, void *dest, int count);
// Overlap-safe copy of count bytes (source first); returns dest.
VEQ_API void *movebytes(const void *src, void *dest, int count);
VEQ_API void *Hmovebytes(const void *src, void *dest, int count);

// --- numbers (com_strnum) ----------------------------------------------
// Octal value: each character adds its low three bits. Nothing is rejected;
// the value is kept modulo 2^32.
VEQ_API int32_t atoo(const char *text);
// Hexadecimal value, read behind the first "0x" (else the first "0X") when
// there is one. Nothing is rejected; the value is kept modulo 2^32.
VEQ_API int32_t atox(const char *text);
// Absolute value; INT32_MIN, which has none, gives INT32_MAX.
VEQ_API int32_t com_abs(int32_t value);

// --- sorting (com_strsort) ---------------------------------------------
// Sorts the vector in place, ascending by the letter fold (shell sort).
VEQ_API void com_sort_array(char **vec, int count);

}  // extern "C"
