// Data section editor: the operand routines by which field code reaches
// data fields (operator 35: a field named or numbered in the code) and the
// field in hand (operator 0: a selector), handed to the interpreter by
// dse_basic; the field setters behind them.
//
// Operands: operator 35 is followed by the field's number (0: its name
// follows, ended by a zero byte); operator 0 by a selector. Reading pushes
// the value (type 0xCF for text fields, 0xCE for the others; an empty value
// as an empty text with flags 0x11); assigning stores it; an attribute
// statement changes the field's display attribute.
#pragma once

#include <cstdint>

#include "veq/bas_expr.h"

extern "C" {

struct SSM_SD;

// A field named or numbered in the code (operator 35): 0, or 4 (the
// interpreter's error too) when a read names no field of the section.
int dse_bodf(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
// The field in hand (operator 0). Read by selector: 0 the field read in
// progress (its edit buffer), 1 the stored value, 2 the value of the field
// of the same name in an earlier data section (the page's sections before
// it and those of the pages before; a section linked into no page reads the
// dialogue buffer), 3 and others the empty value; without a current field
// the empty value. Assigning stores the current field; an attribute
// statement with selector 0 or 1 changes its attribute. 0.
int dse_bovar(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
// Stores a value (null: empties) into field no of sd, redrawn when shown;
// the field read in progress takes it into its edit buffer. 0, 12 no such
// field, 51 no memory.
int dse_bsvar(SSM_SD *sd, int no, const char *text, int length);
// Changes the display attribute of field no: mode 1 set, 2 clear, 3
// toggle, 4 back to the field's default, 5 and 6 keep the old attribute
// except the bits 0x070500 or 0x380200 and add the new; the new attribute
// is value (flags bit 0x80) or the short attribute in flags widened, flags
// bit 0x20 the protection. 0, or 12 for no such field.
int dse_battr(SSM_SD *sd, int no, int mode, int flags, uint32_t value);

}  // extern "C"
