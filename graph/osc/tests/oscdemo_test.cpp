// The picture of oscdemo: the program runs headless on the sample pictures
// and its window is compared with tests/data/oscdemo.png (VEQ_REF_UPDATE=1
// writes the reference anew).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pm_refpng.h"

namespace {

TEST(OscDemo, HeadlessPictureAsTheReference) {
  const char *rundir = std::getenv("VEQ_RUNDIR");
  std::string dir = rundir ? rundir : ".";
  std::string got = dir + "/oscdemo." + std::to_string(getpid()) + ".png";
  std::string program = std::string(VEQ_STAGE_DIR) + "/../tools/oscdemo";
  std::string data = veq_tree_path("samples/osc");
  std::string cmd = "timeout 60 '" + program + "' --data '" + data + "' --png '" + got + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string ref = std::string(VEQ_TEST_DATA) + "/oscdemo.png";
  if (pm_refUpdate()) {
    std::filesystem::copy_file(got, ref, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written: " << ref;
  }
  pm_expectLikeReference(got, ref, dir + "/oscdemo.diff." + std::to_string(getpid()) + ".png");
}

TEST(OscDemo, MissingPicturesAreReported) {
  std::string program = std::string(VEQ_STAGE_DIR) + "/../tools/oscdemo";
  std::string cmd = "timeout 60 '" + program + "' --data /nonexistent --png /dev/null 2>/dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
