// Attribute marks of printed section texts: the two bytes that switch a
// printer attribute on (30) or off (29), followed by the attribute's letter.
#pragma once

#include <cstdint>

extern "C" {

// Writes the mark for bits of the attribute word at out: 30 when all of
// bits are set in word, else 29, then letter. Returns the position behind
// the mark.
char *dse_pattr_mark(uint32_t word, uint32_t bits, char letter, char *out);

}  // extern "C"
