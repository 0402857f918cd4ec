// BASECONV (libbaseconv.so): number-base conversion for VEQ-Basic programs.
// CambiaBase rewrites an unsigned 32-bit number from one base (2 to 36) in
// another, with the digits 0-9 and A-Z; ConverChar packs a text of
// hexadecimal digits into bytes, each zero byte replaced by 0xFF and its
// position (from 1) listed apart, so that binary data passes through a
// program's zero-terminated strings. It stands on the template of the small
// bank libraries (veq/dllkit.h): one registry and one log
// "<TMP>\BASECONV.LOG" for all the processes that use it.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// The number text in base `from` as text in base `to` (at most 32 binary
// digits and the string end: `out` holds 33 bytes). Every '+' and '-' of
// the caller's text becomes a blank first; leading blanks are skipped and
// base 16 takes a leading 0x. 0; 1 a base outside 2 to 36; 2 not a number
// of the base (characters left over); 3 above 32 bits; 4 no memory.
VEQ_API int32_t CambiaBase(int32_t from, int32_t to, char *number, char *out);
// Packs upper-case hexadecimal digits two by two (an odd count gets a
// leading '0'): `packed` gets the bytes and a string end (count / 2 + 2
// bytes at most), `nulls` the positions of the zero bytes as "2,5,..." and
// a string end. 0; 1 the position list overflowed; 2 no memory; 3 the
// packed text overflowed; 4 a character that is not 0-9 or A-F.
VEQ_API int32_t ConverChar(const char *hex, char *packed, char *nulls);

}  // extern "C"
