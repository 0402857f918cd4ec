// The creator inside the runtime: dmidemo --dll loads libveqdmcp2.so with
// Basic guidance on the built sample model set "teller"; the graph it draws
// (the model screen, the chains with their steps, symbols, Basic indicators
// and comments, the cursor on the first step) against the checked-in picture;
// and the step attribute dialogues on the sample set "branch": a section
// picked for its data-section step, an environment form filled for its
// execute step, the set replaced, and the stored set run by the runtime's
// interpreter.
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

// A fresh run folder of the test with the set copied into its "work".
fs::path runFolder(const char *name, const char *set, const char *setName) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path root = fs::path(run != nullptr ? run : "/tmp") / name;
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::create_directories(root / "png");
  fs::create_directories(root / "veq");  // the object base's system directory
  fs::copy_file(set, root / "work" / (std::string(setName) + ".DM"));
  return root;
}

std::string runEnv(const fs::path &root) {
  return "cd " + root.string() + " && VEQ_SYSPATH=" + ZEV_OBJECTS + " VEQ_PATH=" + root.string();
}

// The creator in dmidemo on the set with a key script; the picture of the
// primary window before key `key` (with the creator's forms in it) against
// the reference `ref`.
void runWithKeys(const fs::path &root, const char *keys, const char *set, const char *key, const char *ref) {
  const std::string said = output(runEnv(root) + " " + DMIDEMO + " --keys " + VEQ_TEST_DATA + "/" + keys +
                                  " --png png --dll 'veqdmc$$' -p work " + set + " 2>&1; echo \"exit $?\"");
  EXPECT_NE(said.find("the library ended with 0"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  const std::string png = (root / "png" / (std::string(key) + "-1.png")).string();
  const std::string reference = std::string(VEQ_TEST_DATA) + "/ref/" + ref;
  ASSERT_TRUE(fs::exists(png)) << said;
  if (pm_refUpdate()) fs::copy_file(png, reference, fs::copy_options::overwrite_existing);
  else pm_expectLikeReference(png, reference, png + ".diff.png");
}

std::string fileText(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s;
}

TEST(ZevRuntime, TheGraphOfTheSampleModelSetShowsInTheRuntime) {
  const fs::path root = runFolder("zevruntime", TELLER_SET, "teller");
  int count = 0;
  {
    std::ifstream in(std::string(VEQ_TEST_DATA) + "/zevrun.keys");
    for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] != '#';
  }
  ASSERT_EQ(count, 2);
  runWithKeys(root, "zevrun.keys", "teller", "02", "zevrun.png");
  if (!HasFailure()) fs::remove_all(root);  // else the pictures stay to be looked at
}

TEST(ZevRuntime, TheAttributeDialoguesFillStepsAndTheStoredSetRuns) {
  const fs::path root = runFolder("zevbranch", BRANCH_SET, "branch");
  fs::copy_file(PAYFEE_SECTION, root / "work" / "PAYFEE.DS");
  fs::copy_file(std::string(VEQ_TEST_DATA) + "/greet.cmd", root / "greet.cmd");
  // Before key 5 the data-section step's attribute form shows the section
  // taken from the object menu.
  runWithKeys(root, "branchrun.keys", "branch", "05", "zevattr.png");
  // The replaced set as text: the section, the environment list and its form.
  const std::string text = (root / "branch.txt").string();
  output(std::string(ASCTOOL) + " obj2asc " + text + " DM " + (root / "work").string() + " branch 2>&1");
  const std::string set = fileText(text);
  EXPECT_NE(set.find("<ob 32>PAYFEE\n"), std::string::npos) << set;
  EXPECT_NE(set.find("<ev>BRANCH=Hamburg\n"), std::string::npos) << set;
  EXPECT_NE(set.find("<#ev>ENVFRM\n"), std::string::npos) << set;
  // The interpreter runs it: the form attached, the greeting started with
  // the environment entry and waited for.
  const std::string ran = output(runEnv(root) + " VEQ_MODE=background PATH=" + STAGE_BIN +
                                 ":$PATH veqrun -end zezapp --model work.branch 2>&1");
  EXPECT_NE(ran.find("the model work.branch ended with rc 4, ext_rc 3"), std::string::npos) << ran;
  EXPECT_EQ(fileText(root / "greeting.txt"), "greetings from Hamburg\n") << ran;
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
