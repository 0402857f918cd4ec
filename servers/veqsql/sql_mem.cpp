// Memory pools of the SQL server: the statement pool of a request, one pool
// per declared cursor and per output format. A pool is a chain of blocks;
// allocations are carved from the first block with room and never freed one
// by one, so a request's texts cost one release at its end. Blocks are
// not cleared: every byte given out is written before it is read.
#include <algorithm>
#include <cstring>
#include <new>

#include "sql_int.h"

namespace veq::sql {

namespace {

// The bytes an allocation of n reserves: n + 5 rounded down to a multiple of
// 4, so always at least n + 2 (room for a NUL and an even start).
std::size_t reservation(std::size_t n) { return (n + 5) & ~static_cast<std::size_t>(3); }

}  // namespace

Pool::Pool() { blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(kBlock), 0, kBlock}); }

void *Pool::place(Block &b, std::size_t reserve) {
  void *p = b.mem.get() + b.used;
  b.used += reserve;
  return p;
}

void *Pool::alloc(std::size_t n) {
  const std::size_t r = reservation(n);
  for (Block &b : blocks_)
    if (b.cap - b.used >= r) return place(b, r);
  const std::size_t cap = std::max(r, kBlock);
  blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(cap), 0, cap});
  return place(blocks_.back(), r);
}

bool Pool::extend(void *p, std::size_t old, std::size_t n) {
  Block &b = blocks_.back();
  char *c = static_cast<char *>(p);
  const std::size_t r = reservation(old);
  if (c < b.mem.get() || c + r != b.mem.get() + b.used) return false;
  const std::size_t nr = reservation(n);
  if (nr <= r) return true;
  if (b.cap - b.used < nr - r) return false;
  b.used += nr - r;
  return true;
}

PoolPtr mem_init() { return std::make_unique<Pool>(); }

void *mem_alloc(Pool &pool, std::size_t n) { return pool.alloc(n); }

void *mem_realloc(Pool &pool, void *old, std::size_t oldSize, std::size_t n) {
  if (old && pool.extend(old, oldSize, n)) return old;
  void *p = pool.alloc(n);
  if (old) std::memcpy(p, old, std::min(oldSize, n));
  return p;
}

char *mem_strdup(Pool &pool, std::string_view text) {
  char *p = static_cast<char *>(pool.alloc(text.size() + 1));
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  return p;
}

void mem_free(PoolPtr &pool) { pool.reset(); }

}  // namespace veq::sql
