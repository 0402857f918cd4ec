// Modules by name: the platform code for "$$", names left alone, extensions,
// long names, paths of the system, and entry points.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "osd_testutil.h"
#include "veq/osd.h"

namespace {

namespace fs = std::filesystem;

const std::string kGed = std::string(OSD_TEST_LIBDIR) + "/libveqgedp2.so";

class OsdLib : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VEQ_LIBPATH", OSD_TEST_LIBDIR, 1); }
  void TearDown() override {
    unsetenv("VEQ_LIBPATH");
    unsetenv("VEQ_DRIVE_Q");
  }
  // The test library under another file name in the scratch directory.
  void copyAs(const std::string &rel) {
    fs::create_directories(fs::path(s.path(rel)).parent_path());
    fs::copy_file(kGed, s.path(rel));
  }
  static int probe(OSD_HMODULE m) {
    auto fn = reinterpret_cast<int (*)()>(osd_lib_getFunc(m, "ged_probe"));
    return fn ? fn() : -1;
  }
  osdtest::Scratch s;
};

TEST_F(OsdLib, PlatformCodeReplacesTheFinalDollars) {
  for (const char *name : {"veqged$$", "VEQGED$$", "veqged$$.dll", "VEQGEDP2.DLL"}) {
    OSD_HMODULE m = osd_lib_load(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(probe(m), 4711) << name;
    EXPECT_EQ(osd_lib_free(m), 0);
  }
}

TEST_F(OsdLib, OtherDollarsStayAndLongNamesLoad) {
  copyAs("liba$$b.so");
  std::string longName = "veqfortycharactermodulenameforloading$$";
  longName.insert(0, 40 - longName.size(), 'x');
  ASSERT_EQ(longName.size(), 40u);
  copyAs("lib" + longName.substr(0, 38) + "p2.so");
  setenv("VEQ_LIBPATH", s.dir().c_str(), 1);
  OSD_HMODULE m = osd_lib_load("a$$b");  // neither at the end nor before a '.'
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(probe(m), 4711);
  osd_lib_free(m);
  EXPECT_EQ(osd_lib_load("ap2b"), nullptr);
  m = osd_lib_load(longName.c_str());
  ASSERT_NE(m, nullptr);
  osd_lib_free(m);
  // Not along this library path: the graph editor's own library on the
  // program's run path answers the name, not the test's stand-in.
  m = osd_lib_load("veqged$$");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(probe(m), -1);
  EXPECT_NE(osd_lib_getFunc(m, "veq_ident"), nullptr);
  osd_lib_free(m);
}

TEST_F(OsdLib, PathsOfTheSystemKeepTheirExtension) {
  copyAs("Libs/Ctl.Dll");
  copyAs("Libs/veqxp2.dll");
  setenv("VEQ_DRIVE_Q", s.dir().c_str(), 1);
  for (const char *name : {"Q:\\LIBS\\CTL.DLL", "q:/libs/ctl.dll", "Q:\\Libs\\veqx$$.DLL"}) {
    OSD_HMODULE m = osd_lib_load(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(probe(m), 4711);
    osd_lib_free(m);
  }
  EXPECT_EQ(osd_lib_load("Q:\\LIBS\\CTL"), nullptr);  // no extension added to a path
}

TEST_F(OsdLib, EntryPointsAndFailures) {
  OSD_HMODULE m = osd_lib_load("veqged$$");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(osd_lib_getFunc(m, "ged_hidden_name"), nullptr);  // found as _ged_hidden_name
  EXPECT_EQ(osd_lib_getFunc(m, "no_such_export"), nullptr);
  EXPECT_EQ(osd_lib_getFunc(m, "malloc"), nullptr);  // not the module's own
  EXPECT_EQ(osd_lib_getFunc(nullptr, "ged_probe"), nullptr);
  EXPECT_EQ(osd_lib_free(m), 0);
  EXPECT_NE(osd_lib_free(nullptr), 0);
  EXPECT_EQ(osd_lib_load("nosuchmodule$$"), nullptr);
  EXPECT_EQ(osd_lib_load(""), nullptr);
  EXPECT_EQ(osd_lib_load(nullptr), nullptr);
}

}  // namespace
