// The user data buffers of graph steps and graph fields.
#include "ged_user.h"

#include <cstring>

#include "veq/ged.h"

void gedUserCopy(uint8_t *&data, int32_t length, const void *from) {
  // The copy is made before the old buffer goes: a host may hand back the
  // very buffer it was given.
  uint8_t *copy = nullptr;
  if (length > 0 && from) {
    copy = static_cast<uint8_t *>(bclObject::operator new[](static_cast<size_t>(length)));
    if (copy) std::memcpy(copy, from, static_cast<size_t>(length));
  }
  bclObject::operator delete[](data);
  data = copy;
}

namespace {

// The buffer resized to n bytes, its first bytes kept and the rest zero.
uint8_t *resized(uint8_t *old, int32_t had, int32_t n) {
  if (!old) return nullptr;
  uint8_t *p = n > 0 ? static_cast<uint8_t *>(bclObject::operator new[](static_cast<size_t>(n))) : nullptr;
  if (p) {
    const int32_t keep = had < n ? had : n;
    std::memcpy(p, old, static_cast<size_t>(keep > 0 ? keep : 0));
    if (n > keep) std::memset(p + (keep > 0 ? keep : 0), 0, static_cast<size_t>(n - (keep > 0 ? keep : 0)));
  }
  bclObject::operator delete[](old);
  return p;
}

}  // namespace

void gedUserResize(uint8_t *&data, int32_t &length, int32_t size) {
  if (size < 0) size = 0;
  data = resized(data, length, size);
  length = size;
}
