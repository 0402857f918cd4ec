// Zones and sizes of a TLV buffer: the getters and setters of its start,
// end, fixed area and flags, the size counted without deleted items, and the
// shrink back to the opening size.
#include <algorithm>

#include "tlv_int.h"

extern "C" {

// The pointers handed out into the memory count as writes (TLV_ADM::writes).
uint8_t *tlv_admBufStart(TLV_ADM *h) {
  if (!h) return nullptr;
  tlv_bump(h);
  return h->start;
}
int32_t tlv_admEffSize(TLV_ADM *h) { return h ? static_cast<int32_t>(h->end - h->start) : 0; }
uint32_t tlv_admBufSize(TLV_ADM *h) { return h ? h->size : 0; }
uint32_t tlv_admOrigBufSize(TLV_ADM *h) { return h ? h->openSize : 0; }
uint8_t *tlv_admBufDynamic(TLV_ADM *h) {
  if (!h) return nullptr;
  tlv_bump(h);
  return h->dynamic;
}

void tlv_admSetBufDynamic(TLV_ADM *h, uint8_t *dynamic) {
  if (!h) return;
  if (dynamic < h->start || dynamic > h->end) {
    tlv_err(h, TLV_EARG);
    return;
  }
  tlv_hintDrop(h);
  h->dynamic = dynamic;
}

TLV_ADM *tlv_admFather(TLV_ADM *h) { return h ? h->father : nullptr; }
int32_t tlv_admFastSize(TLV_ADM *) { return 0; }

void tlv_admSetResizeProc(TLV_ADM *h, TLV_RESIZEPROC proc) {
  if (h) h->resize = proc;
}

uint16_t tlv_admBufType(TLV_ADM *h, uint16_t mask) { return h ? h->flags & mask : 0; }
void tlv_admSetBufType(TLV_ADM *h, uint16_t bits) {
  if (h) h->flags |= bits;
}
void tlv_admResetBufType(TLV_ADM *h, uint16_t bits) {
  if (h) h->flags &= static_cast<uint16_t>(~bits);
}

int tlv_btyp(TLV_ADM *h, int op, uint16_t bits) {
  if (!h) return 0;
  switch (op) {
    case 1: return (h->flags & bits) ? 1 : 0;
    case 2: h->flags &= static_cast<uint16_t>(~bits); return 0;
    case 3: h->flags |= bits; return 0;
    default: return 0;
  }
}

// Used size less the deleted items of the dynamic area, rounded up to even.
int32_t tlv_mxesiz(TLV_ADM *h) {
  if (!h) return 0;
  uint32_t size = static_cast<uint32_t>(h->end - h->start);
  for (uint8_t *p = h->dynamic; p < h->end;) {
    uint32_t len = tlv_okLen(p, h->end);
    if (!len) {
      tlv_err(h, TLV_ECORRUPT);
      return -1;
    }
    if (tlv_be16(p) == TLV_DELETED) size -= std::min(size, len);
    p += tlv_step(len);
  }
  return static_cast<int32_t>(size + (size & 1));
}

// Where the value of an unnamed item appended next would start, and the end
// of the memory: callers may build a value there before they append it.
void tlv_space(TLV_ADM *h, uint8_t **value, uint8_t **limit) {
  if (!h) return;
  tlv_bump(h);
  if (value) *value = h->end + 4;
  if (limit) *limit = h->limit;
}

TLV_ADM *tlv_admResizeToOrg(TLV_ADM *h) {
  if (!h) return nullptr;
  if (h->father || (h->flags & TLV_F_OWNLEVEL)) {
    tlv_err(h, TLV_EARG);
    return h;
  }
  if (h->flags & (TLV_F_CALLERMEM | TLV_F_READLEVEL)) {
    tlv_err(h, TLV_EREADONLY);
    return h;
  }
  if (h->openSize >= h->size) return h;
  int32_t used = tlv_opt(h);
  if (used < 0) return h;
  uint32_t want = std::max({h->openSize, static_cast<uint32_t>(used),
                            static_cast<uint32_t>(h->dynamic - h->start) + 256});
  want = std::min(want + (want & 1), TLV_MAXBUF);
  if (want >= h->size) return h;
  auto *mem = static_cast<uint8_t *>(comremem(h->ctx, h->start, want));
  if (!mem) {
    tlv_err(h, TLV_ENOMEM);
    return h;
  }
  const uint32_t openSize = h->openSize;
  tlv_setZones(h, mem, want, static_cast<uint32_t>(used));
  h->openSize = openSize;
  return h;
}

}  // extern "C"
