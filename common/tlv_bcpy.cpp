// Copies of items between buffers: single items, whole buffers, the contents
// of a constructor, name lists, and the exchange of two buffers' contents.
//
// Source items are read inside their own length only: names and texts that
// lack their NUL inside the item are cut at the item's end.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tlv_int.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

// One source item as the copies see it.
struct Piece {
  uint16_t type = 0;
  std::string name;      // empty for an unnamed item
  const uint8_t *value = nullptr;  // behind header, name and name pad
  uint32_t vlen = 0;
};

// Reads the item that ref names; false when it is corrupt.
bool readPiece(TLV_ITEM *item, Piece *p) {
  uint32_t len = tlv_length(item);
  if (len < 4) return false;
  p->type = tlv_typeGet(item);
  uint8_t *value = tlv_valOf(item, len);
  if (!value) return false;
  if (p->type & TLV_T_FID) p->name.assign(reinterpret_cast<const char *>(item + 4));
  p->value = value;
  p->vlen = static_cast<uint32_t>(item + len - value);
  return true;
}

inline const void *valueOrNull(const Piece &p) { return p.vlen ? p.value : nullptr; }

// The current item of h, with error 2 when there is none.
TLV_ITEM *currentItem(TLV_ADM *h) {
  if (!h->ref.item) {
    tlv_err(h, TLV_ENOCUR);
    return nullptr;
  }
  return h->ref.item;
}

// Copy of the current item: appended (tlv_wapp) or written (tlv_witem).
TLV_ITEMREF *copyCurrent(TLV_ADM *source, TLV_ADM *target, bool append) {
  if (!source || !target) return nullptr;
  TLV_ITEM *item = currentItem(source);
  Piece p;
  if (!item) return nullptr;
  if (!readPiece(item, &p)) {
    tlv_err(source, TLV_ECORRUPT);
    return nullptr;
  }
  const char *name = (p.type & TLV_T_FID) ? p.name.c_str() : nullptr;
  if (append) return tlv_wapp(target, p.type, name, static_cast<int32_t>(p.vlen), valueOrNull(p));
  return tlv_witem(target, p.type, name, static_cast<int32_t>(p.vlen), valueOrNull(p));
}

// Buffers that tlv_subid leaves alone: levels and the caller's memory.
inline bool fixedMemory(const TLV_ADM *h) {
  return h->father || (h->flags & (TLV_F_CALLERMEM | TLV_F_OWNLEVEL | TLV_F_READLEVEL));
}

}  // namespace

extern "C" {

TLV_ITEMREF *tlv_wdata(TLV_ADM *target, uint16_t type, const char *name, TLV_ITEMREF *ref) {
  if (!target) return nullptr;
  if (!ref || !ref->item) {
    static const uint8_t zero = 0;
    return tlv_witem(target, type, name, 1, &zero);
  }
  Piece p;
  if (!readPiece(ref->item, &p)) {
    tlv_err(target, TLV_ECORRUPT);
    return nullptr;
  }
  if (!(p.type & TLV_T_FID)) {
    const uint8_t *raw = ref->item + 4;  // every byte behind the header
    const uint32_t n = tlv_length(ref->item) - 4;
    return tlv_wnid(target, p.type, static_cast<int32_t>(n), n ? raw : nullptr);
  }
  const int dataType = (p.type >> 8) & 7;
  if (!(p.type & TLV_T_CONSTR) && (dataType == TLV_DT_TEXT || dataType == TLV_DT_NUMTEXT)) {
    const std::string text(reinterpret_cast<const char *>(p.value), strnlen(reinterpret_cast<const char *>(p.value), p.vlen));
    uint16_t type = p.type;
    if (text.empty()) type = static_cast<uint16_t>(type | 0x0700);  // an empty number is written as text
    return tlv_witem(target, type, p.name.c_str(), static_cast<int32_t>(text.size() + 1), text.c_str());
  }
  return tlv_witem(target, p.type, p.name.c_str(), static_cast<int32_t>(p.vlen), valueOrNull(p));
}

TLV_ITEMREF *tlv_cpitem(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target) {
  if (!source || !target) return nullptr;
  TLV_ITEMREF *ref = tlv_sitem(source, type, (type & TLV_T_FID) ? name : nullptr);
  return ref ? tlv_wdata(target, type, name, ref) : nullptr;
}

TLV_ITEMREF *tlv_cpacur(TLV_ADM *source, TLV_ADM *target) { return copyCurrent(source, target, true); }

TLV_ITEMREF *tlv_cpcur(TLV_ADM *source, TLV_ADM *target) { return copyCurrent(source, target, false); }

int tlv_cpdata(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target) {
  if (!source || !target) return -1;
  TLV_ADM *level = tlv_lor(source, type, name, nullptr);
  if (!level) return -1;
  // The items are read from a copy: writing into target may move the
  // source's memory when both are the same buffer or related by levels.
  std::vector<uint8_t> copy(level->start, level->end);
  tlv_lcl(level);
  if (copy.empty()) return 0;
  TLV_ADM *items = tlvopen(source->ctx, copy.data(), static_cast<int32_t>(copy.size()),
                           static_cast<int32_t>(copy.size()), nullptr, 0, nullptr);
  if (!items) return -1;
  int rc = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(items); ref; ref = tlv_snext(items))
    if (!tlv_wdata(target, 0, nullptr, ref)) {
      rc = -1;
      break;
    }
  tlv_close(items);
  return rc;
}

int tlv_cpnewd(TLV_ADM *source, TLV_ADM *target) {
  if (!source || !target) return -1;
  if (source == target) return 0;  // it has every item already
  for (TLV_ITEMREF *ref = tlv_sstart(source); ref; ref = tlv_snext(source)) {
    const uint16_t type = tlv_typeGet(ref->item);
    const char *name = (type & TLV_T_FID) ? reinterpret_cast<const char *>(ref->item + 4) : nullptr;
    if (tlv_sitem(target, type, name)) continue;
    if (!tlv_cpacur(source, target)) return -1;
  }
  return 0;
}

int tlv_cprepl(TLV_ADM *source, TLV_ADM *target) {
  if (!source || !target) return -1;
  if (source == target) return 0;
  const bool indexed = source->flags & TLV_F_INDEXED;
  const bool append = !indexed && tlv_admEffSize(target) == 0;
  TLV_ITEMREF *ref = tlv_sstart(source);
  if (indexed && ref && ref->item == source->start) ref = tlv_snext(source);  // the index itself
  for (; ref; ref = tlv_snext(source)) {
    if (append ? !tlv_cpacur(source, target) : !tlv_wdata(target, 0, nullptr, ref)) return -1;
  }
  return 0;
}

int tlv_mvbidb(TLV_ADM *source, TLV_ADM *target) {
  if (!source || !target) return -1;
  if (source == target) return 0;  // deleting first would lose the items
  tlv_dall(target);
  for (TLV_ITEMREF *ref = tlv_sstart(source); ref; ref = tlv_snext(source))
    if (!tlv_cpacur(source, target)) return -1;
  return 0;
}

TLV_ITEMREF *tlv_cpbidb(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target) {
  if (!source || !target) return nullptr;
  if (tlv_opt(source) < 0) return nullptr;
  auto used = static_cast<int32_t>(source->end - source->start);
  return tlv_witem(target, type, name, used, used ? source->start : nullptr);
}

int32_t tlv_cpopt(TLV_ADM *source, int32_t room, void *dest) {
  if (!source) return 0;
  if (!source->compactMark && tlv_opt(source) < 0) return 0;
  auto used = static_cast<int32_t>(source->end - source->start);
  if (!dest || room < used) {
    tlv_err(source, TLV_ENOROOM);
    return 0;
  }
  std::memcpy(dest, source->start, static_cast<size_t>(used));
  return used;
}

int tlv_wlst(TLV_ADM *target, TLV_ADM *source) {
  if (!target || !source) return -1;
  if (source == target) return 0;  // every item would replace itself
  for (uint8_t *p = source->start; p < source->end;) {
    uint32_t len = tlv_okLen(p, source->end);
    if (!len) {
      tlv_err(source, TLV_ECORRUPT);
      return -1;
    }
    const char name[2] = {len > 4 ? static_cast<char>(p[4]) : '\0', '\0'};
    const uint32_t vlen = len > 6 ? len - 6 : 0;
    if (!tlv_witem(target, tlv_typeGet(p), name, static_cast<int32_t>(vlen), vlen ? p + 6 : nullptr)) return -1;
    p += tlv_step(len);
  }
  return 0;
}

int32_t tlv_rlst(TLV_ADM *source, TLV_ADM *target) {
  if (!source || !target) return 0;
  std::string names;
  for (uint8_t *p = source->start; p < source->end;) {
    uint32_t len = tlv_okLen(p, source->end);
    if (!len) {
      tlv_err(source, TLV_ECORRUPT);
      return 0;
    }
    if (p[0] & 0x08) {  // named, a deleted named item of an index included
      const char *n = reinterpret_cast<const char *>(p + 4);
      names.append(n, strnlen(n, len - 4));
      names.push_back('\0');
    }
    p += tlv_step(len);
  }
  if (names.empty()) return 0;
  const uint32_t itemLen = 4 + static_cast<uint32_t>(names.size());
  if (itemLen > 0xFFFF || tlv_step(itemLen) > static_cast<uint32_t>(target->limit - target->end)) return 0;
  if (!tlv_wapp(target, TLV_NAMELIST, nullptr, static_cast<int32_t>(names.size()), names.data())) return 0;
  return static_cast<int32_t>(names.size());
}

TLV_ADM *tlv_subid(TLV_ADM *first, TLV_ADM *second) {
  if (!first || !second) return first;
  TLV_ADM *a = tlv_admAlias(first);
  TLV_ADM *b = tlv_admAlias(second);
  if (!a || !b || a == b || fixedMemory(a) || fixedMemory(b)) return first;
  if (tlv_opt(a) < 0 || tlv_opt(b) < 0) return first;
  tlv_hintDrop(a);
  tlv_hintDrop(b);
  // The probe caches describe the memories being swapped: made again.
  tlv_hashDrop(a);
  tlv_hashDrop(b);
  std::swap(a->start, b->start);
  std::swap(a->cursor, b->cursor);
  std::swap(a->end, b->end);
  std::swap(a->dynamic, b->dynamic);
  std::swap(a->protEnd, b->protEnd);
  std::swap(a->limit, b->limit);
  std::swap(a->openSize, b->openSize);
  std::swap(a->size, b->size);
  std::swap(a->ref, b->ref);
  std::swap(a->compactMark, b->compactMark);
  // An index belongs to the memory it lies in: it goes along with it.
  std::swap(a->slots, b->slots);
  const uint16_t ia = a->flags & TLV_F_INDEXED, ib = b->flags & TLV_F_INDEXED;
  a->flags = static_cast<uint16_t>((a->flags & ~TLV_F_INDEXED) | ib);
  b->flags = static_cast<uint16_t>((b->flags & ~TLV_F_INDEXED) | ia);
  return first;
}

}  // extern "C"
