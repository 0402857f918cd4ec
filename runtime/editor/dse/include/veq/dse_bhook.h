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
// The system fields of field code: 1 the key value, 2 the key type
// without its bit 7 (the key of the field read); others 0.
int dse_bosys(int n);
// The variable operand of field code (operator 0, "!inp" selector 0, "!fid"
// selector 1, "!pre" 2, "!emp" 3): the field under edit. Assigned, the value
// goes into the field (while the defaults are given, into its value item
// only, keeping the default mark); read, selectors 0 and 1 push the field's
// stored value, the others the empty value. Attribute statements change
// nothing. 0, or the evaluator's error.
int dse_bovar(const uint8_t **cursor, struct BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
// The section statement: the expression names a data section object to be
// fetched in advance from the current section's object file. The
// interpreter's error, or 0.
int dse_bsect(BAS_STATE *state, const uint8_t *stmt, int opcode);
// Stores field values from VEQ-Basic (hook slot 1): the section by name
// among the dialogue's data sections (none: the current section, which
// must be its page's attached one; 95 otherwise). With a source buffer:
// when the field name begins with '#' or the section has no fields, every
// named item of the source (a field's item stores the field, others become
// text items of that name when the field name begins with '#'); otherwise
// the fields the source holds. Without one, the field of that name gets
// the value (none empties it); a name that is no field but begins with '#'
// a text item; any other name, or neither source nor name, 3. A section
// not in hand has its stored copy changed (its next receive shows it). 0,
// 3, 51, 95 or the result of saving the stored copy.
int dse_bdfi(const char *section, struct TLV_ADM *source, const char *field, const char *value);
// Stores a value into field no of the section in hand (none empties it):
// the field store of the send operation. 0, 12, 51.
int dse_scopy(struct SSM_SD *sd, int no, const char *text, int len);
// The option whose code dse_basic runs now (0 none), and its setter.
int dse_codeopt(void);
void dse_setcodeopt(int option);
// The flags byte (DSE_FAF_*) and protection byte that a field's descriptor
// gives its attribute entry.
void dse_dfflags(struct SSM_SD *sd, uint32_t fd, uint8_t *flags, uint8_t *prot);

}  // extern "C"
