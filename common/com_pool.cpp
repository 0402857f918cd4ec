// Object pool: compool and its commands, the lookups com_psrch and
// com_ppsrch, and compbr (see veq/com_pool.h).
//
// A pool head comes from the caller's context, entries from the library's
// own context, object buffers from the object-file handler of the caller's
// context. Invariant: a pool's total is the sum of its entries' sizes.
#include <cstring>
#include <string>

#include "com_pkg.h"
#include "veq/com_pool.h"
#include "veq/fih.h"
#include "veq/sdp.h"

namespace {

constexpr uint16_t kSections = 83;  // 'S'
constexpr uint16_t kPackets = 88;   // 'X'

COM_PENTRY *entryOf(COM_LINK *l) { return reinterpret_cast<COM_PENTRY *>(l); }

// The name as entries hold it: up to its first blank, at most 32 characters.
std::string nameForm(COM_DLL *ctx, const char *name) {
  const char *f = fihfname(ctx, name ? name : "");
  return f ? f : "";
}

// The directory as entries hold it: without ".koz", a bare drive as its root.
std::string dirForm(COM_DLL *ctx, const char *dir) {
  const char *f = fihnamew(ctx, dir ? dir : "");
  std::string d = f ? f : "";
  if (d.size() == 2 && d[1] == ':') d += '\\';
  return d;
}

// The size an entry counts: by the pool's kind (see veq/com_pool.h).
uint16_t entrySize(uint16_t kind, const uint8_t *buf) {
  if (!buf) return 0;
  if (kind == kSections) {
    uint16_t v;
    std::memcpy(&v, buf + 6, sizeof v);  // processor order after the read
    return v;
  }
  if (kind == kPackets) {
    uint32_t n = sdp_length(buf);
    return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
  }
  return static_cast<uint16_t>(buf[2] << 8 | buf[3]);
}

void notice(COM_GSTATE *g, int hook, int done, int read, const COM_PENTRY *e, int kind) {
  if (!g->hook[hook]) return;
  auto fn = reinterpret_cast<COM_POOL_NOTICE>(g->hook[hook]);
  if (e)
    fn(done, read, e->dir, e->name, kind & 0xFF, e->size);
  else
    fn(0, 0, nullptr, nullptr, 0, 0);
}

void lockNotice(COM_GSTATE *g, int delta, const COM_PENTRY *e, int kind) {
  if (g->hook[4]) reinterpret_cast<COM_POOL_LOCK>(g->hook[4])(delta, e->dir, e->name, kind & 0xFF);
}

int32_t *ctxStatus(COM_GSTATE *g) { return reinterpret_cast<int32_t *>(g->last_status); }

// Keeps a copy of a read status (result and status) in the context and
// points the control block at it.
void keepStatus(COM_GSTATE *g, COM_POOLRQ *cb, const int32_t *st) {
  if (st && st != ctxStatus(g)) std::memcpy(g->last_status, st, sizeof g->last_status);
  cb->status = ctxStatus(g);
}

void toFront(COM_POOL *pool, COM_PENTRY *e) {
  com_unlink(&e->link);
  com_link(&pool->entries, &e->link);
}

void removeEntry(COM_DLL *ctx, COM_POOL *pool, COM_PENTRY *e) {
  com_unlink(&e->link);
  pool->total -= e->size;
  fihBufFree(ctx, &e->buf);
  comfree(comLibCtx(), e);
}

// Removes least recently used unreferenced entries while over budget.
void trim(COM_DLL *ctx, COM_POOL *pool) {
  while (pool->total > pool->max) {
    COM_PENTRY *victim = nullptr;
    for (COM_LINK *l = pool->entries.prev; l != &pool->entries; l = l->prev)
      if (entryOf(l)->refs == 0) {
        victim = entryOf(l);
        break;
      }
    if (!victim) return;
    removeEntry(ctx, pool, victim);
  }
}

// Reads the object into the entry's buffer (which may move).
int readObject(COM_DLL *ctx, COM_GSTATE *g, COM_POOLRQ *cb, COM_PENTRY *e, const std::string &dir,
               const std::string &name) {
  int32_t *st = nullptr;
  int kind = cb->pool->kind;
  int rc = kind == kSections ? fihReadNoRemarks(ctx, &st, kind, name.c_str(), dir.c_str(), &e->buf)
                             : fihRead(ctx, &st, kind, name.c_str(), dir.c_str(), &e->buf);
  keepStatus(g, cb, st);
  if (rc == 0) {
    e->prot = st && st[1] == FIH_ST_PROTECTED ? 1 : 0;
    e->stale = 0;
    if (fihNames(ctx, &e->buf, &e->dir, &e->name) != 0) e->dir = e->name = g->empty_name;
  }
  return rc;
}

// Commands 2 and 3.
int get(COM_DLL *ctx, COM_GSTATE *g, COM_POOLRQ *cb, bool reference) {
  COM_POOL *pool = cb->pool;
  const std::string name = nameForm(ctx, cb->name);
  const std::string dir = dirForm(ctx, cb->dir);
  COM_PENTRY *e = com_psrch(&pool->entries, dir.c_str(), name.c_str());
  notice(g, 2, 0, 0, nullptr, 0);
  notice(g, 3, 0, 0, nullptr, 0);
  bool read = false;
  if (e && e->stale && e->refs == 0) {
    if (int rc = readObject(ctx, g, cb, e, dir, name)) {
      removeEntry(ctx, pool, e);
      return rc;
    }
    uint16_t size = entrySize(pool->kind, e->buf);
    pool->total += size - e->size;
    e->size = size;
    read = true;
  } else if (!e) {
    e = static_cast<COM_PENTRY *>(comimem(comLibCtx(), sizeof(COM_PENTRY), 0));
    if (!e) return 51;
    e->dir = e->name = g->empty_name;
    uint16_t want = cb->bufsize ? cb->bufsize : pool->bufsize;
    if (fihBufAlloc(ctx, want, &e->buf) != 0) {
      comfree(comLibCtx(), e);
      return 51;
    }
    if (int rc = readObject(ctx, g, cb, e, dir, name)) {
      fihBufFree(ctx, &e->buf);
      comfree(comLibCtx(), e);
      return rc;
    }
    e->size = entrySize(pool->kind, e->buf);
    pool->total += e->size;
    com_ilink(&e->link);  // not in the list while the others are trimmed
    trim(ctx, pool);
    com_link(&pool->entries, &e->link);
    read = true;
  }
  cb->buf = e->buf;
  cb->prot = static_cast<uint16_t>(e->prot);
  notice(g, 2, 1, read, e, pool->kind);
  if (read) notice(g, 3, 1, 1, e, pool->kind);
  if (reference) {
    ++e->refs;
    toFront(pool, e);
    lockNotice(g, 1, e, pool->kind);
  }
  return 0;
}

int release(COM_DLL *ctx, COM_GSTATE *g, COM_POOL *pool, COM_PENTRY *e) {
  if (!e) return -1;
  if (--e->refs < 0) e->refs = 0;
  lockNotice(g, -1, e, pool->kind);
  if (e->refs == 0 && e->stale) removeEntry(ctx, pool, e);
  trim(ctx, pool);
  return 0;
}

int reference(COM_GSTATE *g, COM_POOL *pool, COM_PENTRY *e) {
  if (!e) return -1;
  ++e->refs;
  toFront(pool, e);
  lockNotice(g, 1, e, pool->kind);
  return 0;
}

void destroy(COM_DLL *ctx, COM_GSTATE *g, COM_POOLRQ *cb) {
  COM_POOL *pool = cb->pool;
  while (pool->entries.next != &pool->entries) removeEntry(ctx, pool, entryOf(pool->entries.next));
  comfree(ctx, pool);
  cb->pool = nullptr;
  cb->status = ctxStatus(g);
}

}  // namespace

extern "C" {

COM_PENTRY *com_psrch(COM_LINK *head, const char *dir, const char *name) {
  if (!head || !dir || !name) return nullptr;
  for (COM_LINK *l = head->next; l != head; l = l->next) {
    COM_PENTRY *e = entryOf(l);
    if (std::strcmp(e->name, name) == 0 && std::strcmp(e->dir, dir) == 0) return e;
  }
  return nullptr;
}

COM_PENTRY *com_ppsrch(COM_LINK *head, const void *buf) {
  if (!head || !buf) return nullptr;
  for (COM_LINK *l = head->next; l != head; l = l->next)
    if (entryOf(l)->buf == buf) return entryOf(l);
  return nullptr;
}

COM_LINK *compbr(COM_DLL *ctx) {
  COM_GSTATE *g = comGstate(ctx);
  return g ? &g->pools : nullptr;
}

int compool(COM_DLL *ctx, int command, void *arg) {
  COM_GSTATE *g = comGstate(ctx);
  if (command < 0 || command > 14) return 99;
  if (!g || !arg) return -1;
  if (command == 11) {
    auto **cell = static_cast<COM_POOLRQ **>(arg);
    auto *cb = static_cast<COM_POOLRQ *>(comimem(ctx, sizeof(COM_POOLRQ), 0));
    *cell = cb;
    if (!cb) return 51;
    com_link(&g->pools, &cb->link);
    return 0;
  }
  auto *cb = static_cast<COM_POOLRQ *>(arg);
  if (command == 12) {
    com_unlink(&cb->link);
    comfree(ctx, cb);
    return 0;
  }
  if (command == 9) {
    for (COM_LINK *l = g->pools.next; l != &g->pools; l = l->next) {
      COM_POOL *pool = reinterpret_cast<COM_POOLRQ *>(l)->pool;
      if (!pool) continue;
      for (COM_LINK *el = pool->entries.next; el != &pool->entries;) {
        COM_PENTRY *e = entryOf(el);
        el = el->next;
        e->stale = 1;
        if (e->refs == 0) removeEntry(ctx, pool, e);
      }
    }
    return 0;
  }
  cb->prot = 0;
  if (command == 0) {
    auto *pool = static_cast<COM_POOL *>(comimem(ctx, sizeof(COM_POOL), 0));
    if (!pool) return 51;
    com_ilink(&pool->entries);
    pool->kind = cb->kind;
    pool->max = cb->max;
    pool->bufsize = cb->bufsize;
    cb->pool = pool;
    return 0;
  }
  COM_POOL *pool = cb->pool;
  if (!pool) return -1;
  switch (command) {
    case 1:
      destroy(ctx, g, cb);
      return 0;
    case 2:
    case 3:
      return get(ctx, g, cb, command == 3);
    case 4: {
      COM_PENTRY *e = com_psrch(&pool->entries, dirForm(ctx, cb->dir).c_str(),
                                nameForm(ctx, cb->name).c_str());
      if (!e || e->refs > 0) return -1;
      removeEntry(ctx, pool, e);
      if (cb->status) keepStatus(g, cb, cb->status);
      return 0;
    }
    case 5:
      return reference(g, pool, com_psrch(&pool->entries, dirForm(ctx, cb->dir).c_str(),
                                          nameForm(ctx, cb->name).c_str()));
    case 14:
      return reference(g, pool, com_ppsrch(&pool->entries, cb->buf));
    case 6:
      return release(ctx, g, pool, com_psrch(&pool->entries, dirForm(ctx, cb->dir).c_str(),
                                             nameForm(ctx, cb->name).c_str()));
    case 7:
      return release(ctx, g, pool, com_ppsrch(&pool->entries, cb->buf));
    case 8: {
      COM_PENTRY *e = com_ppsrch(&pool->entries, cb->buf);
      if (!e) return -1;
      return nameForm(ctx, cb->name) == e->name && dirForm(ctx, cb->dir) == e->dir ? 0 : -1;
    }
    case 10: {
      COM_PENTRY *e = com_ppsrch(&pool->entries, cb->buf);
      if (!e) {
        cb->name = cb->dir = nullptr;
        return 0;
      }
      std::string f = nameForm(ctx, e->name);
      std::strncpy(e->fname, f.c_str(), sizeof e->fname - 1);
      e->fname[sizeof e->fname - 1] = '\0';
      cb->name = e->fname;
      cb->dir = e->dir;
      return 0;
    }
    case 13: {
      COM_PENTRY *e = com_ppsrch(&pool->entries, cb->buf);
      if (!e) return -1;
      if (fihBufRealloc(ctx, cb->bufsize, &e->buf) != 0) return 51;
      if (fihNames(ctx, &e->buf, &e->dir, &e->name) != 0) e->dir = e->name = g->empty_name;
      uint16_t size = entrySize(pool->kind, e->buf);
      pool->total += size - e->size;
      e->size = size;
      cb->buf = e->buf;
      return 0;
    }
    default:
      return 99;
  }
}

}  // extern "C"
