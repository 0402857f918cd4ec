// Opening, reopening and closing TLV buffers.
//
// A handle comes from the context's handle pool (made on the first open) and
// works either on the caller's memory (TLV_F_CALLERMEM: never freed, never
// grown) or on its own context memory of at most TLV_MAXBUF bytes. Named
// handles are entered into the named-buffer registry, unnamed ones hang on the
// context's unnamed list.
#include <cstring>

#include "tlv_int.h"

namespace {

constexpr int kOpenPoolFirst = 70;  // handles made with the pool
constexpr int kOpenPoolMore = 20;   // handles added each time it runs dry

// Own memory: rounded up to even, TLV_DEFSIZE below 4, at most TLV_MAXBUF.
uint32_t ownSize(int32_t size) {
  if (size < 4) return TLV_DEFSIZE;
  uint32_t s = static_cast<uint32_t>(size) + (size & 1);
  return s > TLV_MAXBUF ? TLV_MAXBUF : s;
}

// Memory for h: the caller's (flag set) or new context memory. 0, or the
// error number.
int takeMemory(TLV_ADM *h, void *memory, int32_t size, int32_t used, uint8_t **mem, uint32_t *room) {
  if (memory) {
    if (size < 0 || used < 0) return TLV_EARG;
    uint32_t s = static_cast<uint32_t>(size) & ~1u;  // an odd room counts as the even below
    if (static_cast<uint32_t>(used) > s) return TLV_EARG;
    *mem = static_cast<uint8_t *>(memory);
    *room = s;
    return 0;
  }
  if (used != 0) return TLV_EARG;
  *room = ownSize(size);
  *mem = static_cast<uint8_t *>(commem(h->ctx, *room));
  return *mem ? 0 : TLV_ENOMEM;
}

void setMemory(TLV_ADM *h, void *memory, uint8_t *mem, uint32_t room, uint32_t used) {
  if (memory) {
    h->flags |= TLV_F_CALLERMEM;
    h->compactMark = 0;  // the caller's items may hold deleted ones
  } else {
    h->flags &= static_cast<uint16_t>(~TLV_F_CALLERMEM);
    h->compactMark = 1;
  }
  tlv_setZones(h, mem, room, used);
  h->openSize = room;
}

char *copyText(COM_DLL *ctx, const char *s) {
  size_t n = std::strlen(s) + 1;
  auto *p = static_cast<char *>(commem(ctx, n));
  if (p) std::memcpy(p, s, n);
  return p;
}

}  // namespace

void tlv_setZones(TLV_ADM *h, uint8_t *mem, uint32_t size, uint32_t used) {
  used += used & 1;  // the last item's pad byte belongs to the used bytes
  if (used > size) used = size;
  tlv_hintDrop(h);
  tlv_hashDrop(h);
  h->start = h->protEnd = h->dynamic = mem;
  h->end = mem + used;
  h->limit = mem + size;
  h->size = size;
  h->father = nullptr;
  h->block = nullptr;
  h->slots = 0;
  h->flags &= static_cast<uint16_t>(~(TLV_F_INDEXED | TLV_F_OWNLEVEL | TLV_F_READLEVEL));
  tlv_setCur(h, nullptr);
  if (used && tlv_okLen(h->start, h->end)) tlv_setCur(h, h->start);
}

extern "C" {

TLV_ADM *tlvopen(COM_DLL *ctx, void *memory, int32_t size, int32_t used, const char *name, int sep,
                 const char *comment) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return nullptr;
  if (r->firstUse) {
    r->firstUse = 0;
    r->err = 0;
  }
  if (!r->registry && tlvinit(ctx) != 0) {
    r->err = TLV_ENOMEM;
    return nullptr;
  }
  if (!r->handles && !(r->handles = comfbin(ctx, kOpenPoolFirst, kOpenPoolMore, sizeof(TLV_ADM)))) {
    r->err = TLV_ENOMEM;
    return nullptr;
  }
  auto *h = static_cast<TLV_ADM *>(com_fbal(r->handles, 1));
  if (!h) {
    r->err = TLV_ENOMEM;
    return nullptr;
  }
  h->ctx = ctx;
  com_ilink(&h->link);
  com_ilink(&h->aliases);
  com_ilink(&h->aliasLink);
  com_ilink(&h->accessProcs);
  uint8_t *mem = nullptr;
  uint32_t room = 0;
  if (int e = takeMemory(h, memory, size, used < 0 ? 0 : used, &mem, &room)) {
    r->err = e;
    com_fbfr(r->handles, h);
    return nullptr;
  }
  setMemory(h, memory, mem, room, used < 0 ? 0 : static_cast<uint32_t>(used));

  if (name) {
    if (tlv_hbid(h, name, sep) != 0) {
      if (!memory) comfree(ctx, mem);
      com_fbfr(r->handles, h);
      return nullptr;
    }
    if (comment && !(h->comment = copyText(ctx, comment))) {
      tlv_bidDrop(h);
      if (!memory) comfree(ctx, mem);
      com_fbfr(r->handles, h);
      r->err = TLV_ENOMEM;
      return nullptr;
    }
  } else {
    com_link(r->unnamed.prev, &h->link);  // at the end of the unnamed list
  }
  return h;
}

int tlv_reopen(TLV_ADM *h, void *memory, int32_t size, int32_t used) {
  if (!h) return -1;
  if (used < 0) used = memory ? static_cast<int32_t>(h->end - h->start) : 0;
  uint8_t *mem = nullptr;
  uint32_t room = 0;
  if (int e = takeMemory(h, memory, size, used, &mem, &room)) {
    tlv_err(h, e);
    return -1;
  }
  setMemory(h, memory, mem, room, static_cast<uint32_t>(used));
  return 0;
}

int tlv_close(TLV_ADM *h) {
  if (!h || h->lockCount > 0) return -1;
  TLV_BIDROOT *r = tlv_root(h->ctx);
  if (h->flags & TLV_F_OWNLEVEL)
    comfree(h->ctx, h->block);
  else if (!(h->flags & TLV_F_CALLERMEM) && !h->father)
    comfree(h->ctx, h->start);
  tlv_bidDrop(h);
  tlv_hintDrop(h);
  tlv_hashDrop(h);
  comfree(h->ctx, h->comment);
  h->comment = nullptr;
  while (h->accessProcs.next != &h->accessProcs)
    tlv_acce_deleteAccessProc(h, reinterpret_cast<TLV_ACCE *>(h->accessProcs.next));
  com_fbfr(r->handles, h);
  return 0;
}

}  // extern "C"
