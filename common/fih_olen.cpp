// Object lengths of the object-file package: how long an object in a buffer
// says it is, checked against the bytes that are there, so that files that
// are truncated or carry lengths past their end are refused before anything
// walks them.
#include "fih_int.h"

namespace {
// A data section is at least its fixed header: counts and offsets up to the
// first field entry at offset 42.
constexpr uint32_t kDsHeader = 42;
}  // namespace

bool fih_sdphdr(const uint8_t *p, uint32_t n, uint32_t *total, uint32_t *dataOff) {
  if (!p || n < 4) return false;
  uint32_t len = p[3], off = 4;
  if (len >= 253) {
    uint32_t extra = len - 251;  // 253: 2 bytes, 254: 3, 255: 4
    if (n < 4 + extra) return false;
    len = 0;
    for (uint32_t i = 0; i < extra; ++i) len = len << 8 | p[4 + i];
    off = 4 + extra;
  }
  if (len < off || len > n) return false;
  *total = len;
  *dataOff = off;
  return true;
}

int64_t fih_objlen(int letter, const uint8_t *buf, uint32_t size) {
  if (!buf) return -1;
  if (letter == 'X') {
    uint32_t total = 0, off = 0;
    return fih_sdphdr(buf, size, &total, &off) ? static_cast<int64_t>(total) : -1;
  }
  if (letter == 'S') {
    if (size < 8) return -1;
    uint32_t len = fih_get16(buf + 6);
    return len >= kDsHeader && len <= size ? static_cast<int64_t>(len) : -1;
  }
  if (size < 4) return -1;
  uint32_t len = fih_get16(buf + 2);
  return len >= 4 && len <= size ? static_cast<int64_t>(len) : -1;
}
