// Inside the TLV package: its per-context state, the byte helpers every TLV
// module uses, the safe item walk and the functions the modules share.
// The item and buffer layout is described in veq/tlv.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "veq/com.h"
#include "veq/lst.h"
#include "veq/mem.h"
#include "veq/tlv.h"

// Number of list heads of the named-buffer registry.
inline constexpr int TLV_REGSIZE = 257;

// Package state of the tlv slot of a context (tlvAlloc, tlvFree).
struct TLV_BIDROOT {
  COM_LINK unnamed;     // handles without a name
  COM_LINK *registry;   // TLV_REGSIZE list heads in context memory; NULL until tlvinit
  int32_t statOn;       // lookup statistics of indexed buffers switched on
  long searches;        // indexed lookups
  long misses;          // indexed lookups the index did not answer
  uint16_t dialNum;     // the context's dialogue number
  uint16_t otherNum;    // the context's other dialogue number
  COM_FBPOOL *handles;  // TLV_ADM records; made on the first open
  COM_FBPOOL *accPool;  // TLV_ACCE records; made on the first access procedure
  int32_t err;          // the package's error number
  int32_t fileA, fileB; // kept by tlvcfile for callers
  uint8_t fileC;
  int32_t firstUse;     // set until the first tlvopen of the context
};

// ---------------------------------------------------------------------------
// Named-buffer registry, implemented by the named-buffer module.

extern "C" {
// Enters h (on no list) into the registry list of name cut at sep (sep 0: not
// cut): stores the name in h->nameStore or context memory and links h at the
// front of its list. 0, or -1 with the error number set (1: the name lacks
// sep, 20: no memory).
VEQ_API int tlv_hbid(TLV_ADM *h, const char *name, int sep);
// Makes the registry; 51 when memory fails, else 0.
VEQ_API int tlvinit(COM_DLL *ctx);
// Closes every registered buffer, frees both pools and the registry.
VEQ_API int tlvkill(COM_DLL *ctx);
}
// Takes h out of the registry as it is closed: clears the target of every
// alias that stands for h, takes an alias out of its target's list, unlinks h
// from its list (registry or unnamed) and frees the name storage.
void tlv_bidDrop(TLV_ADM *h);

// ---------------------------------------------------------------------------
// Bytes.

inline uint16_t tlv_be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void tlv_pbe16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline uint32_t tlv_step(uint32_t len) { return len + (len & 1); }  // item to next item
inline bool tlv_isText(uint16_t type) { return ((type >> 8) & 7) >= TLV_DT_NUMTEXT; }
inline bool tlv_isDeleted(const uint8_t *it) { return (it[0] & 7) == TLV_DT_DELETED; }

// Size of the name field written for type and name: 0 unnamed, else the name,
// its NUL and the constructor's pad byte.
inline uint32_t tlv_nameField(uint16_t type, const char *name) {
  if (!(type & TLV_T_FID)) return 0;
  uint32_t n = static_cast<uint32_t>(name ? std::strlen(name) : 0) + 1;
  if ((type & TLV_T_CONSTR) && (n & 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Package state and error number.

inline TLV_BIDROOT *tlv_root(COM_DLL *ctx) {
  return ctx ? static_cast<TLV_BIDROOT *>(ctx->slot[COM_SLOT_TLV]) : nullptr;
}
inline void tlv_err(COM_DLL *ctx, int n) {
  if (TLV_BIDROOT *r = tlv_root(ctx)) r->err = n;
}
inline void tlv_err(TLV_ADM *h, int n) { tlv_err(h->ctx, n); }

// ---------------------------------------------------------------------------
// The safe walk. An item at p is sound within [p, hi) when its header fits,
// its length is at least 4 and it ends at or before hi; the pad byte of the
// last item may lie at hi. Nothing behind the header is read.

// Length of the item at p, or 0 when it is not sound.
inline uint32_t tlv_okLen(const uint8_t *p, const uint8_t *hi) {
  if (hi - p < 4) return 0;
  uint32_t len = tlv_be16(p + 2);
  if (len < 4 || len > static_cast<uint64_t>(hi - p)) return 0;
  return len;
}
// Value address of a sound item of length len, or NULL when its name has no
// NUL inside the item or its name pad runs past it.
uint8_t *tlv_valOf(uint8_t *item, uint32_t len);
// The name of item equals name (length n, without NUL), read inside the item.
inline bool tlv_nameIs(const uint8_t *item, uint32_t len, const char *name, size_t n) {
  if (!(item[0] & 0x08) || len - 4 < n + 1) return false;
  const uint8_t *f = item + 4;
  if (n == 0) return f[0] == 0;
  if (f[0] != static_cast<uint8_t>(name[0]) || f[1] != static_cast<uint8_t>(name[1])) return false;
  // The first two bytes matched: for a one-character name they were the
  // whole name and its NUL.
  return n == 1 || std::memcmp(f + 2, name + 2, n - 1) == 0;
}
// The value of an item of length len whose name, n characters and its NUL,
// lies inside it: behind the name and, in a constructor, the name's pad
// byte; NULL when that runs past the item (as tlv_valOf answers).
inline uint8_t *tlv_behindName(uint8_t *item, size_t n, uint32_t len) {
  uint32_t off = static_cast<uint32_t>(4 + n + 1);
  if ((item[0] & 0x10) && !(n & 1)) ++off;
  return off <= len ? item + off : nullptr;
}
// Length of the text value of a sound item: up to its NUL, or the whole
// value when the item holds no NUL.
uint32_t tlv_textLen(const uint8_t *item, uint32_t len, const uint8_t *value);

// ---------------------------------------------------------------------------
// The change stamp (TLV_ADM::stamp).

// The one point every change of the item structure passes: gives h, and
// each parent whose memory a nested level works in, a new change stamp, so
// that no remembered place of theirs holds any longer. Called directly by
// inserts, deletes, replacements, growing writes and type changes, and
// through tlv_hintDrop by everything that moves items or changes the zones.
void tlv_touch(TLV_ADM *h);
// tlv_touch for a caller that has h's topmost parent at hand already
// (tlv_topOf(h), NULL for a chain that leads round in a circle).
void tlv_touch(TLV_ADM *h, TLV_ADM *top);

// Whether h keeps places (TLV_PLACE): own memory, no index, not a level.
inline bool tlv_keepsPlaces(const TLV_ADM *h) {
  return !(h->flags & (TLV_F_CALLERMEM | TLV_F_INDEXED | TLV_F_READLEVEL)) && !h->father;
}
// The item of name at the remembered place, with its value in *value; NULL
// when the place does not hold: another handle or stamp, or the item there
// not sound, not named name or deleted (tlv_placedAt).
[[gnu::always_inline]] inline uint8_t *tlv_placed(TLV_ADM *h, const char *name, const TLV_PLACE *place,
                                                  uint8_t **value) {
  return tlv_placedAt(h, name, place, value);
}
// Counts a write or a pointer handed out (TLV_ADM::writes): h's count, and
// each parent's whose memory a nested level works in (as tlv_touch walks
// them).
void tlv_bumpParents(TLV_ADM *h);
inline void tlv_bump(TLV_ADM *h) {
  ++h->writes;
  if (h->father && !(h->flags & TLV_F_OWNLEVEL)) tlv_bumpParents(h);
}
// Remembers item, which a lookup of a name in h has just answered, as that
// name's place (nothing for a handle that keeps no places).
void tlv_remember(TLV_ADM *h, const uint8_t *item, TLV_PLACE *place);

// ---------------------------------------------------------------------------
// The lookup hint (TLV_ADM::hintLive).

// Forgets the hint: called by everything that moves items, lowers the end,
// changes the zones or hands the memory to another handle. Each of these
// changes the structure: the change stamp goes too.
inline void tlv_hintDrop(TLV_ADM *h) {
  tlv_touch(h);
  h->hintDynamic = nullptr;
  h->hintLive = nullptr;
}
inline void tlv_hintDrop(TLV_ADM *h, TLV_ADM *top) {
  tlv_touch(h, top);
  h->hintDynamic = nullptr;
  h->hintLive = nullptr;
}
// An unnamed deleted item: no lookup by name or number can match it.
inline bool tlv_isDeadUnnamed(const uint8_t *it) { return (it[0] & 0x0F) == TLV_DT_DELETED; }
// The first item of the dynamic area that is not known to be an unnamed
// deleted item: the hint, carried forward over such items. Stops at an
// unsound item (the caller's walk reports it).
uint8_t *tlv_liveStart(TLV_ADM *h);

// ---------------------------------------------------------------------------
// Shared by the buffer modules.

// Makes item current (and the cursor); NULL clears both. The item must be
// sound; its value address is computed here. Returns &h->ref, NULL for NULL.
TLV_ITEMREF *tlv_setCur(TLV_ADM *h, uint8_t *item);
// Calls the active access procedures, front to back.
void tlv_event(TLV_ADM *h, int event, uint8_t *item, uint8_t *value);
// Lookup of type and name from `from` (NULL: from start). deleted: a deleted
// named item of an indexed front area is returned instead of ending the
// lookup with NULL. Sets the error number, and *bad when given, only for
// corrupt contents or a bad argument.
// *value, when given, is set to the found item's value when the lookup has
// checked the item and its name already (else NULL).
uint8_t *tlv_find(TLV_ADM *h, uint8_t *from, uint16_t type, const char *name, bool deleted,
                  bool *bad = nullptr, uint8_t **value = nullptr);
// Makes item current with value as its value, both known sound (a lookup
// that checked the item and its name): no second check.
inline TLV_ITEMREF *tlv_setCurKnown(TLV_ADM *h, uint8_t *item, uint8_t *value) {
  tlv_bump(h);  // the item handed out may be written through
  h->ref.item = item;
  h->ref.value = value;
  h->cursor = item;
  return &h->ref;
}
// Index probe of an indexed buffer (tlv_hash). *hit is set to the item found
// (a deleted one included) or NULL on a miss; *nameLen, when given, to the
// length of name.
void tlv_hfind(TLV_ADM *h, const char *name, uint8_t **hit, size_t *nameLen = nullptr);
// Frees the probe cache of the front index (TLV_ADM::hashCache).
void tlv_hashDrop(TLV_ADM *h);
// Marks the item at p deleted as the delete operations do; returns whether it
// was marked (an unnamed item of an indexed front area is not).
bool tlv_mark(TLV_ADM *h, uint8_t *p);
// Appends an item without looking for an existing one (the body of tlv_wapp).
TLV_ITEMREF *tlv_append(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value);
// Sets start, zones and size of h on memory holding used bytes (own or the
// caller's); the first item becomes current when used is not 0.
void tlv_setZones(TLV_ADM *h, uint8_t *mem, uint32_t size, uint32_t used);

// ---------------------------------------------------------------------------
// Walking up the levels. A nested level's father is its parent handle; a
// level without a parent keeps its own block and has no father to follow.

// The handle whose memory h works in: h's topmost parent, or h itself. NULL
// when the fathers lead back to a handle already passed (a damaged or
// misused chain), which no caller may walk.
TLV_ADM *tlv_topOf(TLV_ADM *h);
// Whether h is from or one of from's parents (true also for a chain that
// leads round in a circle): such a handle must not become a level of from.
bool tlv_onChain(TLV_ADM *from, TLV_ADM *h);
