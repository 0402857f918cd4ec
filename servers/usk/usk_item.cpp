// Unnamed TLV items with explicit offsets (layout in veq/usk_item.h).
#include "veq/usk_item.h"

#include <cstring>

namespace veq::usk {

bool ItemWalk::next(Item &out) {
  while (!corrupt_ && off_ + 4 <= size_) {
    const uint8_t *h = p_ + off_;
    const size_t len = get16(h + 2);
    if (len < 4 || len > size_ - off_) {
      corrupt_ = true;
      return false;
    }
    off_ += len + (len & 1);
    if ((h[0] & 0x07) == 5) continue;  // deleted
    out.type = get16(h);
    out.value = h + 4;
    out.length = len - 4;
    return true;
  }
  return false;
}

bool findItem(const uint8_t *data, size_t size, uint16_t type, Item &out) {
  ItemWalk w(data, size);
  Item it;
  while (w.next(it))
    if (it.type == type) {
      out = it;
      return true;
    }
  return false;
}

bool topItem(const uint8_t *data, size_t size, uint16_t type, Item &out) {
  if (!data || size < 4 || get16(data) != type) return false;
  const size_t len = get16(data + 2);
  if (len < 4 || len > size) return false;
  out.type = type;
  out.value = data + 4;
  out.length = len - 4;
  return true;
}

void ItemWriter::put(uint16_t type, const void *value, size_t length) {
  const size_t at = out_.size();
  if (length + 4 > 0xFFFF) ok_ = false;
  out_.resize(at + 4);
  put16(&out_[at], type);
  put16(&out_[at + 2], static_cast<uint32_t>(length + 4));
  if (length) {
    const auto *v = static_cast<const uint8_t *>(value);
    out_.insert(out_.end(), v, v + length);
  }
  if (out_.size() & 1) out_.push_back(0);
}

size_t ItemWriter::open(uint16_t type) {
  const size_t at = out_.size();
  out_.resize(at + 4);
  put16(&out_[at], type);
  return at;
}

void ItemWriter::close(size_t at) {
  const size_t len = out_.size() - at;
  if (len > 0xFFFF) ok_ = false;
  put16(&out_[at + 2], static_cast<uint32_t>(len));
}

}  // namespace veq::usk
