// The shipped library as its callers load it: by name through the module
// loader, with the eleven exports the runtime's window handler binds, the
// ordinal table, and the argument checks of the animation exports, before
// and after the animation root exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "veq/bam.h"
#include "veq/osd.h"

namespace {

class BamExports : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    lib = osd_lib_load("VEQBAMP2.DLL");
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    if (lib) osd_lib_free(lib);
  }
  template <typename F>
  F fn(const char *name) {
    return reinterpret_cast<F>(osd_lib_getFunc(lib, name));
  }
  OSD_HMODULE lib = nullptr;
};

TEST_F(BamExports, NamesAndOrdinals) {
  for (const char *name : {"bam_loadAnimation", "bam_displayBitmap", "bam_displayAll", "bam_paint",
                           "bam_addBitmap", "bam_replaceBitmap", "bam_removeBitmap", "bam_removeAll",
                           "bam_cleanUp", "bam_info", "bam_stopAnimation"})
    EXPECT_NE(osd_lib_getFunc(lib, name), nullptr) << name;
  const struct {
    uint32_t ordinal;
    const char *name;
  } ordinals[] = {
      {1, "bam_cleanUp"},        {2, "bam_removeAll"},        {3, "bam_addBitmap"},
      {4, "bam_displayAll"},     {5, "bam_removeBitmap"},     {6, "bam_delFromPool"},
      {7, "bmi_ChildWndProc"},   {8, "bam_loadAnimation"},    {9, "bam_replaceBitmap"},
      {10, "bam_stopAnimation"}, {11, "bam_displayBitmap"},   {12, "seq_parentSubProc"},
      {13, "bam_info"},          {14, "bam_paint"},           {15, "veq_ident"},
      {16, "bam_getBitmapHandle"}, {17, "bam_freeBitmapHandle"},
  };
  struct Ordinal {
    uint32_t ordinal;
    void *address;
  };
  auto *table = static_cast<const Ordinal *>(osd_lib_getFunc(lib, "veq_ordinals"));
  ASSERT_NE(table, nullptr);
  for (const auto &o : ordinals) {
    void *address = nullptr;
    for (const Ordinal *t = table; t->ordinal; ++t)
      if (t->ordinal == o.ordinal) address = t->address;
    EXPECT_NE(address, nullptr) << o.ordinal;
    EXPECT_EQ(address, osd_lib_getFunc(lib, o.name)) << o.ordinal;
  }
  auto ident = fn<const char *(*)(int)>("veq_ident");
  ASSERT_NE(ident, nullptr);
  EXPECT_NE(ident(4), nullptr);
}

TEST_F(BamExports, AnimationArgumentChecks) {
  using Named = int16_t (*)(const char *, PM_HWND);
  using Window = int16_t (*)(PM_HWND);
  auto loadAnimation = fn<int16_t (*)(const char *, PM_HWND, COM_DLL *)>("bam_loadAnimation");
  auto displayBitmap = fn<Named>("bam_displayBitmap");
  auto removeBitmap = fn<Named>("bam_removeBitmap");
  auto displayAll = fn<int16_t (*)(PM_HWND, int32_t *)>("bam_displayAll");
  auto removeAll = fn<Window>("bam_removeAll");
  auto addBitmap = fn<int16_t (*)(const char *, const char *, PM_HWND, int16_t, int16_t, int16_t,
                                  int16_t, const char *, const char *, int16_t, COM_DLL *)>("bam_addBitmap");
  auto replaceBitmap = fn<int16_t (*)(const char *, const char *, PM_HWND, int16_t, int16_t, int16_t,
                                      int16_t, int16_t, COM_DLL *)>("bam_replaceBitmap");
  auto info = fn<int16_t (*)(const char *, PM_HWND, BAM_INFO *)>("bam_info");
  auto stop = fn<int16_t (*)(PM_HWND, int32_t)>("bam_stopAnimation");
  auto paint = fn<void (*)(PM_HWND)>("bam_paint");
  auto cleanUp = fn<int16_t (*)()>("bam_cleanUp");
  const PM_HWND ok = PM_HWND_DESKTOP, bad = 0x7FFF0001;
  int32_t stopValue = 0;
  BAM_INFO record{};
  auto add = [&](const char *name, const char *file, PM_HWND w) {
    return addBitmap(name, file, w, 0, 0, 10, 10, "TOP", nullptr, 0, nullptr);
  };
  auto replace = [&](const char *name, const char *file, PM_HWND w) {
    return replaceBitmap(name, file, w, 0, 0, 10, 10, 0, nullptr);
  };
  const struct {
    const char *what;
    int16_t got, want;
  } beforeRoot[] = {
      {"display: bad window", displayBitmap("b", bad), 14},
      {"display: no name", displayBitmap(nullptr, ok), 4},
      {"display: no root", displayBitmap("b", ok), 3},
      {"remove: no root", removeBitmap("b", ok), 3},
      {"display all: bad window", displayAll(bad, &stopValue), 14},
      {"display all: no root", displayAll(ok, &stopValue), 3},
      {"remove all: no root", removeAll(ok), 3},
      {"replace: bad window", replace("b", "f.bmp", bad), 14},
      {"replace: no name", replace(nullptr, "f.bmp", ok), 4},
      {"replace: no file", replace("b", nullptr, ok), 1},
      {"replace: no root", replace("b", "f.bmp", ok), 3},
      {"info: no name", info(nullptr, ok, &record), 4},
      {"info: no record", info("b", ok, nullptr), 13},
      {"info: no root", info("b", ok, &record), 3},
      {"add: bad window", add("b", "f.bmp", bad), 14},
      {"add: neither name", add(nullptr, nullptr, ok), 4},
      {"add: no file", add("b", nullptr, ok), 1},
      {"load: bad window", loadAnimation("x", bad, nullptr), 14},
      {"load: no text", loadAnimation(nullptr, ok, nullptr), 10},
  };
  for (const auto &c : beforeRoot) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(cleanUp(), 3) << "no root was made by the failed checks";
  // The root is made by an add that fails (without a message queue there is
  // no bitmap window); the sequence it made goes again, so there are none.
  EXPECT_EQ(add("b", "f.bmp", ok), 14);
  const struct {
    const char *what;
    int16_t got, want;
  } withRoot[] = {
      {"display", displayBitmap("b", ok), 3}, {"remove", removeBitmap("b", ok), 3},
      {"display all", displayAll(ok, &stopValue), 3}, {"remove all", removeAll(ok), 3},
      {"replace", replace("b", "f.bmp", ok), 3},  {"info", info("b", ok, &record), 3},
      {"stop", stop(0, 7), 0},
  };
  for (const auto &c : withRoot) EXPECT_EQ(c.got, c.want) << c.what;
  paint(ok);
  paint(bad);
  // A description of a name only makes an empty sequence.
  EXPECT_EQ(loadAnimation("x", ok, nullptr), 0);
  EXPECT_EQ(displayAll(ok, &stopValue), 1) << "no bitmaps";
  EXPECT_EQ(displayAll(ok, nullptr), 13) << "the stop value is required";
  EXPECT_EQ(cleanUp(), 0);
  EXPECT_EQ(cleanUp(), 3);
}

}  // namespace
