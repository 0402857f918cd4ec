// Internals of the structured-data-packet package shared by its modules: the
// handle record and the bounded item checks every reader relies on.
// Not installed: only common/ includes it.
#pragma once

#include <cstdint>

#include "veq/sdp.h"

// The handle. level_end[k] is the end of level k's content; on a level that
// is being built it is also the append position. cur[k] is level k's
// current item. For k > 0 the level's content starts at the data of
// cur[k - 1], the constructor that was entered.
struct SDP_ADM {
  SDP_POOL *pool;         // pool the record came from, null: library context
  uint32_t open_size;     // size asked for at open, or the packet length
  uint32_t capacity;      // bytes in the buffer
  uint16_t level;         // current level, 0 = top
  uint8_t writable;       // 1: owns the buffer and may append
  uint8_t *buf;
  uint8_t *level_end[SDP_MAXLEVEL + 1];
  uint8_t *cur[SDP_MAXLEVEL + 1];
  // 1 for a level opened by sdp_naplev (appends go there), 0 for one entered
  // by sdp_nrdlev; appending into a level entered by reading would overwrite
  // the items that follow its constructor.
  uint8_t build[SDP_MAXLEVEL + 1];
};

namespace sdp {

// Spare zero bytes behind every buffer the package allocates, so a header
// read at the very end of a truncated packet stays inside the allocation.
inline constexpr uint32_t kSlack = 8;

inline uint32_t be16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }

// Header length (3 + length bytes) from the length byte.
inline uint32_t headerLen(const uint8_t *item) {
  switch (item[3]) {
    case 253: return 6;
    case 254: return 7;
    case 255: return 8;
    default: return 4;
  }
}

inline uint32_t totalLen(const uint8_t *item) {
  const uint8_t *p = item + 4;
  switch (item[3]) {
    case 253: return be16(p);
    case 254: return uint32_t(p[0]) << 16 | be16(p + 1);
    case 255: return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | be16(p + 2);
    default: return item[3];
  }
}

// Data start: behind the header, and for Type 2 moved to an even address.
inline uint8_t *dataStart(const uint8_t *item) {
  auto *d = const_cast<uint8_t *>(item) + headerLen(item);
  if ((item[0] & 0x0F) == 2 && (reinterpret_cast<uintptr_t>(d) & 1)) ++d;
  return d;
}

// Total length of the item at p when it is a whole item inside [p, end):
// its header fits, its length covers its header (and a Type 2 filler) and
// does not run past end. 0 otherwise.
inline uint32_t itemFits(const uint8_t *p, const uint8_t *end) {
  if (!p || p >= end) return 0;
  uint64_t room = uint64_t(end - p);
  if (room < 4) return 0;
  uint32_t hl = headerLen(p);
  if (room < hl) return 0;
  uint32_t total = totalLen(p);
  uint32_t need = hl + ((p[0] & 0x0F) == 2 ? 1 : 0);
  if (total < need || total > room) return 0;
  return total;
}

// Start of level k's content.
inline uint8_t *levelStart(const SDP_ADM *h, int k) {
  return k == 0 ? h->buf : dataStart(h->cur[k - 1]);
}

// Copies the item of total bytes at src to dst and moves the data of every
// Type 2 item in the copy so that it starts at an even address again (the
// copy may sit at the other parity). Content that does not fit its
// constructor is copied as it stands.
void copyItem(uint8_t *dst, const uint8_t *src, uint32_t total);

}  // namespace sdp
