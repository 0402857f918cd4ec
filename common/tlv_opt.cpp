// Compaction, growth and protection of TLV buffers.
//
// Compaction walks the dynamic area [dynamic start, end): deleted items are
// dropped, text items are cut to their text, kept items move down with a
// zero pad byte behind an odd length. The fixed area before the dynamic
// start and the protected area never move. Growth takes new context memory
// of at least a quarter more (never beyond TLV_MAXBUF) and moves every zone
// pointer by its offset; a nested level grows its parent instead and
// follows it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tlv_int.h"

namespace {

// Moves p by the distance between two blocks, keeping its offset.
uint8_t *rebase(uint8_t *p, const uint8_t *oldBase, uint8_t *newBase) {
  return p ? newBase + (p - oldBase) : nullptr;
}

// tlv_lexp on a handle whose fathers are known to end at a top handle.
int grow(TLV_ADM *h, int32_t need, int32_t keep);

}  // namespace

extern "C" {

int32_t tlv_opt(TLV_ADM *h) {
  if (!h) return -1;
  if (h->flags & TLV_F_NOCOMPACT) return static_cast<int32_t>(h->end - h->start);
  h->compactMark = 1;
  tlv_hintDrop(h);  // items move down
  uint8_t *const cur = h->cursor;
  uint8_t *newCur = nullptr;
  bool tracked = false;  // the cursor item was reached by the walk
  uint8_t *w = h->dynamic;
  uint8_t *p = h->dynamic;
  int rc = 0;
  while (p < h->end) {
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      rc = TLV_ECORRUPT;
      break;
    }
    uint8_t *next = p + tlv_step(len);
    if (p == cur) tracked = true;
    if (p < h->protEnd) {  // a protected item never moves
      if (p == cur) newCur = p;
      w = next;
      p = next;
      continue;
    }
    if (tlv_isDeleted(p)) {
      if (p == cur) newCur = w;  // the item that follows lands here
      p = next;
      continue;
    }
    uint32_t nlen = len;
    if (tlv_isText(tlv_be16(p)) && !(p[0] & 0x10)) {
      uint8_t *v = tlv_valOf(p, len);
      if (v) {
        uint32_t tl = tlv_textLen(p, len, v);
        if (v + tl < p + len) nlen = static_cast<uint32_t>(v - p) + tl + 1;
      }
    }
    if (w + tlv_step(nlen) > h->limit) {
      rc = TLV_ENOROOM;
      break;
    }
    std::memmove(w, p, nlen);
    tlv_pbe16(w + 2, static_cast<uint16_t>(nlen));
    if (nlen & 1) w[nlen] = 0;
    if (p == cur) newCur = w;
    w += tlv_step(nlen);
    p = next;
  }
  if (rc) {
    // Keep what was not walked right behind what was compacted.
    size_t rest = static_cast<size_t>(h->end - p);
    std::memmove(w, p, rest);
    h->end = w + rest;
    h->compactMark = 0;
    tlv_setCur(h, nullptr);
    tlv_err(h, rc);
    return -1;
  }
  h->end = w;
  if (h->resize) h->resize(h->start, h->start, 0);
  if (!tracked) newCur = cur && cur >= h->start && cur < h->dynamic ? cur : h->dynamic;
  tlv_setCur(h, newCur && newCur < h->end ? newCur : nullptr);
  return static_cast<int32_t>(h->end - h->start);
}

int tlv_lexp(TLV_ADM *h, int32_t need, int32_t keep) {
  if (!h) return -1;
  // A nested level grows its parents, one after the other up to the top:
  // fathers that lead round in a circle would be walked for ever.
  if (!tlv_topOf(h)) {
    tlv_err(h, TLV_EARG);
    return -1;
  }
  return grow(h, need, keep);
}

}  // extern "C"

namespace {

int grow(TLV_ADM *h, int32_t need, int32_t keep) {
  if (h->flags & TLV_F_READLEVEL) {
    tlv_err(h, TLV_EREADONLY);
    return -1;
  }
  if (keep < 0 || need < 0) {
    tlv_err(h, TLV_EARG);
    return -1;
  }
  if (keep == 0) {
    need -= static_cast<int32_t>(h->limit - h->end);
    if (need <= 0) return 0;
  }
  if (h->father && !(h->flags & TLV_F_OWNLEVEL)) {
    TLV_ADM *f = h->father;
    uint8_t *oldBase = f->start;
    int32_t preserve = static_cast<int32_t>(h->end - f->end) + keep;
    if (grow(f, need, preserve) != 0) return -1;
    uint8_t *cur = h->cursor;
    tlv_hintDrop(h);
    h->start = rebase(h->start, oldBase, f->start);
    h->end = rebase(h->end, oldBase, f->start);
    h->protEnd = rebase(h->protEnd, oldBase, f->start);
    h->dynamic = rebase(h->dynamic, oldBase, f->start);
    h->limit = f->limit;
    h->size = static_cast<uint32_t>(h->limit - h->start);
    cur = rebase(cur, oldBase, f->start);
    tlv_setCur(h, cur && cur >= h->start && cur < h->end ? cur : nullptr);
    return 0;
  }
  if (h->flags & TLV_F_CALLERMEM) {
    tlv_err(h, TLV_EFULL);
    return -1;
  }
  uint32_t g = h->size / 4;
  if (g <= static_cast<uint32_t>(need)) g = static_cast<uint32_t>(need) + 256;
  if (h->size + g > TLV_MAXBUF) {
    g = TLV_MAXBUF - std::min(h->size, TLV_MAXBUF);
    if (g < static_cast<uint32_t>(need)) {  // an exact fit is still allowed
      tlv_err(h, TLV_EFULL);
      return -1;
    }
  }
  g += g & 1;
  uint8_t *base = (h->flags & TLV_F_OWNLEVEL) ? h->block : h->start;
  auto *mem = static_cast<uint8_t *>(commem(h->ctx, h->size + g));
  if (!mem) {
    tlv_err(h, TLV_ENOMEM);
    return -1;
  }
  if (h->resize) h->resize(h->start, mem + (h->start - base), static_cast<int32_t>(g));
  size_t copy = static_cast<size_t>(h->end - base) + static_cast<size_t>(keep);
  copy = std::min(copy, static_cast<size_t>(h->limit - base));
  std::memcpy(mem, base, copy);
  comfree(h->ctx, base);
  uint8_t *cur = rebase(h->cursor, base, mem);
  tlv_hintDrop(h);
  h->start = rebase(h->start, base, mem);
  h->end = rebase(h->end, base, mem);
  h->protEnd = rebase(h->protEnd, base, mem);
  h->dynamic = rebase(h->dynamic, base, mem);
  if (h->flags & TLV_F_OWNLEVEL) h->block = mem;
  h->size += g;
  h->limit = mem + h->size;
  tlv_setCur(h, cur);
  return 0;
}

}  // namespace

extern "C" {

int tlv_prot(TLV_ADM *h, uint16_t type, const char *name) {
  TLV_ITEMREF *ref = tlv_sitem(h, type, name);
  if (!ref || ref->item < h->protEnd) return 0;
  if (tlv_opt(h) < 0) return -1;  // the found item stays current and follows
  uint8_t *item = h->cursor;
  if (!item) return -1;
  const uint32_t step = tlv_step(tlv_be16(item + 2));
  // Fixed items between will shift: the offsets of an index would go stale.
  if ((h->flags & TLV_F_INDEXED) && h->protEnd < h->dynamic) tlv_dfdecl(h);
  std::vector<uint8_t> copy(item, item + step);
  tlv_hintDrop(h);  // items shift up
  std::memmove(h->protEnd + step, h->protEnd, static_cast<size_t>(item - h->protEnd));
  std::memcpy(h->protEnd, copy.data(), step);
  if (h->dynamic > h->protEnd && h->dynamic <= item) h->dynamic += step;
  uint8_t *at = h->protEnd;
  h->protEnd += step;
  tlv_setCur(h, at);
  return 0;
}

}  // extern "C"
