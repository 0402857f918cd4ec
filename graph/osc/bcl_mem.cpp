// The allocation operators of the class libraries: every object, node and
// text comes from the module's common-library context. Class-level
// operators, so that the rest of the process keeps its own allocator.
#include "veq/bcl.h"
#include "veq/bind.h"

namespace {

void *take(size_t size) {
  if (!comGetDllHandle() && !comOpenDll()) return nullptr;
  return com_mem(size);
}

void give(void *p) {
  if (p) com_free(p);
}

}  // namespace

void *bclObject::operator new(size_t size) noexcept { return take(size); }
void bclObject::operator delete(void *p) noexcept { give(p); }
void *bclObject::operator new[](size_t size) noexcept { return take(size); }
void bclObject::operator delete[](void *p) noexcept { give(p); }
