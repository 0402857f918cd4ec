// Text output of the ASCII writers: single characters into a text output
// buffer.
#include "veq/asc.h"

int asc_ccat(BPA_TXT *t, char c) { return bpa_txt_append(t, 1, &c); }
