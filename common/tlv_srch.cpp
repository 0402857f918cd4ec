// Searching and scanning TLV buffers: lookups by type and name, the walk
// over live items and the current item.
//
// Items are stepped by length + (length & 1). Every step checks the item
// against the end of the buffer (tlv_okLen): a length below 4 or one that
// runs past the end stops the walk with TLV_ECORRUPT, so a corrupt buffer
// can neither be read outside nor walked forever. Unnamed lookups start at
// the dynamic start and compare only the number byte; named lookups compare
// only the name (the first two bytes first) and, in an indexed buffer, ask
// the front index before walking from the dynamic start. Both begin the
// dynamic area at its first item that is not an unnamed deleted one, as far
// as the handle's lookup hint knows it (tlv_liveStart).
#include <cstring>

#include "tlv_int.h"

namespace {

// The item at p when it lies on [start, end) and is sound.
bool soundAt(TLV_ADM *h, uint8_t *p, uint32_t *len) {
  if (!p || p < h->start || p >= h->end) return false;
  *len = tlv_okLen(p, h->end);
  return *len != 0;
}

// Next live item at or behind p; NULL at the end or on corrupt contents
// (error set).
uint8_t *liveFrom(TLV_ADM *h, uint8_t *p) {
  while (p < h->end) {
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return nullptr;
    }
    if (!tlv_isDeleted(p)) return p;
    p += tlv_step(len);
  }
  return nullptr;
}

// Makes a found item current; an item found by number has its value
// right behind the header, whether it is named or not. value: the item's
// value when the lookup checked the item already, else NULL.
TLV_ITEMREF *found(TLV_ADM *h, uint8_t *p, uint16_t type, uint8_t *value = nullptr) {
  if (!p) return nullptr;
  if (value) return tlv_setCurKnown(h, p, value);
  TLV_ITEMREF *ref = tlv_setCur(h, p);
  if (ref && !(type & TLV_T_FID)) ref->value = p + 4;
  return ref;
}

uint8_t *findItem(TLV_ADM *h, uint8_t *from, uint16_t type, const char *name, bool deleted,
                uint8_t **value);

TLV_ITEMREF *search(TLV_ADM *h, uint8_t *from, uint16_t type, const char *name, bool deleted) {
  if (!h) return nullptr;
  uint8_t *value = nullptr;
  uint8_t *p = tlv_find(h, from, type, name, deleted, nullptr, &value);
  return found(h, p, type, value);
}

}  // namespace

uint8_t *tlv_liveStart(TLV_ADM *h) {
  uint8_t *p = h->dynamic;
  if (h->hintDynamic == h->dynamic && h->hintLive > p && h->hintLive <= h->end) p = h->hintLive;
  while (p < h->end && tlv_isDeadUnnamed(p)) {
    const uint32_t len = tlv_okLen(p, h->end);
    if (!len) break;
    p += tlv_step(len);
  }
  h->hintDynamic = h->dynamic;
  h->hintLive = p;
  return p;
}

TLV_ITEMREF *tlv_setCur(TLV_ADM *h, uint8_t *item) {
  tlv_bump(h);  // the item handed out may be written through
  if (!item) {
    h->ref.item = nullptr;
    h->ref.value = nullptr;
    h->cursor = nullptr;
    return nullptr;
  }
  uint32_t len = 0;
  uint8_t *v = soundAt(h, item, &len) ? tlv_valOf(item, len) : nullptr;
  if (!v) {
    tlv_err(h, TLV_ECORRUPT);
    return tlv_setCur(h, nullptr);
  }
  h->ref.item = item;
  h->ref.value = v;
  h->cursor = item;
  return &h->ref;
}

uint8_t *tlv_find(TLV_ADM *h, uint8_t *from, uint16_t type, const char *name, bool deleted, bool *bad,
                  uint8_t **value) {
  TLV_BIDROOT *r = tlv_root(h->ctx);
  const int errBefore = r ? r->err : 0;
  if (r) r->err = 0;
  uint8_t *dummy = nullptr;
  uint8_t *hit = findItem(h, from, type, name, deleted, value ? value : &dummy);
  if (r) {
    if (bad) *bad = r->err != 0;
    if (r->err == 0) r->err = errBefore;  // operations never clear the error number
  }
  return hit;
}

namespace {

uint8_t *findItem(TLV_ADM *h, uint8_t *from, uint16_t type, const char *name, bool deleted,
                uint8_t **value) {
  *value = nullptr;
  uint8_t *p = from ? from : h->start;
  if (p < h->start || p > h->end) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  if (!(type & TLV_T_FID)) {
    const uint8_t nid = static_cast<uint8_t>(type);
    if (p <= h->dynamic) p = tlv_liveStart(h);
    for (; (p = liveFrom(h, p)); p += tlv_step(tlv_be16(p + 2)))
      if (p[1] == nid) return p;
    return nullptr;
  }
  if (!name) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  size_t n;
  if ((h->flags & TLV_F_INDEXED) && p < h->dynamic) {
    uint8_t *hit = nullptr;
    tlv_hfind(h, name, &hit, &n);
    if (hit) {
      if (tlv_be16(hit) == TLV_DELNAMED && !deleted) return nullptr;
      // The probe checked the item and that its name (n characters and the
      // NUL) lies inside it.
      *value = tlv_behindName(hit, n, tlv_be16(hit + 2));
      return hit;
    }
    p = h->dynamic;
  } else {
    n = std::strlen(name);
  }
  while (p < h->end) {
    if (p == h->dynamic && (p = tlv_liveStart(h)) >= h->end) break;
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return nullptr;
    }
    if (tlv_nameIs(p, len, name, n)) {
      if (tlv_be16(p) == TLV_DELNAMED) {
        if (!deleted) return nullptr;
      } else if (tlv_isDeleted(p)) {
        p += tlv_step(len);
        continue;
      }
      *value = tlv_behindName(p, n, len);
      return p;
    }
    p += tlv_step(len);
  }
  return nullptr;
}
}  // namespace

extern "C" {

TLV_ITEMREF *tlv_sitem(TLV_ADM *h, uint16_t type, const char *name) {
  return search(h, nullptr, type, name, false);
}
TLV_ITEMREF *tlv_isitem(TLV_ADM *h, uint16_t type, const char *name, int32_t) {
  return search(h, nullptr, type, name, false);
}
TLV_ITEMREF *tlv_hsitem(TLV_ADM *h, uint16_t type, const char *name, int32_t) {
  return search(h, nullptr, type, name, false);
}
TLV_ITEMREF *tlv_srch(TLV_ADM *h, TLV_ITEM *from, uint16_t type, const char *name) {
  return search(h, from, type, name, false);
}
TLV_ITEMREF *tlv_tsitem(TLV_ADM *h, uint16_t type, const char *name) {
  return search(h, nullptr, type, name, true);
}
TLV_ITEMREF *tlv_tsrch(TLV_ADM *h, TLV_ITEM *from, uint16_t type, const char *name) {
  return search(h, from, type, name, true);
}

// Next item behind the cursor with the cursor item's name (named) or number
// (unnamed). A linear walk: the index would answer with the first item of
// that name, not the next one.
TLV_ITEMREF *tlv_sntlv(TLV_ADM *h) {
  if (!h) return nullptr;
  uint32_t len = 0;
  if (!h->cursor) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  if (!soundAt(h, h->cursor, &len) || !tlv_valOf(h->cursor, len)) {
    tlv_err(h, TLV_ECORRUPT);
    return nullptr;
  }
  uint8_t *cur = h->cursor;
  uint8_t *p = cur + tlv_step(len);
  if (!(cur[0] & 0x08)) {
    const uint16_t type = tlv_be16(cur) & static_cast<uint16_t>(~TLV_T_FID);
    return found(h, tlv_find(h, p < h->end ? p : h->end, type, nullptr, false), type);
  }
  const char *name = reinterpret_cast<const char *>(cur + 4);
  const size_t n = std::strlen(name);  // NUL checked by tlv_valOf above
  while (p < h->end) {
    uint32_t l = tlv_okLen(p, h->end);
    if (!l) {
      tlv_err(h, TLV_ECORRUPT);
      return nullptr;
    }
    if (tlv_nameIs(p, l, name, n)) {
      if (tlv_be16(p) == TLV_DELNAMED) return nullptr;
      if (!tlv_isDeleted(p)) return tlv_setCur(h, p);
    }
    p += tlv_step(l);
  }
  return nullptr;
}

TLV_ITEMREF *tlv_sstart(TLV_ADM *h) {
  if (!h) return nullptr;
  return tlv_setCur(h, liveFrom(h, h->start));
}

TLV_ITEMREF *tlv_snext(TLV_ADM *h) {
  if (!h) return nullptr;
  uint32_t len = 0;
  if (!h->cursor) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  if (!soundAt(h, h->cursor, &len)) {
    tlv_err(h, TLV_ECORRUPT);
    return tlv_setCur(h, nullptr);
  }
  return tlv_setCur(h, liveFrom(h, h->cursor + tlv_step(len)));
}

TLV_ITEMREF *tlv_sprev(TLV_ADM *h) {
  if (!h) return nullptr;
  if (!h->cursor) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  uint8_t *last = nullptr;
  for (uint8_t *p = h->start; (p = liveFrom(h, p)) && p < h->cursor; p += tlv_step(tlv_be16(p + 2)))
    last = p;
  return last ? tlv_setCur(h, last) : nullptr;
}

// The last live item; none when the walk meets corrupt contents, since the
// last item cannot be told then.
TLV_ITEMREF *tlv_send(TLV_ADM *h) {
  if (!h) return nullptr;
  uint8_t *last = nullptr;
  for (uint8_t *p = h->start; p < h->end;) {
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return tlv_setCur(h, nullptr);
    }
    if (!tlv_isDeleted(p)) last = p;
    p += tlv_step(len);
  }
  return tlv_setCur(h, last);
}

TLV_ITEMREF *tlv_six(TLV_ADM *h, int32_t n) {
  if (!h) return nullptr;
  if (n < 0) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  for (uint8_t *p = h->start; (p = liveFrom(h, p)); p += tlv_step(tlv_be16(p + 2)))
    if (n-- == 0) return tlv_setCur(h, p);
  return nullptr;
}

// Ordinal of an item counting every item from the start, deleted ones too.
int32_t tlv_fix(TLV_ADM *h, TLV_ITEM *item) {
  if (!h) return -1;
  if (!item) item = h->cursor;
  if (!item) return -1;
  int32_t i = 0;
  for (uint8_t *p = h->start; p < h->end; ++i) {
    if (p == item) return i;
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return -1;
    }
    p += tlv_step(len);
  }
  return -1;
}

TLV_ITEMREF *tlv_newcur(TLV_ADM *h, TLV_ITEM *item) { return h ? tlv_setCur(h, item) : nullptr; }

int tlv_updcur(TLV_ADM *h, TLV_ITEM *item) {
  if (h) tlv_setCur(h, item);
  return 0;
}

TLV_ITEM *tlv_cur(TLV_ADM *h) {
  if (!h) return nullptr;
  tlv_bump(h);  // handed out
  return h->cursor;
}

}  // extern "C"
