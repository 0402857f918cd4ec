// Building structured data packets (sdp_append, sdp_naplev, sdp_eaplev,
// sdp_apitem, sdp_apbid). Items are appended at the current level's append
// position, which is always the end of everything written so far; the
// buffer grows by a quarter of its capacity plus what is needed, and every
// pointer the handle keeps moves with it.
#include <cstring>

#include "com_pkg.h"
#include "sdp_int.h"

namespace {

constexpr uint64_t kMaxAppendBuf = UINT32_MAX - sdp::kSlack;

bool canAppend(const SDP_ADM *h) { return h && h->writable && h->build[h->level]; }

// Makes room for need bytes at the append position. False, with the packet
// unchanged, when the new buffer cannot be had.
bool ensure(SDP_ADM *h, uint64_t need) {
  uint8_t *pos = h->level_end[h->level];
  uint64_t used = uint64_t(pos - h->buf);
  if (h->capacity - used >= need) return true;
  uint64_t cap = h->capacity / 4 + need + used;
  if (cap > kMaxAppendBuf) return false;
  auto *nb = static_cast<uint8_t *>(com_walloc(size_t(cap) + sdp::kSlack, 0));
  if (!nb) return false;
  std::memcpy(nb, h->buf, size_t(used));
  std::memset(nb + used, 0, size_t(cap - used) + sdp::kSlack);
  for (int k = 0; k <= h->level; ++k) {
    h->level_end[k] = nb + (h->level_end[k] - h->buf);
    if (h->cur[k]) h->cur[k] = nb + (h->cur[k] - h->buf);
  }
  com_wfree(h->buf);
  h->buf = nb;
  h->capacity = uint32_t(cap);
  return true;
}

// Length bytes (1, 3, 4 or 5) of an item with dlength data bytes.
int lengthForm(int constr, uint64_t dlength, int filler) {
  if (constr && dlength == 0) return 5;
  if (dlength + 4 + filler <= 252) return 1;
  if (dlength + 6 + filler <= 0xFFFF) return 3;
  if (dlength + 7 + filler <= 0xFFFFFF) return 4;
  return 5;
}

void putLength(uint8_t *item, int form, uint32_t total) {
  switch (form) {
    case 1: item[3] = uint8_t(total); break;
    case 3: item[3] = 253; item[4] = uint8_t(total >> 8); item[5] = uint8_t(total); break;
    case 4:
      item[3] = 254;
      item[4] = uint8_t(total >> 16); item[5] = uint8_t(total >> 8); item[6] = uint8_t(total);
      break;
    default:
      item[3] = 255;
      item[4] = uint8_t(total >> 24); item[5] = uint8_t(total >> 16);
      item[6] = uint8_t(total >> 8); item[7] = uint8_t(total);
      break;
  }
}

// The item just written at the append position becomes the level's current
// item and the append position moves behind it.
SDP_ITEM *placed(SDP_ADM *h, uint8_t *item, uint32_t total) {
  h->cur[h->level] = item;
  h->level_end[h->level] = item + total;
  return item;
}

}  // namespace

extern "C" {

SDP_ITEM *sdp_append(SDP_ADM *h, int expand, int constr, int cls, int type, int nid,
                     uint32_t dlength, const void *data) {
  if (!canAppend(h) || (dlength && !data)) return nullptr;
  type &= 0x0F;
  int filler = type == 2 ? 1 : 0;
  int form = lengthForm(constr, dlength, filler);
  uint64_t total = uint64_t(dlength) + 3 + form + filler;
  if (total > kMaxAppendBuf) return nullptr;
  // The caller's data may lie in this very buffer, which may move.
  auto *src = static_cast<const uint8_t *>(data);
  bool own = src && src >= h->buf && src < h->buf + h->capacity;
  uint64_t srcOff = own ? uint64_t(src - h->buf) : 0;
  if (!ensure(h, total)) return nullptr;
  if (own) src = h->buf + srcOff;

  uint8_t *item = h->level_end[h->level];
  item[0] = uint8_t(type | (cls & 3) << 4 | (expand & 1) << 6 | (constr & 1) << 7);
  item[1] = uint8_t(nid >> 8);
  item[2] = uint8_t(nid);
  putLength(item, form, uint32_t(total));
  uint8_t *d = item + 3 + form;
  bool before = filler && (reinterpret_cast<uintptr_t>(d) & 1);
  if (before) *d++ = 0;
  if (dlength) std::memmove(d, src, dlength);
  if (filler && !before) d[dlength] = 0;
  return placed(h, item, uint32_t(total));
}

SDP_ITEM *sdp_naplev(SDP_ADM *h, int expand, int cls, int type, int nid) {
  if (!canAppend(h) || h->level >= SDP_MAXLEVEL) return nullptr;
  SDP_ITEM *c = sdp_append(h, expand, 1, cls, type, nid, 0, nullptr);
  if (!c) return nullptr;
  ++h->level;
  h->level_end[h->level] = sdp::dataStart(c);
  h->cur[h->level] = nullptr;
  h->build[h->level] = 1;
  return c;
}

SDP_ITEM *sdp_eaplev(SDP_ADM *h) {
  if (!h || h->level == 0 || !h->writable || !h->build[h->level]) return nullptr;
  uint8_t *c = h->cur[h->level - 1];
  // A Type 2 constructor whose data started even keeps its filler behind.
  if ((c[0] & 0x0F) == 2 && sdp::dataStart(c) == c + sdp::headerLen(c)) {
    if (!ensure(h, 1)) return nullptr;
    c = h->cur[h->level - 1];
    *h->level_end[h->level]++ = 0;
  }
  uint8_t *end = h->level_end[h->level];
  uint64_t total = uint64_t(end - c);
  int form = int(sdp::headerLen(c)) - 3;
  uint64_t room = form == 1 ? 252 : form == 3 ? 0xFFFF : form == 4 ? 0xFFFFFF : 0xFFFFFFFF;
  if (total > room) return nullptr;
  putLength(c, form, uint32_t(total));
  h->build[h->level] = 0;
  h->cur[h->level] = nullptr;
  --h->level;
  h->level_end[h->level] = end;
  return c;
}

SDP_ITEM *sdp_apitem(const SDP_ITEM *item, SDP_ADM *h) {
  if (!item || !canAppend(h)) return nullptr;
  uint32_t total = sdp::totalLen(item);
  if (total < sdp::headerLen(item)) return nullptr;
  bool own = item >= h->buf && item < h->buf + h->capacity;
  uint64_t off = own ? uint64_t(item - h->buf) : 0;
  if (!ensure(h, total)) return nullptr;
  if (own) item = h->buf + off;
  uint8_t *dst = h->level_end[h->level];
  sdp::copyItem(dst, item, total);
  return placed(h, dst, total);
}

SDP_ITEM *sdp_apbid(SDP_ADM *src, SDP_ADM *dst) {
  if (!src || !canAppend(dst)) return nullptr;
  // Offsets, not pointers: src may be dst, whose buffer moves as it grows.
  uint8_t *start = sdp::levelStart(src, src->level);
  uint64_t off = uint64_t(start - src->buf);
  uint64_t end = uint64_t(src->level_end[src->level] - src->buf);
  SDP_ITEM *last = nullptr;
  while (off < end) {
    uint8_t *p = src->buf + off;
    uint32_t len = sdp::itemFits(p, src->buf + end);
    if (!len) break;
    SDP_ITEM *copy = sdp_apitem(p, dst);
    if (!copy) return nullptr;
    last = copy;
    off += len;
  }
  return last;
}

}  // extern "C"
