// Substring search: strindex, strindex_ignore_case, strrindex.
#include <cstring>

#include "veq/str.h"

namespace {

// Does needle (nlen bytes) equal text at p, comparing with the given fold?
bool same_at(const unsigned char *p, const unsigned char *needle, size_t nlen, unsigned char fold) {
  for (size_t i = 0; i < nlen; ++i)
    if ((p[i] | fold) != (needle[i] | fold)) return false;
  return true;
}

char *find_first(const char *needle, const char *text, unsigned char fold) {
  const size_t nlen = std::strlen(needle);
  const size_t tlen = std::strlen(text);
  if (tlen == 0 || nlen > tlen) return nullptr;
  auto *t = reinterpret_cast<const unsigned char *>(text);
  auto *n = reinterpret_cast<const unsigned char *>(needle);
  for (size_t i = 0; i + nlen <= tlen; ++i)
    if (same_at(t + i, n, nlen, fold)) return const_cast<char *>(text + i);
  return nullptr;
}

}  // namespace

extern "C" {

char *strindex(const char *needle, const char *text) {
  if (*text == '\0') return nullptr;
  return const_cast<char *>(std::strstr(text, needle));
}

char *strindex_ignore_case(const char *needle, const char *text) {
  return find_first(needle, text, 0x20);
}

char *strrindex(const char *needle, const char *text, int limit) {
  const size_t nlen = std::strlen(needle);
  const size_t tlen = std::strlen(text);
  if (limit <= 0 || nlen > tlen) return nullptr;
  size_t starts = tlen - nlen + 1;  // positions where the whole needle fits
  if (static_cast<size_t>(limit) < starts) starts = static_cast<size_t>(limit);
  if (starts > tlen) starts = tlen;  // an empty needle starts on a character
  auto *t = reinterpret_cast<const unsigned char *>(text);
  auto *n = reinterpret_cast<const unsigned char *>(needle);
  for (size_t i = starts; i-- > 0;)
    if (same_at(t + i, n, nlen, 0)) return const_cast<char *>(text + i);
  return nullptr;
}

}  // extern "C"
