// Option letters in the arguments of a program: arg_opts takes them out.
#include <cstring>

#include "veq/env.h"

extern "C" {

int arg_opts(const char *text, int *argc, char **argv) {
  if (!text || !*text || !argc || !argv) return 0;
  size_t len = std::strlen(text);
  // Argument 0 is the program name, never an option.
  for (int i = 1; i < *argc; ++i) {
    char *a = argv[i];
    if (!a || a[0] != '-') continue;
    char *at = std::strstr(a + 1, text);
    if (!at) continue;
    std::memmove(at, at + len, std::strlen(at + len) + 1);
    if (a[1] == '\0') {
      for (int k = i; k + 1 < *argc; ++k) argv[k] = argv[k + 1];
      --*argc;
      argv[*argc] = nullptr;
    }
    return 1;
  }
  return 0;
}

}  // extern "C"
