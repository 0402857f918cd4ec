// The first NUL of a short text within a bounded room, eight bytes at a
// time: names, constants and item values the evaluator reads are short, and
// a call of memchr costs more than looking at them.
#ifndef VEQ_BAS_XNUL_H
#define VEQ_BAS_XNUL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace basx {

// The zero bytes of the little-endian word w as their high bits: the
// lowest one marks the first zero byte (bytes behind it can show false
// ones); zeroOffset gives its offset.
[[gnu::always_inline]] inline uint64_t zeroBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  return (w - kOnes) & ~w & kHighs;
}
[[gnu::always_inline]] inline size_t zeroOffset(uint64_t zeros) { return static_cast<size_t>(std::countr_zero(zeros) / 8); }

// The offset of the first NUL among the room bytes at data, else room.
// Eight bytes are looked at at once (a zero byte of the word is found by
// the borrow it gives; bytes behind the first zero can show false ones,
// which come later), the rest of the room byte by byte. Never reads past
// the room.
[[gnu::always_inline]] inline size_t nulWithin(const void *text, size_t room) {
  const auto *data = static_cast<const unsigned char *>(text);
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; room - i >= 8; i += 8) {
      uint64_t w;
      std::memcpy(&w, data + i, sizeof w);
      if (const uint64_t zero = zeroBytes(w); zero != 0) return i + zeroOffset(zero);
    }
  }
  for (; i < room; ++i)
    if (data[i] == 0) return i;
  return room;
}

}  // namespace basx

#endif
