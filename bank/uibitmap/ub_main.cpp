// UIBITMAP (libuibitmap.so): a library of bitmap resources only. Programs
// load its pictures by module name and resource id from libuibitmap.res,
// which lies beside it and is read as data; the library's code is this
// empty routine.
#include "veq/api.h"

extern "C" VEQ_API void uibitmap_empty(void) {}
