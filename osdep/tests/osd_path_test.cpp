// The path mapping: separators, drive letters, and names found without
// regard to case, as every file operation of the library sees them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "osd_testutil.h"
#include "veq/osd.h"

namespace {

class OsdPath : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DRIVE_Q", s.dir().c_str(), 1);
    mkdir(s.path("Data").c_str(), 0700);
    osdtest::writeFile(s.path("Data/Report.TXT"), "r");
  }
  void TearDown() override { unsetenv("VEQ_DRIVE_Q"); }

  std::string map(const char *p) {
    char out[4096];
    return osd_path_map(p, out, sizeof out) ? out : "<null>";
  }

  osdtest::Scratch s;
};

TEST_F(OsdPath, DriveLettersSeparatorsAndCase) {
  struct {
    const char *in;
    std::string out;
  } cases[] = {
      {"Q:\\Data\\Report.TXT", s.path("Data/Report.TXT")},
      {"q:/DATA/report.txt", s.path("Data/Report.TXT")},         // both components folded
      {"Q:\\data\\new.txt", s.path("Data/new.txt")},             // a file still to be made
      {"Q:\\nodir\\x\\y", s.path("nodir/x/y")},                  // the rest stays as spelled
      {"Q:Data", s.path("Data")},                                 // drive without separator
      {"Z:\\", "/"},                                              // unset drive: the root
      {"sub\\file", "sub/file"},                                  // relative stays relative
  };
  unsetenv("VEQ_DRIVE_Z");
  for (const auto &c : cases) EXPECT_EQ(map(c.in), c.out) << c.in;
}

TEST_F(OsdPath, ExactNameWinsOverAFoldedOne) {
  osdtest::writeFile(s.path("Data/report.txt"), "lower");
  EXPECT_EQ(map("Q:\\Data\\report.txt"), s.path("Data/report.txt"));
  EXPECT_EQ(map("Q:\\Data\\REPORT.TXT"), s.path("Data/Report.TXT"));  // first in byte order
}

TEST_F(OsdPath, ResultMustFit) {
  char out[8];
  EXPECT_EQ(osd_path_map("Q:\\Data\\Report.TXT", out, sizeof out), nullptr);
  EXPECT_EQ(osd_path_map(nullptr, out, sizeof out), nullptr);
}

TEST_F(OsdPath, FileOperationsUseTheMapping) {
  int fd = osd_file_open("Q:\\DATA\\REPORT.txt", 4);
  ASSERT_GE(fd, 0);
  char c = 0;
  EXPECT_EQ(osd_file_read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'r');
  osd_file_close(fd);
  EXPECT_EQ(osd_file_access("q:\\data", 0), 0);
  EXPECT_EQ(osd_file_mkdir("Q:\\data\\Sub"), 0);
  struct stat st;
  EXPECT_EQ(stat(s.path("Data/Sub").c_str(), &st), 0);
}

}  // namespace
