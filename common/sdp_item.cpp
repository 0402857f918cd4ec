// Item fields of structured data packets (sdp_constr .. sdp_gbasic) and the
// item copy that keeps Type 2 data on even addresses. The item layout is
// stated in veq/sdp.h.
#include <cstring>

#include "sdp_int.h"

namespace {

// Fixes the copy at d of an item that lay at address src: a Type 2 item
// whose data parity changed has its data moved by one byte and its filler
// put on the other side; constructors are walked down to depth levels.
void fixParity(uint8_t *d, uintptr_t src, uint32_t total, int depth) {
  uint32_t hl = sdp::headerLen(d);
  bool t2 = (d[0] & 0x0F) == 2;
  uint32_t content = total - hl - (t2 ? 1 : 0);
  uint32_t was = hl + ((t2 && ((src + hl) & 1)) ? 1 : 0);
  uint32_t now = uint32_t(sdp::dataStart(d) - d);
  if (was != now) {
    std::memmove(d + now, d + was, content);
    d[now > was ? was : now + content] = 0;
  }
  if (!(d[0] & 0x80) || depth <= 0) return;
  uint8_t *p = d + now;
  uint8_t *end = p + content;
  uintptr_t s = src + was;
  while (uint32_t len = sdp::itemFits(p, end)) {
    fixParity(p, s, len, depth - 1);
    p += len;
    s += len;
  }
}

}  // namespace

namespace sdp {

void copyItem(uint8_t *dst, const uint8_t *src, uint32_t total) {
  std::memmove(dst, src, total);
  // Only a whole item is walked; a malformed header is copied as it stands.
  if (itemFits(dst, dst + total) == total)
    fixParity(dst, reinterpret_cast<uintptr_t>(src), total, SDP_MAXLEVEL + 1);
}

}  // namespace sdp

extern "C" {

int sdp_constr(const SDP_ITEM *item) { return item[0] >> 7 & 1; }
int sdp_expand(const SDP_ITEM *item) { return item[0] >> 6 & 1; }
int sdp_class(const SDP_ITEM *item) { return item[0] >> 4 & 3; }
int sdp_type(const SDP_ITEM *item) { return item[0] & 0x0F; }
int sdp_nid(const SDP_ITEM *item) { return int(sdp::be16(item + 1)); }

uint32_t sdp_length(const SDP_ITEM *item) { return sdp::totalLen(item); }

int sdp_llength(const SDP_ITEM *item) { return int(sdp::headerLen(item)) - 3; }

SDP_ITEM *sdp_data(const SDP_ITEM *item) { return sdp::dataStart(item); }

uint32_t sdp_dlength(const SDP_ITEM *item) {
  uint32_t need = sdp::headerLen(item) + (sdp_type(item) == 2 ? 1 : 0);
  uint32_t total = sdp::totalLen(item);
  return total > need ? total - need : 0;
}

int sdp_gbasic(const SDP_ITEM *item) {
  return item && item[0] == 0xD4 && item[1] == 0x04 && item[2] == 0x00 && item[3] == 0xFF;
}

}  // extern "C"
