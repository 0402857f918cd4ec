// Text output of the ASCII writers: characters and byte strings into a text
// output buffer.
#include "veq/asc.h"

int asc_ccat(BPA_TXT *t, char c) { return bpa_txt_append(t, 1, &c); }

int asc_scat(BPA_TXT *t, const void *bytes, uint32_t count) { return bpa_txt_append(t, count, bytes); }
