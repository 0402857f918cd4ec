// fet_ftvar: a value formatted by a picture in one call.
#include <cstring>

#include "veq/fet.h"

extern "C" {

char *fet_ftvar(const char *value, const char *, int, char *result, int size, TLV_ADM *) {
  if (!value || !result || size < 1) return nullptr;
  const std::size_t n = strnlen(value, static_cast<std::size_t>(size - 1));
  std::memcpy(result, value, n);
  result[n] = '\0';
  return result;
}

}  // extern "C"
