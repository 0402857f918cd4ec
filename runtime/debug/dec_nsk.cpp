// The graph debugger, in its least form (veq/dec_nsk.h).
#include "veq/dec_nsk.h"

extern "C" {

DEC_NSK *dec_nsk_new(const uint8_t *, const char *) { return nullptr; }
int dec_nsk_onStep(DEC_NSK *, const uint8_t *) { return 'd'; }
int dec_nsk_event(DEC_NSK *, void *) { return 0; }
void dec_nsk_delete(DEC_NSK *) {}

}  // extern "C"
