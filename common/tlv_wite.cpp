// Writing items into TLV buffers.
//
// An item is written as: type (2 bytes), big-endian length, the name field
// (name, NUL and, for a constructor whose name field would be odd, one zero
// byte), the value, and a zero pad byte behind an odd length. Text types (data
// types 6, 7) written without a value get an empty text.
//
// A write that replaces an item whose room is too small appends the new item
// and marks the old one deleted. The old item is marked only once the room
// for the new one is assured (by compaction, by counting the old item's own
// room, or by growth), so a write that fails for want of room or memory
// leaves the old item in place.
//
// Values and names may lie in the very buffer they are written to; they are
// copied aside before anything can move that memory.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tlv_int.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint32_t kStackStage = 100;  // items up to 98 bytes are staged here

// Whether p lies in memory that growth or compaction of h may move: the
// memory of h's topmost parent. With fathers in a circle nothing can grow;
// the value is copied aside all the same.
bool movable(TLV_ADM *h, const void *p) {
  if (!p) return false;
  TLV_ADM *top = tlv_topOf(h);
  if (!top) return true;
  const uint8_t *lo = (top->flags & TLV_F_OWNLEVEL) ? top->block : top->start;
  auto a = reinterpret_cast<uintptr_t>(p);
  return a >= reinterpret_cast<uintptr_t>(lo) && a < reinterpret_cast<uintptr_t>(top->limit);
}

// Value length as written: 0 with a value means a text (not for a
// constructor); a text type without value is an empty text.
uint32_t valueLength(uint16_t type, uint32_t length, const void *value) {
  if (length == 0 && value && !(type & TLV_T_CONSTR))
    return static_cast<uint32_t>(std::strlen(static_cast<const char *>(value))) + 1;
  if (!value && tlv_isText(type) && length < 1) return 1;
  return length;
}

// Writes the item at dst. The value goes first: it may lie at dst + 4 already
// (built there through tlv_space). nameLen: the length of name when known.
[[gnu::always_inline]] inline void build(uint8_t *dst, uint16_t type, const char *name, uint32_t nf, uint32_t total,
                                         const void *value, size_t nameLen = SIZE_MAX) {
  const uint32_t vlen = total - 4 - nf;
  if (value)
    std::memmove(dst + 4 + nf, value, vlen);
  else
    std::memset(dst + 4 + nf, 0, vlen);
  if (nf) {
    size_t n = (nameLen == SIZE_MAX ? std::strlen(name) : nameLen) + 1;
    std::memmove(dst + 4, name, n);
    if (nf > n) dst[4 + n] = 0;
  }
  tlv_pbe16(dst, type);
  tlv_pbe16(dst + 2, static_cast<uint16_t>(total));
  if (total & 1) dst[total] = 0;
}

uint32_t freeRoom(TLV_ADM *h) { return static_cast<uint32_t>(h->limit - h->end); }

// Replaces old, a sound unprotected item of h, by a new item at the end.
TLV_ITEMREF *replace(TLV_ADM *h, uint8_t *old, uint16_t type, const char *name, uint32_t length,
                     const void *value) {
  std::string nameCopy;
  std::vector<uint8_t> valueCopy;
  if (name && movable(h, name)) name = (nameCopy = name).c_str();
  if (value && movable(h, value)) {
    const auto *v = static_cast<const uint8_t *>(value);
    valueCopy.assign(v, v + length);
    value = valueCopy.data();
  }
  const uint32_t need = tlv_step(4 + tlv_nameField(type, name) + length);
  if (need > TLV_MAXBUF) {
    tlv_err(h, TLV_EFULL);
    return nullptr;
  }
  if (freeRoom(h) < need) {
    const bool reclaim = old >= h->dynamic && !(h->flags & TLV_F_NOCOMPACT);
    h->cursor = old;  // compaction and growth carry the cursor item along
    if (h->compactMark == 0 && !(h->flags & TLV_F_NOCOMPACT)) {
      if (tlv_opt(h) < 0) return nullptr;
      old = h->cursor;
    }
    const uint32_t oldRoom = reclaim ? tlv_step(tlv_be16(old + 2)) : 0;
    if (freeRoom(h) + oldRoom < need) {
      if (tlv_lexp(h, static_cast<int32_t>(need - oldRoom), 0) != 0) return nullptr;
      old = h->cursor;
    }
  }
  tlv_touch(h);
  tlv_pbe16(old, TLV_DELETED);
  h->compactMark = 0;
  return tlv_append(h, type, name, static_cast<int32_t>(length), value);
}

// The write of tlv_witem once its lookup found old, an item of h (found: its
// value when the lookup checked the item and its name, else NULL): in place
// when the value fits, else a replacement at the end.
[[gnu::always_inline]] inline TLV_ITEMREF *writeFound(TLV_ADM *h, uint8_t *old, uint8_t *found, uint16_t type,
                                                      const char *name, int32_t length, const void *value) {
  if (old < h->protEnd) {
    tlv_err(h, TLV_EPROT);
    return nullptr;
  }
  const uint32_t olen = tlv_be16(old + 2);
  uint8_t *oval = (type & TLV_T_FID) ? (found ? found : tlv_valOf(old, olen)) : old + 4;
  if (!oval) {
    tlv_err(h, TLV_ECORRUPT);
    return nullptr;
  }
  uint32_t len = static_cast<uint32_t>(length);
  if (len == 0 && value && !(type & TLV_T_CONSTR))
    len = static_cast<uint32_t>(std::strlen(static_cast<const char *>(value))) + 1;
  const uint32_t room = static_cast<uint32_t>(old + olen - oval);
  const uint16_t otype = tlv_be16(old);
  if (room >= len && (tlv_isText(otype) || (otype == TLV_DELNAMED && tlv_isText(type)))) {
    if (value) {
      std::memmove(oval, value, len);
      if (otype != type) {
        tlv_touch(h);  // also revives a deleted named item of an index
        tlv_pbe16(old, type);
      }
    } else if (room) {
      *oval = 0;
    }
    h->flags |= TLV_F_CHANGED;
    // The lookup checked the item and its name when it gave its value.
    TLV_ITEMREF *ref = found ? tlv_setCurKnown(h, old, oval) : tlv_setCur(h, old);
    if (!ref) return nullptr;
    ref->value = oval;
    if (h->accessProcs.next != &h->accessProcs) tlv_event(h, TLV_EV_WRITE, ref->item, ref->value);
    return ref;
  }
  if (!value && !tlv_isDeleted(old)) type = tlv_be16(old);
  if ((type & TLV_T_FID) && !name) name = reinterpret_cast<const char *>(old + 4);
  return replace(h, old, type, name, valueLength(type, len, value), value);
}

}  // namespace

TLV_ITEMREF *tlv_append(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value) {
  if (length < 0 || ((type & TLV_T_FID) && !name)) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  const uint32_t nf = tlv_nameField(type, name);
  const uint32_t total = 4 + nf + valueLength(type, static_cast<uint32_t>(length), value);
  if (total > TLV_MAXBUF) {
    tlv_err(h, TLV_EFULL);
    return nullptr;
  }
  uint8_t local[kStackStage];
  uint8_t *stage = nullptr;
  while (freeRoom(h) < tlv_step(total)) {
    if (!stage) {
      stage = total + 2 <= kStackStage ? local : static_cast<uint8_t *>(commem(h->ctx, total + 1));
      if (!stage) {
        tlv_err(h, TLV_ENOMEM);
        return nullptr;
      }
      build(stage, type, name, nf, total, value);
    }
    const bool grow = h->compactMark == 1 || (h->flags & TLV_F_NOCOMPACT);
    if (grow ? tlv_lexp(h, static_cast<int32_t>(tlv_step(total)), 0) != 0 : tlv_opt(h) < 0) {
      if (stage != local) comfree(h->ctx, stage);
      return nullptr;
    }
  }
  uint8_t *p = h->end;
  if (stage) {
    std::memcpy(p, stage, tlv_step(total));
    if (stage != local) comfree(h->ctx, stage);
  } else {
    build(p, type, name, nf, total, value);
  }
  tlv_touch(h);
  h->end = p + tlv_step(total);
  h->flags |= TLV_F_CHANGED;
  TLV_ITEMREF *ref = tlv_setCur(h, p);
  if (ref) tlv_event(h, TLV_EV_WRITE, ref->item, ref->value);
  return ref;
}

namespace {

// tlv_wapp2k's item when h must grow for it: name and value copied aside
// when they lie in memory the growth may move, h grown by step, the item
// built at its end; *outer and *inner follow the move. false when h cannot
// grow (nothing written). Kept out of tlv_wapp2k, whose common case has room.
[[gnu::noinline]] bool growAndBuild(TLV_ADM *h, uint32_t step, uint8_t **outer, uint8_t **inner, uint16_t type,
                                    const char *name, size_t nameLen, uint32_t nf, uint32_t total,
                                    const void *value) {
  std::string nameCopy;
  std::vector<uint8_t> valueCopy;
  if (name && movable(h, name)) name = (nameCopy = name).c_str();
  if (value && movable(h, value)) {
    const auto *v = static_cast<const uint8_t *>(value);
    valueCopy.assign(v, v + (total - 4 - nf));
    value = valueCopy.data();
  }
  const ptrdiff_t outerAt = *outer - h->start, innerAt = *inner - h->start;
  if (tlv_lexp(h, static_cast<int32_t>(step), 0) != 0) return false;
  *outer = h->start + outerAt;
  *inner = h->start + innerAt;
  build(h->end, type, name, nf, total, value, nameLen);
  return true;
}

}  // namespace

extern "C" {

TLV_ITEMREF *tlv_witem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value) {
  if (!h) return nullptr;
  if (type == 0 || length < 0 || ((type & TLV_T_FID) && !name)) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  bool bad = false;
  uint8_t *found = nullptr;  // a named item's value, when the lookup read its name
  uint8_t *old = tlv_find(h, nullptr, type, name, (h->flags & TLV_F_INDEXED) != 0, &bad, &found);
  if (bad) return nullptr;
  if (!old) return tlv_append(h, type, name, length, value);
  return writeFound(h, old, found, type, name, length, value);
}

TLV_ITEMREF *tlv_pwitem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                        TLV_PLACE *place) {
  if (!h || !name || !place || !(type & TLV_T_FID) || length < 0)
    return tlv_witem(h, type, name, length, value);
  uint8_t *found = nullptr;
  if (uint8_t *p = tlv_placed(h, name, place, &found)) return writeFound(h, p, found, type, name, length, value);
  // A write that leaves the stamp wrote in place: into the item its lookup
  // found.
  const uint64_t before = h->stamp;
  TLV_ITEMREF *ref = tlv_witem(h, type, name, length, value);
  if (ref && h->stamp == before) tlv_remember(h, ref->item, place);
  return ref;
}

int tlv_wapp2(TLV_ADM *h, uint8_t *outer, const char *innerName, uint16_t type, const char *name, int32_t length,
              const void *value) {
  return tlv_wapp2k(h, outer, innerName, nullptr, type, name, length, value);
}

int tlv_wapp2k(TLV_ADM *h, uint8_t *outer, const char *innerName, uint8_t **known, uint16_t type, const char *name,
               int32_t length, const void *value) {
  if (!h || !outer || !innerName || length < 0 || type == 0 || ((type & TLV_T_FID) && !name)) return -1;
  if (h->flags & (TLV_F_INDEXED | TLV_F_READLEVEL)) return -1;
  TLV_ADM *const top = tlv_topOf(h);
  if (!top) return -1;
  if (outer < h->protEnd || outer >= h->end) return -1;
  // outer: a sound constructor, h's last item, of even length.
  const uint32_t olen = tlv_okLen(outer, h->end);
  if (!olen || (olen & 1) || outer + olen != h->end || !(outer[0] & 0x10) || tlv_isDeleted(outer)) return -1;
  uint8_t *inner = known ? *known : nullptr;
  if (inner) {
    // The constructor an earlier call wrote into, with h unchanged since:
    // still the last item of outer and named so (so its value lies where
    // it did); the items before it in outer are as that call found them.
    if (inner <= outer || inner >= h->end || !tlv_okLen(inner, h->end) || tlv_isDeleted(inner) ||
        !(inner[0] & 0x08))
      return -1;
    // Named innerName: the same bytes up to its NUL, inside the item.
    const uint8_t *f = inner + 4;
    size_t i = 0;
    for (; innerName[i]; ++i)
      if (f + i >= h->end || f[i] != static_cast<uint8_t>(innerName[i])) return -1;
    if (f + i >= h->end || f[i] != 0) return -1;
  } else {
    const size_t n = std::strlen(innerName);
    uint8_t *ovalue = tlv_valOf(outer, olen);
    if (!ovalue) return -1;
    // The items of outer: none deleted, the constructor innerName the last
    // of them and the only one of that name.
    for (uint8_t *p = ovalue; p < h->end;) {
      const uint32_t len = tlv_okLen(p, h->end);
      if (!len || tlv_isDeleted(p)) return -1;
      if (tlv_nameIs(p, len, innerName, n)) {
        if (inner) return -1;
        inner = p;
      }
      p += tlv_step(len);
    }
    if (!inner) return -1;
    const uint8_t *ivalue = tlv_valOf(inner, tlv_be16(inner + 2));
    if (!ivalue || ((ivalue - inner) & 1)) return -1;
  }
  const uint32_t ilen = tlv_be16(inner + 2);
  if ((ilen & 1) || inner + ilen != h->end || !(inner[0] & 0x10)) return -1;
  const size_t nameLen = (type & TLV_T_FID) ? std::strlen(name) : 0;
  uint32_t nf = 0;
  if (type & TLV_T_FID) {  // as tlv_nameField
    nf = static_cast<uint32_t>(nameLen) + 1;
    if ((type & TLV_T_CONSTR) && (nf & 1)) ++nf;
  }
  const uint32_t total = 4 + nf + valueLength(type, static_cast<uint32_t>(length), value);
  const uint32_t step = tlv_step(total);
  if (total > TLV_MAXBUF || olen + step > TLV_MAXBUF) return -1;
  if (freeRoom(h) >= step)
    build(h->end, type, name, nf, total, value, nameLen);
  else if (!growAndBuild(h, step, &outer, &inner, type, name, nameLen, nf, total, value))
    return -1;
  tlv_pbe16(inner + 2, static_cast<uint16_t>(ilen + step));
  tlv_pbe16(outer + 2, static_cast<uint16_t>(olen + step));
  tlv_hintDrop(h, top);  // growth keeps the chain of parents
  h->end += step;
  // outer was checked sound above, and so is its value: the cursor goes
  // there without checking it again.
  if (uint8_t *ovalue = tlv_valOf(outer, olen + step))
    tlv_setCurKnown(h, outer, ovalue);
  else
    tlv_setCur(h, outer);
  if (known) *known = inner;
  return 0;
}

TLV_ITEMREF *tlv_wnid(TLV_ADM *h, uint16_t type, int32_t length, const void *value) {
  return tlv_witem(h, type, nullptr, length, value);
}

TLV_ITEMREF *tlv_iwitem(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value,
                        int32_t) {
  return tlv_witem(h, type, name, length, value);
}

TLV_ITEMREF *tlv_wapp(TLV_ADM *h, uint16_t type, const char *name, int32_t length, const void *value) {
  if (!h) return nullptr;
  if (h->flags & TLV_F_INDEXED) return tlv_witem(h, type, name, length, value);
  return tlv_append(h, type, name, length, value);
}

TLV_ITEMREF *tlv_wcur(TLV_ADM *h, int32_t length, const void *value) {
  if (!h) return nullptr;
  uint8_t *cur = h->ref.item;
  if (!cur) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  if (cur < h->protEnd) {
    tlv_err(h, TLV_EPROT);
    return nullptr;
  }
  if (length < 0) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  uint32_t len = static_cast<uint32_t>(length);
  if (len == 0 && value) len = static_cast<uint32_t>(std::strlen(static_cast<const char *>(value))) + 1;
  uint8_t *val = h->ref.value;
  const uint32_t room = static_cast<uint32_t>(cur + tlv_be16(cur + 2) - val);
  if (len > room) {
    const char *name = (cur[0] & 0x08) ? reinterpret_cast<const char *>(cur + 4) : nullptr;
    return replace(h, cur, tlv_be16(cur), name, len, value);
  }
  if (value) std::memmove(val, value, len);
  std::memset(val + (value ? len : 0), 0, room - (value ? len : 0));
  h->flags |= TLV_F_CHANGED;
  tlv_bump(h);  // written in place
  tlv_event(h, TLV_EV_WRITE, cur, val);
  return &h->ref;
}

TLV_ITEMREF *tlv_mvlast(TLV_ADM *h) {
  if (!h) return nullptr;
  uint8_t *cur = h->ref.item;
  if (!cur) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  if (cur < h->protEnd) {
    tlv_err(h, TLV_EPROT);
    return nullptr;
  }
  const uint32_t len = tlv_be16(cur + 2);
  const uint32_t step = tlv_step(len);
  if (cur + step >= h->end) return &h->ref;  // already the last item
  auto *copy = static_cast<uint8_t *>(commem(h->ctx, len));
  if (!copy) {
    tlv_err(h, TLV_ENOMEM);
    return nullptr;
  }
  std::memcpy(copy, cur, len);
  const bool reclaim = cur >= h->dynamic && !(h->flags & TLV_F_NOCOMPACT);
  if (!reclaim && freeRoom(h) < step) {
    h->cursor = cur;
    if (tlv_lexp(h, static_cast<int32_t>(step), 0) != 0) {
      comfree(h->ctx, copy);
      return nullptr;
    }
    cur = h->cursor;
  }
  // Plain deleted type even in an index's front area: the moved item must
  // stay reachable by name through the walk behind the front area.
  tlv_touch(h);
  tlv_pbe16(cur, TLV_DELETED);
  h->compactMark = 0;
  if (reclaim && tlv_opt(h) < 0) {
    comfree(h->ctx, copy);
    return nullptr;
  }
  uint8_t *p = h->end;
  std::memcpy(p, copy, len);
  if (len & 1) p[len] = 0;
  comfree(h->ctx, copy);
  h->end = p + step;
  h->flags |= TLV_F_CHANGED;
  return tlv_setCur(h, p);
}

TLV_ITEMREF *tlv_wad(TLV_ADM *h, int32_t length, const void *value) {
  if (!h) return nullptr;
  if (length < 0) {
    tlv_err(h, TLV_EARG);
    return nullptr;
  }
  std::vector<uint8_t> valueCopy;
  if (value && movable(h, value)) {
    const auto *v = static_cast<const uint8_t *>(value);
    size_t n = length ? static_cast<size_t>(length) : std::strlen(reinterpret_cast<const char *>(v)) + 1;
    valueCopy.assign(v, v + n);
    value = valueCopy.data();
  }
  if (!tlv_mvlast(h)) return nullptr;
  uint8_t *cur = h->ref.item;
  const uint32_t olen = tlv_be16(cur + 2);
  const bool text = tlv_isText(tlv_be16(cur));
  uint32_t len = static_cast<uint32_t>(length);
  if (len == 0) {
    if (!text || !value) return &h->ref;
    len = static_cast<uint32_t>(std::strlen(static_cast<const char *>(value))) + 1;
  }
  uint32_t at = text ? static_cast<uint32_t>(h->ref.value - cur) + tlv_textLen(cur, olen, h->ref.value) : olen;
  const uint32_t nlen = at + len;
  if (nlen > TLV_MAXBUF) {
    tlv_err(h, TLV_EFULL);
    return nullptr;
  }
  if (cur + tlv_step(nlen) > h->limit) {
    if (tlv_lexp(h, static_cast<int32_t>(cur + tlv_step(nlen) - h->end), 0) != 0) return nullptr;
    cur = h->cursor;
  }
  tlv_touch(h);  // the item grows
  if (value)
    std::memmove(cur + at, value, len);
  else
    std::memset(cur + at, 0, len);
  tlv_pbe16(cur + 2, static_cast<uint16_t>(nlen));
  if (nlen & 1) cur[nlen] = 0;
  h->end = cur + tlv_step(nlen);
  h->flags |= TLV_F_CHANGED;
  return tlv_setCur(h, cur);
}

int tlv_wall(TLV_ADM *h, int32_t length, const void *block) {
  if (!h) return 0;
  if (length == 0) {
    tlv_dall(h);
    return 1;
  }
  if (length < 0 || !block) {
    tlv_err(h, TLV_EARG);
    return 0;
  }
  if (static_cast<uint32_t>(length) > TLV_MAXBUF) {
    tlv_err(h, TLV_EFULL);
    return 0;
  }
  if (h->protEnd != h->start || h->dynamic != h->start) {
    tlv_err(h, TLV_EPROT);
    return 0;
  }
  std::vector<uint8_t> copy;
  if (movable(h, block)) {
    const auto *b = static_cast<const uint8_t *>(block);
    copy.assign(b, b + length);
    block = copy.data();
  }
  const uint32_t used = static_cast<uint32_t>(length) + (length & 1);
  if (h->size < used && tlv_lexp(h, static_cast<int32_t>(used - (h->end - h->start)), 0) != 0) return 0;
  tlv_hintDrop(h);
  std::memmove(h->start, block, static_cast<size_t>(length));
  if (length & 1) h->start[length] = 0;
  h->end = h->start + used;
  h->compactMark = 0;
  if (h->resize) h->resize(h->start, h->start, 0);
  tlv_event(h, TLV_EV_WALL, nullptr, nullptr);
  tlv_setCur(h, h->start);
  h->flags |= TLV_F_CHANGED;
  return 1;
}

}  // extern "C"
