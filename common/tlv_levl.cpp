// Nested levels: handles that work inside one constructor item of a parent
// buffer (layout and rules in veq/tlv_levl.h), and plain handles opened on a
// constructor's value.
//
// Constructor lengths come from files and pipes as much as from this
// library, so every constructor a level is opened on is checked first: its
// length must lie inside the parent's used bytes and its name inside its
// length; otherwise the open fails with TLV_ECORRUPT and reads nothing.
#include "tlv_int.h"
#include "veq/tlv_levl.h"

namespace {

// Value address and value length of a sound constructor at item inside
// [item, hi); NULL with the error number set otherwise.
uint8_t *consValue(TLV_ADM *h, uint8_t *item, const uint8_t *hi, uint32_t *vlen) {
  if (!(item[0] & 0x10)) {
    tlv_err(h, TLV_ENOCONS);
    return nullptr;
  }
  uint32_t len = tlv_okLen(item, hi);
  uint8_t *value = len ? tlv_valOf(item, len) : nullptr;
  if (!value) {
    tlv_err(h, TLV_ECORRUPT);
    return nullptr;
  }
  *vlen = static_cast<uint32_t>(item + len - value);
  return value;
}

// The next handle up from h, or NULL at the top.
TLV_ADM *up(TLV_ADM *h) { return h->father && !(h->flags & TLV_F_OWNLEVEL) ? h->father : nullptr; }

// Opens (or reopens) a handle on caller memory; NULL when that fails.
TLV_ADM *openOn(COM_DLL *ctx, TLV_ADM *level, uint8_t *mem, uint32_t size, uint32_t used) {
  if (level) return tlv_reopen(level, mem, static_cast<int32_t>(size), static_cast<int32_t>(used)) == 0 ? level : nullptr;
  return tlvopen(ctx, mem, static_cast<int32_t>(size), static_cast<int32_t>(used), nullptr, 0, nullptr);
}

// Write level on the constructor cons, the parent's last item: the parent's
// end goes back to the constructor, the level takes the room behind it.
TLV_ADM *openWriteLevel(COM_DLL *ctx, TLV_ADM *parent, uint8_t *cons, TLV_ADM *level) {
  uint32_t vlen = 0;
  uint8_t *value = consValue(parent, cons, parent->end, &vlen);
  if (!value) return nullptr;
  uint8_t *oldEnd = parent->end;
  tlv_hintDrop(parent);
  parent->end = cons;
  tlv_setCur(parent, nullptr);
  const bool fresh = !level;
  level = openOn(ctx, level, value, static_cast<uint32_t>(parent->limit - value), tlv_step(vlen));
  if (level && fresh && tlv_onChain(parent, level)) {
    // A new handle can only be one of the parents when a parent was closed
    // and is still used: refused, and left as it is rather than closed twice.
    tlv_err(ctx, TLV_EARG);
    return nullptr;
  }
  if (!level) {
    parent->end = oldEnd;  // the constructor stays the parent's last item
    return nullptr;
  }
  level->father = parent;
  level->flags &= static_cast<uint16_t>(~TLV_F_READLEVEL);
  return level;
}

// Write level without a parent: a block of its own that begins with the
// constructor's header and name; the level's items follow them.
TLV_ADM *openOwnLevel(COM_DLL *ctx, uint16_t type, const char *name, TLV_ADM *level) {
  const bool fresh = !level;
  if (fresh) {
    level = tlvopen(ctx, nullptr, TLV_DEFSIZE, 0, nullptr, 0, nullptr);
    if (!level) return nullptr;
  } else if (tlv_reopen(level, nullptr, TLV_DEFSIZE, 0) != 0) {
    return nullptr;
  }
  if (!tlv_append(level, type, name, 0, nullptr)) {
    if (fresh) tlv_close(level);  // a given handle keeps its new, empty buffer
    return nullptr;
  }
  level->flags |= TLV_F_OWNLEVEL;
  level->block = level->start;
  tlv_hintDrop(level);
  level->start = level->protEnd = level->dynamic = level->end;
  tlv_setCur(level, nullptr);
  return level;
}

// A handle given to be reopened as a level of parent must not be parent
// itself nor one of its parents: the level would become its own father.
bool levelHandleAllowed(COM_DLL *ctx, TLV_ADM *parent, TLV_ADM *level) {
  if (parent && (level ? tlv_onChain(parent, level) : !tlv_topOf(parent))) {
    tlv_err(ctx, TLV_EARG);
    return false;
  }
  return true;
}

// The common start of tlvloa and tlvlow: type check, the handle given, and
// the index of the parent, which a level would outdate.
bool levelAllowed(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, TLV_ADM *level) {
  if (!(type & TLV_T_CONSTR)) {
    tlv_err(ctx, TLV_ENOCONS);
    return false;
  }
  if (!levelHandleAllowed(ctx, parent, level)) return false;
  if (parent && (parent->flags & TLV_F_INDEXED)) tlv_dfdecl(parent);
  return true;
}

// Appends an empty constructor to the parent and opens a write level on it.
TLV_ADM *openNew(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  if (!(type & TLV_T_FID)) name = nullptr;
  if (!parent) return openOwnLevel(ctx, type, name, level);
  if (tlv_opt(parent) < 0) return nullptr;
  TLV_ITEMREF *ref = tlv_wapp(parent, type, name, 0, nullptr);
  if (!ref) return nullptr;
  return openWriteLevel(ctx, parent, ref->item, level);
}

inline const char *nameFor(uint16_t type, const char *name) { return (type & TLV_T_FID) ? name : nullptr; }

}  // namespace

// Two walkers, one a step at a time and one two: they meet only when the
// fathers lead round in a circle. No count of levels is assumed.
TLV_ADM *tlv_topOf(TLV_ADM *h) {
  TLV_ADM *slow = h, *fast = h;
  for (;;) {
    for (int i = 0; i < 2; ++i) {
      TLV_ADM *next = up(fast);
      if (!next) return fast;
      fast = next;
    }
    slow = up(slow);
    if (slow == fast) return nullptr;
  }
}

bool tlv_onChain(TLV_ADM *from, TLV_ADM *h) {
  if (!tlv_topOf(from)) return true;
  for (TLV_ADM *p = from; p; p = up(p))
    if (p == h) return true;
  return false;
}

extern "C" {

TLV_ADM *tlvloa(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  if (!levelAllowed(ctx, parent, type, level)) return nullptr;
  return openNew(ctx, parent, type, name, level);
}

TLV_ADM *tlvlow(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  if (!levelAllowed(ctx, parent, type, level)) return nullptr;
  TLV_ITEMREF *ref = parent ? tlv_sitem(parent, type, nameFor(type, name)) : nullptr;
  if (!ref) return openNew(ctx, parent, type, name, level);
  uint8_t *item = ref->item;
  uint32_t vlen = 0;
  if (!consValue(parent, item, parent->end, &vlen)) return nullptr;
  if (item < parent->protEnd) {
    tlv_err(parent, TLV_EPROT);
    return nullptr;
  }
  if (!(ref = tlv_mvlast(parent))) return nullptr;
  return openWriteLevel(ctx, parent, ref->item, level);
}

TLV_ADM *tlv_lor(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  if (!parent) return nullptr;
  if (!(type & TLV_T_CONSTR)) {
    tlv_err(parent, TLV_ENOCONS);
    return nullptr;
  }
  if (!levelHandleAllowed(parent->ctx, parent, level)) return nullptr;
  if (parent->flags & TLV_F_INDEXED) tlv_dfdecl(parent);
  TLV_ITEMREF *ref = tlv_sitem(parent, type, nameFor(type, name));
  if (!ref) return nullptr;
  uint32_t vlen = 0;
  uint8_t *value = consValue(parent, ref->item, parent->end, &vlen);
  if (!value) return nullptr;
  // The room takes in the pad byte behind an odd value when the parent has it.
  uint32_t room = tlv_step(vlen);
  if (value + room > parent->end) room = vlen & ~1u;
  const bool fresh = !level;
  level = openOn(parent->ctx, level, value, room, room);
  if (!level) return nullptr;
  if (fresh && tlv_onChain(parent, level)) {  // a closed parent still in use
    tlv_err(parent, TLV_EARG);
    return nullptr;
  }
  level->father = parent;
  // Compacting would move items inside the parent's constructor without
  // changing its length: a read level is never compacted.
  level->flags |= TLV_F_READLEVEL | TLV_F_NOCOMPACT;
  level->compactMark = 1;
  return level;
}

int32_t tlv_lend(TLV_ADM *level) {
  if (!level) return -1;
  if (level->flags & TLV_F_OWNLEVEL) {
    if (tlv_opt(level) < 0) return -1;
    uint8_t *cons = level->block;
    auto len = static_cast<uint32_t>(level->end - cons);
    tlv_pbe16(cons + 2, static_cast<uint16_t>(len));
    tlv_hintDrop(level);
    level->start = level->protEnd = level->dynamic = cons;
    level->block = nullptr;
    level->flags = TLV_F_CALLERMEM;  // the caller takes the block and frees it
    level->father = nullptr;
    tlv_setCur(level, cons);
    return static_cast<int32_t>(len);
  }
  TLV_ADM *parent = level->father;
  if (!parent) {
    tlv_err(level, TLV_ENOFATHER);
    return -1;
  }
  if (level->flags & TLV_F_READLEVEL) {
    level->father = nullptr;
    uint8_t *cons = parent->cursor;
    if (!cons) {
      tlv_err(level, TLV_ENOCUR);
      return -1;
    }
    return tlv_length(cons);
  }
  if (tlv_opt(level) < 0) return -1;
  uint8_t *cons = parent->end;  // the constructor's first byte while the level is open
  auto len = static_cast<uint32_t>(level->end - cons);
  tlv_pbe16(cons + 2, static_cast<uint16_t>(len));
  tlv_hintDrop(parent);
  tlv_hintDrop(level);
  parent->end = cons + tlv_step(len);
  tlv_setCur(parent, cons);
  level->flags = TLV_F_CALLERMEM;
  level->father = nullptr;
  return static_cast<int32_t>(len);
}

int32_t tlv_lcl(TLV_ADM *level) {
  int32_t len = tlv_lend(level);
  if (len < 0) return -1;
  return tlv_close(level) == 0 ? len : -1;
}

TLV_ADM *tlviopen(COM_DLL *ctx, TLV_ADM *h, TLV_ITEM *item, const char *name, int sep, const char *comment) {
  if (!item) {
    tlv_err(ctx, TLV_EARG);
    return nullptr;
  }
  if (!(item[0] & 0x10)) {
    tlv_err(ctx, TLV_ENOCONS);
    return nullptr;
  }
  uint32_t len = tlv_length(item);
  uint8_t *value = len >= 4 ? tlv_valOf(item, len) : nullptr;
  if (!value) {
    tlv_err(ctx, TLV_ECORRUPT);
    return nullptr;
  }
  uint32_t vlen = static_cast<uint32_t>(item + len - value);
  if (vlen < 4) {
    tlv_err(ctx, TLV_ENOROOM);
    return nullptr;
  }
  vlen &= ~1u;
  if (h) return tlv_reopen(h, value, static_cast<int32_t>(vlen), static_cast<int32_t>(vlen)) == 0 ? h : nullptr;
  return tlvopen(ctx, value, static_cast<int32_t>(vlen), static_cast<int32_t>(vlen), name, sep, comment);
}

int tlv_ireop(TLV_ADM *h, TLV_ITEM *item) {
  if (!h) return -1;
  if (!item) {
    tlv_err(h, TLV_EARG);
    return -1;
  }
  uint32_t len = tlv_length(item);
  uint8_t *value = len >= 4 ? tlv_valOf(item, len) : nullptr;
  if (!value) {
    tlv_err(h, TLV_ECORRUPT);
    return -1;
  }
  uint32_t vlen = static_cast<uint32_t>(item + len - value) & ~1u;
  return tlv_reopen(h, value, static_cast<int32_t>(vlen), static_cast<int32_t>(vlen));
}

}  // extern "C"
