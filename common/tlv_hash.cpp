// Hash-indexed TLV buffers: a front index answers name lookups in the front
// area [start, dynamic start) without walking every item.
//
// Index item, the first item of the buffer:
//   0-1   type 0xC420
//   2-3   length, big-endian: 4 + 2 x slot count
//   4...  slots, u16 big-endian each: offset of a named item from the
//         buffer's start (the index item is offset 0), 0 for an empty slot
// A name sits in slot tlv_csgn(name, 0, slot count) or, when that is taken,
// in the next free slot (linear probing, wrapping to slot 0). Items of the
// front area never move, so the offsets stay valid; a deleted named item of
// the front area keeps its name (0x8DFF) so that its slot still ends a lookup.
//
// The index is read from files: a slot that is odd, points outside the front
// area or at an unsound item is passed over like an item of another name,
// and a probe visits each slot at most once.
#include <cstring>

#include "tlv_int.h"

namespace {

// x % d by a multiplication with a reciprocal of d (d > 0), exact for every
// 32-bit x. The reciprocal of the last slot count used is kept per thread:
// a division costs more than the rest of a short probe.
uint32_t modSlots(uint32_t x, uint32_t d) {
  thread_local uint32_t lastD = 0;
  thread_local uint64_t recip = 0;
  if (d != lastD) {
    recip = UINT64_MAX / d + 1;
    lastD = d;
  }
  const uint64_t low = recip * x;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
}

// Fingerprint of a name in a probe cache entry: a rotate-and-xor over its
// characters (no multiplication in the chain), mixed once at the end; never
// 0, which marks a slot whose item was not a sound named item when the
// cache was built.
inline uint32_t fpStep(uint32_t f, unsigned char c) { return (f << 5 | f >> 27) ^ c; }
inline uint32_t fingerprint(uint32_t f) { return 0x80 | ((f * 0x9E3779B1u) >> 25); }

// The home slot of a name (tlv_csgn(name, 0, slots)), its length and its
// fingerprint, in one pass over the name. The sum of squares is kept in 32
// bits and cut to 16 at the end, which gives the same sum.
uint32_t homeSlot(const char *name, uint32_t slots, size_t *n, uint32_t *fp) {
  uint32_t sum = 0, f = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(name);
  const unsigned char *q = p;
  for (; *q; ++q) {
    const uint32_t c = *q;
    sum += c * c;
    f = fpStep(f, *q);
  }
  *n = static_cast<size_t>(q - p);
  *fp = fingerprint(f);
  sum &= 0xFFFF;
  return modSlots((sum * sum) & 0xFFFF, slots);
}

// The sound named item at offset off of the front area, or NULL.
inline uint8_t *namedAt(TLV_ADM *h, uint32_t off, uint32_t front, uint32_t *len) {
  if ((off & 1) || off >= front || front - off < 4) return nullptr;
  uint8_t *p = h->start + off;
  if (!(p[0] & 0x08)) return nullptr;
  *len = tlv_be16(p + 2);
  return *len >= 4 && *len <= front - off ? p : nullptr;
}

// The probe cache of h. It is made once the lookups of the same memory
// reach an eighth of the slot count (making it reads every slot, which a
// buffer looked into a few times would not gain back); NULL before then,
// and when memory fails (lookups then read every item they meet).
const uint32_t *probeCache(TLV_ADM *h, uint32_t slots, uint32_t front) {
  if (h->hashFor == h->start && h->hashSlots == slots) {
    if (h->hashCache) return h->hashCache;
    if (++h->hashLooks < slots / 8) return nullptr;
  } else {
    tlv_hashDrop(h);
    h->hashFor = h->start;
    h->hashSlots = static_cast<uint16_t>(slots);
    if (++h->hashLooks < slots / 8) return nullptr;
  }
  auto *c = static_cast<uint32_t *>(commem(h->ctx, sizeof(uint32_t) * slots));
  if (!c) return nullptr;
  const uint8_t *table = h->start + 4;
  for (uint32_t i = 0; i < slots; ++i) {
    const uint32_t off = tlv_be16(table + 2 * i);
    uint32_t len = 0, tag = 0;
    if (const uint8_t *p = namedAt(h, off, front, &len)) {
      uint32_t f = 0;
      uint32_t k = 4;
      for (; k < len && p[k]; ++k) f = fpStep(f, p[k]);
      if (k < len) tag = fingerprint(f);  // the name ends inside the item
    }
    c[i] = off << 16 | tag;
  }
  h->hashCache = c;
  return c;
}

uint64_t load8(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
uint32_t load4(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The name field at f (room bytes inside the item) holds exactly name (n
// characters): its n characters and the NUL behind them are compared a word
// at a time, the last word overlapping the one before it, so that a
// mismatch anywhere costs one branch. Both sides have n + 1 bytes to read.
inline bool sameName(const uint8_t *f, uint32_t room, const char *name, size_t n) {
  if (room < n + 1) return false;
  const auto *w = reinterpret_cast<const uint8_t *>(name);
  const size_t m = n + 1;
  if (m >= 8) {
    uint64_t diff = load8(f + m - 8) ^ load8(w + m - 8);
    for (size_t i = 0; i + 8 < m; i += 8) diff |= load8(f + i) ^ load8(w + i);
    return diff == 0;
  }
  if (m >= 4) return ((load4(f) ^ load4(w)) | (load4(f + m - 4) ^ load4(w + m - 4))) == 0;
  for (size_t i = 0; i < m; ++i)
    if (f[i] != w[i]) return false;
  return true;
}

}  // namespace

void tlv_hfind(TLV_ADM *h, const char *name, uint8_t **hit, size_t *nameLen) {
  *hit = nullptr;
  TLV_BIDROOT *r = tlv_root(h->ctx);
  if (r && r->statOn) ++r->searches;
  const uint32_t slots = h->slots;
  const uint8_t *table = h->start + 4;
  const uint32_t front = static_cast<uint32_t>(h->dynamic - h->start);
  size_t n = 0;
  if (slots && 4 + 2 * slots <= front) {
    uint32_t fp = 0;
    uint32_t i = homeSlot(name, slots, &n, &fp);
    const uint32_t *cache = probeCache(h, slots, front);
    for (uint32_t k = 0; k < slots; ++k) {
      const uint32_t off = tlv_be16(table + 2 * i);
      if (off == 0) break;
      const uint32_t at = i;
      if (++i == slots) i = 0;
      // An item of another name, as the cache knows the slot: not read.
      // (A slot that no longer holds the offset cached is read.)
      if (cache && (cache[at] >> 16) == off && (cache[at] & 0xFF) && (cache[at] & 0xFF) != fp) continue;
      uint32_t len = 0;
      uint8_t *p = namedAt(h, off, front, &len);
      if (p && sameName(p + 4, len - 4, name, n)) {
        *hit = p;
        if (nameLen) *nameLen = n;
        return;
      }
    }
  } else {
    n = std::strlen(name);
  }
  if (nameLen) *nameLen = n;
  if (r && r->statOn) ++r->misses;
}

void tlv_hashDrop(TLV_ADM *h) {
  if (h->hashCache) comfree(h->ctx, h->hashCache);
  h->hashCache = nullptr;
  h->hashFor = nullptr;
  h->hashSlots = 0;
  h->hashLooks = 0;
}

extern "C" {

int tlv_hmv(const void *source, int32_t length, const void *frontEnd, int compactMark, TLV_ADM *h) {
  if (!source || !h || length < 0 || static_cast<uint32_t>(length) > TLV_MAXBUF) return 90;
  const auto *src = static_cast<const uint8_t *>(source);
  const uint32_t len = static_cast<uint32_t>(length);
  const uint32_t used = len + (len & 1);
  uint32_t front = 0;    // end of the front area, from the start
  uint16_t slots = 0;
  if (len >= 4 && tlv_be16(src) == TLV_HINDEX) {
    const uint32_t ilen = tlv_be16(src + 2);
    if (ilen < 4 || (ilen & 1) || ilen > len) return 90;  // index runs past the data
    if (!frontEnd) {
      front = used;
    } else {
      const auto *fe = static_cast<const uint8_t *>(frontEnd);
      if (fe < src || fe > src + used) return 90;
      front = static_cast<uint32_t>(fe - src);
      if (front < ilen) front = 0;  // no front area: the index is not used
    }
    slots = static_cast<uint16_t>((ilen - 4) / 2);
  }
  uint32_t size = used + 512;
  if (size > TLV_MAXBUF) size = TLV_MAXBUF;
  auto *mem = static_cast<uint8_t *>(commem(h->ctx, size));
  if (!mem) return 51;
  std::memcpy(mem, src, len);
  if (len & 1) mem[len] = 0;  // the last item's pad byte
  if (h->flags & TLV_F_OWNLEVEL)
    comfree(h->ctx, h->block);
  else if (!(h->flags & TLV_F_CALLERMEM) && !h->father)
    comfree(h->ctx, h->start);
  tlv_setZones(h, mem, size, used);
  tlv_setCur(h, nullptr);
  h->flags &= static_cast<uint16_t>(~TLV_F_CALLERMEM);
  h->compactMark = static_cast<uint16_t>(compactMark);
  if (front) {
    h->dynamic = mem + front;
    h->flags |= TLV_F_INDEXED;
    h->slots = slots;
  }
  return 0;
}

int tlv_hload(TLV_ADM *h, TLV_ITEM *constructor, int *result) {
  if (!h || !constructor) return 90;
  const uint32_t len = tlv_be16(constructor + 2);
  uint8_t *v = len >= 4 ? tlv_valOf(constructor, len) : nullptr;
  if (!v) return 90;
  const uint32_t vlen = static_cast<uint32_t>(constructor + len - v);
  if (vlen < 4 || tlv_be16(v) != TLV_HINDEX) {
    if (result) *result = 3;
    return 0;
  }
  if (result) *result = 0;
  return tlv_hmv(v, static_cast<int32_t>(vlen), nullptr, 1, h);
}

int tlv_hcpbuf(TLV_ADM *source, TLV_ADM *target) {
  if (!source || !target) return 90;
  return tlv_hmv(source->start, static_cast<int32_t>(source->end - source->start), source->dynamic,
                 source->compactMark, target);
}

int tlv_dfdecl(TLV_ADM *h) {
  if (!h) return 90;
  h->flags &= static_cast<uint16_t>(~TLV_F_INDEXED);
  tlv_hintDrop(h);
  tlv_hashDrop(h);
  h->dynamic = h->start;
  return 0;
}

}  // extern "C"
