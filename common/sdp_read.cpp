// Reading structured data packets (sdp_first, sdp_next, sdp_search,
// sdp_nrdlev, sdp_erdlev): a cursor per level over items that are checked
// against the end of their level before they are looked at, so a corrupt
// packet reads as a shorter one instead of being read past its end.
#include "sdp_int.h"

namespace {

uint8_t *levelEnd(const SDP_ADM *h) { return h->level_end[h->level]; }

bool matches(const uint8_t *p, int filter) {
  return (filter != 0 && filter != 1) || ((p[0] >> 6 & 1) == filter);
}

// The whole item behind p in the current level, or null.
uint8_t *following(const SDP_ADM *h, uint8_t *p) {
  uint32_t len = sdp::itemFits(p, levelEnd(h));
  if (!len) return nullptr;
  p += len;
  return sdp::itemFits(p, levelEnd(h)) ? p : nullptr;
}

uint8_t *firstOf(const SDP_ADM *h) {
  uint8_t *p = sdp::levelStart(h, h->level);
  return sdp::itemFits(p, levelEnd(h)) ? p : nullptr;
}

}  // namespace

extern "C" {

SDP_ITEM *sdp_first(SDP_ADM *h) {
  if (!h) return nullptr;
  return h->cur[h->level] = firstOf(h);
}

SDP_ITEM *sdp_next(SDP_ADM *h, int filter) {
  if (!h) return nullptr;
  uint8_t *p = h->cur[h->level];
  while (p && (p = following(h, p)) && !matches(p, filter)) {
  }
  return h->cur[h->level] = p;
}

SDP_ITEM *sdp_search(SDP_ADM *h, int filter, int nid) {
  if (!h) return nullptr;
  uint8_t *first = firstOf(h);
  uint8_t *start = h->cur[h->level];
  if (!start || !sdp::itemFits(start, levelEnd(h))) {
    if (!start) h->cur[h->level] = first;
    start = first;
  }
  auto hit = [&](const uint8_t *p) {
    return matches(p, filter) && int(sdp::be16(p + 1)) == (nid & 0xFFFF);
  };
  for (uint8_t *p = start; p; p = following(h, p))
    if (hit(p)) return h->cur[h->level] = p;
  for (uint8_t *p = first; p && p != start; p = following(h, p))
    if (hit(p)) return h->cur[h->level] = p;
  return nullptr;
}

SDP_ITEM *sdp_nrdlev(SDP_ADM *h) {
  if (!h || h->level >= SDP_MAXLEVEL) return nullptr;
  uint8_t *c = h->cur[h->level];
  uint32_t len = sdp::itemFits(c, levelEnd(h));
  if (!len || !(c[0] & 0x80)) return nullptr;
  // The content ends before a Type 2 constructor's trailing filler.
  uint8_t *first = sdp::dataStart(c);
  uint8_t *end = first + sdp_dlength(c);
  if (first >= end || !sdp::itemFits(first, end)) return nullptr;
  ++h->level;
  h->level_end[h->level] = end;
  h->cur[h->level] = first;
  h->build[h->level] = 0;
  return first;
}

SDP_ITEM *sdp_erdlev(SDP_ADM *h) {
  if (!h || h->level == 0) return nullptr;
  h->build[h->level] = 0;
  h->cur[h->level] = nullptr;
  --h->level;
  return h->cur[h->level];
}

}  // extern "C"
