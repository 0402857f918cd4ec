// The image readers against netpbm: BMP files of every layout and PCX files
// of two and sixteen colours decode pixel for pixel as bmptopnm and
// pcxtoppm decode them; layouts the readers do not take give no image, and
// so does every kind of broken file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bam_testutil.h"

namespace {

using namespace bamtest;

// Distinct colours, chosen by seed.
std::vector<uint32_t> colours(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint32_t> c;
  while (c.size() < n) {
    uint32_t v = gen() & 0xFFFFFF;
    if (std::find(c.begin(), c.end(), v) == c.end()) c.push_back(v);
  }
  return c;
}

class BamReader : public ::testing::Test {
 protected:
  // A netpbm file made from a picture: `tool` reads the PPM on its input.
  std::string convert(const Picture &p, const std::string &tool, const std::string &name) {
    std::string ppm = dir.path(name + ".ppm"), out = dir.path(name);
    writePpm(ppm, p);
    EXPECT_TRUE(run(tool + " '" + ppm + "' > '" + out + "'")) << tool;
    return out;
  }
  // A file with the given bytes.
  std::string file(const std::string &name, const Bytes &bytes) {
    writeFile(dir.path(name), bytes);
    return dir.path(name);
  }
  Scratch dir;
};

// Each reader's record decodes to the picture the netpbm reader sees.
Picture bmp(const std::string &f) { return pixels(bam_dibPtr(bmp_createDIB(f.c_str())).get()); }
Picture pcx(const std::string &f) { return pixels(bam_dibPtr(pcx_createDIB(f.c_str())).get()); }

// A Windows file with its 40-byte header widened to the 64-byte OS/2 2.x
// one (24 zero bytes more; file size and bits offset follow).
Bytes widened(const Bytes &w) {
  Bytes o = w.substr(0, 14) + w.substr(14, 40) + Bytes(24, '\0') + w.substr(54);
  put32(o, 2, le32(o, 2) + 24);
  put32(o, 10, le32(o, 10) + 24);
  put32(o, 14, 64);
  return o;
}

// A Windows file whose colour table is cut to its first `used` entries,
// with the count in the header (file size and bits offset follow).
Bytes cutColours(const Bytes &w, uint32_t used) {
  uint32_t full = 1u << static_cast<uint8_t>(w[28]);
  Bytes c = w.substr(0, 54 + 4 * used) + w.substr(54 + 4 * full);
  put32(c, 46, used);
  put32(c, 2, static_cast<uint32_t>(c.size()));
  put32(c, 10, 54 + 4 * used);
  return c;
}

// An OS/2 bitmap array holding the given bitmap files; its first header
// gives `arraySize` (40 for OS/2 1.x, 92 for OS/2 2.x).
Bytes bitmapArray(const std::vector<Bytes> &files, uint32_t arraySize) {
  Bytes a;
  for (size_t i = 0; i < files.size(); ++i) {
    Bytes h = "BA" + Bytes(12, '\0');
    put32(h, 2, arraySize);
    size_t next = i + 1 < files.size() ? a.size() + 14 + files[i].size() : 0;
    put32(h, 6, static_cast<uint32_t>(next));
    a += h + files[i];
  }
  return a;
}

TEST_F(BamReader, BmpFilesDecodeAsNetpbmDecodesThem) {
  const Picture two = randomPicture(33, 5, colours(2, 1), 11);
  const Picture sixteen = randomPicture(13, 7, colours(16, 2), 12);
  const Picture many = randomPicture(17, 9, colours(200, 3), 13);
  const Picture five = randomPicture(9, 4, colours(5, 4), 14);
  struct Case {
    const char *what;
    const Picture &pic;
    const char *tool;
    std::function<Bytes(const Bytes &)> edit;  // null: the file as made
  } cases[] = {
      {"Windows 1 bit", two, "ppmtobmp -windows -bpp 1", nullptr},
      {"Windows 4 bits", sixteen, "ppmtobmp -windows -bpp 4", nullptr},
      {"Windows 8 bits", many, "ppmtobmp -windows -bpp 8", nullptr},
      {"OS/2 1.x, 1 bit", two, "ppmtobmp -os2", nullptr},
      {"OS/2 1.x, 4 bits", sixteen, "ppmtobmp -os2", nullptr},
      {"OS/2 1.x, 8 bits", many, "ppmtobmp -os2", nullptr},
      {"colours used below the full count", five, "ppmtobmp -windows -bpp 4",
       [](const Bytes &b) { return cutColours(b, 5); }},
      {"8 bits, 200 colours used", many, "ppmtobmp -windows -bpp 8",
       [](const Bytes &b) { return cutColours(b, 200); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = convert(c.pic, c.tool, "pic.bmp");
    if (c.edit) f = file("edited.bmp", c.edit(readFile(f)));
    Picture want = netpbm("bmptopnm", f, dir);
    ASSERT_EQ(want.px.size(), c.pic.px.size());
    EXPECT_EQ(want, c.pic);
    EXPECT_EQ(bmp(f), want);
  }
}

TEST_F(BamReader, BmpLayoutsWithoutANetpbmWriter) {
  const Picture sixteen = randomPicture(13, 7, colours(16, 5), 21);
  const Picture many = randomPicture(17, 9, colours(200, 6), 22);
  const Picture two = randomPicture(10, 3, colours(2, 7), 23);
  Bytes win4 = readFile(convert(sixteen, "ppmtobmp -windows -bpp 4", "w4.bmp"));
  Bytes win8 = readFile(convert(many, "ppmtobmp -windows -bpp 8", "w8.bmp"));
  Bytes os2v1 = readFile(convert(sixteen, "ppmtobmp -os2", "o4.bmp"));
  Bytes os2Two = readFile(convert(two, "ppmtobmp -os2", "o1.bmp"));
  Bytes badOffset = win8;
  put32(badOffset, 10, 9999);
  const struct {
    const char *what;
    Bytes bytes;
    const Picture &pic;
  } cases[] = {
      {"OS/2 2.x made from a Windows file, 4 bits", widened(win4), sixteen},
      {"OS/2 2.x made from a Windows file, 8 bits", widened(win8), many},
      {"bits taken after the colour table, whatever the offset says", badOffset, many},
      {"OS/2 1.x bitmap array: its first bitmap", bitmapArray({os2v1, os2Two}, 40), sixteen},
      {"OS/2 2.x bitmap array: its first bitmap", bitmapArray({widened(win8), os2Two}, 92), many},
  };
  for (const auto &c : cases) EXPECT_EQ(bmp(file("x.bmp", c.bytes)), c.pic) << c.what;
}

TEST_F(BamReader, OneBitRowsOf33PixelsAreEightBytes) {
  const Picture p = randomPicture(33, 5, colours(2, 8), 31);
  bam_dibPtr d(bmp_createDIB(convert(p, "ppmtobmp -windows -bpp 1", "w1.bmp").c_str()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->bitsLen, 8u * 5);
  // The record has the 12-byte header with 3-byte colour entries.
  EXPECT_EQ(d->infoLen, 12u + 2 * 3);
  EXPECT_EQ(le32(Bytes(reinterpret_cast<const char *>(dib_lpBitmapInfo(d.get())), 4), 0), 12u);
  EXPECT_EQ(dib_hPalette(d.get()), 0u);
  EXPECT_EQ(pixels(d.get()), p);
}

TEST_F(BamReader, PcxFilesDecodeAsNetpbmDecodesThem) {
  const struct {
    const char *what;
    Picture pic;
  } cases[] = {
      {"two colours", randomPicture(35, 4, colours(2, 9), 41)},
      {"two colours, one byte wide", randomPicture(8, 3, colours(2, 10), 42)},
      {"sixteen colours in four planes", randomPicture(21, 6, colours(16, 11), 43)},
      {"nine colours, still four planes", randomPicture(30, 5, colours(9, 12), 44)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = convert(c.pic, "ppmtopcx", "pic.pcx");
    Picture want = netpbm("pcxtoppm", f, dir);
    EXPECT_EQ(want, c.pic);
    EXPECT_EQ(pcx(f), want);
  }
}

TEST_F(BamReader, LayoutsTheReadersDoNotTake) {
  const Picture many = randomPicture(6, 4, colours(100, 13), 51);
  const Picture five = randomPicture(6, 4, colours(5, 14), 52);
  EXPECT_EQ(bmp_createDIB(convert(many, "ppmtobmp -windows -bpp 24", "w24.bmp").c_str()), nullptr);
  EXPECT_EQ(pcx_createDIB(convert(many, "ppmtopcx -8bit", "p8.pcx").c_str()), nullptr);
  EXPECT_EQ(pcx_createDIB(convert(five, "ppmtopcx -packed", "pk.pcx").c_str()), nullptr);
  // Five colours take three planes.
  EXPECT_EQ(pcx_createDIB(convert(five, "ppmtopcx", "p3.pcx").c_str()), nullptr);
  EXPECT_EQ(tif_createDIB(dir.path("p3.pcx").c_str(), nullptr), nullptr);
  EXPECT_EQ(bmp_createDIB(dir.path("missing.bmp").c_str()), nullptr);
  EXPECT_EQ(pcx_createDIB(dir.dir().c_str()), nullptr);
  EXPECT_EQ(bmp_createDIB(nullptr), nullptr);
}

// The version byte 3 means "no palette": the default table stands in for
// the file's. Each pixel's colour index is the place of netpbm's colour in
// the file's palette.
TEST_F(BamReader, PcxVersionThreeTakesTheDefaultTable) {
  static const uint32_t kDefault[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const Picture p = randomPicture(19, 5, colours(16, 15), 61);
  Bytes b = readFile(convert(p, "ppmtopcx", "v5.pcx"));
  Picture viaPalette = netpbm("pcxtoppm", dir.path("v5.pcx"), dir);
  ASSERT_EQ(viaPalette, p);
  for (uint32_t &c : viaPalette.px) {
    int index = -1;
    for (int i = 0; i < 16 && index < 0; ++i) {
      uint32_t rgb = static_cast<uint32_t>(static_cast<uint8_t>(b[16 + 3 * i])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(b[17 + 3 * i])) << 8 |
                     static_cast<uint8_t>(b[18 + 3 * i]);
      if (rgb == c) index = i;
    }
    ASSERT_GE(index, 0);
    c = kDefault[index];
  }
  b[1] = 3;
  EXPECT_EQ(pcx(file("v3.pcx", b)), viaPalette);
}

// A PCX file by hand: one plane of `bpl` bytes per line, the given palette
// colours 0 and 1, and the coded bytes.
Bytes pcxFile(int w, int h, int bpl, const Bytes &coded, int planes = 1) {
  Bytes b(128, '\0');
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 1;
  put16(b, 8, static_cast<uint32_t>(w - 1));
  put16(b, 10, static_cast<uint32_t>(h - 1));
  b[16] = '\x10';  // colour 0: 0x102030
  b[17] = '\x20';
  b[18] = '\x30';
  b[19] = '\xF0';  // colour 1: 0xF0E0D0
  b[20] = '\xE0';
  b[21] = '\xD0';
  b[65] = static_cast<char>(planes);
  put16(b, 66, static_cast<uint32_t>(bpl));
  return b + coded;
}

TEST_F(BamReader, PcxRunsAndTheEndOfTheFile) {
  const uint32_t c0 = 0x102030, c1 = 0xF0E0D0;
  {
    SCOPED_TRACE("a run crossing its line's end gives no image");
    EXPECT_EQ(pcx_createDIB(file("cross.pcx", pcxFile(16, 2, 2, Bytes("\xC3\xAA\xC1\x00", 4))).c_str()),
              nullptr);
    // The same run ending on the line's last byte is fine.
    EXPECT_NE(pcx(file("fits.pcx", pcxFile(16, 2, 2, Bytes("\xC2\xAA\xC2\x00", 4)))), Picture{});
  }
  {
    SCOPED_TRACE("the lines the file does not supply are colour 0");
    // Line 1 is 0xF0 twice; line 2 stops after its first byte, 0x0F.
    Picture got = pcx(file("short.pcx", pcxFile(16, 2, 2, "\xC2\xF0\x0F")));
    std::vector<uint32_t> line1, line2;
    for (int i = 0; i < 16; ++i) line1.push_back(i % 8 < 4 ? c1 : c0);
    for (int i = 0; i < 16; ++i) line2.push_back(i >= 4 && i < 8 ? c1 : c0);
    line1.insert(line1.end(), line2.begin(), line2.end());
    EXPECT_EQ(got, (Picture{16, 2, line1}));
  }
  {
    SCOPED_TRACE("two files decode independently");
    const Picture a = randomPicture(35, 4, colours(2, 16), 71), b = randomPicture(35, 4, colours(2, 17), 72);
    std::string fa = convert(a, "ppmtopcx", "a.pcx"), fb = convert(b, "ppmtopcx", "b.pcx");
    writeFile(fa, readFile(fa) + "\xC9\xFF\xC9\xFF");  // a run left over after the picture
    EXPECT_EQ(pcx(fa), a);
    EXPECT_EQ(pcx(fb), b);
  }
}

TEST_F(BamReader, BrokenFilesGiveNoImage) {
  const Picture p = randomPicture(12, 6, colours(16, 18), 81);
  const Bytes win = readFile(convert(p, "ppmtobmp -windows -bpp 4", "w.bmp"));
  const Bytes os2 = readFile(convert(p, "ppmtobmp -os2", "o.bmp"));
  const Bytes pc = readFile(convert(p, "ppmtopcx", "p.pcx"));
  {
    SCOPED_TRACE("a BMP file cut anywhere");
    for (const Bytes *b : {&win, &os2})
      for (size_t n = 0; n < b->size(); ++n)
        ASSERT_EQ(bmp_createDIB(file("cut.bmp", b->substr(0, n)).c_str()), nullptr) << n;
  }
  {
    SCOPED_TRACE("a PCX file cut inside its header");
    for (size_t n = 0; n < 128; n += 7) ASSERT_EQ(pcx_createDIB(file("cut.pcx", pc.substr(0, n)).c_str()), nullptr);
  }
  auto windows = [&](size_t at, uint32_t v, bool wide = false) {
    Bytes b = win;
    if (wide)
      put32(b, at, v);
    else
      put16(b, at, v);
    return b;
  };
  const struct {
    const char *what;
    Bytes bytes;
  } bmps[] = {
      {"0 planes", windows(26, 0)},
      {"depth 0", windows(28, 0)},
      {"depth 2", windows(28, 2)},
      {"depth 24 with this file", windows(28, 24)},
      {"width 0", windows(18, 0, true)},
      {"height 0", windows(22, 0, true)},
      {"top-down rows", windows(22, static_cast<uint32_t>(-6), true)},
      {"height beyond the file", windows(22, 7, true)},
      {"height near 32 bits", windows(22, 0x7FFFFFFF, true)},
      {"width near 32 bits", windows(18, 0x7FFFFFFF, true)},
      {"width beyond 16 bits", windows(18, 0x10000, true)},
      {"compressed bits", windows(30, 2, true)},
      {"header length 41", windows(14, 41, true)},
      {"file size field 54", windows(2, 54, true)},
      {"not BM", "XY" + win.substr(2)},
      {"an array header of another size", bitmapArray({os2}, 41)},
      {"an array whose header disagrees", bitmapArray({win}, 40)},
  };
  for (const auto &c : bmps) EXPECT_EQ(bmp_createDIB(file("bad.bmp", c.bytes).c_str()), nullptr) << c.what;

  auto pcxWith = [&](size_t at, uint32_t v, bool word = false) {
    Bytes b = pc;
    if (word)
      put16(b, at, v);
    else
      b[at] = static_cast<char>(v);
    return b;
  };
  const struct {
    const char *what;
    Bytes bytes;
  } pcxs[] = {
      {"manufacturer 11", pcxWith(0, 11)},
      {"2 bits per pixel", pcxWith(3, 2)},
      {"0 planes", pcxWith(65, 0)},
      {"2 planes", pcxWith(65, 2)},
      {"bytes per line too small for the width", pcxWith(66, 1, true)},
      {"xmax below xmin", pcxWith(4, 20, true)},
      {"a picture the file cannot fill", pcxWith(10, 0xFFFF, true)},
  };
  for (const auto &c : pcxs) EXPECT_EQ(pcx_createDIB(file("bad.pcx", c.bytes).c_str()), nullptr) << c.what;
  // The intact files read.
  EXPECT_EQ(bmp(file("w.bmp", win)), p);
  EXPECT_EQ(pcx(file("p.pcx", pc)), p);
}

}  // namespace
