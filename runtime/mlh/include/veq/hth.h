// Help windows, least form until help is built: hth_ddsec records the help
// section asked for (for the tests) and returns at once, as when the
// operator leaves the help at once with the transmit key (8, 5).
#pragma once

#include <cstdint>

extern "C" {

struct HOI_DD;

// Shows the data section named section of the object file (none: the
// dialogue's own) as help for the dialogue and waits until the operator
// leaves it; the closing key comes back in the out-bytes: 0.
int hth_ddsec(HOI_DD *dialogue, const char *section, const char *objectFile, uint8_t *keyType, uint8_t *keyValue);
// The section the last hth_ddsec showed ("" when none) and how often it
// was called since the process began.
const char *hth_lastSection(void);
int hth_ddsecCount(void);

}  // extern "C"
