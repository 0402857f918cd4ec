// Bytes of the files the bitmap tests read: little-endian integers, a
// library's resource file (layout in osd_res.cpp), bitmap information
// headers and 24-bit bitmap files of one grey value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace osdtest {

using Bytes = std::string;

inline void put16(Bytes &b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(Bytes &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A resource file: "VRES", version 1, count, then type, id, size and bytes
// of each resource.
struct ResEntry {
  uint16_t type, id;
  Bytes data;
};
inline Bytes resourceFile(const std::vector<ResEntry> &res) {
  Bytes b = "VRES";
  put16(b, 1);
  put16(b, static_cast<uint32_t>(res.size()));
  for (const ResEntry &r : res) {
    put16(b, r.type);
    put16(b, r.id);
    put32(b, static_cast<uint32_t>(r.data.size()));
    b += r.data;
  }
  return b;
}

// A 40-byte bitmap information header of cx x cy (cy as stored).
inline Bytes infoHeader(int32_t cx, int32_t cy, uint16_t bits, uint32_t colours = 0) {
  Bytes b;
  put32(b, 40);
  put32(b, static_cast<uint32_t>(cx));
  put32(b, static_cast<uint32_t>(cy));
  put16(b, 1);
  put16(b, bits);
  for (int i = 0; i < 4; ++i) put32(b, 0);  // compression, size, resolutions
  put32(b, colours);
  put32(b, 0);
  return b;
}

// A bitmap file of cx x cy 24-bit pixels, all of one grey value.
inline Bytes bitmapFile(int32_t cx, int32_t cy = 1, uint8_t grey = 0x80) {
  Bytes bits(static_cast<size_t>((cx * 3 + 3) / 4 * 4) * static_cast<size_t>(cy), static_cast<char>(grey));
  Bytes b = "BM";
  put32(b, static_cast<uint32_t>(14 + 40 + bits.size()));
  put32(b, 0);
  put32(b, 14 + 40);
  return b + infoHeader(cx, cy, 24) + bits;
}

}  // namespace osdtest
