// Data section editor: field values for code. dse_bfdat is the
// interpreter's field-read hook (slot 2) and, through dse_bfref, the common
// library's data hook (procedure 0); dse_bfbid is the common library's
// buffer resolver (procedure 1). The editor's open operation installs them.
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

// The value of field of the data section named section in the current
// dialogue (none: the section in hand, when it is its page's attached
// section); its class in *cls (0xCE00 for a numeric field with a value,
// else the item's class, 0xCF00 by default). The field read in progress
// gives its edit buffer (a numeric field with its sign and '.' as the
// separator); a section not in hand gives its stored copy. Null when there
// is no such section or field. The text stays valid until the next call.
char *dse_bfdat(const char *section, const char *field, uint16_t *cls);
// The common library's form of the call: reference "section.field" (the
// section no named buffer) or none (a field of the values buffer).
char *dse_bfref(const char *reference, const char *field, uint16_t *type);
// The values of a data section: without a name, those of the section in
// hand when it is attached; with a dialogue number, of the data section of
// that name in that dialogue; with 0, of the first data section of that
// name in the other dialogues in the order of the runtime's list. A section
// not in hand gives its stored copy, opened for the lookup (valid until the
// next). Null when none is found.
TLV_ADM *dse_bfbid(const char *section, int dialNo);
// Closes the stored copy opened last (editor kill).
void dse_bfclose(void);

}  // extern "C"
