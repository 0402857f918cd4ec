// Bitmaps: the bitmap file variants decode to the expected pixels, malformed
// files fail cleanly, memory presentation spaces and raster operations.
#include <cstring>

#include "gpi_test_util.h"

using gpitest::Canvas;
using gpitest::put16;
using gpitest::put32;

namespace {

// A 3 x 2 test picture, top row first.
const uint32_t kColour[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0xFFFFFF, 0x808000}};
const uint32_t kMono[2][3] = {{0x000000, 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0x000000, 0xFFFFFF}};

struct Spec {
  int header;  // 12, 40 or 64
  int bits;    // 1, 4, 8, 24
  bool topDown = false;
  bool array = false;   // "BA" bitmap array around it
  int gap = 0;          // bytes between the colour table and the bits (offset used)
};

// Information block (header + colour table) of the test picture.
std::vector<uint8_t> info_block(const Spec &s, std::vector<uint32_t> &palette) {
  const auto &pic = s.bits == 1 ? kMono : kColour;
  palette.clear();
  if (s.bits <= 8) {
    for (auto &row : pic)
      for (uint32_t c : row)
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    palette.resize(size_t(1) << s.bits, 0x010203);
  }
  std::vector<uint8_t> v;
  if (s.header == 12) {
    put32(v, 12);
    put16(v, 3);
    put16(v, 2);
    put16(v, 1);
    put16(v, s.bits);
  } else {
    put32(v, s.header);
    put32(v, 3);
    put32(v, s.topDown ? uint32_t(-2) : 2);
    put16(v, 1);
    put16(v, s.bits);
    put32(v, 0);  // compression
    put32(v, 0);  // image size
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);  // colours used: all
    put32(v, 0);
    v.resize(s.header, 0);
  }
  for (uint32_t c : palette) {
    v.push_back(uint8_t(c));
    v.push_back(uint8_t(c >> 8));
    v.push_back(uint8_t(c >> 16));
    if (s.header != 12) v.push_back(0);
  }
  return v;
}

std::vector<uint8_t> bits_of(const Spec &s, const std::vector<uint32_t> &palette) {
  const auto &pic = s.bits == 1 ? kMono : kColour;
  size_t row = ((3 * s.bits + 31) / 32) * 4;
  std::vector<uint8_t> v;
  for (int r = 0; r < 2; ++r) {
    int picRow = s.topDown ? r : 1 - r;  // bottom-up unless top-down
    std::vector<uint8_t> line(row, 0);
    for (int x = 0; x < 3; ++x) {
      uint32_t c = pic[picRow][x];
      if (s.bits == 24) {
        line[x * 3] = uint8_t(c);
        line[x * 3 + 1] = uint8_t(c >> 8);
        line[x * 3 + 2] = uint8_t(c >> 16);
        continue;
      }
      uint32_t idx = uint32_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
      if (s.bits == 8) line[x] = uint8_t(idx);
      if (s.bits == 4) line[x / 2] |= uint8_t(idx << (x % 2 ? 0 : 4));
      if (s.bits == 1) line[x / 8] |= uint8_t(idx << (7 - x % 8));
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

std::vector<uint8_t> bmp_file(const Spec &s) {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> info = info_block(s, palette), bits = bits_of(s, palette);
  std::vector<uint8_t> f;
  size_t base = s.array ? 14 : 0;
  if (s.array) {
    f.push_back('B');
    f.push_back('A');
    put32(f, 40);
    put32(f, 0);
    put16(f, 0);
    put16(f, 0);
  }
  size_t off = base + 14 + info.size() + s.gap;
  f.push_back('B');
  f.push_back('M');
  put32(f, uint32_t(off + bits.size()));
  put16(f, 0);
  put16(f, 0);
  put32(f, uint32_t(off));
  f.insert(f.end(), info.begin(), info.end());
  f.insert(f.end(), size_t(s.gap), 0xEE);
  f.insert(f.end(), bits.begin(), bits.end());
  return f;
}

// The bitmap's pixels, top row first.
std::vector<uint32_t> pixels_of(PM_HBM bmp) {
  cairo_surface_t *s = pm_gpiQueryBitmapSurface(bmp);
  std::vector<uint32_t> out;
  if (!s) return out;
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(s) +
                                                 y * cairo_image_surface_get_stride(s))[x] &
                    0xFFFFFF);
  return out;
}

std::vector<uint32_t> expected(int bits) {
  const auto &pic = bits == 1 ? kMono : kColour;
  return {pic[0][0], pic[0][1], pic[0][2], pic[1][0], pic[1][1], pic[1][2]};
}

TEST(GpiBitmap, FileVariantsDecodeToThePicture) {
  std::vector<Spec> specs;
  for (int header : {12, 40, 64})
    for (int bits : {1, 4, 8, 24}) specs.push_back(Spec{header, bits});
  specs.push_back(Spec{40, 24, true});         // top-down rows
  specs.push_back(Spec{64, 8, true});
  specs.push_back(Spec{12, 4, false, true});   // first bitmap of an array
  specs.push_back(Spec{40, 8, false, false, 6});  // bits where the offset says
  for (const Spec &s : specs) {
    SCOPED_TRACE(testing::Message() << "header " << s.header << " bits " << s.bits << " topDown "
                                    << s.topDown << " array " << s.array << " gap " << s.gap);
    std::vector<uint8_t> f = bmp_file(s);
    PM_HBM bmp = pm_gpiLoadBitmapBmp(f.data(), f.size());
    ASSERT_NE(bmp, 0u);
    PM_SIZE sz;
    int32_t bits = 0;
    ASSERT_EQ(pm_gpiQueryBitmapSize(bmp, &sz, &bits), 1);
    EXPECT_EQ(sz.cx, 3);
    EXPECT_EQ(sz.cy, 2);
    EXPECT_EQ(bits, s.bits);
    EXPECT_EQ(pixels_of(bmp), expected(s.bits));
    EXPECT_EQ(pm_gpiDeleteBitmap(bmp), 1);
  }
}

TEST(GpiBitmap, InformationBlockAndBitsMakeABitmap) {
  // the form the image readers keep: 64-byte header and 4-byte colour entries
  Spec s{64, 4};
  std::vector<uint32_t> palette;
  std::vector<uint8_t> info = info_block(s, palette), bits = bits_of(s, palette);
  PM_HBM bmp = pm_gpiCreateBitmap(info.data(), info.size(), bits.data(), bits.size());
  ASSERT_NE(bmp, 0u);
  EXPECT_EQ(pixels_of(bmp), expected(4));
  pm_gpiDeleteBitmap(bmp);
  EXPECT_EQ(pm_gpiCreateBitmap(info.data(), info.size(), bits.data(), bits.size() - 1), 0u);
  EXPECT_EQ(pm_gpiCreateBitmap(info.data(), info.size() - 1, bits.data(), bits.size()), 0u);
  EXPECT_EQ(pm_gpiCreateBitmap(nullptr, 0, nullptr, 0), 0u);
}

TEST(GpiBitmap, MalformedFilesFail) {
  for (const Spec &s : {Spec{12, 1}, Spec{40, 24}, Spec{64, 8}, Spec{12, 4, false, true}}) {
    std::vector<uint8_t> f = bmp_file(s);
    for (size_t n = 0; n < f.size(); ++n)
      EXPECT_EQ(pm_gpiLoadBitmapBmp(f.data(), n), 0u) << "header " << s.header << " cut at " << n;
  }
  struct {
    size_t offset;  // in the 40-byte header, after the 14-byte file header
    uint32_t value;
    int width;
  } bad[] = {
      {14 + 14, 16, 2},       // 16 bits per pixel
      {14 + 16, 1, 4},        // compressed
      {14 + 12, 2, 2},        // two planes
      {14 + 4, 0, 4},         // width 0
      {14 + 4, 0x7FFFFFFF, 4},  // width beyond any size
      {14 + 32, 300, 4},      // more colours than 8 bits give
      {14 + 0, 41, 4},        // unknown header length
      {0, 'X', 1},            // not a bitmap file
  };
  for (auto &b : bad) {
    std::vector<uint8_t> f = bmp_file(Spec{40, 8});
    for (int i = 0; i < b.width; ++i) f[b.offset + i] = uint8_t(b.value >> (8 * i));
    EXPECT_EQ(pm_gpiLoadBitmapBmp(f.data(), f.size()), 0u) << "offset " << b.offset;
  }
  EXPECT_EQ(pm_gpiLoadBitmapFile("/nonexistent/x.bmp"), 0u);
  EXPECT_EQ(pm_gpiLoadBitmapFile("/"), 0u);  // a directory
}

TEST(GpiBitmap, RasterOperationsCombineSourcePatternAndDestination) {
  // source pixel 0x0F0F0F onto destination 0x00FF33, pattern (colour) red
  const uint32_t S = 0x0F0F0F, D = 0x00FF33, P = 0xFF0000;
  struct {
    uint32_t rop, want;
  } cases[] = {
      {ROP_SRCCOPY, S},          {ROP_SRCAND, S & D},
      {ROP_SRCPAINT, S | D},     {ROP_SRCINVERT, S ^ D},
      {ROP_SRCERASE, S & ~D & 0xFFFFFF}, {ROP_NOTSRCCOPY, ~S & 0xFFFFFF},
      {ROP_NOTSRCERASE, ~(S | D) & 0xFFFFFF}, {ROP_MERGECOPY, P & S},
      {ROP_MERGEPAINT, (~S | D) & 0xFFFFFF}, {ROP_PATCOPY, P},
      {ROP_PATINVERT, P ^ D},    {ROP_DSTINVERT, ~D & 0xFFFFFF},
      {ROP_PATPAINT, (P | ~S | D) & 0xFFFFFF}, {ROP_ZERO, 0},
      {ROP_ONE, 0xFFFFFF},
  };
  PM_HBM src = pm_gpiCreateBitmapSized(2, 2);
  PM_HPS mem = pm_gpiCreateMemoryPS();
  ASSERT_EQ(pm_gpiSetBitmap(mem, src), 0u);
  pm_gpiCreateLogColorTable(mem, 0, LCOLF_RGB, 0, 0, nullptr);
  PM_RECT all{0, 0, 2, 2};
  pm_gpiFillRect(mem, &all, int32_t(S));
  for (auto &k : cases) {
    Canvas c(4, 4, D);
    pm_gpiSetColor(c.ps, CLR_RED);
    PM_RECT t{1, 1, 3, 3};
    ASSERT_EQ(pm_gpiDrawBitmap(c.ps, src, &t, k.rop), 1);
    EXPECT_EQ(c.win(1, 1), k.want) << std::hex << k.rop;
    EXPECT_EQ(c.win(2, 2), k.want) << std::hex << k.rop;
    EXPECT_EQ(c.win(0, 0), D) << std::hex << k.rop;
    EXPECT_EQ(c.win(3, 3), D) << std::hex << k.rop;
  }
  EXPECT_EQ(pm_gpiDeleteBitmap(src), 0);  // selected: refused
  EXPECT_EQ(pm_gpiSetBitmap(mem, 0), src);
  EXPECT_EQ(pm_gpiDeleteBitmap(src), 1);
  pm_gpiDestroyPS(mem);
}

TEST(GpiBitmap, TernaryCodesActAsTheirBitsSixteenToTwentyThree) {
  // Each 24-bit code on all eight black/white pattern/source/destination
  // combinations gives bit P*4+S*2+D of its byte 16..23, not of its low byte.
  struct {
    uint32_t code;
    uint8_t op;
  } codes[] = {{0x8B0666, 0x8B}, {0xB906E6, 0xB9}, {0xF90845, 0xF9}, {0xCC0020, 0xCC}, {0x5A0049, 0x5A}};
  for (auto &k : codes) {
    for (int p = 0; p < 2; ++p)
      for (int s = 0; s < 2; ++s)
        for (int d = 0; d < 2; ++d) {
          PM_HBM src = pm_gpiCreateBitmapSized(2, 2);
          PM_HPS mem = pm_gpiCreateMemoryPS();
          ASSERT_EQ(pm_gpiSetBitmap(mem, src), 0u);
          pm_gpiCreateLogColorTable(mem, 0, LCOLF_RGB, 0, 0, nullptr);
          PM_RECT all{0, 0, 2, 2};
          pm_gpiFillRect(mem, &all, s ? 0xFFFFFF : 0);
          Canvas c(4, 4, d ? 0xFFFFFF : 0);
          pm_gpiSetColor(c.ps, p ? CLR_WHITE : CLR_BLACK);
          PM_RECT t{1, 1, 3, 3};
          ASSERT_EQ(pm_gpiDrawBitmap(c.ps, src, &t, k.code), 1);
          uint32_t want = (k.op >> (p * 4 + s * 2 + d)) & 1 ? 0xFFFFFFu : 0u;
          EXPECT_EQ(c.win(1, 1), want) << std::hex << k.code << " P" << p << " S" << s << " D" << d;
          pm_gpiSetBitmap(mem, 0);
          pm_gpiDeleteBitmap(src);
          pm_gpiDestroyPS(mem);
        }
  }
  // Above 24 bits: refused, nothing drawn.
  Canvas c(4, 4, 0x123456);
  PM_RECT t{0, 0, 4, 4};
  EXPECT_EQ(pm_gpiBitBlt(c.ps, 0, &t, nullptr, 0x1000000u | ROP_ONE), 0);
  EXPECT_EQ(pm_gpiBitBlt(c.ps, 0, &t, nullptr, 0xFFFFFFFFu), 0);
  EXPECT_EQ(c.win(1, 1), 0x123456u);
}

TEST(GpiBitmap, MemoryPSCapturesAndRestoresAWindowArea) {
  Canvas c(10, 10);
  pm_gpiSetColor(c.ps, CLR_BLUE);
  PM_POINT a{2, 2}, b{4, 3};
  pm_gpiMove(c.ps, &a);
  pm_gpiBox(c.ps, DRO_FILL, &b, 0, 0);

  PM_HBM bmp = pm_gpiCreateBitmapSized(4, 3);
  PM_HPS mem = pm_gpiCreateMemoryPS();
  ASSERT_EQ(pm_gpiSetBitmap(mem, bmp), 0u);
  PM_HPS mem2 = pm_gpiCreateMemoryPS();
  EXPECT_EQ(pm_gpiSetBitmap(mem2, bmp), PM_HBM_ERROR);  // selected elsewhere
  EXPECT_EQ(pm_gpiSetBitmap(c.ps, bmp), PM_HBM_ERROR);  // not a memory PS
  PM_SIZE sz;
  pm_gpiQueryPSSize(mem, &sz);
  EXPECT_EQ(sz.cx, 4);
  EXPECT_EQ(sz.cy, 3);

  // save the window area (1, 1)-(5, 4) into the bitmap
  PM_RECT whole{0, 0, 4, 3}, area{1, 1, 5, 4};
  ASSERT_EQ(pm_gpiBitBlt(mem, c.ps, &whole, &area, ROP_SRCCOPY), 1);
  PM_POINT in{1, 1}, out{0, 0};
  EXPECT_EQ(pm_gpiQueryPel(mem, &in), 0x0000FF);
  EXPECT_EQ(pm_gpiQueryPel(mem, &out), 0xFFFFFF);
  // overwrite the window, then put the area back
  PM_RECT wall{0, 0, 10, 10};
  pm_gpiFillRect(c.ps, &wall, CLR_BLACK);
  ASSERT_EQ(pm_gpiBitBlt(c.ps, mem, &area, nullptr, ROP_SRCCOPY), 1);
  EXPECT_EQ(c.win(2, 2), 0x0000FFu);
  EXPECT_EQ(c.win(4, 3), 0x0000FFu);
  EXPECT_EQ(c.win(1, 1), 0xFFFFFFu);
  EXPECT_EQ(c.win(5, 4), 0u);  // outside the restored area

  // stretched to twice the size
  Canvas big(8, 6, 0);
  PM_RECT twice{0, 0, 8, 6};
  ASSERT_EQ(pm_gpiDrawBitmap(big.ps, bmp, &twice, ROP_SRCCOPY), 1);
  EXPECT_EQ(big.win(2, 2), 0x0000FFu);
  EXPECT_EQ(big.win(7, 5), 0x0000FFu);
  EXPECT_EQ(big.win(1, 1), 0xFFFFFFu);
  pm_gpiDestroyPS(mem);  // releases the bitmap
  EXPECT_EQ(pm_gpiSetBitmap(mem2, bmp), 0u);
  pm_gpiDestroyPS(mem2);
  EXPECT_EQ(pm_gpiDeleteBitmap(bmp), 1);
}

TEST(GpiBitmap, OverlappingCopyInOneWindowScrolls) {
  Canvas c(6, 1);
  pm_gpiCreateLogColorTable(c.ps, 0, LCOLF_RGB, 0, 0, nullptr);
  for (int x = 0; x < 6; ++x) {
    pm_gpiSetColor(c.ps, x * 0x10);
    PM_POINT p{x, 0};
    pm_gpiSetPel(c.ps, &p);
  }
  PM_RECT t{1, 0, 6, 1}, s{0, 0, 5, 1};
  ASSERT_EQ(pm_gpiBitBlt(c.ps, c.ps, &t, &s, ROP_SRCCOPY), 1);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.win(x, 0), uint32_t((x - 1) * 0x10)) << x;
  // a source operation without a source is refused
  EXPECT_EQ(pm_gpiBitBlt(c.ps, 0, &t, nullptr, ROP_SRCCOPY), 0);
  EXPECT_EQ(pm_gpiBitBlt(c.ps, 0, &t, nullptr, ROP_DSTINVERT), 1);
}

}  // namespace
