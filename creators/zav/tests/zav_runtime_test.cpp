// The creator inside the runtime: dmidemo --dll loads libveqsrcp2.so on the
// built sample set "subs"; the outline it draws against the checked-in
// pictures, and the README's editing by soft-key commands with the set it
// stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "../../../platform/pm/tests/pm_refpng.h"
#include "../../tests/cre_run.h"

namespace fs = std::filesystem;

namespace {

using cre::output;

// A folder of the run's own with a copy of the sample set, the creator run
// in it by dmidemo on the set with a key script of the test data; what it
// said, and its exit code.
std::string runCreator(const fs::path &root, const std::string &keyFile) {
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::create_directories(root / "png");
  fs::copy_file(SUBS_SET, root / "work" / "subs.BS");
  const std::string cmd = "cd " + root.string() + " && VEQ_SYSPATH=" + ZAV_OBJECTS + " VEQ_PATH=" + root.string() +
                          " " + DMIDEMO + " --keys " + std::string(VEQ_TEST_DATA) + "/" + keyFile +
                          " --png png --dll 'veqsrc$$' work subs";
  return output(cmd + " 2>&1; echo \"exit $?\"");
}

TEST(ZavRuntime, TheOutlineOfTheSampleSetShowsInTheRuntime) {
  const fs::path root = cre::runFolder("zavruntime");
  const std::string keys = std::string(VEQ_TEST_DATA) + "/zavrun.keys";
  int count = 0;
  {
    std::ifstream in(keys);
    for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] != '#';
  }
  ASSERT_EQ(count, 2);
  const std::string said = runCreator(root, "zavrun.keys");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  // Before key NN the primary window, with the creator's form in it, is NN-1.png.
  const std::string png = (root / "png" / "02-1.png").string();
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/zavrun.png";
  ASSERT_TRUE(fs::exists(png)) << said;
  if (pm_refUpdate()) fs::copy_file(png, ref, fs::copy_options::overwrite_existing);
  else pm_expectLikeReference(png, ref, png + ".diff.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

// The editing of the README inside the runtime: the soft-key commands of
// type 28 reach the creator, the file dialogue names a new set; the new set
// as text (less its date) beside the retrieved one left as it was, the
// outline after the check and the file dialogue's window, and the new
// subroutine called by name.
TEST(ZavRuntime, CopyPasteCheckAndStoreANewSetInTheRuntime) {
  const fs::path root = cre::runFolder("zavstore");
  const std::string said = runCreator(root, "zavstore.keys");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(root / "work" / "mysubs.BS")) << said;
  // The retrieved set stays as it was copied.
  std::ifstream a(SUBS_SET, std::ios::binary), b(root / "work" / "subs.BS", std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(a)), {}), kept((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(kept, sample) << "the store replaced the retrieved set";

  const std::string text = (root / "mysubs.txt").string();
  output(std::string(ASCTOOL) + " obj2asc " + text + " BS " + (root / "work").string() + " mysubs");
  std::ifstream got(text);
  std::string stored;
  for (std::string line; std::getline(got, line);) {
    if (line.find("<da n>") == std::string::npos) stored += line + "\n";  // the day it was written
  }
  std::ifstream want(std::string(VEQ_TEST_DATA) + "/zavstore.BS.txt");
  std::stringstream expect;
  expect << want.rdbuf();
  EXPECT_EQ(stored, expect.str());

  std::ofstream(root / "call.bas") << "[main]\n  ref = \"" << (root / "work").string()
                                   << ".mysubs.fee2\"\n  gosub %ref\n";
  EXPECT_NE(output(std::string(BASRUN) + " -run " + (root / "call.bas").string()).find("fee = +2"), std::string::npos);

  // Before key 10 (the store): the outline with the pasted line; before
  // key 13 (Enter in the file dialogue): the dialogue over the outline with
  // the new set's name typed.
  for (const char *pair : {"10-1:zavstore", "13-1:zavfile"}) {
    const std::string p = pair;
    const std::string png = (root / "png" / (p.substr(0, 4) + ".png")).string();
    const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/" + p.substr(5) + ".png";
    ASSERT_TRUE(fs::exists(png)) << said;
    if (pm_refUpdate()) fs::copy_file(png, ref, fs::copy_options::overwrite_existing);
    else pm_expectLikeReference(png, ref, png + ".diff.png");
  }
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
