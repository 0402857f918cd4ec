// Attribute marks of printed section texts.
#include "veq/dse_pattr.h"

extern "C" {

char *dse_pattr_mark(uint32_t word, uint32_t bits, char letter, char *out) {
  if (!out) return out;
  out[0] = static_cast<char>((word & bits) == bits && bits != 0 ? 30 : 29);
  out[1] = letter;
  return out + 2;
}

}  // extern "C"
