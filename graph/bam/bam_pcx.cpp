// The PCX reader: two-colour (1 plane) and sixteen-colour (4 planes of 1
// bit) PCX files into a DIB record with a 64-byte header.
//
// File layout: a 128-byte header (integers little-endian), then the
// run-length coded lines:
//   offset 0  u8  manufacturer, 10        offset 1  u8  version
//   offset 2  u8  encoding (not checked)  offset 3  u8  bits per pixel per plane, 1
//   offset 4  u16 xmin, 6 ymin, 8 xmax, 10 ymax (width xmax - xmin + 1,
//                                                height ymax - ymin + 1)
//   offset 16 48 bytes: 16 colour triples (red, green, blue)
//   offset 65 u8  planes, 1 or 4          offset 66 u16 bytes per line and plane
// Each line of the picture, top line first, is coded plane after plane, each
// plane line decoding to bytes-per-line bytes: a byte below 192 is itself, a
// byte of 192 or more repeats the next byte (its low 6 bits) times. A run
// that crosses its line's end makes the file unreadable; where the file
// ends (or a read fails) the lines stop, and the pixels not supplied are
// colour 0.
//
// The record's rows are bottom row first, of the width's row length: the
// first line of the file becomes the last row. Sixteen colours use the
// file's palette, or the default table when the version byte is 3.
#include <array>
#include <cstring>

#include "bam_int.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kReadAhead = 5120;
// The most bytes one coded pair can give: a count of 63.
constexpr uint64_t kMaxRun = 63;

// Default 16-colour table: red, green, blue.
constexpr uint8_t kDefaultColours[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// The coded bytes, read through a buffer that starts empty for every file.
class Runs {
 public:
  explicit Runs(bam_file &f) : f_(f) {}
  bool next(uint8_t &b) {
    if (at_ == have_) {
      have_ = f_.readSome(buf_.data(), buf_.size());
      at_ = 0;
      if (have_ == 0) return false;
    }
    b = buf_[at_++];
    return true;
  }

 private:
  bam_file &f_;
  std::array<uint8_t, kReadAhead> buf_;
  size_t have_ = 0, at_ = 0;
};

enum class Line { done, ended, broken };

// Decodes one plane line into `line` (bpl bytes, zero beforehand).
Line decodeLine(Runs &runs, uint8_t *line, size_t bpl) {
  for (size_t i = 0; i < bpl;) {
    uint8_t b, v;
    if (!runs.next(b)) return Line::ended;
    if (b < 192) {
      line[i++] = b;
      continue;
    }
    size_t count = b & 0x3F;
    if (!runs.next(v)) return Line::ended;
    if (count > bpl - i) return Line::broken;
    std::memset(line + i, v, count);
    i += count;
  }
  return Line::done;
}

// The 64-byte header of the record, followed by room for `colours` entries.
bam_block makeInfo(uint32_t width, uint32_t height, uint32_t bits, uint32_t colours) {
  bam_block info = bam_alloc(64 + 4 * colours);
  if (!info) return info;
  std::memset(info.get(), 0, 64 + 4 * colours);
  bam_put32(info.get(), 64);
  bam_put32(info.get() + 4, width);
  bam_put32(info.get() + 8, height);
  bam_put16(info.get() + 12, 1);
  bam_put16(info.get() + 14, bits);
  return info;
}

void putColour(uint8_t *entry, const uint8_t *rgb) {
  entry[0] = rgb[2];
  entry[1] = rgb[1];
  entry[2] = rgb[0];
  entry[3] = 0;
}

struct Picture {
  uint32_t width, height;
  size_t bpl, row;
};

DIB *twoColours(bam_file &f, const uint8_t *h, const Picture &p) {
  bam_block info = makeInfo(p.width, p.height, 1, 2);
  bam_block bits = bam_alloc(p.row * p.height);
  std::vector<uint8_t> line(p.bpl);
  if (!info || !bits) return nullptr;
  putColour(info.get() + 64, h + 16);
  putColour(info.get() + 68, h + 19);
  Runs runs(f);
  size_t take = p.bpl < p.row ? p.bpl : p.row;
  for (uint32_t y = 0; y < p.height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    if (decodeLine(runs, line.data(), p.bpl) == Line::broken) return nullptr;
    uint8_t *row = bits.get() + (p.height - 1 - y) * p.row;
    std::memset(row, 0, p.row);
    std::memcpy(row, line.data(), take);
  }
  return dib_create(std::move(info), 64 + 8, std::move(bits), p.row * p.height, 0);
}

DIB *sixteenColours(bam_file &f, const uint8_t *h, const Picture &p) {
  bam_block info = makeInfo(p.width, p.height, 4, 16);
  bam_block bits = bam_alloc(p.row * p.height);
  std::vector<uint8_t> planes(4 * p.bpl);
  if (!info || !bits) return nullptr;
  for (int i = 0; i < 16; ++i)
    putColour(info.get() + 64 + 4 * i, h[1] == 3 ? kDefaultColours[i] : h + 16 + 3 * i);
  Runs runs(f);
  for (uint32_t y = 0; y < p.height; ++y) {
    std::fill(planes.begin(), planes.end(), 0);
    for (size_t k = 0; k < 4; ++k)
      if (decodeLine(runs, planes.data() + k * p.bpl, p.bpl) == Line::broken) return nullptr;
    uint8_t *row = bits.get() + (p.height - 1 - y) * p.row;
    std::memset(row, 0, p.row);
    // Each byte position of the four planes gives 8 pixels, two per byte,
    // the first in the high nibble; plane k gives the value 2^k.
    for (size_t x = 0; x < p.bpl; ++x) {
      for (int bit = 7; bit >= 0; --bit) {
        uint8_t v = 0;
        for (size_t k = 0; k < 4; ++k) v |= ((planes[k * p.bpl + x] >> bit) & 1) << k;
        size_t pixel = x * 8 + static_cast<size_t>(7 - bit);
        if (pixel / 2 >= p.row) break;
        row[pixel / 2] |= pixel % 2 == 0 ? v << 4 : v;
      }
    }
  }
  return dib_create(std::move(info), 64 + 64, std::move(bits), p.row * p.height, 0);
}

}  // namespace

DIB *pcx_createDIB(const char *name) {
  bam_file f(name);
  uint8_t h[kHeaderSize];
  if (!f.ok() || !f.read(h, sizeof h) || h[0] != 10 || h[3] != 1) return nullptr;
  uint32_t planes = h[65];
  if (planes != 1 && planes != 4) return nullptr;
  int32_t width = bam_le16(h + 8) - bam_le16(h + 4) + 1, height = bam_le16(h + 10) - bam_le16(h + 6) + 1;
  Picture p{};
  p.bpl = bam_le16(h + 66);
  if (width <= 0 || height <= 0 || p.bpl * 8 < static_cast<size_t>(width)) return nullptr;
  p.width = static_cast<uint32_t>(width);
  p.height = static_cast<uint32_t>(height);
  p.row = (static_cast<size_t>(p.width) * (planes == 1 ? 1 : 4) + 31) / 32 * 4;
  // Nothing larger than the coded bytes left could fill is allocated.
  if (static_cast<uint64_t>(p.bpl) * planes * p.height > (f.left() + 1) / 2 * kMaxRun) return nullptr;
  return planes == 1 ? twoColours(f, h, p) : sixteenColours(f, h, p);
}
