// Bitmap handles through the pool: one decode for many handles, names that
// differ in case, the limit of 20 images and eviction by the pool's clock,
// deletion while in use, resource bitmaps of one library at a time read as
// data, name resolution along VEQ_EXTPATH, PATH and DPATH, the TIFF library,
// and the clean-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bam_testutil.h"
#include "veq/com.h"
#include "veq/env.h"

namespace {

using namespace bamtest;

using Ctx = ExtPathCtx;

time_t g_now = 1000;
time_t fakeClock() { return ++g_now; }

// A resource file holding bitmaps by id and a name table (layout of the
// operating-system layer's resource files).
Bytes resourceFile(const std::vector<std::pair<uint16_t, Bytes>> &bitmaps, const Bytes &names = "") {
  std::vector<std::pair<std::pair<uint16_t, uint16_t>, Bytes>> res;
  for (auto &[id, bytes] : bitmaps) res.push_back({{2, id}, bytes});
  if (!names.empty()) res.push_back({{9, 1}, names});
  Bytes b = "VRES" + Bytes(4, '\0');
  put16(b, 4, 1);
  put16(b, 6, static_cast<uint32_t>(res.size()));
  for (auto &[key, bytes] : res) {
    Bytes h(8, '\0');
    put16(h, 0, key.first);
    put16(h, 2, key.second);
    put32(h, 4, static_cast<uint32_t>(bytes.size()));
    b += h + bytes;
  }
  return b;
}

class BamPool : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    bam_cleanUp();
    bam_global().clock = fakeClock;
  }
  void TearDown() override {
    bam_cleanUp();
    bam_global().clock = nullptr;
  }
  bam_pool &pool() { return bam_global().pool; }
  // The pool entry of a file of the scratch directory.
  bam_poolEntry *entry(const std::string &name) {
    return pool().find(bam_upper(bam_resolveFile(name.c_str(), ctx.get())));
  }
  Scratch dir;
  Ctx ctx{dir.dir()};
};

TEST_F(BamPool, TwoHandlesOfOneFileDecodeItOnce) {
  writeFile(dir.path("pic.bmp"), bmpFile(5, 3, 0x336699));
  PM_HBM a = bam_getBitmapHandle("pic.bmp", 0, ctx.get());
  ASSERT_NE(a, 0u);
  // The file changes; the second handle still comes from the pooled image.
  writeFile(dir.path("pic.bmp"), "not a bitmap any more");
  PM_HBM b = bam_getBitmapHandle("pic.bmp", 0, ctx.get());
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(pixels(b), pixels(a));
  EXPECT_EQ(pixels(b).px[0], 0x336699u);
  ASSERT_EQ(pool().size(), 1u);
  EXPECT_EQ(entry("pic.bmp")->users, 2);
  EXPECT_GT(entry("pic.bmp")->lastUse, 0);
  bam_freeBitmapHandle("pic.bmp", a, 0, ctx.get());
  EXPECT_EQ(entry("pic.bmp")->users, 1);
  bam_freeBitmapHandle("pic.bmp", b, 0, ctx.get());
  ASSERT_NE(entry("pic.bmp"), nullptr) << "stays in the pool";
  EXPECT_EQ(entry("pic.bmp")->users, 0);
  EXPECT_EQ(entry("pic.bmp")->lastUse, 0);
  // The freed bitmaps are gone.
  EXPECT_EQ(pm_gpiQueryBitmapSize(a, nullptr, nullptr), 0);
}

TEST_F(BamPool, NamesThatDifferInCaseShareAnEntry) {
  writeFile(dir.path("Logo.bmp"), bmpFile(4, 4, 0xFF0000));
  PM_HBM a = bam_getBitmapHandle("Logo.bmp", 0, ctx.get());
  PM_HBM b = bam_getBitmapHandle("LOGO.BMP", 0, ctx.get());
  PM_HBM c = bam_getBitmapHandle((dir.dir() + "/logo.bmp").c_str(), 0, ctx.get());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(pool().size(), 1u);
  EXPECT_EQ(entry("logo.bmp")->users, 3);
  for (PM_HBM h : {a, b}) bam_freeBitmapHandle("logo.BMP", h, 0, ctx.get());
  bam_freeBitmapHandle((dir.dir() + "/LOGO.bmp").c_str(), c, 0, ctx.get());
  EXPECT_EQ(entry("logo.bmp")->users, 0);
}

TEST_F(BamPool, TwentyImagesInUseAndATwentyFirst) {
  std::vector<std::string> names;
  std::vector<PM_HBM> handles;
  for (int i = 0; i < 21; ++i) {
    names.push_back("p" + std::to_string(i) + ".bmp");
    writeFile(dir.path(names.back()), bmpFile(2, 2, static_cast<uint32_t>(i)));
  }
  for (int i = 0; i < 20; ++i) {
    handles.push_back(bam_getBitmapHandle(names[i].c_str(), 0, ctx.get()));
    ASSERT_NE(handles.back(), 0u);
  }
  ASSERT_EQ(pool().size(), 20u);
  // All 20 in use: the 21st is shown but not pooled.
  PM_HBM extra = bam_getBitmapHandle(names[20].c_str(), 0, ctx.get());
  ASSERT_NE(extra, 0u);
  EXPECT_EQ(pixels(extra).px[0], 20u);
  EXPECT_EQ(pool().size(), 20u);
  EXPECT_EQ(entry(names[20]), nullptr);
  bam_freeBitmapHandle(names[20].c_str(), extra, 0, ctx.get());
  // Image 7 is no longer used: it makes room for the 21st.
  bam_freeBitmapHandle(names[7].c_str(), handles[7], 0, ctx.get());
  extra = bam_getBitmapHandle(names[20].c_str(), 0, ctx.get());
  ASSERT_NE(extra, 0u);
  EXPECT_EQ(pool().size(), 20u);
  EXPECT_EQ(entry(names[7]), nullptr);
  ASSERT_NE(entry(names[20]), nullptr);
  EXPECT_EQ(entry(names[20])->users, 1);
  // The oldest unused image goes first: 3 was freed before 4.
  bam_freeBitmapHandle(names[3].c_str(), handles[3], 0, ctx.get());
  bam_freeBitmapHandle(names[4].c_str(), handles[4], 0, ctx.get());
  bam_freeBitmapHandle(names[20].c_str(), extra, 0, ctx.get());
  writeFile(dir.path("new.bmp"), bmpFile(2, 2, 0));
  PM_HBM fresh = bam_getBitmapHandle("new.bmp", 0, ctx.get());
  EXPECT_NE(entry("new.bmp"), nullptr);
  EXPECT_EQ(pool().size(), 20u);
  int unused = 0;
  for (const std::string &n : {names[3], names[4], names[20]}) unused += entry(n) != nullptr;
  EXPECT_EQ(unused, 2) << "one unused image evicted";
  bam_freeBitmapHandle("new.bmp", fresh, 0, ctx.get());
  for (int i = 0; i < 20; ++i)
    if (i != 3 && i != 4 && i != 7) bam_freeBitmapHandle(names[i].c_str(), handles[i], 0, ctx.get());
}

TEST_F(BamPool, DeletedFromThePoolWhileInUse) {
  writeFile(dir.path("pic.bmp"), bmpFile(3, 3, 0x00FF00));
  PM_HBM a = bam_getBitmapHandle("pic.bmp", 0, ctx.get());
  ASSERT_NE(a, 0u);
  EXPECT_EQ(bam_delFromPool("pic.bmp", ctx.get()), 0);
  EXPECT_EQ(pool().size(), 0u);
  EXPECT_EQ(pixels(a).px[0], 0x00FF00u) << "the bitmap stays valid";
  EXPECT_EQ(bam_delFromPool("pic.bmp", ctx.get()), 1) << "no entry";
  EXPECT_EQ(bam_delFromPool("missing.bmp", ctx.get()), 1) << "not resolved";
  EXPECT_EQ(bam_delFromPool(nullptr, ctx.get()), 1);
  // A window that is not one makes and frees nothing.
  const PM_HWND bad = 0x7FFF0001;
  EXPECT_EQ(bam_getBitmapHandle("pic.bmp", bad, ctx.get()), 0u);
  bam_freeBitmapHandle("pic.bmp", a, bad, ctx.get());
  EXPECT_EQ(pixels(a).px[0], 0x00FF00u);
  bam_freeBitmapHandle("pic.bmp", a, 0, ctx.get());
  EXPECT_EQ(pm_gpiQueryBitmapSize(a, nullptr, nullptr), 0);
}

// Resource bitmaps come from one library's resource file at a time, read as
// data; the library is never loaded.
TEST_F(BamPool, OneLibrarysResourceFileAtATime) {
  Bytes names = "\x03" + Bytes(1, '\0') + "LOGO" + Bytes(1, '\0');
  writeFile(dir.path("libmods.res"), resourceFile({{3, bmpFile(3, 1, 0)}, {5, bmpFile(5, 1, 0)}}, names));
  writeFile(dir.path("libother.res"), resourceFile({{1, bmpFile(1, 1, 0)}}));
  auto width = [&](const char *name) {
    PM_HBM h = bam_getBitmapHandle(name, 0, ctx.get());
    int w = pixels(h).w;
    bam_freeBitmapHandle(name, h, 0, ctx.get());
    return w;
  };
  EXPECT_EQ(width("mods.3"), 3);
  EXPECT_EQ(bam_global().resPath, dir.path("libmods.res"));
  // The library's file now lacks bitmap 5; the file read before still has it.
  writeFile(dir.path("libmods.res"), resourceFile({{3, bmpFile(3, 1, 0)}}));
  EXPECT_EQ(width("mods.5"), 5);
  EXPECT_EQ(width("MODS.LOGO"), 3) << "by its name in the name table";
  // A bitmap of another library swaps the file.
  EXPECT_EQ(width("other.1"), 1);
  EXPECT_EQ(bam_global().resPath, dir.path("libother.res"));
  EXPECT_EQ(width("mods.5"), 0);
  EXPECT_EQ(width("mods.3"), 3);
  EXPECT_EQ(pool().size(), 0u) << "resource bitmaps are not pooled";
  // Names that reach outside the search directories are refused.
  for (const char *bad : {"../mods.3", "sub/mods.3", "C:mods.3", "\\mods.3", "mods"})
    EXPECT_EQ(bam_getBitmapHandle(bad, 0, ctx.get()), 0u) << bad;
  const bam_loaded r = bam_load("none.3", 0, ctx.get());
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(bam_load("mods.9", 0, ctx.get()).code, 5);
  EXPECT_EQ(bam_load("noext", 0, ctx.get()).code, 10);
}

TEST_F(BamPool, NamesAlongTheExtensionPathPathAndDpath) {
  Scratch onPath, onDpath;
  writeFile(dir.path("pic$$.bmp"), bmpFile(1, 1, 0));
  writeFile(onPath.path("picp2.bmp"), bmpFile(1, 1, 0));
  writeFile(onDpath.path("docp2.bmp"), bmpFile(1, 1, 0));
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ("/nonexistent:" + onPath.dir()).c_str(), 1);
  setenv("DPATH", ("/nonexistent;" + onDpath.dir()).c_str(), 1);
  std::string deep = dir.path(std::string(150, 'd'));
  std::filesystem::create_directories(deep);
  writeFile(deep + "/" + std::string(150, 'n') + ".bmp", bmpFile(1, 1, 0));
  Ctx deepCtx(deep);
  // A full name of the system as a canonical path of this machine.
  auto found = [](const std::string &full) {
    char native[4096];
    if (!osd_path_map(full.c_str(), native, sizeof native) || !std::filesystem::exists(native))
      return "(" + full + ")";
    return std::filesystem::canonical(native).string();
  };
  const struct {
    const char *name;
    COM_DLL *ctx;
    std::string want;  // empty: not resolved
  } cases[] = {
      {"pic$$.bmp", ctx.get(), dir.path("pic$$.bmp")},  // as written along VEQ_EXTPATH
      {"doc$$.bmp", ctx.get(), onDpath.path("docp2.bmp")},  // "p2" along DPATH
      {"missing$$.bmp", ctx.get(), ""},
      {"", ctx.get(), ""},
  };
  for (const auto &c : cases) {
    std::string got = bam_resolveFile(c.name, c.ctx);
    EXPECT_EQ(got.empty() ? "" : found(got), c.want.empty() ? "" : found(c.want)) << c.name;
  }
  std::filesystem::remove(dir.path("pic$$.bmp"));
  EXPECT_EQ(found(bam_resolveFile("pic$$.bmp", ctx.get())), found(onPath.path("picp2.bmp")))
      << "\"p2\" along PATH";
  // Names of any length resolve.
  std::string longName = std::string(150, 'n') + ".bmp";
  PM_HBM h = bam_getBitmapHandle(longName.c_str(), 0, deepCtx.get());
  EXPECT_NE(h, 0u);
  bam_freeBitmapHandle(longName.c_str(), h, 0, deepCtx.get());
  // A name without a suffix is no image.
  EXPECT_EQ(bam_getBitmapHandle("picture", 0, ctx.get()), 0u);
  EXPECT_EQ(bam_getBitmapHandle(nullptr, 0, ctx.get()), 0u);
  setenv("PATH", path.c_str(), 1);
  unsetenv("DPATH");
}

TEST_F(BamPool, TiffFilesNeedTheLibraryAndStillGiveNoImage) {
  writeFile(dir.path("scan.tif"), "II*\0 not decoded");
  const std::string stub = std::string(VEQ_STAGE_DIR) + "/../tests/bamlib";
  const struct {
    std::string libPath;
    int16_t code;
  } cases[] = {{"/nonexistent", 9}, {stub, 8}};
  for (const auto &c : cases) {
    setenv("VEQ_LIBPATH", c.libPath.c_str(), 1);
    EXPECT_EQ(bam_load("scan.tif", 0, ctx.get()).code, c.code) << c.libPath;
    EXPECT_EQ(bam_getBitmapHandle("scan.tif", 0, ctx.get()), 0u);
  }
  EXPECT_EQ(bam_load("absent.tif", 0, ctx.get()).code, 1);
  unsetenv("VEQ_LIBPATH");
}

TEST_F(BamPool, CleanUpEmptiesThePool) {
  writeFile(dir.path("pic.bmp"), bmpFile(2, 2, 0));
  writeFile(dir.path("libmods.res"), resourceFile({{3, bmpFile(3, 1, 0)}}));
  PM_HBM a = bam_getBitmapHandle("pic.bmp", 0, ctx.get());
  PM_HBM b = bam_getBitmapHandle("mods.3", 0, ctx.get());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Only handles were used: no animation root.
  EXPECT_EQ(bam_cleanUp(), 3);
  EXPECT_EQ(pool().size(), 0u);
  EXPECT_EQ(bam_global().resFile, nullptr);
  // With a root, the clean-up frees it and answers 0 (the add makes the
  // root and fails: without a message queue there is no bitmap window).
  EXPECT_EQ(bam_addBitmap("b", "pic.bmp", PM_HWND_DESKTOP, 0, 0, 2, 2, nullptr, nullptr, 0, ctx.get()), 14);
  EXPECT_EQ(bam_cleanUp(), 0);
  EXPECT_EQ(bam_cleanUp(), 3);
  for (PM_HBM h : {a, b}) pm_gpiDeleteBitmap(h);
}

}  // namespace
