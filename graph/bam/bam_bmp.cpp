// The BMP reader: OS/2 1.x, OS/2 2.x and Windows bitmap files, single or as
// the first bitmap of an OS/2 bitmap array, into a DIB record.
//
// File layouts (integers little-endian):
//   bitmap array: "BA", u32 size of the array header (40 for OS/2 1.x, 92
//     for OS/2 2.x), u32 next, u16, u16 (14 bytes), then a bitmap file
//     header and the first bitmap's information header at offset 28;
//   bitmap file:  "BM", u32 size (the file's size; 26 or 78 in some OS/2
//     files), u16, u16, u32 offset of the bits (14 bytes), then the
//     information header at offset 14.
// Information headers: OS/2 1.x 12 bytes (u32 length 12, u16 width, u16
// height, u16 planes, u16 bits per pixel) with 3-byte colour entries; OS/2
// 2.x 64 bytes (u32 length 64, s32 width, s32 height, u16 planes, u16 bits,
// u32 compression, u32 image size, u32, u32, u32 colours used, ...) and
// Windows 40 bytes (the same first 40 bytes; longer Windows headers add
// fields after them) with 4-byte colour entries.
//
// The header's own length tells the layout of a "BM" file: 12 OS/2 1.x, 64
// OS/2 2.x, 40 (or a longer Windows header) Windows; a file whose size
// field says 26 or 78 is an OS/2 file only when its header agrees. The
// colour table follows the header and the bits follow the colour table;
// the bits offset of the file header is not used. Only 1, 4 and 8 bits per
// pixel and uncompressed bits are read.
//
// The record keeps an OS/2 header as it is; a Windows header becomes a
// 12-byte header and its colour entries lose their fourth byte. A header
// whose colours-used count is below the full count is followed by that
// many entries: they are read and the record's table is filled up to the
// full count with black.
#include <cstring>

#include "bam_int.h"

namespace {

constexpr size_t kPiece = 32768;  // bits are read in pieces of this size
constexpr uint32_t kWindowsLengths[] = {40, 52, 56, 108, 124};

enum class Layout { none, os2v1, os2v2, windows };

bool isWindowsLength(uint32_t len) {
  for (uint32_t l : kWindowsLengths)
    if (len == l) return true;
  return false;
}

// The layout and the offset of the information header.
Layout recognise(const uint8_t *h, uint64_t &headerAt) {
  if (std::memcmp(h, "BA", 2) == 0 && std::memcmp(h + 14, "BM", 2) == 0) {
    headerAt = 28;
    uint32_t arraySize = bam_le32(h + 2);
    if (arraySize == 40) return Layout::os2v1;
    if (arraySize == 92) return Layout::os2v2;
    return Layout::none;
  }
  if (std::memcmp(h, "BM", 2) != 0) return Layout::none;
  headerAt = 14;
  uint32_t hlen = bam_le32(h + 14);
  if (hlen == 12) return Layout::os2v1;
  if (hlen == 64) return Layout::os2v2;
  if (isWindowsLength(hlen) && bam_le32(h + 2) > 54) return Layout::windows;
  return Layout::none;
}

struct Geometry {
  uint32_t width = 0, height = 0, bits = 0;
  uint32_t used = 0;  // colour entries in the file
  uint32_t imageSize = 0;
};

uint32_t fullColours(uint32_t bits) { return 1u << bits; }

bool supported(uint32_t planes, uint32_t bits) {
  return planes == 1 && (bits == 1 || bits == 4 || bits == 8);
}

// Reads `used` entries of `entrySize` bytes and stores `full` entries of
// `outSize` bytes (the first outSize bytes of each; black after `used`).
bool readColours(bam_file &f, uint32_t used, size_t entrySize, uint32_t full, uint8_t *out,
                 size_t outSize) {
  std::vector<uint8_t> file(used * entrySize);
  if (!f.read(file.data(), file.size())) return false;
  std::memset(out, 0, full * outSize);
  for (uint32_t i = 0; i < used; ++i) std::memcpy(out + i * outSize, file.data() + i * entrySize, outSize);
  return true;
}

// The colours-used count of a 4-byte-entry header: the full count when it
// is 0 or not below it.
uint32_t usedColours(uint32_t count, uint32_t full) { return count == 0 || count > full ? full : count; }

}  // namespace

DIB *bmp_createDIB(const char *name) {
  bam_file f(name);
  uint8_t h[28];
  if (!f.ok() || !f.read(h, sizeof h)) return nullptr;
  uint64_t headerAt = 0;
  Layout layout = recognise(h, headerAt);
  if (layout == Layout::none || !f.seek(headerAt)) return nullptr;

  Geometry g;
  bam_block info;
  size_t infoLen = 0;
  if (layout == Layout::os2v1) {
    uint8_t hd[12];
    if (!f.read(hd, sizeof hd) || bam_le32(hd) != 12) return nullptr;
    g.width = bam_le16(hd + 4);
    g.height = bam_le16(hd + 6);
    g.bits = bam_le16(hd + 10);
    if (!supported(bam_le16(hd + 8), g.bits)) return nullptr;
    uint32_t full = fullColours(g.bits);
    infoLen = 12 + 3 * full;
    if (!(info = bam_alloc(infoLen))) return nullptr;
    std::memcpy(info.get(), hd, 12);
    if (!readColours(f, full, 3, full, info.get() + 12, 3)) return nullptr;
  } else {
    uint32_t hlen = layout == Layout::os2v2 ? 64 : bam_le32(h + 14);
    std::vector<uint8_t> hd(hlen);
    if (!f.read(hd.data(), hlen) || bam_le32(hd.data()) != hlen) return nullptr;
    int32_t width = static_cast<int32_t>(bam_le32(hd.data() + 4));
    int32_t height = static_cast<int32_t>(bam_le32(hd.data() + 8));
    g.bits = bam_le16(hd.data() + 14);
    // Top-down rows (a negative height) and compressed bits are not read.
    if (width <= 0 || height <= 0 || bam_le32(hd.data() + 16) != 0 ||
        !supported(bam_le16(hd.data() + 12), g.bits))
      return nullptr;
    g.width = static_cast<uint32_t>(width);
    g.height = static_cast<uint32_t>(height);
    uint32_t full = fullColours(g.bits);
    uint32_t used = usedColours(bam_le32(hd.data() + 32), full);
    if (layout == Layout::os2v2) {
      g.imageSize = bam_le32(hd.data() + 20);
      infoLen = 64 + 4 * full;
      if (!(info = bam_alloc(infoLen))) return nullptr;
      std::memcpy(info.get(), hd.data(), 64);
      if (!readColours(f, used, 4, full, info.get() + 64, 4)) return nullptr;
    } else {
      // The 12-byte header holds 16-bit sizes only.
      if (g.width > 0xFFFF || g.height > 0xFFFF) return nullptr;
      infoLen = 12 + 3 * full;
      if (!(info = bam_alloc(infoLen))) return nullptr;
      bam_put32(info.get(), 12);
      bam_put16(info.get() + 4, g.width);
      bam_put16(info.get() + 6, g.height);
      bam_put16(info.get() + 8, 1);
      bam_put16(info.get() + 10, g.bits);
      if (!readColours(f, used, 4, full, info.get() + 12, 3)) return nullptr;
    }
  }
  if (g.width == 0 || g.height == 0) return nullptr;

  // The bits follow the colour table: height rows of the width's length,
  // or the image size an OS/2 2.x header gives when that is not less.
  uint64_t row = (static_cast<uint64_t>(g.width) * g.bits + 31) / 32 * 4;
  if (g.height > f.left() / row) return nullptr;
  uint64_t size = row * g.height;
  if (g.imageSize > size) size = g.imageSize;
  if (size > f.left()) return nullptr;
  bam_block bits = bam_alloc(static_cast<size_t>(size));
  if (!bits) return nullptr;
  for (uint64_t done = 0; done < size;) {
    size_t piece = static_cast<size_t>(size - done < kPiece ? size - done : kPiece);
    if (!f.read(bits.get() + done, piece)) return nullptr;
    done += piece;
  }
  return dib_create(std::move(info), infoLen, std::move(bits), static_cast<size_t>(size), 0);
}
