// Splitting a text at a separator: breakline (in place), strsize (counting).
#include <cstring>

#include "veq/str.h"

extern "C" {

int breakline(char *text, int sep, char **pieces, int max) {
  if (max <= 0) return 0;
  const char s = static_cast<char>(sep);
  int n = 0;
  pieces[n++] = text;
  if (s == '\0') return n;
  for (char *p = text; *p; ++p) {
    if (*p != s) continue;
    *p = '\0';
    if (n == max) break;  // the rest of the text is dropped
    pieces[n++] = p + 1;
  }
  return n;
}

int strsize(const char *text, int sep, int *count, int *length) {
  const char s = static_cast<char>(sep);
  int seps = 0;
  const char *p = text;
  for (; *p; ++p)
    if (*p == s) ++seps;
  *count = 1 + seps;
  *length = static_cast<int>(p - text);
  return *length;
}

}  // extern "C"
