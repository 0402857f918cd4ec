// Exception routines, in their least form (veq/bas_stmt.h): no routine is
// chosen or run yet, so an exception is popped and the program goes on.
#include "veq/bas_stmt.h"

extern "C" {

int bas_gr09_execute(const char *, int16_t, void *, TLV_ADM *, TLV_ADM *, TLV_ADM *) { return 0; }

}  // extern "C"
