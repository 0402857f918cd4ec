// Binding library: the context-free forms of the file-command exports of
// veqcomp2 that take a context (veq/cfh.h). Each calls the export of the
// same name without the underscore, adding the module's own context
// (veq/bind.h); like every forwarder they are called between comOpenDll and
// comCloseDll.
#pragma once

#include "veq/cfh.h"

extern "C" {

int cfh_cbinit(CFH_CB **cell);
char *cfh_ffile(const char *list, const char *varname, const char *name, int ignored,
                char *result, int rsize);

}  // extern "C"
