// The allocation operators of the class libraries: every object, node and
// text comes from the module's common-library context. Class-level
// operators, so that the rest of the process keeps its own allocator.
#include <atomic>

#include "veq/bcl.h"
#include "veq/bind.h"

namespace {

std::atomic<long> g_live{0};

void *take(size_t size) {
  if (!comGetDllHandle() && !comOpenDll()) return nullptr;
  void *p = com_mem(size);
  if (p) ++g_live;
  return p;
}

void give(void *p) {
  if (!p) return;
  --g_live;
  com_free(p);
}

}  // namespace

void *bclObject::operator new(size_t size) noexcept { return take(size); }
void bclObject::operator delete(void *p) noexcept { give(p); }
void *bclObject::operator new[](size_t size) noexcept { return take(size); }
void bclObject::operator delete[](void *p) noexcept { give(p); }

long bclLiveObjects() { return g_live.load(); }
