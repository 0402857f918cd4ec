// Packet handles (sdp_init .. sdp_current): handle pools, the openers and
// the handle's buffer figures. Handles come from a caller's fixed-block pool
// or from the library's own context; packet buffers from the general heap.
#include <cstring>

#include "com_pkg.h"
#include "sdp_int.h"

namespace {

// A packet buffer of size bytes plus the zeroed slack (see sdp_int.h).
uint8_t *newBuffer(uint32_t size) {
  auto *b = static_cast<uint8_t *>(com_walloc(size_t(size) + sdp::kSlack, 0));
  if (b) std::memset(b, 0, size_t(size) + sdp::kSlack);
  return b;
}

}  // namespace

extern "C" {

SDP_POOL *sdp_init(int count, int growth) {
  return comfbin(comLibCtx(), count ? count : 40, growth ? growth : 20, int(sizeof(SDP_ADM)));
}

void sdp_exit(SDP_POOL *pool) {
  if (pool) com_fbex(pool);
}

SDP_ADM *sdp_aadm(SDP_POOL *pool) {
  auto *h = static_cast<SDP_ADM *>(pool ? com_fbal(pool, 1) : comimem(comLibCtx(), sizeof(SDP_ADM), 0));
  if (!h) return nullptr;
  h->pool = pool;
  h->writable = 1;
  h->level = 0;
  return h;
}

void sdp_fadm(SDP_ADM *h) {
  if (!h) return;
  if (h->pool)
    com_fbfr(h->pool, h);
  else
    comfree(comLibCtx(), h);
}

SDP_ADM *sdp_open(SDP_POOL *pool, uint32_t size) {
  SDP_ADM *h = sdp_aadm(pool);
  if (!h) return nullptr;
  h->buf = newBuffer(size);
  if (!h->buf) {
    sdp_fadm(h);
    return nullptr;
  }
  h->open_size = size;
  h->capacity = size;
  h->level_end[0] = h->buf;
  h->build[0] = 1;
  return h;
}

SDP_ADM *sdp_oprdl(SDP_POOL *pool, const SDP_ITEM *packet, uint32_t length) {
  if (!packet || length < 4 || length < sdp::headerLen(packet)) return nullptr;
  SDP_ADM *h = sdp_aadm(pool);
  if (!h) return nullptr;
  uint32_t first = sdp::totalLen(packet);
  uint32_t len = first < length ? first : length;
  h->writable = 0;
  h->buf = const_cast<uint8_t *>(packet);
  h->open_size = len;
  h->capacity = len;
  h->level_end[0] = h->buf + len;
  h->cur[0] = h->buf;
  return h;
}

SDP_ADM *sdp_oprd(SDP_POOL *pool, const SDP_ITEM *packet) {
  if (!packet) return nullptr;
  return sdp_oprdl(pool, packet, sdp::totalLen(packet));
}

SDP_ADM *sdp_opcp(SDP_POOL *pool, const SDP_ITEM *item, uint32_t minsize) {
  if (!item) return nullptr;
  uint32_t total = sdp::totalLen(item);
  SDP_ADM *h = sdp_open(pool, minsize > total ? minsize : total);
  if (!h) return nullptr;
  sdp::copyItem(h->buf, item, total);
  h->level_end[0] = h->buf + total;
  h->cur[0] = h->buf;
  return h;
}

SDP_ADM *sdp_close(SDP_ADM *h) {
  if (!h) return nullptr;
  if (h->writable) com_wfree(h->buf);
  sdp_fadm(h);
  return nullptr;
}

SDP_ITEM *sdp_buffer(SDP_ADM *h) { return h ? h->buf : nullptr; }

uint32_t sdp_bufsize(SDP_ADM *h) { return h ? h->capacity : 0; }

uint32_t sdp_bufused(SDP_ADM *h) { return h ? uint32_t(h->level_end[0] - h->buf) : 0; }

SDP_ITEM *sdp_current(SDP_ADM *h) { return h ? h->cur[h->level] : nullptr; }

}  // extern "C"
