// Forwarders of the environment and path exports.
#include "veq/bind.h"
#include "veq/bind_env.h"

extern "C" {

char **com_env(void) { return comenv(comGetDllHandle()); }
void com_denv(const char *name) { comdenv(comGetDllHandle(), name); }
char *com_genv(const char *name) { return comgenv(comGetDllHandle(), name); }
int com_penv(const char *name, const char *value) { return compenv(comGetDllHandle(), name, value); }
char *com_gxpath(const char *name, char *out, int size) {
  return comgxpath(comGetDllHandle(), name, out, size);
}
int veq_putenv(const char *text) { return veqputenv(comGetDllHandle(), text); }
char *veq_getenv(const char *name) { return veqgetenv(comGetDllHandle(), name); }

}  // extern "C"
