// Deleting items of TLV buffers. A deleted item keeps its length so that
// walks step over it; it becomes 0x85FF, except a named item of an indexed
// front area, which becomes 0x8DFF and keeps its name so its index slot
// still ends a lookup there. Compaction drops deleted items later.
#include <cstring>

#include "tlv_int.h"

namespace {

// Marks every item in [from, end) that wants(item, len) says; the number
// marked, or -1 on corrupt contents.
template <class Pred>
int markWhere(TLV_ADM *h, uint8_t *from, Pred wants) {
  int n = 0;
  for (uint8_t *p = from; p < h->end;) {
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return -1;
    }
    if (p >= h->protEnd && !tlv_isDeleted(p) && wants(p, len) && tlv_mark(h, p)) ++n;
    p += tlv_step(len);
  }
  return n;
}

}  // namespace

bool tlv_mark(TLV_ADM *h, uint8_t *p) {
  if ((h->flags & TLV_F_INDEXED) && p < h->dynamic) {
    if (!(p[0] & 0x08)) return false;  // the index item itself
    tlv_touch(h);
    tlv_pbe16(p, TLV_DELNAMED);
    return true;
  }
  tlv_touch(h);
  tlv_pbe16(p, TLV_DELETED);
  return true;
}

extern "C" {

int tlv_dcur(TLV_ADM *h) {
  if (!h) return -1;
  uint8_t *cur = h->ref.item;
  if (!cur) {
    tlv_err(h, TLV_ENOCUR);
    return -1;
  }
  if (cur < h->protEnd || !tlv_mark(h, cur)) {
    tlv_err(h, TLV_EPROT);
    return -1;
  }
  tlv_event(h, TLV_EV_DELETE, cur, h->ref.value);
  h->compactMark = 0;
  h->flags |= TLV_F_CHANGED;
  h->ref.item = nullptr;  // the cursor stays: the next tlv_snext goes on behind it
  h->ref.value = nullptr;
  h->cursor = cur;
  return 0;
}

int tlv_ditem(TLV_ADM *h, uint16_t type, const char *name) {
  return tlv_sitem(h, type, name) ? tlv_dcur(h) : -1;
}

int tlv_iditem(TLV_ADM *h, uint16_t type, const char *name, int32_t) { return tlv_ditem(h, type, name); }

TLV_ADM *tlv_dall(TLV_ADM *h) {
  if (!h) return nullptr;
  tlv_hintDrop(h);
  if (h->flags & TLV_F_INDEXED) {
    h->end = h->dynamic > h->protEnd ? h->dynamic : h->protEnd;
    uint8_t *first = h->start;
    markWhere(h, h->start, [&](uint8_t *p, uint32_t) {
      return p != first && p < h->dynamic && (p[0] & 0x08);
    });
  } else {
    h->end = h->dynamic = h->protEnd;
  }
  tlv_event(h, TLV_EV_DALL, nullptr, nullptr);
  h->compactMark = 1;
  tlv_setCur(h, nullptr);
  h->flags |= TLV_F_CHANGED;
  return h;
}

uint8_t *tlv_dempty(TLV_ADM *h) {
  if (!h) return nullptr;
  int n = markWhere(h, h->start, [](uint8_t *p, uint32_t len) {
    if (!(p[0] & 0x08)) return len == 4;
    const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(p + 4, 0, len - 4));
    if (!nul) return false;
    const uint32_t n = static_cast<uint32_t>(nul - (p + 4));
    if (len <= n + 6) return true;
    return tlv_isText(tlv_be16(p)) && !(p[0] & 0x10) && (nul + 1 >= p + len || nul[1] == 0);
  });
  if (n > 0) {
    h->compactMark = 0;
    h->flags |= TLV_F_CHANGED;
  }
  tlv_bump(h);  // the end handed out
  return h->end;
}

int tlv_dlst(TLV_ADM *h) {
  if (!h) return -1;
  int n = markWhere(h, h->protEnd, [](uint8_t *p, uint32_t) { return (p[0] & 0x08) != 0; });
  if (n <= 0) return -1;
  h->compactMark = 0;
  h->flags |= TLV_F_CHANGED;
  return 0;
}

}  // extern "C"
