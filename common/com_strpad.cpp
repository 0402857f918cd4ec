// Blank padding: com_padsp (pad or cut to a length), com_rmtrsp (trim).
#include <cstring>

#include "veq/str.h"

extern "C" {

int com_padsp(char *text, int length) {
  if (length < 0) length = 0;
  const auto want = static_cast<size_t>(length);
  const size_t have = ::strnlen(text, want);
  if (have < want) std::memset(text + have, ' ', want - have);
  text[want] = '\0';
  return 0;
}

void com_rmtrsp(char *text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

}  // extern "C"
