// The allocator proper of a context's memory manager: best fit over chunks.
//
// Chunk table (com state): one COM_CHUNK per chunk, capacity 100 at first and
// grown by 20; the chunks in use occupy the first entries. It is made on the
// first allocation of the context.
//
// Chunk layout: a run of blocks, each behind an 8-byte header, and in the
// chunk's last 8 bytes the end marker, a header whose two words are 0:
//
//   offset 0  uint32 next  offset (from the chunk base) of the physically
//                          following header; the last block's is the end
//                          marker's offset
//   offset 4  uint32 link  free block: offset of the next free block of the
//                          chunk (the free list runs in address order and
//                          ends at the end marker's offset); in use: all ones
//
// A block's usable size is next - offset - 8; the caller's pointer is the
// header + 8. Free blocks are always coalesced: no two are adjacent.
//
// Sizes: need is the request rounded up to a multiple of 4; a block carves
// need rounded up to 8 so that every block stays 8-byte aligned for the
// pointers and 64-bit values callers keep in it. A new chunk has 16,384 bytes
// when need is below 16,368, else need + 8,192 bytes (rounded up to 8), at
// most 131,072; the largest need served is 131,056.
//
// Sanitizer builds (VEQ_SANITIZE) hand every block straight to malloc so that
// the sanitizers see it; the state keeps each block's size so that release,
// resize and the close of the context keep their rules.
#include <cstdlib>
#include <cstring>
#include <new>

#include "com_pkg.h"

namespace {

constexpr uint32_t kInUse = 0xFFFFFFFFu;
constexpr uint32_t kNone = 0xFFFFFFFFu;  // "no previous free block"
constexpr size_t kHdr = 8;
constexpr size_t kSmallChunk = 16384;
constexpr size_t kBigChunk = 131072;
constexpr size_t kSplitSlack = 32;  // a rest of 32 bytes or less is not split off
constexpr int32_t kTableFirst = 100;
constexpr int32_t kTableGrowth = 20;

#ifdef VEQ_SANITIZE
constexpr bool kDirect = true;
#else
constexpr bool kDirect = false;
#endif

struct Hdr {
  uint32_t next;
  uint32_t link;
};
static_assert(sizeof(Hdr) == kHdr);

inline Hdr *hdr(const COM_CHUNK &c, uint32_t off) { return reinterpret_cast<Hdr *>(c.base + off); }
inline uint32_t endOf(const COM_CHUNK &c) { return c.size - kHdr; }

size_t chunkSize(size_t need) {
  if (need < kSmallChunk - 2 * kHdr) return kSmallChunk;
  size_t s = (need + 8192 + 7) & ~size_t{7};
  return s < kBigChunk ? s : kBigChunk;
}

bool growTable(COM_GSTATE *st, int32_t by) {
  int32_t cap = st->chunk_cap + by;
  auto *t = static_cast<COM_CHUNK *>(std::calloc(static_cast<size_t>(cap), sizeof(COM_CHUNK)));
  if (!t) return false;
  if (st->chunks) std::memcpy(t, st->chunks, sizeof(COM_CHUNK) * static_cast<size_t>(st->chunks_used));
  std::free(st->chunks);
  st->chunks = t;
  st->chunk_cap = cap;
  return true;
}

// A block of a chunk: which chunk, its header offset and its neighbours in
// the free list (prev = kNone when it would be the first free block).
struct Where {
  int32_t chunk;
  uint32_t off, prev, after;
};

// Finds the block in use whose caller pointer is ptr. False for anything
// else: a pointer outside every chunk, inside a free block, a free block
// itself, or not at a block start.
bool locate(COM_GSTATE *st, void *ptr, Where &w) {
  auto *p = static_cast<char *>(ptr);
  for (int32_t i = 0; i < st->chunks_used; ++i) {
    const COM_CHUNK &c = st->chunks[i];
    if (p < c.base + kHdr || p >= c.base + endOf(c) + kHdr) continue;
    auto off = static_cast<uint32_t>(p - c.base - kHdr);
    uint32_t end = endOf(c), prev = kNone, after = c.free_head;
    while (after != end && after < off) {
      prev = after;
      after = hdr(c, after)->link;
    }
    if (after == off) return false;  // already free
    // Walk the blocks from the previous free block (or the chunk start): the
    // pointer must hit a block boundary of a block in use.
    uint32_t b = prev == kNone ? 0 : prev;
    while (b < off) b = hdr(c, b)->next;
    if (b != off || b == end || hdr(c, b)->link != kInUse) return false;
    w = {i, off, prev, after};
    return true;
  }
  return false;
}

void *directGet(COM_GSTATE *st, size_t need) {
  void *p = std::malloc(need);
  if (!p) return nullptr;
  try {
    st->direct.emplace(p, need);
  } catch (...) {
    std::free(p);
    return nullptr;
  }
  return p;
}

}  // namespace

void *com_mget(COM_GSTATE *st, size_t need) {
  if (need > COM_MEM_MAX) return nullptr;
  if (kDirect) return directGet(st, need);
  size_t carve = (need + 7) & ~size_t{7};
  if (st->chunk_pending) {
    if (!growTable(st, kTableFirst)) return nullptr;
    st->chunk_pending = 0;
  }
  // A full table grows before any block is handed out or chunk added.
  if (st->chunks_used == st->chunk_cap && !growTable(st, kTableGrowth)) return nullptr;

  int32_t bestChunk = -1;
  uint32_t bestOff = 0, bestPrev = kNone, bestTotal = 0;
  for (int32_t i = 0; i < st->chunks_used; ++i) {
    const COM_CHUNK &c = st->chunks[i];
    uint32_t prev = kNone;
    for (uint32_t off = c.free_head, end = endOf(c); off != end; off = hdr(c, off)->link) {
      uint32_t total = hdr(c, off)->next - off;
      if (total - kHdr >= carve && (bestChunk < 0 || total < bestTotal)) {
        bestChunk = i;
        bestOff = off;
        bestPrev = prev;
        bestTotal = total;
      }
      prev = off;
    }
  }
  if (bestChunk < 0) {
    size_t size = chunkSize(need);
    auto *base = static_cast<char *>(std::malloc(size));
    if (!base) return nullptr;
    COM_CHUNK &c = st->chunks[st->chunks_used];
    c.base = base;
    c.size = static_cast<uint32_t>(size);
    c.free_head = 0;
    *hdr(c, 0) = {endOf(c), endOf(c)};
    *hdr(c, endOf(c)) = {0, 0};
    bestChunk = st->chunks_used++;
    bestOff = 0;
    bestTotal = endOf(c);
  }

  COM_CHUNK &c = st->chunks[bestChunk];
  Hdr *h = hdr(c, bestOff);
  uint32_t replacement;  // what takes the block's place in the free list
  if (bestTotal > carve + kHdr + kSplitSlack) {
    auto rest = static_cast<uint32_t>(bestOff + kHdr + carve);
    *hdr(c, rest) = {h->next, h->link};
    h->next = rest;
    replacement = rest;
  } else {
    replacement = h->link;
  }
  if (bestPrev == kNone)
    c.free_head = replacement;
  else
    hdr(c, bestPrev)->link = replacement;
  h->link = kInUse;
  return c.base + bestOff + kHdr;
}

int com_mfree(COM_GSTATE *st, void *ptr) {
  if (!ptr) return 0;
  if (kDirect) {
    auto it = st->direct.find(ptr);
    if (it == st->direct.end()) return 0;
    st->direct.erase(it);
    std::free(ptr);
    return 1;
  }
  Where w;
  if (!locate(st, ptr, w)) return 0;
  COM_CHUNK &c = st->chunks[w.chunk];
  uint32_t end = endOf(c);
  Hdr *b = hdr(c, w.off);
  bool intoPrev = w.prev != kNone && hdr(c, w.prev)->next == w.off;
  bool takeAfter = w.after != end && b->next == w.after;
  if (intoPrev && takeAfter) {
    Hdr *p = hdr(c, w.prev), *a = hdr(c, w.after);
    p->next = a->next;
    p->link = a->link;
  } else if (intoPrev) {
    hdr(c, w.prev)->next = b->next;
  } else {
    if (takeAfter) {
      Hdr *a = hdr(c, w.after);
      b->next = a->next;
      b->link = a->link;
    } else {
      b->link = w.after;
    }
    if (w.prev == kNone)
      c.free_head = w.off;
    else
      hdr(c, w.prev)->link = w.off;
  }
  // Trailing chunks that are wholly free go back to the heap; the first
  // chunk stays while the context lives.
  if (w.chunk == st->chunks_used - 1) {
    while (st->chunks_used > 1) {
      COM_CHUNK &t = st->chunks[st->chunks_used - 1];
      if (t.free_head != 0 || hdr(t, 0)->next != endOf(t)) break;
      std::free(t.base);
      t = COM_CHUNK{};
      --st->chunks_used;
    }
  }
  return 1;
}

size_t com_msize(COM_GSTATE *st, void *ptr) {
  if (!ptr) return 0;
  if (kDirect) {
    auto it = st->direct.find(ptr);
    return it == st->direct.end() ? 0 : it->second;
  }
  Where w;
  if (!locate(st, ptr, w)) return 0;
  const COM_CHUNK &c = st->chunks[w.chunk];
  return hdr(c, w.off)->next - w.off - kHdr;
}

void com_mfall(COM_GSTATE *st) {
  for (auto &[p, n] : st->direct) std::free(p);
  st->direct.clear();
  for (int32_t i = 0; i < st->chunks_used; ++i) std::free(st->chunks[i].base);
  std::free(st->chunks);
  st->chunks = nullptr;
  st->chunks_used = 0;
  st->chunk_cap = 0;
  st->chunk_pending = 1;
}
