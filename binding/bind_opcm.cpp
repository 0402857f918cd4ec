// com_opcom: operator messages (least form: standard error).
#include <cstdio>

#include "veq/bind_opcm.h"

extern "C" {

const char *com_opcom(const char *text) {
  if (!text) return nullptr;
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  return text;
}

}  // extern "C"
