// Joining and bounded copies: strcatl, com_str_cpy, com_cpmax.
#include <cstdarg>
#include <cstring>

#include "veq/str.h"

extern "C" {

char *strcatl(char *dest, ...) {
  va_list ap;
  va_start(ap, dest);
  char *end = dest;
  bool first = true;
  for (const char *t = va_arg(ap, const char *); t; t = va_arg(ap, const char *)) {
    if (first && t == dest) {  // joining onto dest's own text: keep it
      end = dest + std::strlen(dest);
    } else {
      const size_t n = std::strlen(t);
      std::memmove(end, t, n);
      end += n;
    }
    first = false;
  }
  va_end(ap);
  *end = '\0';
  return end;
}

int com_str_cpy(char *dest, const char *src, int count) {
  int n = 0;
  while (n < count && src[n]) {
    dest[n] = src[n];
    ++n;
  }
  dest[n] = '\0';
  return n;
}

char *com_cpmax(const char *src, char *dest, int size) {
  if (size <= 0) return const_cast<char *>(src);
  dest[size - 1] = '\0';
  for (int i = 0; i < size - 1; ++i) {
    dest[i] = src[i];
    if (src[i] == '\0') return const_cast<char *>(src + i + 1);
  }
  return COM_CPMAX_NOFIT;
}

}  // extern "C"
