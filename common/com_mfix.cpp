// Fixed-block pools: many records of one size, handed out with a list pop
// and given back with a push.
//
// A pool is one block of its context's memory: the pool head followed by the
// blocks of its first chunk. Each block is an owner word (null for blocks of
// the first chunk, else the extension chunk that holds it) followed by the
// caller's record; the caller's pointer is the block + 8. Free records are
// chained through their first word. When the free list runs dry an extension
// chunk (header, then growth blocks) is taken from the context; it goes back
// as soon as all its records are free again. Blocks of the first chunk are
// never returned before the pool is destroyed.
//
// stride = record size + 8, at least 16, rounded up to a multiple of 8. The
// first allocation and an extension chunk must each stay below 32,768 bytes.
#include <cstring>

#include "com_pkg.h"

namespace {

constexpr int kLimit = 32768;
constexpr int kOwner = 8;  // the owner word in front of each record

struct FbExt {
  COM_LINK link;  // the pool's extension chunks
  int16_t used;   // its records handed out
};
constexpr int kExtHdr = (sizeof(FbExt) + 7) & ~size_t{7};

}  // namespace

struct COM_FBPOOL {
  COM_LINK link;       // the context's fixed-block pools
  int16_t growth;      // blocks per extension chunk
  int16_t stride;      // bytes per block
  int16_t first;       // bytes of the first allocation
  int16_t extPayload;  // bytes of the blocks of an extension chunk
  void *free;          // first free record
  COM_LINK exts;       // extension chunks
  COM_DLL *owner;      // whose memory manager supplies the chunks
};

namespace {

constexpr int kHead = (sizeof(COM_FBPOOL) + 7) & ~size_t{7};

inline void *&nextFree(void *rec) { return *static_cast<void **>(rec); }
inline FbExt *&ownerOf(void *rec) { return *reinterpret_cast<FbExt **>(static_cast<char *>(rec) - kOwner); }

// Carves n blocks from area, each owned by ext, onto the free list; the last
// carved record is handed out first.
void carve(COM_FBPOOL *p, char *area, int n, FbExt *ext) {
  for (int i = 0; i < n; ++i) {
    char *rec = area + i * p->stride + kOwner;
    ownerOf(rec) = ext;
    nextFree(rec) = p->free;
    p->free = rec;
  }
}

}  // namespace

extern "C" {

COM_FBPOOL *comfbin(COM_DLL *ctx, int count, int growth, int size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || count < 0 || growth < 0 || size < 0 || size >= kLimit) return nullptr;
  int stride = size + kOwner;
  if (stride < 16) stride = 16;
  stride = (stride + 7) & ~7;
  long first = static_cast<long>(stride) * count + kHead;
  long ext = static_cast<long>(stride) * growth;
  if (first >= kLimit || ext + kExtHdr >= kLimit) return nullptr;
  auto *p = static_cast<COM_FBPOOL *>(commem(ctx, static_cast<size_t>(first)));
  if (!p) return nullptr;
  com_link(&st->fbpools, &p->link);
  p->growth = static_cast<int16_t>(growth);
  p->stride = static_cast<int16_t>(stride);
  p->first = static_cast<int16_t>(first);
  p->extPayload = static_cast<int16_t>(ext);
  p->free = nullptr;
  com_ilink(&p->exts);
  p->owner = ctx;
  carve(p, reinterpret_cast<char *>(p) + kHead, count, nullptr);
  return p;
}

void *com_fbal(COM_FBPOOL *pool, int clear) {
  if (!pool) return nullptr;
  if (!pool->free) {
    if (pool->growth <= 0) return nullptr;
    auto *ext = static_cast<FbExt *>(commem(pool->owner, static_cast<size_t>(pool->extPayload + kExtHdr)));
    if (!ext) return nullptr;
    com_link(&pool->exts, &ext->link);
    ext->used = 0;
    carve(pool, reinterpret_cast<char *>(ext) + kExtHdr, pool->growth, ext);
  }
  void *rec = pool->free;
  pool->free = nextFree(rec);
  if (FbExt *ext = ownerOf(rec)) ++ext->used;
  if (clear == 1) std::memset(rec, 0, static_cast<size_t>(pool->stride - kOwner));
  return rec;
}

void com_fbfr(COM_FBPOOL *pool, void *record) {
  if (!pool || !record) return;
  nextFree(record) = pool->free;
  pool->free = record;
  FbExt *ext = ownerOf(record);
  if (!ext || --ext->used > 0) return;
  // The chunk is wholly free: take its records off the list and return it.
  void **link = &pool->free;
  while (*link) {
    if (ownerOf(*link) == ext)
      *link = nextFree(*link);
    else
      link = &nextFree(*link);
  }
  com_unlink(&ext->link);
  comfree(pool->owner, ext);
}

void com_fbex(COM_FBPOOL *pool) {
  if (!pool) return;
  while (pool->exts.next != &pool->exts) {
    COM_LINK *l = pool->exts.next;
    com_unlink(l);
    comfree(pool->owner, l);
  }
  com_unlink(&pool->link);
  comfree(pool->owner, pool);
}

void comfbexLive(COM_DLL *ctx, COM_FBPOOL *pool) {
  // Frees the pool only while it is still one of the context's pools: a
  // context's close runs after comfbki may already have freed them all.
  COM_GSTATE *st = comGstate(ctx);
  if (!st || !pool) return;
  for (COM_LINK *l = st->fbpools.next; l != &st->fbpools; l = l->next)
    if (l == &pool->link) {
      com_fbex(pool);
      return;
    }
}

void comfbki(COM_DLL *ctx) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return;
  while (st->fbpools.next != &st->fbpools) com_fbex(reinterpret_cast<COM_FBPOOL *>(st->fbpools.next));
}

}  // extern "C"
