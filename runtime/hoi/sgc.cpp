// Arena allocator: bump allocation over a chain of chunks, clean-up callbacks
// run at deletion. Layout: veq/sgc.h.
#include "veq/sgc.h"

#include <cstring>
#include <limits>

#include "veq/bind.h"

struct SGC_ARENA {
  uint32_t growth;    // bytes every further chunk gets beyond its request
  uint8_t *next;      // first free byte of the current chunk
  uint8_t *end;       // end of the usable space of the current chunk
  uint8_t *cleanups;  // newest clean-up record (inside the arena), or null
  void *chunks;       // newest further chunk, or null
};

namespace {

constexpr size_t kSpare = 3;

// A clean-up record lies unaligned in the arena: callback, argument, older
// record, copied in and out byte for byte.
struct Cleanup {
  SGC_CLEANUP callback;
  void *argument;
  uint8_t *older;
};

uint8_t *firstSpace(SGC_ARENA *a) { return reinterpret_cast<uint8_t *>(a) + sizeof(SGC_ARENA); }

}  // namespace

extern "C" {

SGC_ARENA *sgc_new(uint32_t firstSize, uint32_t growthSize) {
  void *mem = com_mem(sizeof(SGC_ARENA) + static_cast<size_t>(firstSize) + kSpare);
  if (!mem) return nullptr;
  auto *a = static_cast<SGC_ARENA *>(mem);
  a->growth = growthSize;
  a->next = firstSpace(a);
  a->end = a->next + firstSize;
  a->cleanups = nullptr;
  a->chunks = nullptr;
  return a;
}

void *sgc_mem(SGC_ARENA *a, size_t size) {
  if (!a) return nullptr;
  if (size > static_cast<size_t>(a->end - a->next)) {
    const size_t room = static_cast<size_t>(a->growth);
    if (size > std::numeric_limits<size_t>::max() - room - sizeof(void *) - kSpare) return nullptr;
    void *chunk = com_mem(sizeof(void *) + room + size + kSpare);
    if (!chunk) return nullptr;
    std::memcpy(chunk, &a->chunks, sizeof(void *));
    a->chunks = chunk;
    a->next = static_cast<uint8_t *>(chunk) + sizeof(void *);
    a->end = a->next + room + size;
  }
  uint8_t *block = a->next;
  a->next += size;
  return block;
}

int sgc_assign(SGC_ARENA *a, SGC_CLEANUP callback, void *argument) {
  if (!a) return 0;
  auto *record = static_cast<uint8_t *>(sgc_mem(a, sizeof(Cleanup)));
  if (!record) return 0;
  const Cleanup c{callback, argument, a->cleanups};
  std::memcpy(record, &c, sizeof c);
  a->cleanups = record;
  return 1;
}

void sgc_delete(SGC_ARENA *a) {
  if (!a) return;
  for (uint8_t *r = a->cleanups; r;) {
    Cleanup c;
    std::memcpy(&c, r, sizeof c);
    if (c.callback) c.callback(c.argument);
    r = c.older;
  }
  for (void *chunk = a->chunks; chunk;) {
    void *older;
    std::memcpy(&older, chunk, sizeof older);
    com_free(chunk);
    chunk = older;
  }
  com_free(a);
}

}  // extern "C"
