// Helpers of the drawing tests: an image surface standing in for a window,
// and pixel reads in surface and window coordinates.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/pm_gpi.h"

namespace gpitest {

// A white ARGB32 surface of w x h with a PS over all of it, released at the end.
struct Canvas {
  cairo_surface_t *s = nullptr;
  PM_HPS ps = 0;
  int w, h;
  Canvas(int width, int height, uint32_t fill = 0xFFFFFF) : w(width), h(height) {
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) put(x, y, fill);
    ps = pm_gpiCreatePS(s, 0, 0, w, h);
  }
  ~Canvas() {
    if (ps) pm_gpiDestroyPS(ps);
    cairo_surface_destroy(s);
  }
  // surface pixel (y downwards)
  uint32_t at(int x, int y) const {
    cairo_surface_flush(s);
    auto *row = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(s) +
                                             y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
  }
  void put(int x, int y, uint32_t rgb) {
    cairo_surface_flush(s);
    auto *row = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(s) +
                                             y * cairo_image_surface_get_stride(s));
    row[x] = 0xFF000000u | rgb;
    cairo_surface_mark_dirty(s);
  }
  // window pixel of the whole-surface PS (y upwards)
  uint32_t win(int x, int y) const { return at(x, h - 1 - y); }
  // Rows of the picture, top first, '#' for pixels of colour rgb, '.' else.
  std::vector<std::string> art(uint32_t rgb) const {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
      std::string r;
      for (int x = 0; x < w; ++x) r += at(x, y) == rgb ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  // Bounding box (window coordinates) of pixels that differ from rgb.
  PM_RECT ink(uint32_t background) const {
    PM_RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (win(x, y) != background) {
          r.xLeft = std::min(r.xLeft, x);
          r.yBottom = std::min(r.yBottom, y);
          r.xRight = std::max(r.xRight, x + 1);
          r.yTop = std::max(r.yTop, y + 1);
        }
    return r;
  }
};

// Little-endian writers for building bitmap and icon files.
inline void put16(std::vector<uint8_t> &v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t> &v, uint32_t x) {
  put16(v, x);
  put16(v, x >> 16);
}

}  // namespace gpitest
