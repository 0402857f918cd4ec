// The library's pictures: the staged resource file read back byte by byte,
// each picture decoded by netpbm's bmptopnm against what the window manager
// shows, lookups by name, the contact sheet against its reference, and a
// step type's picture drawn with the raster code of each background.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "pm_refpng.h"
#include "veq/ged.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
  int number;
  const char *name;
  int width, height, bits;
};
const Expected kPictures[] = {
    {1, "comhead", 32, 16, 4},    {2, "comnode", 16, 16, 4},    {3, "comleaf", 16, 16, 4},
    {4, "commain", 32, 16, 4},    {5, "comiter", 16, 16, 4},    {6, "comcond", 16, 16, 4},
    {7, "comsel", 16, 16, 4},     {8, "comproc", 16, 16, 4},    {9, "comsubr", 16, 16, 4},
    {10, "combreak", 16, 16, 4},  {11, "clossave", 52, 39, 4},  {12, "opensave", 52, 39, 4},
    {13, "closdrop", 52, 37, 4},  {14, "opendrop", 52, 37, 4},  {15, "deffunc", 16, 16, 4},
    {16, "defstruc", 16, 16, 4},  {17, "breakpoint", 10, 10, 4}, {18, "cursor", 11, 11, 4},
    {19, "except", 16, 16, 4},    {20, "blnknode", 16, 16, 4},  {21, "main", 16, 16, 4},
    {22, "iter", 16, 16, 4},      {23, "cond", 16, 16, 4},      {24, "select", 16, 16, 4},
    {25, "proc", 16, 16, 4},      {26, "subr", 16, 16, 4},      {27, "break", 16, 16, 4},
    {28, "func", 16, 16, 4},      {29, "struct", 16, 16, 4},    {30, "plus", 7, 7, 4},
    {31, "minus", 7, 7, 4},       {32, "compress", 11, 9, 4},   {33, "move", 16, 32, 8},
};

uint32_t le16(const std::vector<uint8_t> &b, size_t o) { return uint32_t(b[o] | b[o + 1] << 8); }
uint32_t le32(const std::vector<uint8_t> &b, size_t o) { return le16(b, o) | le16(b, o + 2) << 16; }

std::string stageLib() { return std::string(VEQ_STAGE_DIR) + "/lib"; }

std::string scratch(const std::string &what) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  return std::string(rd ? rd : "/tmp") + "/gedpics." + std::to_string(getpid()) + "." + what;
}

// The resources of the staged file by (type, id), read with explicit
// offsets; the test fails on any malformed byte.
struct ResFile {
  std::vector<uint8_t> bytes;
  struct Entry {
    uint32_t type, id;
    size_t offset, size;
  };
  std::vector<Entry> entries;
  void read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 8u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VRES");
    ASSERT_EQ(le16(bytes, 4), 1u);
    const uint32_t n = le16(bytes, 6);
    size_t o = 8;
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_LE(o + 8, bytes.size());
      Entry e{le16(bytes, o), le16(bytes, o + 2), o + 8, le32(bytes, o + 4)};
      ASSERT_LE(e.offset + e.size, bytes.size());
      entries.push_back(e);
      o = e.offset + e.size;
    }
    EXPECT_EQ(o, bytes.size());  // nothing behind the last entry
  }
  std::vector<uint8_t> data(uint32_t type, uint32_t id) const {
    for (const Entry &e : entries)
      if (e.type == type && e.id == id)
        return {bytes.begin() + long(e.offset), bytes.begin() + long(e.offset + e.size)};
    return {};
  }
};

TEST(GedPictures, TheStagedFileHoldsThe33PicturesAndTheirNameTable) {
  ResFile res;
  ASSERT_NO_FATAL_FAILURE(res.read(stageLib() + "/libveqgedp2.res"));
  EXPECT_EQ(res.entries.size(), 34u);
  for (const Expected &x : kPictures) {
    const std::vector<uint8_t> b = res.data(2, uint32_t(x.number));
    ASSERT_GE(b.size(), 54u) << x.name;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size()) << x.name;
    EXPECT_EQ(le32(b, 14), 40u) << x.name;
    EXPECT_EQ(le32(b, 18), uint32_t(x.width)) << x.name;
    EXPECT_EQ(le32(b, 22), uint32_t(x.height)) << x.name;
    EXPECT_EQ(le16(b, 28), uint32_t(x.bits)) << x.name;
  }
  // The name table: number and name per picture, in number order, filling
  // the resource to its end with no closing record.
  const std::vector<uint8_t> t = res.data(9, 999);
  std::vector<uint8_t> want;
  for (const Expected &x : kPictures) {
    want.push_back(uint8_t(x.number));
    want.push_back(0);
    want.insert(want.end(), x.name, x.name + std::strlen(x.name) + 1);
  }
  EXPECT_EQ(t, want);
}

// A netpbm P6 image.
struct Ppm {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
bool readPpm(const std::string &path, Ppm &img) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> img.width >> img.height >> maxval) || magic != "P6" || maxval != 255) return false;
  in.get();
  img.rgb.resize(size_t(img.width) * size_t(img.height) * 3);
  in.read(reinterpret_cast<char *>(img.rgb.data()), std::streamsize(img.rgb.size()));
  return bool(in);
}

class GedPicturesShown : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VEQ_LIBPATH", stageLib().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VEQ_LIBPATH");
    PmTest::TearDown();
  }
};

TEST_F(GedPicturesShown, EachDecodesWithBmptopnmToThePixelsTheWindowManagerShows) {
  ResFile res;
  ASSERT_NO_FATAL_FAILURE(res.read(stageLib() + "/libveqgedp2.res"));
  oscDll module("veqged$$");
  const std::string bmp = scratch("bmp"), ppm = scratch("ppm");
  for (const Expected &x : kPictures) {
    const std::vector<uint8_t> b = res.data(2, uint32_t(x.number));
    {
      std::ofstream out(bmp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    const std::string cmd = "bmptopnm '" + bmp + "' > '" + ppm + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Ppm img;
    ASSERT_TRUE(readPpm(ppm, img)) << x.name;
    ASSERT_EQ(img.width, x.width);
    ASSERT_EQ(img.height, x.height);

    gedBitmap shown(&module, x.name, x.name);
    ASSERT_NE(shown.Handle(), 0u) << x.name;
    EXPECT_EQ(shown.Width(), x.width);
    EXPECT_EQ(shown.Height(), x.height);
    PM_SIZE size{};
    int32_t bits = 0;
    ASSERT_EQ(pm_gpiQueryBitmapSize(shown.Handle(), &size, &bits), 1);
    EXPECT_EQ(bits, x.bits) << x.name;
    cairo_surface_t *s = pm_gpiQueryBitmapSurface(shown.Handle());
    ASSERT_NE(s, nullptr);
    cairo_surface_flush(s);
    const uint8_t *d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int differing = 0, coloured = 0;
    for (int y = 0; y < x.height; ++y)
      for (int px = 0; px < x.width; ++px) {
        uint32_t v;
        std::memcpy(&v, d + y * stride + 4 * px, 4);
        const uint8_t *p = &img.rgb[(size_t(y) * size_t(x.width) + size_t(px)) * 3];
        const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        if ((v & 0xFFFFFF) != want) ++differing;
        if (want != 0xFFFFFF) ++coloured;
      }
    EXPECT_EQ(differing, 0) << x.name;
    EXPECT_GT(coloured, 0) << x.name << " is blank";
  }
  fs::remove(bmp);
  fs::remove(ppm);
}

TEST_F(GedPicturesShown, ANameAskedTwiceGivesOneBitmapAndOtherLetterCaseNone) {
  gedDescription desc;
  desc.Parse(
      "A:class=node;bitmap=veqged$$.main;nid=1\n"
      "B:class=leaf;bitmap=veqged$$.main;nid=2\n"
      "C:class=leaf;bitmap=veqged$$.MAIN;nid=3\n"
      "Mark:class=bitmap;org=dll;name=breakpoint;dll=veqged$$.dll\n"
      "Mark:class=bitmap;org=dll;name=cursor;dll=veqged$$.dll\n");
  gedBMList &bitmaps = desc.bitmaps;
  gedStepDef *a = desc.defs.StepDef("A"), *b = desc.defs.StepDef("B"), *c = desc.defs.StepDef("C");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(a->bitmap, nullptr);
  EXPECT_EQ(a->bitmap, b->bitmap);
  EXPECT_NE(a->bitmap->Handle(), 0u);
  // The bitmap lines are read first: their module ("veqged$$.dll") serves
  // the later references to the same module.
  EXPECT_STREQ(a->bitmap->Reference(), "veqgedp2.dll.main");
  // The module has no picture "MAIN": the bitmap stays without pixels.
  ASSERT_NE(c->bitmap, nullptr);
  EXPECT_NE(c->bitmap, a->bitmap);
  EXPECT_EQ(c->bitmap->Handle(), 0u);
  // The second "Mark" is the first one: the breakpoint.
  gedBitmap *mark = bitmaps.Bitmap("Mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Width(), 10);
  EXPECT_EQ(bitmaps.Bitmap("mark"), nullptr);
}

TEST_F(GedPicturesShown, ModuleNamesWithAPathAreRefused) {
  // Resource files are looked for by module name only: a name with a
  // directory, a drive or ".." gives a picture without pixels, even where
  // the path would lead to the library's own file.
  const std::string lib = stageLib();
  struct {
    std::string line;
    bool pixels;
  } cases[] = {
      {"P:class=bitmap;org=dll;name=main;dll=veqged$$.dll", true},
      {"P:class=bitmap;org=dll;name=main;dll=" + lib + "/veqged$$.dll", false},
      {"P:class=bitmap;org=dll;name=main;dll=..\\lib\\veqged$$.dll", false},
      {"P:class=bitmap;org=dll;name=main;dll=c:veqged$$.dll", false},
      {"P:class=bitmap;org=dll;name=main;dll=../veqged$$", false},
  };
  for (const auto &c : cases) {
    gedDescription desc;
    desc.Parse((c.line + "\n").c_str());
    gedBitmap *b = desc.bitmaps.Bitmap("P");
    const bool shown = b && b->Handle() != 0;
    EXPECT_EQ(shown, c.pixels) << c.line;
  }
}

TEST(GedPictures, TheContactSheetIsTheReference) {
  const std::string got = scratch("sheet.png"), res = scratch("res");
  const std::string ref = std::string(VEQ_TEST_DATA) + "/gedpics.png";
  const std::string program = std::string(VEQ_STAGE_DIR) + "/../tools/gedpics";
  const std::string cmd = "'" + program + "' '" + res + "' --sheet '" + got + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The tool writes what the build staged.
  std::ifstream a(res, std::ios::binary), b(stageLib() + "/libveqgedp2.res", std::ios::binary);
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
  fs::remove(res);
  if (pm_refUpdate()) {
    fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
    fs::remove(got);
    GTEST_SKIP() << "reference written: " << ref;
  }
  pm_expectLikeReference(got, ref, scratch("sheet.diff.png"));
}

// One channel value of a raster operation: bit i of the result is bit
// (P << 2 | S << 1 | D) of the operation's Boolean function.
uint32_t applyRop(uint32_t f, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 24; ++i) {
    const uint32_t k = (p >> i & 1) << 2 | (s >> i & 1) << 1 | (d >> i & 1);
    r |= (f >> k & 1) << i;
  }
  return r;
}

TEST_F(GedPicturesShown, AStepTypePictureIsDrawnWithTheRasterCodeOfItsBackground) {
  PM_HWND win = top(0, 0, 40, 40);
  ASSERT_NE(win, 0u);
  drain();
  oscDll module("veqged$$");
  gedBitmap picture(&module, "main", "main");
  ASSERT_NE(picture.Handle(), 0u);
  cairo_surface_t *src = pm_gpiQueryBitmapSurface(picture.Handle());
  cairo_surface_flush(src);
  const uint8_t *sd = cairo_image_surface_get_data(src);
  const int sstride = cairo_image_surface_get_stride(src);
  struct {
    uint32_t back;
    uint32_t function;  // the Boolean function of the code chosen
    uint32_t brush;
  } cases[] = {
      {0xFFFFFF, 0x88, 0xFFFFFF},  // white: S and D
      {0xC8C8E6, 0xFB, 0xC8C8E6},  // light
      {0x000080, 0xF9, 0x000080},  // dark: 0xF90845
      {0xC0C0C0, 0x8B, 0xC0C0C0},  // pale grey: 0x8B0666
      {0x808080, 0xB9, 0x808080},  // grey: 0xB906E6, dark grey brush
      {0x202020, 0xBB, 0x202020},  // another grey
  };
  for (const auto &c : cases) {
    oscStandardPS ps(win);
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_RGB, 0, 0, nullptr);
    pm_gpiSetBackColor(ps.Handle(), int32_t(c.back));
    PM_RECT all{0, 0, 40, 40};
    pm_gpiFillRect(ps.Handle(), &all, int32_t(c.back));
    gedStepTypeNode type("T");
    type.bitmap = &picture;
    gedStepDef def("D", &type, nullptr, nullptr, 1);
    EXPECT_EQ(def.Draw(win, ps, 0, 0), 0);
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        uint32_t s;
        std::memcpy(&s, sd + y * sstride + 4 * x, 4);
        // Window coordinates count from the bottom.
        const uint32_t got = pm_headlessPixel(win, x, 39 - y) & 0xFFFFFF;
        const uint32_t want = applyRop(c.function, c.brush, s & 0xFFFFFF, c.back);
        if (got != want) ++differing;
      }
    EXPECT_EQ(differing, 0) << std::hex << c.back;
  }
}

}  // namespace
