// The creator inside the runtime: dmidemo --dll loads libveqdmcp2.so with
// Basic guidance on the built sample model set "teller"; the graph it draws
// (the model screen, the chains with their steps, symbols, Basic indicators
// and comments, the cursor on the first step) against the checked-in picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace fs = std::filesystem;

namespace {

std::string output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(ZevRuntime, TheGraphOfTheSampleModelSetShowsInTheRuntime) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path root = fs::path(run != nullptr ? run : "/tmp") / "zevruntime";
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::create_directories(root / "png");
  fs::copy_file(TELLER_SET, root / "work" / "teller.DM");
  const std::string keys = std::string(VEQ_TEST_DATA) + "/zevrun.keys";
  int count = 0;
  {
    std::ifstream in(keys);
    for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] != '#';
  }
  ASSERT_EQ(count, 2);
  const std::string cmd = "cd " + root.string() + " && VEQ_SYSPATH=" + ZEV_OBJECTS + " VEQ_PATH=" + root.string() +
                          " " + DMIDEMO + " --keys " + keys + " --png png --dll 'veqdmc$$' -p work teller";
  const std::string said = output(cmd + " 2>&1; echo \"exit $?\"");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  // Before key NN the primary window, with the creator's form in it, is NN-1.png.
  const std::string png = (root / "png" / "02-1.png").string();
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/zevrun.png";
  ASSERT_TRUE(fs::exists(png)) << said;
  if (pm_refUpdate()) fs::copy_file(png, ref, fs::copy_options::overwrite_existing);
  else pm_expectLikeReference(png, ref, png + ".diff.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

}  // namespace
