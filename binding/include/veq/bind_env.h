// Binding library: the context-free forms of the environment and path
// exports of veqcomp2 (veq/env.h, veq/com.h). Each calls the export of the
// same name without the underscore, adding the module's own context
// (veq/bind.h); like every forwarder they are called between comOpenDll and
// comCloseDll.
#pragma once

#include "veq/env.h"

extern "C" {

char **com_env(void);
void com_denv(const char *name);
char *com_genv(const char *name);
int com_penv(const char *name, const char *value);
char *com_gxpath(const char *name, char *out, int size);
int veq_putenv(const char *text);
char *veq_getenv(const char *name);

}  // extern "C"
