// Bitmaps, icons, points, regions and brushes: bitmaps of a library by name
// (name table first, then the number), the library's resource file, icons
// from ".ico" files along VEQ_EXTPATH or from libraries, regions given
// top-down, bitmaps made from bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "osd_resbytes.h"
#include "osd_testutil.h"
#include "veq/com.h"
#include "veq/env.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

using osdtest::Bytes;
using osdtest::bitmapFile;
using osdtest::infoHeader;
using osdtest::put16;
using osdtest::put32;
using osdtest::resourceFile;
using Res = osdtest::ResEntry;
constexpr uint16_t kPointer = 1, kBitmap = 2, kRawData = 9;

// An icon file with one 2 x 2 24-bit image.
Bytes iconFile() {
  Bytes image = infoHeader(2, 4, 24);  // doubled height: image and mask
  image += Bytes(8, '\x10');            // two rows of 2 pixels, padded to 8
  image += Bytes(8, '\0');              // AND mask: two rows of 4 bytes
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, 1);
  b += static_cast<char>(2);
  b += static_cast<char>(2);
  b += static_cast<char>(0);
  b += static_cast<char>(0);
  put16(b, 1);
  put16(b, 24);
  put32(b, static_cast<uint32_t>(image.size()));
  put32(b, 6 + 16);
  return b + image;
}

// A name table: u16 id and the name with its NUL for each entry.
Bytes nameTable(const std::vector<std::pair<uint16_t, std::string>> &entries) {
  Bytes b;
  for (auto &[id, name] : entries) {
    put16(b, id);
    b += name;
    b += '\0';
  }
  return b;
}

// A library of its own in a scratch directory, with the given resource
// file beside it (none when res is empty).
class ResLib {
 public:
  explicit ResLib(const Bytes &res) {
    so_ = dir_.path("libbmps.so");
    std::filesystem::copy_file(OSD_GEDLIB, so_);
    if (!res.empty()) osdtest::writeFile(dir_.path("libbmps.res"), res);
    mod_ = osd_lib_load(so_.c_str());
  }
  ~ResLib() {
    if (mod_) osd_lib_free(mod_);
  }
  OSD_HMODULE mod() const { return mod_; }
  const std::string &path() const { return so_; }
  const osdtest::Scratch &dir() const { return dir_; }

 private:
  osdtest::Scratch dir_;
  std::string so_;
  OSD_HMODULE mod_ = nullptr;
};

// Width of the bitmap loaded for `name`, 0 when none loaded.
int32_t widthOf(OSD_HMODULE mod, const char *name) {
  PM_HBM bmp = osd_bitmap_load(mod, name, 0);
  if (!bmp) return 0;
  PM_SIZE size{};
  pm_gpiQueryBitmapSize(bmp, &size, nullptr);
  osd_bitmap_delete(bmp);
  return size.cx;
}

// Bitmaps 10, 11 and 12 are 10, 11 and 12 pixels wide.
std::vector<Res> bitmaps() {
  return {{kBitmap, 10, bitmapFile(10)}, {kBitmap, 11, bitmapFile(11)},
          {kBitmap, 12, bitmapFile(12)}};
}

TEST(OsdBitmap, NameTableFirstThenTheNumber) {
  auto res = bitmaps();
  res.push_back({kRawData, 1, nameTable({{10, "LOGO"}, {11, "BACK"}})});
  ResLib lib(resourceFile(res));
  ASSERT_NE(lib.mod(), nullptr);
  struct Case {
    const char *name;
    int32_t width;
  } cases[] = {
      {"BACK", 11}, {"LOGO", 10}, {"12", 12}, {"11", 11},
      {"NONE", 0},   // bitmap 0, which this library does not have
      {"back", 0},   // names match exactly
      {"LOG", 0},    {"12x", 0}, {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(widthOf(lib.mod(), c.name), c.width) << c.name;
  EXPECT_EQ(osd_bitmap_load(nullptr, "BACK", 0), 0u);
  EXPECT_EQ(osd_bitmap_load(lib.mod(), nullptr, 0), 0u);
}

TEST(OsdBitmap, NameTableRules) {
  {
    SCOPED_TRACE("table 999 when there is no table 1; a name maps to bitmap 0");
    auto res = bitmaps();
    res.push_back({kBitmap, 0, bitmapFile(7)});
    res.push_back({kRawData, 999, nameTable({{12, "BACK"}})});
    ResLib lib(resourceFile(res));
    EXPECT_EQ(widthOf(lib.mod(), "BACK"), 12);
    EXPECT_EQ(widthOf(lib.mod(), "NONE"), 7);
  }
  {
    SCOPED_TRACE("table 1 wins over table 999");
    auto res = bitmaps();
    res.push_back({kRawData, 999, nameTable({{12, "BACK"}})});
    res.push_back({kRawData, 1, nameTable({{10, "BACK"}})});
    ResLib lib(resourceFile(res));
    EXPECT_EQ(widthOf(lib.mod(), "BACK"), 10);
  }
  {
    SCOPED_TRACE("an empty name ends the table, so does a name without NUL");
    auto res = bitmaps();
    Bytes t = nameTable({{10, "LOGO"}, {0, ""}, {11, "BACK"}});
    put16(t, 12);
    t += "TAIL";  // no NUL: cut short by the end of the resource
    res.push_back({kRawData, 1, t});
    ResLib lib(resourceFile(res));
    EXPECT_EQ(widthOf(lib.mod(), "LOGO"), 10);
    EXPECT_EQ(widthOf(lib.mod(), "BACK"), 0);
    EXPECT_EQ(widthOf(lib.mod(), "TAIL"), 0);
  }
}

TEST(OsdBitmap, AnUnreadableResourceFileGivesNothing) {
  Bytes good = resourceFile(bitmaps());
  Bytes badVersion = good;
  badVersion[4] = 2;
  Bytes twice = resourceFile({{kBitmap, 12, bitmapFile(12)}, {kBitmap, 12, bitmapFile(5)}});
  const std::pair<const char *, Bytes> files[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"bytes after the last entry", good + "x"},
      {"another version", badVersion},
      {"a resource twice", twice},
      {"not a resource file", "BM" + good},
      {"header only", "VRES"},
  };
  for (auto &[what, bytes] : files) {
    ResLib lib(bytes);
    EXPECT_EQ(widthOf(lib.mod(), "12"), 0) << what;
  }
  ResLib none("");
  ASSERT_NE(none.mod(), nullptr);
  EXPECT_EQ(widthOf(none.mod(), "12"), 0);
  ResLib fine(good);
  EXPECT_EQ(widthOf(fine.mod(), "12"), 12);
}

TEST(OsdIcon, IsDotIco) {
  const std::pair<const char *, int> cases[] = {
      {"APP.ICO", 1}, {"a.b.Ico", 1}, {"x.iCo", 1},      {"app.icon", 0}, {"xico", 0},
      {"icon", 0},    {"app.ico.bak", 0}, {".ico", 0}, {"", 0},          {"a.ico/", 0},
  };
  for (auto &[name, want] : cases) EXPECT_EQ(osd_icon_isDotIco(name), want) << name;
  EXPECT_EQ(osd_icon_isDotIco(nullptr), 0);
}

using osdtest::ExtPathCtx;

TEST(OsdIcon, FromAFileAlongTheExtensionPath) {
  osdtest::Scratch a, b;
  osdtest::writeFile(b.path("APP.ICO"), iconFile());
  ExtPathCtx ctx(a.dir() + ";" + b.dir());
  PM_HPTR icon = osd_icon_load(ctx.get(), 0, "APP.ICO", 0);
  ASSERT_NE(icon, 0u);
  PM_POINTERINFO info{};
  ASSERT_EQ(pm_gpiQueryPointerInfo(icon, &info), 1);
  EXPECT_EQ(info.cx, 2);
  EXPECT_EQ(info.cy, 2);
  EXPECT_EQ(osd_icon_free(icon), 1);
  // An absolute name is taken as it is.
  icon = osd_icon_load(ctx.get(), 0, b.path("APP.ICO").c_str(), 0);
  EXPECT_NE(icon, 0u);
  osd_icon_free(icon);
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, "MISSING.ICO", 0), 0u);
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, (a.dir() + "/MISSING.ICO").c_str(), 0), 0u);
  // A path longer than the 99 characters the search has room for.
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, ("/" + std::string(120, 'd') + "/A.ICO").c_str(), 0), 0u);
}

TEST(OsdIcon, FromALibrarysPointerResource) {
  ResLib lib(resourceFile({{kPointer, 5, iconFile()}, {kBitmap, 5, bitmapFile(3)}}));
  ExtPathCtx ctx(lib.dir().dir());
  PM_HPTR icon = osd_icon_load(ctx.get(), 0, "BMPS.DLL", 5);
  ASSERT_NE(icon, 0u);
  osd_icon_free(icon);
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, "bmps", 6), 0u);
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, "nosuchlibrary", 5), 0u);
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, nullptr, 5), 0u);
  // The library is named, never given as a path: its code never runs.
  EXPECT_EQ(osd_icon_load(ctx.get(), 0, lib.path().c_str(), 5), 0u);
}

// A resource file read as data: found by the library's name along
// VEQ_EXTPATH, then along VEQ_LIBPATH; names that could leave those
// directories are refused.
TEST(OsdResFile, FoundByNameAndReadAsData) {
  osdtest::Scratch ext, lib;
  osdtest::writeFile(ext.path("libmods.res"), resourceFile({{kBitmap, 3, bitmapFile(3)}}));
  osdtest::writeFile(lib.path("libmods.res"), resourceFile({{kBitmap, 3, bitmapFile(4)}}));
  osdtest::writeFile(lib.path("libonlylib.res"), resourceFile({{kRawData, 7, "abc"}}));
  osdtest::writeFile(lib.path("libgedp2.res"), resourceFile({{kRawData, 7, ""}}));
  osdtest::writeFile(lib.path("libbroken.res"), "VRES");
  setenv("VEQ_LIBPATH", lib.dir().c_str(), 1);
  ExtPathCtx ctx("/nonexistent;" + ext.dir());
  const struct {
    const char *name;
    std::string path;  // empty: none opened
  } cases[] = {
      {"mods", ext.path("libmods.res")},  // VEQ_EXTPATH first
      {"MODS.DLL", ext.path("libmods.res")},
      {"onlylib", lib.path("libonlylib.res")},
      {"ged$$", lib.path("libgedp2.res")},
      {"broken", ""},
      {"missing", ""},
      {"", ""},
      {"sub/mods", ""},
      {"..\\mods", ""},
      {"C:mods", ""},
      {"a..b", ""},
  };
  for (const auto &c : cases) {
    OSD_RESFILE *f = osd_res_open(ctx.get(), c.name);
    EXPECT_EQ(f ? std::string(osd_res_path(f)) : std::string(), c.path) << c.name;
    osd_res_close(f);
    // Found without reading: the same file, also when it is malformed.
    char buf[512];
    const char *found = osd_res_find(ctx.get(), c.name, buf, sizeof buf);
    EXPECT_EQ(found ? std::string(found) : std::string(),
              std::string(c.name) == "broken" ? lib.path("libbroken.res") : c.path)
        << c.name;
  }
  char tiny[8];
  EXPECT_EQ(osd_res_find(ctx.get(), "mods", tiny, sizeof tiny), nullptr);
  EXPECT_EQ(osd_res_open(ctx.get(), nullptr), nullptr);

  OSD_RESFILE *f = osd_res_open(ctx.get(), "onlylib");
  ASSERT_NE(f, nullptr);
  uint32_t len = 9;
  const void *data = osd_res_data(f, kRawData, 7, &len);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char *>(data), len), "abc");
  EXPECT_EQ(osd_res_data(f, kRawData, 8, &len), nullptr);
  EXPECT_EQ(len, 0u);
  osd_res_close(f);
  f = osd_res_open(ctx.get(), "ged$$");
  EXPECT_NE(osd_res_data(f, kRawData, 7, &len), nullptr) << "an empty resource is there";
  EXPECT_EQ(len, 0u);
  osd_res_close(f);

  // Bitmaps by name or number, as from a loaded library.
  f = osd_res_open(ctx.get(), "mods");
  PM_HBM bmp = osd_res_bitmap(f, "3", 0);
  ASSERT_NE(bmp, 0u);
  PM_SIZE size{};
  pm_gpiQueryBitmapSize(bmp, &size, nullptr);
  EXPECT_EQ(size.cx, 3);
  osd_bitmap_delete(bmp);
  EXPECT_EQ(osd_res_bitmap(f, "4", 0), 0u);
  EXPECT_EQ(osd_res_bitmap(nullptr, "3", 0), 0u);
  osd_res_close(f);
  unsetenv("VEQ_LIBPATH");
}

TEST(OsdRegion, GivenTopDownWithinAReferenceHeight) {
  PM_HRGN r = osd_region_create(0, 10, 20, 30, 40, 100);
  ASSERT_NE(r, 0u);
  PM_RECT box;
  EXPECT_EQ(pm_gpiQueryRegionBox(0, r, &box), RGN_RECT);
  EXPECT_EQ(box.xLeft, 10);
  EXPECT_EQ(box.yBottom, 40);
  EXPECT_EQ(box.xRight, 40);
  EXPECT_EQ(box.yTop, 80);

  // dest = first minus second, with its complexity.
  PM_HRGN all = osd_region_create(0, 0, 0, 100, 100, 100);
  PM_HRGN upper = osd_region_create(0, 0, 0, 100, 50, 100);
  PM_HRGN dest = osd_region_create(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(osd_region_combine(0, dest, all, upper), RGN_RECT);
  EXPECT_EQ(pm_gpiQueryRegionBox(0, dest, &box), RGN_RECT);
  EXPECT_EQ(box.yBottom, 0);
  EXPECT_EQ(box.yTop, 50);
  EXPECT_EQ(osd_region_combine(0, dest, all, r), RGN_COMPLEX);
  EXPECT_EQ(osd_region_combine(0, dest, r, all), RGN_NULL);
  for (PM_HRGN h : {r, all, upper, dest}) EXPECT_EQ(osd_region_destroy(0, h), 1);
  EXPECT_EQ(osd_region_destroy(0, r), 0);
}

TEST(OsdBitmap, CreatedFromBits) {
  // 2 x 2, 24 bits: rows of 6 bytes padded to 8.
  Bytes info24 = infoHeader(2, 2, 24);
  Bytes bits24(16, '\x40');
  PM_HBM bmp = osd_bitmap_create(0, info24.data(), bits24.data(), info24.data());
  ASSERT_NE(bmp, 0u);
  PM_SIZE size{};
  int32_t bitCount = 0;
  ASSERT_EQ(pm_gpiQueryBitmapSize(bmp, &size, &bitCount), 1);
  EXPECT_EQ(size.cx, 2);
  EXPECT_EQ(size.cy, 2);
  EXPECT_EQ(bitCount, 24);
  EXPECT_EQ(osd_bitmap_delete(bmp), 1);

  // 8 bits with a two-colour table (colours used 2); rows padded to 4.
  Bytes info8 = infoHeader(3, 2, 8, 2);
  put32(info8, 0x000000);
  put32(info8, 0xFFFFFF);
  Bytes bits8 = Bytes("\x00\x01\x00\x00\x01\x00\x01\x00", 8);
  bmp = osd_bitmap_create(0, info8.data(), bits8.data(), info8.data());
  ASSERT_NE(bmp, 0u);
  ASSERT_EQ(pm_gpiQueryBitmapSize(bmp, &size, &bitCount), 1);
  EXPECT_EQ(size.cx, 3);
  EXPECT_EQ(bitCount, 8);
  osd_bitmap_delete(bmp);

  // Without bits: a bitmap of the header's size.
  bmp = osd_bitmap_create(0, info24.data(), nullptr, nullptr);
  ASSERT_NE(bmp, 0u);
  pm_gpiQueryBitmapSize(bmp, &size, nullptr);
  EXPECT_EQ(size.cx, 2);
  osd_bitmap_delete(bmp);

  // Colour-table bits need the table; malformed headers are refused.
  Bytes header8 = infoHeader(3, 2, 8);
  EXPECT_EQ(osd_bitmap_create(0, header8.data(), bits8.data(), nullptr), 0u);
  Bytes bad = infoHeader(2, 2, 24);
  bad[0] = 7;
  EXPECT_EQ(osd_bitmap_create(0, bad.data(), bits24.data(), bad.data()), 0u);
  Bytes odd = infoHeader(2, 2, 13);
  EXPECT_EQ(osd_bitmap_create(0, odd.data(), bits24.data(), odd.data()), 0u);
  EXPECT_EQ(osd_bitmap_create(0, nullptr, bits24.data(), nullptr), 0u);
}

// Messages a frame saw after its creation, other than painting.
std::vector<std::pair<uint32_t, PM_MP>> g_frameSeen;
PM_MR frameProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg >= WM_USER || msg == WM_SETICON) g_frameSeen.emplace_back(msg, mp1);
  return pm_defWindowProc(h, msg, mp1, mp2);
}

TEST(OsdIcon, SetSendsTheIconToTheFrame) {
  setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  ASSERT_NE(hab, 0u);
  ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
  ASSERT_EQ(pm_registerClass(hab, "IconFrame", frameProc, 0, 0), 1);
  PM_HWND frame = osd_win_create("IconFrame", "", 0, 0, 0, 20, 20, PM_HWND_DESKTOP, 0,
                                 PM_HWND_TOP, 1);
  Bytes bytes = iconFile();
  PM_HPTR icon = pm_gpiLoadIcon(bytes.data(), bytes.size());
  ASSERT_NE(icon, 0u);
  g_frameSeen.clear();
  osd_icon_set(frame, icon);
  ASSERT_EQ(g_frameSeen.size(), 1u);  // sent: seen before osd_icon_set returns
  EXPECT_EQ(g_frameSeen[0].second, PM_MP{icon});
  osd_icon_free(icon);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

TEST(OsdBitmap, PresentationSpacesOfWindowsAndOfNone) {
  setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  ASSERT_NE(hab, 0u);
  ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
  ASSERT_EQ(pm_registerClass(hab, "BmpWin", pm_defWindowProc, 0, 0), 1);
  PM_HWND w = osd_win_create("BmpWin", "", WS_VISIBLE, 0, 0, 20, 20, PM_HWND_DESKTOP, 0,
                             PM_HWND_TOP, 1);
  PM_HPS ps = osd_bitmap_getDc(w);
  ASSERT_NE(ps, 0u);
  PM_SIZE size{};
  pm_gpiQueryPSSize(ps, &size);
  EXPECT_EQ(size.cx, 20);
  EXPECT_EQ(osd_bitmap_releaseDc(w, ps), 1);
  // For no window: a presentation space a bitmap can be selected into.
  ps = osd_bitmap_getDc(0);
  ASSERT_NE(ps, 0u);
  PM_HBM bmp = pm_gpiCreateBitmapSized(4, 3);
  EXPECT_EQ(pm_gpiSetBitmap(ps, bmp), 0u);
  pm_gpiQueryPSSize(ps, &size);
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(pm_gpiSetBitmap(ps, 0), bmp);
  EXPECT_EQ(osd_bitmap_releaseDc(0, ps), 1);
  osd_bitmap_delete(bmp);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

TEST(OsdBitmap, PointsAndBrushes) {
  PM_POINT p{};
  EXPECT_EQ(osd_point_set(&p, -3, 7), &p);
  EXPECT_EQ(osd_point_x(p), -3);
  EXPECT_EQ(osd_point_y(p), 7);
  EXPECT_EQ(osd_brush_createSolid(4), 0);
  EXPECT_EQ(osd_brush_delete(1), 0);
}

}  // namespace
