// Change stamps of TLV buffers and the named lookups that remember where
// they found an item (the write through a place is tlv_pwitem, beside
// tlv_witem).
//
// Every change of a buffer's item structure gives its handle a new stamp
// (tlv_touch). Stamps come from one count of the process, so a stamp is
// never given twice, not even to a handle that was closed and made again
// from the pool: a place remembered with one handle and stamp can only
// hold while that handle has seen no change since. A remembered place is
// used only after checking the item there is still sound, named with the name
// looked up and not deleted.
//
// Places are kept only for buffers in their own memory that are neither
// indexed nor nested levels: only there does every change pass this
// package (the caller's memory is the caller's to write, the memory of a
// level is its parent's, an index answers lookups of its own).
#include <atomic>

#include "tlv_int.h"

namespace {

std::atomic<uint64_t> g_stamps{0};

// Each thread takes the process's stamps a block at a time and gives them
// out one by one: a stamp is still never given twice, and a change costs no
// locked instruction. Stamps are only ever compared for equality.
constexpr uint64_t kStampBlock = 4096;
class stamp_block {
 public:
  uint64_t next() {
    if (next_ == end_) {
      next_ = g_stamps.fetch_add(kStampBlock, std::memory_order_relaxed) + 1;
      end_ = next_ + kStampBlock;
    }
    return next_++;
  }

 private:
  uint64_t next_ = 0;
  uint64_t end_ = 0;
};
// Initial-exec: read straight off the thread pointer, without a call per
// access (16 bytes of the room the loader keeps for such libraries).
__attribute__((tls_model("initial-exec"))) thread_local stamp_block t_stamps;

}  // namespace

void tlv_remember(TLV_ADM *h, const uint8_t *item, TLV_PLACE *place) {
  if (!tlv_keepsPlaces(h)) {
    place->h = nullptr;
    return;
  }
  place->h = h;
  place->stamp = h->stamp;
  place->offset = static_cast<uint32_t>(item - h->start);
}

void tlv_touch(TLV_ADM *h) {
  tlv_touch(h, h->father && !(h->flags & TLV_F_OWNLEVEL) ? tlv_topOf(h) : h);
}

namespace {

// Calls step for each parent of h whose memory h works in, up to top. A
// chain of fathers that leads round in a circle is not followed.
template <typename Step>
void tlv_eachParent(TLV_ADM *h, TLV_ADM *top, Step step) {
  for (TLV_ADM *p = h; top && p != top;) {
    p = p->father;
    step(p);
    if (p->flags & TLV_F_OWNLEVEL) break;
  }
}

}  // namespace

void tlv_touch(TLV_ADM *h, TLV_ADM *top) {
  stamp_block &stamps = t_stamps;
  h->stamp = stamps.next();
  ++h->writes;
  if (!h->father || (h->flags & TLV_F_OWNLEVEL)) return;
  // A nested level works in its parents' memory: they change with it.
  tlv_eachParent(h, top, [&](TLV_ADM *p) {
    p->stamp = stamps.next();
    ++p->writes;
  });
}

void tlv_bumpParents(TLV_ADM *h) {
  tlv_eachParent(h, tlv_topOf(h), [](TLV_ADM *p) { ++p->writes; });
}

extern "C" {

void tlv_wrote(TLV_ADM *h) {
  if (h) tlv_bump(h);
}

TLV_ITEMREF *tlv_psitem(TLV_ADM *h, const char *name, TLV_PLACE *place) {
  if (!h || !name || !place) return tlv_hsitem(h, TLV_BYTES, name, 0);
  uint8_t *value = nullptr;
  if (uint8_t *p = tlv_placed(h, name, place, &value)) return tlv_setCurKnown(h, p, value);
  TLV_ITEMREF *ref = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (ref) tlv_remember(h, ref->item, place);
  return ref;
}

}  // extern "C"
