// Load and unload of the control plug-in: the common-library context lives
// from the module loader's call to the library's destructor.
#include "veq/api.h"
#include "veq/bind.h"

extern "C" VEQ_API int veq_module_init(void) { return comOpenDll() ? 0 : 51; }

__attribute__((destructor)) static void dbe_exit() { comCloseDll(); }
