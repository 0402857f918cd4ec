// Memory manager of a common-library context.
//
// Each context owns a best-fit allocator over chunks of 16 KB (up to 128 KB)
// taken from the general heap, guarded by the context's re-entrant mutex.
// Requests up to 131,056 bytes are served; blocks are 8-byte aligned. Memory
// taken from a context must be given back to the same context; blocks still
// in use when the context is closed disappear with it.
//
// Fixed-block pools hand out records of one size with a list pop and push.
// com_walloc/com_wrealloc/com_wfree are the general heap, for memory that
// belongs to no context.
#pragma once

#include <cstddef>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// Largest request served by commem.
enum : size_t { COM_MEM_MAX = 131056 };

// size 0 is served as 2, odd sizes are rounded up to even; null when
// exhausted or too large.
VEQ_API void *commem(COM_DLL *ctx, size_t size);
// commem, then the first size bytes set to byte.
VEQ_API void *comimem(COM_DLL *ctx, size_t size, int byte);
// New block of size bytes holding min(old usable size, size) bytes of the old
// one, which is released. On failure null, and the old block stays valid. A
// null pointer is a plain allocation.
VEQ_API void *comremem(COM_DLL *ctx, void *ptr, size_t size);
// Releases a block; null, a pointer not of this context and a block already
// released are ignored.
VEQ_API void comfree(COM_DLL *ctx, void *ptr);
// The verifying operations: blocks framed by a header and a guard, the whole
// chain checked on every call; any corruption ends the process with a report.
VEQ_API void *comxmem(COM_DLL *ctx, size_t size);
VEQ_API void comxfree(COM_DLL *ctx, void *ptr);
VEQ_API void *comxremem(COM_DLL *ctx, void *ptr, size_t size);
// Writes the verified-byte statistics into a TLV buffer as the named numbers
// "!memmax" (peak) and "!memcur" (now); a null buffer does nothing.
struct TLV_ADM;
VEQ_API void commzttlv(COM_DLL *ctx, TLV_ADM *buffer);
// Memory check: does nothing; returns ctx.
VEQ_API COM_DLL *commcheck(COM_DLL *ctx, void *any);

// The general heap.
VEQ_API void *com_walloc(size_t size, int unused);
VEQ_API void *com_wrealloc(void *ptr, size_t size);
VEQ_API void com_wfree(void *ptr);

// Fixed-block pools.
struct COM_FBPOOL;
// A pool of records of size bytes: count records at once, growth more each
// time the pool runs dry. Null when memory is exhausted or the sizes are too
// large (a first allocation or an extension must stay below 32,768 bytes).
VEQ_API COM_FBPOOL *comfbin(COM_DLL *ctx, int count, int growth, int size);
// A record (zeroed when clear is 1), or null when exhausted.
VEQ_API void *com_fbal(COM_FBPOOL *pool, int clear);
VEQ_API void com_fbfr(COM_FBPOOL *pool, void *record);
// Destroys a pool with all its chunks; null is ignored.
VEQ_API void com_fbex(COM_FBPOOL *pool);
// Destroys every fixed-block pool of the context.
VEQ_API void comfbexLive(COM_DLL *ctx, COM_FBPOOL *pool);
VEQ_API void comfbki(COM_DLL *ctx);

}  // extern "C"
