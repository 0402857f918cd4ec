// Icons and pointers: choice of the image, the AND mask, hot spots, PNG
// images, and malformed files.
#include <cstdio>
#include <cstring>

#include "gpi_test_util.h"

using gpitest::Canvas;
using gpitest::put16;
using gpitest::put32;

namespace {

// The test icon: the left half opaque red, the right half transparent, and
// the pixel at (0, 0) from the top-left inverting (mask 1, image white).
struct Px {
  uint32_t rgb;
  bool transparent;
  uint8_t alpha;
};
Px pixel(int x, int y, int size) {
  if (x == size - 1 && y == 0) return {0xFFFFFF, true, 255};
  if (x < size / 2) return {0xFF0000, false, 255};
  return {0, true, 0};
}

// One image: 40-byte header (height doubled), 24 or 32 bits, AND mask.
std::vector<uint8_t> dib(int size, int bits, bool alphaOnly = false) {
  std::vector<uint8_t> v;
  put32(v, 40);
  put32(v, size);
  put32(v, size * 2);
  put16(v, 1);
  put16(v, bits);
  for (int i = 0; i < 6; ++i) put32(v, 0);
  size_t row = ((size * bits + 31) / 32) * 4, mrow = ((size + 31) / 32) * 4;
  for (int r = 0; r < size; ++r) {  // bottom row first
    int y = size - 1 - r;
    std::vector<uint8_t> line(row, 0);
    for (int x = 0; x < size; ++x) {
      Px p = pixel(x, y, size);
      uint8_t *q = line.data() + x * (bits / 8);
      q[0] = uint8_t(p.rgb);
      q[1] = uint8_t(p.rgb >> 8);
      q[2] = uint8_t(p.rgb >> 16);
      if (bits == 32) q[3] = p.alpha;
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  for (int r = 0; r < size; ++r) {
    int y = size - 1 - r;
    std::vector<uint8_t> line(mrow, 0);
    for (int x = 0; x < size; ++x)
      if (pixel(x, y, size).transparent && !alphaOnly) line[x / 8] |= uint8_t(0x80 >> (x % 8));
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

std::vector<uint8_t> ico(int type, const std::vector<std::pair<int, std::vector<uint8_t>>> &images,
                         int hotX = 0, int hotY = 0) {
  std::vector<uint8_t> f;
  put16(f, 0);
  put16(f, type);
  put16(f, uint32_t(images.size()));
  size_t off = 6 + 16 * images.size();
  for (auto &[size, data] : images) {
    f.push_back(uint8_t(size));
    f.push_back(uint8_t(size));
    f.push_back(0);
    f.push_back(0);
    put16(f, type == 2 ? hotX : 1);
    put16(f, type == 2 ? hotY : 24);
    put32(f, uint32_t(data.size()));
    put32(f, uint32_t(off));
    off += data.size();
  }
  for (auto &img : images) f.insert(f.end(), img.second.begin(), img.second.end());
  return f;
}

void expect_drawn(PM_HPTR ptr, int size) {
  const uint32_t bg = 0x00FF00;
  Canvas c(size + 4, size + 4, bg);
  ASSERT_EQ(pm_gpiDrawPointer(c.ps, 2, 2, ptr), 1);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Px p = pixel(x, y, size);
      uint32_t want = p.transparent ? (bg ^ p.rgb) : p.rgb;
      // icon row y from the top is window row 2 + size - 1 - y
      ASSERT_EQ(c.win(2 + x, 2 + size - 1 - y), want) << x << "," << y;
    }
  EXPECT_EQ(c.win(1, 1), bg);
}

TEST(GpiIcon, PicksTheImageNearest32AndDrawsItThroughItsMask) {
  auto f = ico(1, {{16, dib(16, 24)}, {32, dib(32, 24)}, {48, dib(48, 24)}});
  PM_HPTR ptr = pm_gpiLoadIcon(f.data(), f.size());
  ASSERT_NE(ptr, 0u);
  PM_POINTERINFO pi;
  ASSERT_EQ(pm_gpiQueryPointerInfo(ptr, &pi), 1);
  EXPECT_EQ(pi.cx, 32);
  EXPECT_EQ(pi.cy, 32);
  EXPECT_NE(pi.hbmColor, 0u);
  EXPECT_NE(pi.hbmMask, 0u);
  PM_SIZE sz;
  ASSERT_EQ(pm_gpiQueryBitmapSize(pi.hbmMask, &sz, nullptr), 1);
  EXPECT_EQ(sz.cx, 32);
  expect_drawn(ptr, 32);
  EXPECT_EQ(pm_gpiDestroyPointer(ptr), 1);
  EXPECT_EQ(pm_gpiDestroyPointer(ptr), 0);
  EXPECT_EQ(pm_gpiQueryBitmapSize(pi.hbmMask, &sz, nullptr), 0);  // went with the pointer
}

TEST(GpiIcon, CursorHotSpotCountsFromTheBottom) {
  auto f = ico(2, {{16, dib(16, 24)}}, 5, 3);
  PM_HPTR ptr = pm_gpiLoadIcon(f.data(), f.size());
  ASSERT_NE(ptr, 0u);
  PM_POINTERINFO pi;
  pm_gpiQueryPointerInfo(ptr, &pi);
  EXPECT_EQ(pi.xHotspot, 5);
  EXPECT_EQ(pi.yHotspot, 12);
  pm_gpiDestroyPointer(ptr);
}

TEST(GpiIcon, AlphaOfA32BitImageDecidesTransparency) {
  auto f = ico(1, {{16, dib(16, 32, true)}});
  PM_HPTR ptr = pm_gpiLoadIcon(f.data(), f.size());
  ASSERT_NE(ptr, 0u);
  const uint32_t bg = 0x00FF00;
  Canvas c(16, 16, bg);
  pm_gpiDrawPointer(c.ps, 0, 0, ptr);
  EXPECT_EQ(c.win(0, 0), 0xFF0000u);  // opaque left half
  EXPECT_EQ(c.win(12, 5), bg);        // alpha 0: transparent
  pm_gpiDestroyPointer(ptr);
}

cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
  auto *v = static_cast<std::vector<uint8_t> *>(closure);
  v->insert(v->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

TEST(GpiIcon, PngImageAndIconFile) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t *cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 16, 32);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, append, &png);
  cairo_surface_destroy(s);
  auto f = ico(1, {{32, png}});
  std::string path = std::string(getenv("VEQ_RUNDIR") ? getenv("VEQ_RUNDIR") : "/tmp") +
                     "/gpi_icon_" + std::to_string(getpid()) + ".ico";
  FILE *out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  PM_HPTR ptr = pm_gpiLoadIconFile(path.c_str());
  unlink(path.c_str());
  ASSERT_NE(ptr, 0u);
  Canvas c(32, 32, 0x0000FF);
  pm_gpiDrawPointer(c.ps, 0, 0, ptr);
  EXPECT_EQ(c.win(3, 3), 0xFF0000u);
  EXPECT_EQ(c.win(20, 3), 0x0000FFu);
  pm_gpiDestroyPointer(ptr);
  EXPECT_EQ(pm_gpiLoadIconFile(""), 0u);
  EXPECT_EQ(pm_gpiLoadIconFile("/nonexistent/a.ico"), 0u);
}

TEST(GpiIcon, MalformedIconFilesFail) {
  auto f = ico(1, {{16, dib(16, 24)}});
  for (size_t n = 0; n < f.size() - 16 * 4 /* the AND mask may be short */; ++n)
    EXPECT_EQ(pm_gpiLoadIcon(f.data(), n), 0u) << "cut at " << n;
  auto bad = f;
  bad[2] = 3;  // type
  EXPECT_EQ(pm_gpiLoadIcon(bad.data(), bad.size()), 0u);
  bad = f;
  bad[4] = 0;  // no images
  EXPECT_EQ(pm_gpiLoadIcon(bad.data(), bad.size()), 0u);
  bad = f;
  bad[6 + 12] = 0xFF;  // image offset beyond the file
  EXPECT_EQ(pm_gpiLoadIcon(bad.data(), bad.size()), 0u);
  bad = f;
  bad[22 + 14] = 16;  // 16 bits per pixel
  EXPECT_EQ(pm_gpiLoadIcon(bad.data(), bad.size()), 0u);
  EXPECT_EQ(pm_gpiLoadIcon(nullptr, 10), 0u);
}

}  // namespace
