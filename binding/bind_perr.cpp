// com_perror (text build) and strtoken.
#include <cstdio>
#include <cstdlib>

#include "veq/bind_perr.h"
#include "veq/str.h"

extern "C" {

void com_perror(const char *text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fflush(stderr);
  std::_Exit(3);
}

char *strtoken(char *text, const char *separators) {
  return dllstrtoken(comGetDllHandle(), text, separators);
}

}  // extern "C"
