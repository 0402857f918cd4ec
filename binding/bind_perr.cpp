// com_perror, text build: the report on standard error, then the end.
#include <cstdio>
#include <cstdlib>

#include "veq/bind_perr.h"

extern "C" {

int com_perror(const char *text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fflush(stderr);
  std::_Exit(3);
}

}  // extern "C"
