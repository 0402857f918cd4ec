// Forwarders of the file-command exports that take a context.
#include "veq/bind.h"
#include "veq/bind_cfh.h"

extern "C" {

int cfh_cbinit(CFH_CB **cell) { return cfhcbinit(comGetDllHandle(), cell); }
char *cfh_ffile(const char *list, const char *varname, const char *name, int ignored,
                char *result, int rsize) {
  return cfhffile(comGetDllHandle(), list, varname, name, ignored, result, rsize);
}

}  // extern "C"
