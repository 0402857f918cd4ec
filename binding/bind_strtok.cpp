// strtoken: the common library's string splitter with the module's context.
#include "veq/bind_perr.h"
#include "veq/str.h"

extern "C" {

char *strtoken(char *text, const char *separators) {
  return dllstrtoken(comGetDllHandle(), text, separators);
}

}  // extern "C"
