// Unnamed TLV items read and written with explicit offsets, for the objects
// the small servers take apart and build themselves (key conversion tables,
// user key tables, soft-key sets).
//
// Item: byte 0 the type byte, byte 1 the number (Nid), bytes 2-3 the length
// in bytes big-endian, header included, then the value; the next item starts
// at the next even offset. Items of data type 5 (bits 2-0 of the type byte)
// are deleted and skipped. Contents come from files and clients: an item
// whose length is below 4 or runs past its block ends the walk as corrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veq::usk {

struct Item {
  uint16_t type = 0;              // type byte << 8 | number
  const uint8_t *value = nullptr;
  size_t length = 0;              // of the value
  bool constructor() const { return type & 0x1000; }
  uint8_t nid() const { return static_cast<uint8_t>(type); }
};

// Walks the items of a block in order.
class ItemWalk {
 public:
  ItemWalk(const uint8_t *data, size_t size) : p_(data), size_(size) {}
  // The next live item; false at the end or at a corrupt item (corrupt()).
  bool next(Item &out);
  bool corrupt() const { return corrupt_; }

 private:
  const uint8_t *p_;
  size_t size_;
  size_t off_ = 0;
  bool corrupt_ = false;
};

// The first live item of that 16-bit type in the block; false when none.
bool findItem(const uint8_t *data, size_t size, uint16_t type, Item &out);
// The value of a block's only top-level item, when the block starts with an
// item of that type whose length fits the block; false otherwise.
bool topItem(const uint8_t *data, size_t size, uint16_t type, Item &out);

// Writes items into a growing byte vector.
class ItemWriter {
 public:
  explicit ItemWriter(std::vector<uint8_t> &out) : out_(out) {}
  // A whole item (header, value, pad byte to an even end).
  void put(uint16_t type, const void *value, size_t length);
  // A constructor whose items follow; close() sets its length.
  size_t open(uint16_t type);
  void close(size_t at);
  // False once an item grew past the 16-bit length.
  bool ok() const { return ok_; }

 private:
  std::vector<uint8_t> &out_;
  bool ok_ = true;
};

inline uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

}  // namespace veq::usk
