// The TIFF library's stand-in for the tests: a module of that name that the
// loader can load and free; nothing in it is called.
#include "veq/api.h"

extern "C" VEQ_API int qovscuwi_probe(void) { return 1; }
