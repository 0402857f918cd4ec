// A shared library that links the binding library, as every module of the
// system does: it holds its own common-library context.
#include "veq/bind.h"

extern "C" {

// The library's context, opened on first use.
VEQ_API COM_DLL *probe_open(void) { return comOpenDll(); }
// The library's context handle as it stands (null before probe_open).
VEQ_API COM_DLL *probe_handle(void) { return comGetDllHandle(); }
// Memory through the library's own forwarders.
VEQ_API void *probe_mem(size_t size) { return com_mem(size); }
VEQ_API void probe_free(void *ptr) { com_free(ptr); }
VEQ_API void probe_close(void) { comCloseDll(); }

}  // extern "C"
