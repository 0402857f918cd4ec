// Data references: the short texts by which dialogue models, sections and
// VEQ-Basic name data.
//   buffer.field   a field of a named buffer
//   ##field        a field of buffer 4 (the runtime's parameter buffer)
//   #field         the item "#field" of buffer 1 (the local buffer)
//   !field         the item "!field" of the named buffer "curr"
//   $NAME          the environment variable NAME
//   field          a field of buffer 2 (the default buffer)
//   %ref           an indirect reference: the value of the field ref names
// A field not found in its first buffer is looked for in buffer 3 (the
// dialogue buffer), except for the buffer.field form.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/tlv.h"

extern "C" {

// Hook 0 of the com state (comproc): resolves a reference that no buffer
// answers. Called with the whole reference (NULL for a field of a field
// buffer), the field name and the type out; returns the data or NULL.
typedef char *(*COM_DATAHOOK)(const char *reference, const char *field, uint16_t *type);

// The data of the item a reference names, its item type in *type (0xCF00 for
// an environment variable or when nothing was found); NULL when not found.
// Mode 1 lets buffer.field name a buffer, and a reference beginning with '%'
// gives NULL; in other modes '.' and '%' have no special meaning.
VEQ_API char *comgdata(COM_DLL *ctx, int mode, const char *reference, TLV_ADM *b1, TLV_ADM *b2,
                       TLV_ADM *b3, TLV_ADM *b4, uint16_t *type);
// Follows a chain of '%' references (at most 20 steps) and returns the text
// reached; the reference itself when it does not begin with '%', a step
// fails or the chain does not end. '$' variables are read from the library's
// own context.
VEQ_API const char *comgfid(COM_DLL *ctx, const char *reference, TLV_ADM *b1, TLV_ADM *b2,
                            TLV_ADM *b3, TLV_ADM *b4);

}  // extern "C"
