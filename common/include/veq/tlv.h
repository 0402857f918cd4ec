// TLV items and TLV buffers of veqcomp2: the byte format in which every
// program keeps and exchanges data, the buffer handle over a block of items,
// and hash-indexed buffers.
//
// Item layout (offsets from the item's first byte; all of it is bytes in
// memory, in files and on pipes, read and written with explicit offsets):
//   0     type byte  bit 7 unprotect, bits 6-5 data class, bit 4 constructor,
//                    bit 3 named ("fid"), bits 2-0 data type
//   1     number     ("nid") names an unnamed item; free for named ones
//   2-3   length     big-endian; counts header, name, name pad and value,
//                    not the trailing pad byte
//   4     name       only when named: the name and its NUL; a named
//                    constructor adds one zero byte when the name length
//                    (without NUL) is even, so its value starts even
//   ...   value      constructor: further items; data types 6 and 7: a
//                    NUL-terminated text, maybe with spare room behind it;
//                    other data types: raw bytes (5 marks a deleted item)
// Items start on even offsets: an item of odd length is followed by one zero
// byte its length does not count. The 16-bit item type used by every
// operation is type byte << 8 | number.
//
// Buffer zones (TLV_ADM): start <= protected end, dynamic start <= end <=
// limit. [start, protected end) is the protected area (never deleted or
// overwritten), [start, dynamic start) the fixed area (never moved by
// compaction; in an indexed buffer the indexed front area). A buffer holds at
// most TLV_MAXBUF bytes.
//
// Contents that come from files or pipes are not trusted: every walk checks
// each item's length against the end of its buffer and stops with
// TLV_ECORRUPT instead of reading outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/lst.h"

extern "C" {

typedef uint8_t TLV_ITEM;  // an item is addressed by its first header byte

// Masks of the 16-bit item type.
inline constexpr uint16_t TLV_T_UNPROTECT = 0x8000;
inline constexpr uint16_t TLV_T_CLASS = 0x6000;
inline constexpr uint16_t TLV_T_CONSTR = 0x1000;
inline constexpr uint16_t TLV_T_FID = 0x0800;
inline constexpr uint16_t TLV_T_DATA = 0x0700;
inline constexpr uint16_t TLV_T_NID = 0x00FF;

// Data types (bits 2-0 of the type byte).
inline constexpr int TLV_DT_DELETED = 5;
inline constexpr int TLV_DT_NUMTEXT = 6;  // signed decimal text such as "+0"
inline constexpr int TLV_DT_TEXT = 7;

// Well-known 16-bit types.
inline constexpr uint16_t TLV_DELETED = 0x85FF;   // deleted item
inline constexpr uint16_t TLV_DELNAMED = 0x8DFF;  // deleted named item of an indexed front area
inline constexpr uint16_t TLV_BYTES = 0xCC00;     // named bytes; key for a named item of any type
inline constexpr uint16_t TLV_NUMBER = 0xCE00;    // named number as decimal text
inline constexpr uint16_t TLV_TEXT = 0xCF00;      // named text
inline constexpr uint16_t TLV_NAMEDCONS = 0xDC00; // named constructor
inline constexpr uint16_t TLV_NAMELIST = 0xC402;  // unnamed list of NUL-separated names
inline constexpr uint16_t TLV_HINDEX = 0xC420;    // hash index at the front of a buffer
inline constexpr uint16_t TLV_PROTOBJ = 0xBC55;   // protected-object wrapper

inline constexpr uint32_t TLV_MAXBUF = 65520;  // largest buffer, in bytes
inline constexpr uint32_t TLV_DEFSIZE = 512;   // own memory asked below 4 bytes

// Handle flags (TLV_ADM::flags). Bits not listed are free for callers.
inline constexpr uint16_t TLV_F_CALLERMEM = 0x0001;  // memory is the caller's: never freed or grown
inline constexpr uint16_t TLV_F_ALIASSELF = 0x0008;  // alias returned as itself by lookups
inline constexpr uint16_t TLV_F_CHANGED = 0x0020;    // set by writes and deletes
inline constexpr uint16_t TLV_F_OWNLEVEL = 0x0040;   // write level opened without a parent
inline constexpr uint16_t TLV_F_READLEVEL = 0x0080;  // read-only nested level
inline constexpr uint16_t TLV_F_INDEXED = 0x0400;    // indexed front area present
inline constexpr uint16_t TLV_F_NOCOMPACT = 0x2000;  // compaction does nothing

// Error numbers of the package (tlvgerrno).
inline constexpr int TLV_EARG = 1;       // bad argument
inline constexpr int TLV_ENOCUR = 2;     // no current item or cursor
inline constexpr int TLV_ENOCONS = 3;    // a constructor type is required
inline constexpr int TLV_EPROT = 4;      // protected area (or areas present for tlv_wall)
inline constexpr int TLV_EREADONLY = 5;  // read-only level or memory that cannot be resized
inline constexpr int TLV_ENOROOM = 6;    // no room
inline constexpr int TLV_ETRUNC = 7;     // value truncated on read
inline constexpr int TLV_ENOFATHER = 8;  // ending a level that has no parent
inline constexpr int TLV_ECORRUPT = 9;   // an item runs past its buffer or constructor, or is shorter than its header
inline constexpr int TLV_ENOMEM = 20;    // no memory
inline constexpr int TLV_EFULL = 21;     // buffer full

// Events passed to access procedures.
inline constexpr int TLV_EV_WRITE = 1;
inline constexpr int TLV_EV_DELETE = 2;
inline constexpr int TLV_EV_WALL = 4;
inline constexpr int TLV_EV_DALL = 5;

// The handle's item reference: names the current item. Valid until the next
// operation on the same handle.
struct TLV_ITEMREF {
  int32_t reserved;
  TLV_ITEM *item;   // the current item
  uint8_t *value;   // its value address
};

struct TLV_ADM;

// Called with (old start, new start, growth in bytes) when the memory moves
// or compaction changes the contents ((start, start, 0)).
typedef void (*TLV_RESIZEPROC)(uint8_t *oldStart, uint8_t *newStart, int32_t grow);
// Called as (event, handle, item, value, user data) for every active record.
// The user data is pointer-sized: callers hang their own records on it.
typedef void (*TLV_ACCPROC)(int event, TLV_ADM *h, TLV_ITEM *item, uint8_t *value, intptr_t user);

// Access procedure record (from the context's pool).
struct TLV_ACCE {
  COM_LINK link;  // first member: in the handle's list of access procedures
  TLV_ACCPROC proc;
  intptr_t data;
  uint16_t active;  // 1 on, 0 off
};

// Buffer handle, one per open buffer, from the context's handle pool.
struct TLV_ADM {
  COM_LINK link;  // first member: registry list of its name, or the unnamed list
  uint8_t kind;          // 0 for every buffer handle

  // Named-buffer registry.
  char *name;            // NULL when unnamed; nameStore or context memory
  char *comment;         // context memory or NULL; an alias's reference text
  int32_t bufNum;        // dialogue number of a scoped buffer
  COM_DLL *ctx;          // owner context
  uint8_t scope;         // 0 plain, 1 common, 2 instance, 3 local
  uint16_t aliasMark;    // 1 for an alias
  TLV_ADM *aliasTarget;  // the buffer an alias stands for; NULL once closed
  COM_LINK aliases;      // head: the aliases that stand for this buffer
  COM_LINK aliasLink;    // an alias: its place in its target's list
  COM_LINK accessProcs;  // head: TLV_ACCE records, front called first
  int32_t lockCount;     // tlv_close refuses while above 0
  char nameStore[20];    // names of at most 19 characters

  uint16_t flags;  // TLV_F_...

  // Zones.
  uint8_t *start;    // first item
  uint8_t *cursor;   // item at which scans continue; NULL when none
  uint8_t *end;      // behind the last item and its pad byte
  uint8_t *dynamic;  // [start, dynamic) is the fixed area
  uint8_t *protEnd;  // [start, protEnd) is the protected area
  uint8_t *limit;    // end of the memory
  uint32_t openSize; // size at open
  uint32_t size;     // current size of the memory

  TLV_ITEMREF ref;   // current item

  // Nested levels.
  TLV_ADM *father;   // parent handle of a nested level, else NULL
  uint8_t *block;    // TLV_F_OWNLEVEL: the block's first byte (the constructor's
                     // header); the memory that is grown and released

  TLV_RESIZEPROC resize;
  uint16_t compactMark;  // 1: no deleted item, compaction would gain nothing
  uint16_t slots;        // slot count of the front index
  int32_t boxId;         // dialog box that shows the buffer (0 none)

  // Lookup hint, kept by the package: while hintDynamic equals dynamic,
  // every item in [dynamic, hintLive) is an unnamed deleted item, which no
  // lookup can match, so lookups start at hintLive. Lookups move it forward;
  // whatever moves items, lowers the end or changes the zones drops it
  // (tlv_hintDrop). Callers never set it.
  uint8_t *hintDynamic;
  uint8_t *hintLive;

  // Probe cache of the front index, kept by the package: per slot, the
  // offset the slot held and a fingerprint of the name of the item there,
  // so that a lookup passes over the items of other names without reading
  // them. Valid for the memory hashFor with hashSlots slots; made once
  // hashLooks lookups of that memory have paid for it; memory of the
  // handle's context, freed whenever the zones change. Callers never set it.
  uint32_t *hashCache;
  uint8_t *hashFor;
  uint16_t hashSlots;
  uint16_t hashLooks;

  // Change stamp, kept by the package: takes a value never given before
  // (from one count of the process) on every change of the item structure
  // of the handle's memory: an item inserted, deleted, replaced, moved or
  // grown, a type written over, the zones or the memory changed (open,
  // reopen, growth, compaction, levels, close). Writes of a value in place
  // leave it. A remembered place (TLV_PLACE) holds while it is unchanged.
  // Callers never set it.
  uint64_t stamp;

  // Write count, kept by the package: goes up with every change stamp, on
  // every write of an item's bytes through the package (a value written in
  // place, a type or length written over, an item marked deleted) and every
  // time the package hands out a pointer into the memory through which an
  // item can be written (an item made current, a value, the start, the
  // dynamic area or the free room), for the handle and each parent whose
  // memory a nested level works in. While it is the count a caller saw,
  // nothing has written an item of the buffer since, provided that a
  // caller writing through a pointer it was handed writes before it next
  // calls the package or runs code that reads the buffer, and that a
  // caller writing items through a pointer of its own counts the write
  // (tlv_wrote). Only ever compared for equality, with the change stamp.
  uint64_t writes;
};

// Where a named lookup found its item, kept by the caller between lookups
// of the same name in the same buffer (tlv_psitem, tlv_pwitem): the handle,
// its change stamp then and the item's offset from the buffer's start. A
// zeroed place holds nothing.
struct TLV_PLACE {
  TLV_ADM *h;
  uint64_t stamp;
  uint32_t offset;
};

struct TLV_BIDROOT;  // package state of the tlv slot

// ---------------------------------------------------------------------------
// Items. These work on an item address, never check it, and take no context.
VEQ_API int tlv_typeUnprotect(const TLV_ITEM *item);
VEQ_API int tlv_typeDataClass(const TLV_ITEM *item);
VEQ_API int tlv_typeConstructor(const TLV_ITEM *item);
VEQ_API int tlv_typeFid(const TLV_ITEM *item);
VEQ_API int tlv_typeData(const TLV_ITEM *item);
VEQ_API int tlv_typeNid(const TLV_ITEM *item);
VEQ_API uint16_t tlv_typeGet(const TLV_ITEM *item);
VEQ_API TLV_ITEM *tlv_typePUnprotect(TLV_ITEM *item, int bit);
VEQ_API TLV_ITEM *tlv_typePDataClass(TLV_ITEM *item, int cls);
VEQ_API TLV_ITEM *tlv_typePConstructor(TLV_ITEM *item, int bit);
VEQ_API TLV_ITEM *tlv_typePFid(TLV_ITEM *item, int bit);
VEQ_API TLV_ITEM *tlv_typePData(TLV_ITEM *item, int dataType);
VEQ_API TLV_ITEM *tlv_typePNid(TLV_ITEM *item, int nid);
VEQ_API TLV_ITEM *tlv_typePut(TLV_ITEM *item, uint16_t type);
VEQ_API uint16_t tlv_typget(uint16_t word);
VEQ_API uint16_t tlv_length(const TLV_ITEM *item);
VEQ_API uint8_t *tlv_pLength(TLV_ITEM *item, uint16_t length);
VEQ_API char *tlv_dataFid(TLV_ITEM *item);
VEQ_API uint8_t *tlv_dataValue(TLV_ITEM *item);
VEQ_API int tlv_csgn(const char *text, int term, int n);

// ---------------------------------------------------------------------------
// Opening and closing.
VEQ_API TLV_ADM *tlvopen(COM_DLL *ctx, void *memory, int32_t size, int32_t used,
                         const char *name, int sep, const char *comment);
VEQ_API int tlv_reopen(TLV_ADM *h, void *memory, int32_t size, int32_t used);
VEQ_API int tlv_close(TLV_ADM *h);

// Writing.
VEQ_API TLV_ITEMREF *tlv_witem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value);
VEQ_API TLV_ITEMREF *tlv_wnid(TLV_ADM *h, uint16_t type, int32_t length, const void *value);
VEQ_API TLV_ITEMREF *tlv_iwitem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                                int32_t ignored);
VEQ_API TLV_ITEMREF *tlv_wapp(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value);
VEQ_API TLV_ITEMREF *tlv_wcur(TLV_ADM *h, int32_t length, const void *value);
VEQ_API TLV_ITEMREF *tlv_wad(TLV_ADM *h, int32_t length, const void *value);
// Replaces the contents of a buffer whose protected and fixed areas are
// empty with a block of items (length 0: deletes all items). Nonzero on
// success, 0 on failure with the error number set.
VEQ_API int tlv_wall(TLV_ADM *h, int32_t length, const void *block);
VEQ_API TLV_ITEMREF *tlv_mvlast(TLV_ADM *h);

// Reading.
VEQ_API int32_t tlv_ritem(TLV_ADM *h, uint16_t type, const char *name, int32_t room, void *dest);
VEQ_API int32_t tlv_rnid(TLV_ADM *h, uint16_t type, int32_t room, void *dest);
VEQ_API int32_t tlv_rfid(TLV_ADM *h, const char *name, int32_t room, void *dest);
VEQ_API uint8_t *tlv_sfval(TLV_ADM *h, const char *name);
VEQ_API uint8_t *tlv_snval(TLV_ADM *h, uint16_t type);
VEQ_API int32_t tlv_copy(TLV_ADM *h, uint16_t type, const char *name, void **result);
VEQ_API int32_t tlv_admItemEffSize(TLV_ADM *h);
VEQ_API int32_t tlv_admItemMaxSize(TLV_ADM *h);
VEQ_API char *tlv_gfidnm(TLV_ADM *h, char *dest);

// Searching and scanning.
VEQ_API TLV_ITEMREF *tlv_sitem(TLV_ADM *h, uint16_t type, const char *name);
VEQ_API TLV_ITEMREF *tlv_isitem(TLV_ADM *h, uint16_t type, const char *name, int32_t ignored);
VEQ_API TLV_ITEMREF *tlv_hsitem(TLV_ADM *h, uint16_t type, const char *name, int32_t ignored);
VEQ_API TLV_ITEMREF *tlv_srch(TLV_ADM *h, TLV_ITEM *from, uint16_t type, const char *name);
VEQ_API TLV_ITEMREF *tlv_tsitem(TLV_ADM *h, uint16_t type, const char *name);
VEQ_API TLV_ITEMREF *tlv_tsrch(TLV_ADM *h, TLV_ITEM *from, uint16_t type, const char *name);
VEQ_API TLV_ITEMREF *tlv_sntlv(TLV_ADM *h);
VEQ_API TLV_ITEMREF *tlv_sstart(TLV_ADM *h);
VEQ_API TLV_ITEMREF *tlv_snext(TLV_ADM *h);
VEQ_API TLV_ITEMREF *tlv_sprev(TLV_ADM *h);
VEQ_API TLV_ITEMREF *tlv_send(TLV_ADM *h);
VEQ_API TLV_ITEMREF *tlv_six(TLV_ADM *h, int32_t n);
VEQ_API int32_t tlv_fix(TLV_ADM *h, TLV_ITEM *item);

// Named lookups that remember where they found the item. tlv_psitem answers
// as tlv_hsitem(h, TLV_BYTES, name, 0) and tlv_pwitem as tlv_witem, with the
// same current item and error number; place, kept by the caller for this
// name, lets them go straight to the item while h's change stamp is the one
// it holds, and is set by every lookup that walks. Only a buffer in its own
// memory without an index and not a nested level keeps places; for others
// these are the plain calls.
VEQ_API TLV_ITEMREF *tlv_psitem(TLV_ADM *h, const char *name, TLV_PLACE *place);
VEQ_API TLV_ITEMREF *tlv_pwitem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                                TLV_PLACE *place);

// The item of name at a remembered place, with its value in *value, when
// the place holds: h keeps places and is the place's handle with the
// stamp it holds, the item there lies within h, is sound, named (name and
// its NUL inside the item, equal to name) and not deleted; else NULL.
// Inline, for lookups that run often (tlv_psitemAt).
// tlv_placedWithin is tlv_placedAt for a name whose bytes may only be read
// within room: a name without its NUL there is never the item's; *nameLen
// is the name's length when the place holds.
[[gnu::always_inline]] inline uint8_t *tlv_placedWithin(TLV_ADM *h, const char *name, size_t room,
                                                        const TLV_PLACE *place, uint8_t **value, size_t *nameLen) {
  if (place->h != h || place->stamp != h->stamp) return nullptr;
  if ((h->flags & (TLV_F_CALLERMEM | TLV_F_INDEXED | TLV_F_READLEVEL)) || h->father) return nullptr;
  // Sound: a header within h (so the offset lies within h), and a length
  // (big-endian, at offset 2) of at least the header that stays within h
  // (one compare: a length below the header's wraps round).
  const int64_t used = h->end - h->start;
  if (int64_t{place->offset} + 4 > used) return nullptr;
  uint8_t *p = h->start + place->offset;
  const uint32_t len = static_cast<uint32_t>(p[2] << 8 | p[3]);
  if (static_cast<uint32_t>(len - 4) > static_cast<uint64_t>(used - 4 - int64_t{place->offset})) return nullptr;
  // Named (bit 3) and not deleted (data type 5): the type byte's low four
  // bits 8 to 12, 14 or 15.
  constexpr uint32_t kNamedLive = 0xDF00;
  if (!(kNamedLive >> (p[0] & 0x0F) & 1)) return nullptr;
  // The item's name and name compared up to their NUL, inside the item and
  // within room.
  const uint8_t *f = p + 4;
  const uint32_t within = len - 4;
  const size_t bound = within < room ? within : room;
  size_t n = 0;
  for (;; ++n) {
    if (n == bound || f[n] != static_cast<uint8_t>(name[n])) return nullptr;
    if (f[n] == 0) break;
  }
  // The value behind the name and, in a constructor, the name's pad byte.
  uint32_t off = 4 + n + 1;
  if ((p[0] & 0x10) && !(n & 1)) ++off;
  if (off > len) return nullptr;
  *value = p + off;
  *nameLen = n;
  return p;
}
[[gnu::always_inline]] inline uint8_t *tlv_placedAt(TLV_ADM *h, const char *name, const TLV_PLACE *place,
                                                    uint8_t **value) {
  size_t n = 0;
  return tlv_placedWithin(h, name, SIZE_MAX, place, value, &n);
}
// The lookup through a place that holds, for a name read within room
// (tlv_placedWithin): the item made current as tlv_psitem makes it (a
// place is only kept by a buffer that is no nested level, so the write
// count is only h's) and *nameLen the name's length; NULL, with nothing
// done, where the place does not hold.
[[gnu::always_inline]] inline TLV_ITEMREF *tlv_psitemWithin(TLV_ADM *h, const char *name, size_t room,
                                                            TLV_PLACE *place, size_t *nameLen) {
  uint8_t *value = nullptr;
  if (h == nullptr || name == nullptr || place == nullptr) return nullptr;
  uint8_t *p = tlv_placedWithin(h, name, room, place, &value, nameLen);
  if (p == nullptr) return nullptr;
  ++h->writes;  // the item handed out may be written through
  h->ref.item = p;
  h->ref.value = value;
  h->cursor = p;
  return &h->ref;
}
// tlv_psitem with the lookup through a place that holds inline
// (tlv_psitemWithin, the name read to its NUL); every other lookup is
// tlv_psitem's.
[[gnu::always_inline]] inline TLV_ITEMREF *tlv_psitemAt(TLV_ADM *h, const char *name, TLV_PLACE *place) {
  size_t n = 0;
  if (TLV_ITEMREF *r = tlv_psitemWithin(h, name, SIZE_MAX, place, &n)) return r;
  return tlv_psitem(h, name, place);
}
// tlv_pwitem with the write of a value into the item a place holds inline,
// where it replaces the text in place as tlv_pwitem would: a named text of
// the item's own type, length bytes (at least one) that fit the item's
// value, outside the protected area, in a buffer without access
// procedures (nothing to tell). The bytes move as memmove moves them; the
// item is made current with its value. Every other write is tlv_pwitem's.
// tlv_pwitemWithin is that inline write for a name read within room
// (tlv_placedWithin), *nameLen the name's length; NULL, with nothing done,
// where the write is tlv_pwitem's.
[[gnu::always_inline]] inline TLV_ITEMREF *tlv_pwitemWithin(TLV_ADM *h, uint16_t type, const char *name, size_t room,
                                                            int32_t length, const void *value, TLV_PLACE *place,
                                                            size_t *nameLen) {
  uint8_t *found = nullptr;
  if (h == nullptr || name == nullptr || place == nullptr || value == nullptr || length <= 0 ||
      !(type & TLV_T_FID) || ((type >> 8) & 7) < TLV_DT_NUMTEXT || h->accessProcs.next != &h->accessProcs)
    return nullptr;
  uint8_t *old = tlv_placedWithin(h, name, room, place, &found, nameLen);
  if (old == nullptr || old < h->protEnd) return nullptr;
  const uint32_t olen = static_cast<uint32_t>(old[2] << 8 | old[3]);
  const auto len = static_cast<uint32_t>(length);
  if (static_cast<uint32_t>(old[0] << 8 | old[1]) != type || static_cast<uint32_t>(old + olen - found) < len)
    return nullptr;
  const auto *from = static_cast<const uint8_t *>(value);
  // Up to 16 bytes in two words that may overlap, both loaded before the
  // first is stored (as memmove moves them); longer by memmove.
  if (len >= 8 && len <= 16) {
    uint64_t a, b;
    __builtin_memcpy(&a, from, 8);
    __builtin_memcpy(&b, from + len - 8, 8);
    __builtin_memcpy(found, &a, 8);
    __builtin_memcpy(found + len - 8, &b, 8);
  } else if (len >= 4 && len < 8) {
    uint32_t a, b;
    __builtin_memcpy(&a, from, 4);
    __builtin_memcpy(&b, from + len - 4, 4);
    __builtin_memcpy(found, &a, 4);
    __builtin_memcpy(found + len - 4, &b, 4);
  } else if (len < 4) {
    const uint8_t a = from[0], b = from[len / 2], c = from[len - 1];
    found[0] = a;
    found[len / 2] = b;
    found[len - 1] = c;
  } else {
    __builtin_memmove(found, from, len);
  }
  h->flags |= TLV_F_CHANGED;
  ++h->writes;  // the item handed out may be written through
  h->ref.item = old;
  h->ref.value = found;
  h->cursor = old;
  return &h->ref;
}
inline TLV_ITEMREF *tlv_pwitemAt(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                                 TLV_PLACE *place) {
  size_t n = 0;
  if (TLV_ITEMREF *r = tlv_pwitemWithin(h, type, name, SIZE_MAX, length, value, place, &n)) return r;
  return tlv_pwitem(h, type, name, length, value, place);
}
VEQ_API TLV_ITEMREF *tlv_newcur(TLV_ADM *h, TLV_ITEM *item);
// Counts a write the caller made into an item of h through a pointer of its
// own (TLV_ADM::writes), for h and the parents a nested level works in.
VEQ_API void tlv_wrote(TLV_ADM *h);
VEQ_API int tlv_updcur(TLV_ADM *h, TLV_ITEM *item);
VEQ_API TLV_ITEM *tlv_cur(TLV_ADM *h);

// Deleting.
VEQ_API int tlv_dcur(TLV_ADM *h);
VEQ_API int tlv_ditem(TLV_ADM *h, uint16_t type, const char *name);
VEQ_API int tlv_iditem(TLV_ADM *h, uint16_t type, const char *name, int32_t ignored);
VEQ_API TLV_ADM *tlv_dall(TLV_ADM *h);
VEQ_API uint8_t *tlv_dempty(TLV_ADM *h);
VEQ_API int tlv_dlst(TLV_ADM *h);

// Size and layout.
VEQ_API int32_t tlv_opt(TLV_ADM *h);
VEQ_API int tlv_lexp(TLV_ADM *h, int32_t need, int32_t keep);
VEQ_API int32_t tlv_mxesiz(TLV_ADM *h);
VEQ_API int tlv_prot(TLV_ADM *h, uint16_t type, const char *name);
VEQ_API void tlv_space(TLV_ADM *h, uint8_t **value, uint8_t **limit);
VEQ_API uint8_t *tlv_admBufStart(TLV_ADM *h);
VEQ_API int32_t tlv_admEffSize(TLV_ADM *h);
VEQ_API uint32_t tlv_admBufSize(TLV_ADM *h);
VEQ_API uint32_t tlv_admOrigBufSize(TLV_ADM *h);
VEQ_API uint8_t *tlv_admBufDynamic(TLV_ADM *h);
VEQ_API void tlv_admSetBufDynamic(TLV_ADM *h, uint8_t *dynamic);
VEQ_API TLV_ADM *tlv_admFather(TLV_ADM *h);
VEQ_API int32_t tlv_admFastSize(TLV_ADM *h);
VEQ_API void tlv_admSetResizeProc(TLV_ADM *h, TLV_RESIZEPROC proc);
VEQ_API TLV_ADM *tlv_admResizeToOrg(TLV_ADM *h);
VEQ_API uint16_t tlv_admBufType(TLV_ADM *h, uint16_t mask);
VEQ_API void tlv_admSetBufType(TLV_ADM *h, uint16_t bits);
VEQ_API void tlv_admResetBufType(TLV_ADM *h, uint16_t bits);
VEQ_API int tlv_btyp(TLV_ADM *h, int op, uint16_t bits);

// Access procedures.
VEQ_API TLV_ACCE *tlv_acce_newAccessProc(TLV_ADM *h, TLV_ACCPROC proc, intptr_t data);
VEQ_API void tlv_acce_deleteAccessProc(TLV_ADM *h, TLV_ACCE *rec);
VEQ_API void tlv_acce_setData(TLV_ACCE *rec, intptr_t data);
VEQ_API intptr_t tlv_acce_data(TLV_ACCE *rec);
VEQ_API void tlv_acce_accessOn(TLV_ACCE *rec);
VEQ_API void tlv_acce_accessOff(TLV_ACCE *rec);

// Error number and package.
VEQ_API int tlvgerrno(COM_DLL *ctx);
VEQ_API void tlvserrno(COM_DLL *ctx, int n);
VEQ_API void tlvcerrno(COM_DLL *ctx);
VEQ_API TLV_BIDROOT *tlvbidroot(COM_DLL *ctx);
VEQ_API intptr_t tlvcfile(COM_DLL *ctx, int op, int32_t a, int32_t b, int c);
VEQ_API int tlvcbproc(COM_DLL *ctx, void *a, void *b);
VEQ_API void tlv_gcase(TLV_ADM *h);
VEQ_API int tlv_stoggle(TLV_ADM *h);
VEQ_API int tlv_sopen(TLV_ADM *h);
VEQ_API int tlv_swsect(TLV_ADM *h);
VEQ_API int tlv_ctempl(TLV_ADM *h);
VEQ_API int tlv_chbuf(TLV_ADM *h);
VEQ_API int tlv_csect(TLV_ADM *h);
VEQ_API char *tlv_gcom(TLV_ADM *h);

// ---------------------------------------------------------------------------
// Hash-indexed buffers. Results 0, 90 (NULL argument or unusable index) or
// 51 (no memory).
VEQ_API int tlv_hmv(const void *source, int32_t length, const void *frontEnd, int compactMark, TLV_ADM *h);
VEQ_API int tlv_hload(TLV_ADM *h, TLV_ITEM *constructor, int *result);
VEQ_API int tlv_hcpbuf(TLV_ADM *source, TLV_ADM *target);
VEQ_API int tlv_dfdecl(TLV_ADM *h);

// Named buffers: veq/tlv_bid.h. Nested levels and buffer copies:
// veq/tlv_levl.h.

}  // extern "C"
