// Helpers of the bitmap library tests (on those of the operating-system
// layer's tests: scratch directories, files, contexts): running the netpbm
// converters, and pictures as rows of RGB values, read from PNM
// files or from the bitmaps the library makes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bam_int.h"
#include "osd_testutil.h"
#include "veq/pm_gpi.h"

namespace bamtest {

using Bytes = std::string;

using osdtest::ExtPathCtx;
using osdtest::readFile;
using osdtest::Scratch;
using osdtest::writeFile;

// Runs a shell command line; true when it ended with 0.
inline bool run(const std::string &cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

// A picture: width, height and 0x00RRGGBB values, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool operator==(const Picture &) const = default;
};

// A picture of w x h pixels, each one of the colours, chosen by seed.
inline Picture randomPicture(int w, int h, const std::vector<uint32_t> &colours, unsigned seed) {
  std::mt19937 gen(seed);
  Picture p{w, h, {}};
  for (int i = 0; i < w * h; ++i) p.px.push_back(colours[gen() % colours.size()]);
  // Every colour appears, so the converters keep them all.
  for (size_t i = 0; i < colours.size() && i < p.px.size(); ++i) p.px[i * 7 % p.px.size()] = colours[i];
  return p;
}

inline void writePpm(const std::string &path, const Picture &p) {
  Bytes b = "P6\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n255\n";
  for (uint32_t c : p.px) {
    b += static_cast<char>(c >> 16);
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c);
  }
  writeFile(path, b);
}

// A P6 file as written by ppmtoppm (maxval 255).
inline Picture readPpm(const std::string &path) {
  Bytes b = readFile(path);
  Picture p;
  int maxval = 0, n = 0;
  if (std::sscanf(b.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &maxval, &n) != 3 || maxval != 255) return {};
  size_t at = static_cast<size_t>(n) + 1;
  if (b.size() < at + static_cast<size_t>(p.w * p.h * 3)) return {};
  for (int i = 0; i < p.w * p.h; ++i, at += 3)
    p.px.push_back(static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
                   static_cast<uint8_t>(b[at + 2]));
  return p;
}

// What a netpbm converter makes of a file, as a picture (empty when it fails).
inline Picture netpbm(const std::string &tool, const std::string &file, const Scratch &dir) {
  std::string out = dir.path("netpbm.ppm");
  if (!run(tool + " -quiet '" + file + "' | ppmtoppm > '" + out + "'")) return {};
  return readPpm(out);
}

// The pixels of a bitmap, top row first.
inline Picture pixels(PM_HBM bmp) {
  Picture p;
  PM_SIZE size{};
  if (!bmp || !pm_gpiQueryBitmapSize(bmp, &size, nullptr)) return p;
  PM_HPS ps = pm_gpiCreateMemoryPS();
  pm_gpiSetBitmap(ps, bmp);
  p.w = size.cx;
  p.h = size.cy;
  for (int y = p.h - 1; y >= 0; --y)
    for (int x = 0; x < p.w; ++x) {
      PM_POINT pt{x, y};
      p.px.push_back(static_cast<uint32_t>(pm_gpiQueryPel(ps, &pt)));
    }
  pm_gpiSetBitmap(ps, 0);
  pm_gpiDestroyPS(ps);
  return p;
}

// The pixels of a record's bitmap; empty without a record or a bitmap.
inline Picture pixels(DIB *dib) {
  if (!dib) return {};
  PM_HBM bmp = dib_createBitmap(dib, 0);
  Picture p = pixels(bmp);
  pm_gpiDeleteBitmap(bmp);
  return p;
}

inline uint32_t le32(const Bytes &b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
inline void put16(Bytes &b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(Bytes &b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// A BMP file of a w x h picture of one colour, written by hand (Windows
// layout, 8 bits, two colour entries used).
inline Bytes bmpFile(int w, int h, uint32_t rgb) {
  int row = (w + 3) / 4 * 4;
  Bytes b = "BM" + Bytes(52, '\0');
  put32(b, 2, static_cast<uint32_t>(54 + 8 + row * h));
  put32(b, 10, 54 + 8);
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(w));
  put32(b, 22, static_cast<uint32_t>(h));
  put16(b, 26, 1);
  put16(b, 28, 8);
  put32(b, 46, 2);
  Bytes colours(8, '\0');
  put32(colours, 4, rgb);
  return b + colours + Bytes(static_cast<size_t>(row * h), '\1');
}

}  // namespace bamtest
