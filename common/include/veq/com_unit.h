// Text units: formatted texts (text sections, printed pages, clipboard
// copies) held as byte strings with inline control codes.
//
//   30 x       attribute x on: '1' underline, '8' double line drawing, '3',
//              '"', ' ', ':', ';' further attributes
//   29 x       attribute x off (same letters)
//   31 '5'     end of line (a line feed may follow)
//   31 ';'     page break (a line feed may follow)
//   31 'S' ddd a run of ddd (decimal) blanks
//   31 'F'/'J' xxx   three parameter characters, no output
//   31 '3' xxx a blank, with three parameter characters
//   31 '4'/'9' a blank
//   31 '1'     hidden text up to the next 31
//   10         end of line
//   128..156   line drawing: 129 vertical, 133 horizontal, others corners
//
// The double line-drawing mode and the last attribute word are kept in the
// context's com state, so they carry over from one call to the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// One screen cell (input of comwnts), 8 bytes in memory: the attribute word
// (bits 0-4 the cell kind; bits 25, 26, 28, 29, 30, 31 attributes), then at
// byte 5 the character; character 0 ends the screen, 10 a line.
struct COM_CELL {
  uint32_t attr;
  uint8_t res4;
  uint8_t ch;
  uint8_t res6[2];
};
static_assert(sizeof(COM_CELL) == 8 && offsetof(COM_CELL, ch) == 5, "screen cell layout");

// Modes of comstunit: 1 print (underline by overstrike, line drawing in
// ASCII, page breaks, a line feed at the end), 3 as 1 with the line feed
// also after a page break, other values plain; or'ed with COM_SU_TOPC the
// output is converted from ANSI to the PC character set.
inline constexpr int COM_SU_TOPC = 0x10;

// Converts the line at pos (the text ends at last, its last byte, or at a
// zero byte) into out, zero-terminated, never writing more than size bytes.
// Returns where the next line begins, or NULL when the text is used up.
VEQ_API const char *comstunit(COM_DLL *ctx, int mode, const char *pos, const char *last, char *out,
                              uint16_t size);
// Builds a text unit from size bytes of screen cells: a new zero-terminated
// block of context memory, its length (without the zero) in *length. NULL
// when memory fails or the unit would exceed the largest block (the com
// state is then left as it was).
VEQ_API char *comwnts(COM_DLL *ctx, const COM_CELL *cells, int32_t size, int32_t *length);

}  // extern "C"
