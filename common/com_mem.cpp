// Memory manager entries of a context: commem, comimem, comremem, comfree,
// the general-heap wrappers and the fatal report.
//
// Every entry holds the context's re-entrant mutex for the whole operation,
// so threads that share a context are serialised and different contexts
// never block each other. While the context's verifying mode is set the
// entries hand over to the verifying operations (com_mver.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "com_pkg.h"

namespace {

// Even (0 becomes 2), then a multiple of 4: the allocator's need.
inline size_t needOf(size_t size) {
  if (size == 0) size = 2;
  return (size + 3) & ~size_t{3};
}

}  // namespace

[[noreturn]] void com_perror(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  std::_Exit(3);
}

extern "C" {

void *commem(COM_DLL *ctx, size_t size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || size > COM_MEM_MAX) return nullptr;
  std::lock_guard lock(st->mutex);
  if (st->verifying) return comxmem(ctx, size);
  return com_mget(st, needOf(size));
}

void *comimem(COM_DLL *ctx, size_t size, int byte) {
  void *p = commem(ctx, size);
  if (p) std::memset(p, byte, size);
  return p;
}

void *comremem(COM_DLL *ctx, void *ptr, size_t size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || size > COM_MEM_MAX) return nullptr;
  std::lock_guard lock(st->mutex);
  if (st->verifying) return comxremem(ctx, ptr, size);
  if (!ptr) return com_mget(st, needOf(size));
  size_t old = com_msize(st, ptr);
  if (old == 0) return nullptr;  // not a block of this context
  void *p = com_mget(st, needOf(size));
  if (!p) return nullptr;
  std::memcpy(p, ptr, old < size ? old : size);
  com_mfree(st, ptr);
  return p;
}

void comfree(COM_DLL *ctx, void *ptr) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || !ptr) return;
  std::lock_guard lock(st->mutex);
  if (st->verifying)
    comxfree(ctx, ptr);
  else
    com_mfree(st, ptr);
}

COM_DLL *commcheck(COM_DLL *ctx, void *any) {
  (void)any;
  return ctx;
}

void *com_walloc(size_t size, int unused) {
  (void)unused;
  return std::malloc(size);
}

void *com_wrealloc(void *ptr, size_t size) { return std::realloc(ptr, size); }

void com_wfree(void *ptr) { std::free(ptr); }

}  // extern "C"
