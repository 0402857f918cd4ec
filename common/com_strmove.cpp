// Byte moves: com_fillbf, movebytes and Hmovebytes (source first, overlap-safe).
#include <cstring>

#include "veq/str.h"

extern "C" {

void *com_fillbf(int byte, void *dest, int count) {
  if (count <= 0) return dest;
  std::memset(dest, byte, static_cast<size_t>(count));
  return static_cast<unsigned char *>(dest) + count;
}

void *movebytes(const void *src, void *dest, int count) {
  if (count > 0) std::memmove(dest, src, static_cast<size_t>(count));
  return dest;
}

void *Hmovebytes(const void *src, void *dest, int count) { return movebytes(src, dest, count); }

}  // extern "C"
