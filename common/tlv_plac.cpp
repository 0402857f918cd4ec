// Change stamps of TLV buffers and the named lookups that remember where
// they found an item.
//
// Every change of a buffer's item structure gives its handle a new stamp
// (tlv_touch). Stamps come from one count of the process, so a stamp is
// never given twice, not even to a handle that was closed and made again
// from the pool: a place remembered with one handle and stamp can only hold
// while that handle has seen no change since. A remembered place is used
// only after checking the item there is still sound, named with the name
// looked up and not deleted.
//
// Places are kept only for buffers in their own memory that are neither
// indexed nor nested levels: only there does every change pass this
// package (the caller's memory is the caller's to write, the memory of a
// level is its parent's, an index answers lookups of its own).
#include <atomic>
#include <cstring>

#include "tlv_int.h"

namespace {

std::atomic<uint64_t> g_stamps{0};

uint64_t nextStamp() { return g_stamps.fetch_add(1, std::memory_order_relaxed) + 1; }

bool keepsPlaces(const TLV_ADM *h) {
  return !(h->flags & (TLV_F_CALLERMEM | TLV_F_INDEXED | TLV_F_READLEVEL)) && !h->father;
}

// The item of name at the remembered place, with its value in *value; NULL
// when the place does not hold.
[[gnu::always_inline]] inline uint8_t *placed(TLV_ADM *h, const char *name, const TLV_PLACE *place, uint8_t **value) {
  if (place->h != h || place->stamp != h->stamp || !keepsPlaces(h)) return nullptr;
  if (place->offset >= static_cast<uintptr_t>(h->end - h->start)) return nullptr;
  uint8_t *p = h->start + place->offset;
  const uint32_t len = tlv_okLen(p, h->end);
  if (!len || tlv_isDeleted(p) || !(p[0] & 0x08)) return nullptr;
  // The item's name and name compared up to their NUL, inside the item.
  const uint8_t *f = p + 4;
  const uint32_t room = len - 4;
  uint32_t n = 0;
  for (;; ++n) {
    if (n == room || f[n] != static_cast<uint8_t>(name[n])) return nullptr;
    if (f[n] == 0) break;
  }
  *value = tlv_behindName(p, n, len);
  return *value ? p : nullptr;
}

// Remembers item, which a lookup of the name has just answered.
void remember(TLV_ADM *h, const uint8_t *item, TLV_PLACE *place) {
  if (!keepsPlaces(h)) {
    place->h = nullptr;
    return;
  }
  place->h = h;
  place->stamp = h->stamp;
  place->offset = static_cast<uint32_t>(item - h->start);
}

}  // namespace

void tlv_touch(TLV_ADM *h) {
  h->stamp = nextStamp();
  if (!h->father || (h->flags & TLV_F_OWNLEVEL)) return;
  // A nested level works in its parents' memory: they change with it. A
  // chain of fathers that leads round in a circle is not followed.
  TLV_ADM *top = tlv_topOf(h);
  for (TLV_ADM *p = h; top && p != top;) {
    p = p->father;
    p->stamp = nextStamp();
    if (p->flags & TLV_F_OWNLEVEL) break;
  }
}

extern "C" {

TLV_ITEMREF *tlv_psitem(TLV_ADM *h, const char *name, TLV_PLACE *place) {
  if (!h || !name || !place) return tlv_hsitem(h, TLV_BYTES, name, 0);
  uint8_t *value = nullptr;
  if (uint8_t *p = placed(h, name, place, &value)) return tlv_setCurKnown(h, p, value);
  TLV_ITEMREF *ref = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (ref) remember(h, ref->item, place);
  return ref;
}

TLV_ITEMREF *tlv_pwitem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                        TLV_PLACE *place) {
  if (!h || !name || !place || !(type & TLV_T_FID) || length < 0)
    return tlv_witem(h, type, name, length, value);
  uint8_t *found = nullptr;
  if (uint8_t *p = placed(h, name, place, &found)) return tlv_writeFound(h, p, found, type, name, length, value);
  // A write that leaves the stamp wrote in place: into the item its lookup
  // found.
  const uint64_t before = h->stamp;
  TLV_ITEMREF *ref = tlv_witem(h, type, name, length, value);
  if (ref && h->stamp == before) remember(h, ref->item, place);
  return ref;
}

}  // extern "C"
