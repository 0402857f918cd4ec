// Services of the key road that opening the handler uses: the key buffer
// (the interpreter's hook 4) and the user function-key table.
//
// Least forms until the key road is built: the key buffer takes nothing
// (0), and the user function-key table is a TLV buffer of 0xC4xx items in
// the handler state (VTH_GLOB::ufkt).
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

// Appends the text (may be null) and, when type is not 0, the pair type,
// value to the key buffer: bytes appended in the low 32 bits and the
// text's length in the high bits, 0 when it does not fit.
int64_t vth_keybuf(const char *text, int type, int value);
// The user function-key table: 0 delete the item of itemType, 1 and 2
// write it (replacing one of the same type), 3 compact; 0 (51 when the
// table cannot be made).
int vth_ufkt(int op, uint16_t itemType, int32_t length, const uint8_t *data);
// The user function-key table (null before its first item).
TLV_ADM *vth_ufktTable(void);
// Closes the user function-key table (the handler's close).
void vth_ufktClose(void);

}  // extern "C"
