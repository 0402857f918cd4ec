// Looks inside a context's memory manager: the blocks of its chunks in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../com_pkg.h"

namespace veqtest {

// Blocks in use; in pass-through mode, the blocks recorded as handed out.
inline size_t blocksInUse(const COM_GSTATE *st) {
  if (!st->direct.empty() || st->chunks_used == 0) return st->direct.size();
  size_t n = 0;
  for (int i = 0; i < st->chunks_used; ++i) {
    const COM_CHUNK &c = st->chunks[i];
    for (uint32_t off = 0; off != c.size - 8;) {
      uint32_t next, link;
      std::memcpy(&next, c.base + off, 4);
      std::memcpy(&link, c.base + off + 4, 4);
      n += link == 0xFFFFFFFFu;
      off = next;
    }
  }
  return n;
}

}  // namespace veqtest
