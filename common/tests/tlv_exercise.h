// Runs every scan, search and read operation of a TLV buffer over bytes that
// may be corrupt, then the writes that walk it. Shared by the corrupt-input
// tests and the fuzz target: whatever the bytes, nothing may read outside
// them or loop forever.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veq/mem.h"
#include "veq/tlv.h"

namespace tlvtest {

// The item structure of a buffer as far as its walk is sound: zones and
// each item's offset, type and length (names and values left out).
inline std::vector<uint64_t> shapeOf(const TLV_ADM *h) {
  std::vector<uint64_t> s = {reinterpret_cast<uintptr_t>(h->start), static_cast<uint64_t>(h->end - h->start),
                             static_cast<uint64_t>(h->dynamic - h->start), static_cast<uint64_t>(h->protEnd - h->start)};
  for (const uint8_t *p = h->start; h->end - p >= 4;) {
    const uint32_t len = static_cast<uint32_t>(p[2] << 8 | p[3]);
    if (len < 4 || len > static_cast<uint64_t>(h->end - p)) break;
    s.push_back(static_cast<uint64_t>(p - h->start) << 32 | static_cast<uint64_t>(p[0]) << 24 | len);
    p += len + (len & 1);
  }
  return s;
}

// Runs op on h; a change of the item structure that leaves the change
// stamp is a fault (lookups through remembered places would go wrong).
template <class Op>
void stamped(TLV_ADM *h, Op op) {
  const std::vector<uint64_t> before = shapeOf(h);
  const uint64_t stamp = h->stamp;
  op();
  if (h->stamp == stamp && shapeOf(h) != before) std::abort();
}

// Opens the bytes as the caller's memory of exactly their size (so a
// sanitizer sees any read past them) and runs the operations; also loads
// them as an indexed buffer. Returns the number of items the scan visited.
inline int exercise(COM_DLL *ctx, const uint8_t *data, size_t size) {
  if (size > TLV_MAXBUF) size = TLV_MAXBUF;
  const size_t even = size & ~size_t{1};
  std::vector<uint8_t> mem(data, data + even);
  int visited = 0;
  TLV_ADM *h = tlvopen(ctx, mem.empty() ? nullptr : mem.data(), static_cast<int32_t>(even),
                       static_cast<int32_t>(even), nullptr, 0, nullptr);
  if (!h) return 0;
  std::vector<char> out(TLV_MAXBUF + 32);  // a name and its sizes
  uint8_t room[32];
  auto reads = [&](TLV_ADM *b) {
    for (TLV_ITEMREF *r = tlv_sstart(b); r && visited < 40000; r = tlv_snext(b)) {
      ++visited;
      tlv_admItemEffSize(b);
      tlv_admItemMaxSize(b);
      tlv_gfidnm(b, out.data());
    }
    tlv_send(b);
    tlv_sprev(b);
    tlv_six(b, 3);
    tlv_fix(b, nullptr);
    tlv_sitem(b, TLV_TEXT, "a");
    tlv_sntlv(b);
    tlv_sitem(b, 0xC401, nullptr);
    tlv_sntlv(b);
    tlv_tsitem(b, TLV_TEXT, "ob");
    tlv_srch(b, b->start, TLV_TEXT, "missing");
    tlv_ritem(b, TLV_BYTES, "a", sizeof room, room);
    tlv_rnid(b, 0xC400, sizeof room, room);
    tlv_sfval(b, "b");
    tlv_snval(b, 0xC402);
    void *copy = nullptr;
    tlv_copy(b, 0xC401, nullptr, &copy);
    comfree(ctx, copy);
    tlv_copy(b, TLV_TEXT, "a", &copy);
    comfree(ctx, copy);
    tlv_mxesiz(b);
  };
  reads(h);
  // Writes walk the buffer too; the caller's memory cannot grow, so they
  // stay inside it or fail.
  stamped(h, [&] { tlv_witem(h, TLV_TEXT, "a", 0, "x"); });
  stamped(h, [&] { tlv_dempty(h); });
  stamped(h, [&] { tlv_dlst(h); });
  stamped(h, [&] { tlv_opt(h); });
  reads(h);
  tlv_close(h);

  // The same bytes in own memory, looked up and written through places
  // between writes that change them.
  if ((h = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr))) {
    if (even == 0 || tlv_wall(h, static_cast<int32_t>(even), mem.data())) {
      TLV_PLACE places[2] = {};
      // A lookup through a place finds what the walk finds.
      auto viaPlaces = [&] {
        const char *names[2] = {"a", "ob"};
        for (int i = 0; i < 2; ++i) {
          TLV_ITEMREF *inl = tlv_psitemAt(h, names[i], &places[i]);
          const uint8_t *inlItem = inl ? inl->item : nullptr;
          TLV_ITEMREF *p = tlv_psitem(h, names[i], &places[i]);
          const uint8_t *item = p ? p->item : nullptr;
          if (inlItem != item) std::abort();  // the inline lookup through the place finds it too
          TLV_ITEMREF *q = tlv_hsitem(h, TLV_BYTES, names[i], 0);
          if ((q ? q->item : nullptr) != item) std::abort();
        }
        tlv_pwitem(h, TLV_TEXT, "a", 0, "y", &places[0]);
        // Inline through the place just kept, as tlv_pwitem writes.
        if (TLV_ITEMREF *w = tlv_pwitemAt(h, TLV_TEXT, "a", 2, "z", &places[0]))
          if (std::memcmp(w->value, "z", 2) != 0) std::abort();
      };
      viaPlaces();
      stamped(h, [&] { tlv_witem(h, TLV_TEXT, "ob", 0, "a longer value than before"); });
      viaPlaces();
      stamped(h, [&] { tlv_ditem(h, TLV_TEXT, "a"); });
      viaPlaces();
      stamped(h, [&] { tlv_opt(h); });
      viaPlaces();
      reads(h);
    }
    tlv_close(h);
  }

  // The same bytes as an indexed buffer in own memory.
  if ((h = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr))) {
    if (tlv_hmv(data, static_cast<int32_t>(size), nullptr, 1, h) == 0) {
      reads(h);
      stamped(h, [&] { tlv_witem(h, TLV_TEXT, "ob", 0, "value"); });
      stamped(h, [&] { tlv_ditem(h, TLV_TEXT, "a"); });
      stamped(h, [&] { tlv_dall(h); });
      reads(h);
    }
    tlv_close(h);
  }
  return visited;
}

}  // namespace tlvtest
