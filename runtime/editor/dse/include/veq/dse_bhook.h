// Data section editor: the VEQ-Basic hooks by which code reaches data
// sections.
#pragma once

#include <cstdint>

struct BAS_STATE;

extern "C" {

// Field attributes (hook slot 8): kind 2 reads the value name of the
// attribute, kind 1 sets it from the value name, kind 3 resets it from the
// field's descriptor. field: none for the current field, "section.field"
// for a field of another data section of the dialogue, else a field of the
// current section. Attribute and value names may be abbreviated down to
// the characters each needs ("po" for "postproc", "bcr2+" for "bcr2+kb";
// "bcr2" only whole). A text for kind 2, none otherwise and for anything
// not found.
const char *dse_bfop(int kind, const char *field, const char *attribute, const char *value);
// The gosub lookup of field code: the code of the option now running
// (dse_codeopt) of the named field of the current section. 0; start none
// and length 0 when the field or its option is missing.
int dse_bgos(const char *name, const uint8_t **start, int32_t *length);
// The section statement: the expression names a data section object to be
// fetched in advance from the current section's object file. The
// interpreter's error, or 0.
int dse_bsect(BAS_STATE *state, const uint8_t *stmt, int opcode);
// The option whose code dse_basic runs now (0 none), and its setter.
int dse_codeopt(void);
void dse_setcodeopt(int option);
// The flags byte (DSE_FAF_*) and protection byte that a field's descriptor
// gives its attribute entry.
void dse_dfflags(struct SSM_SD *sd, uint32_t fd, uint8_t *flags, uint8_t *prot);

}  // extern "C"
