// The README's run of the creator: zevdemo appends a comment line to the
// built sample set "teller", cuts a step and pastes it back, moves its
// branch right and back, checks and stores the set under a new name; its
// text form against the checked-in reference, and the runtime's interpreter
// running the stored model as it runs the sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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

std::string readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // The day of storing differs from run to run.
  return std::regex_replace(s.str(), std::regex("<da n>[0-9]+"), "<da n>");
}

}  // namespace

TEST(ZevDemo, AnEditedModelSetIsStoredAndRunsInTheRuntime) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path root = fs::path(run != nullptr ? run : "/tmp") / "zevdemo";
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::create_directories(root / "veq");  // the object base's system directory
  fs::copy_file(TELLER_SET, root / "work" / "teller.DM");
  const std::string env = "cd " + root.string() + " && VEQ_SYSPATH=" + ZEV_OBJECTS + " VEQ_PATH=" + root.string();
  const std::string said = output(env + " " + ZEVDEMO + " work teller 'Checked by the creator' teller2 2>&1");
  EXPECT_NE(said.find("+-(          never           Behind the end step: never reached\n"
                      "                             Checked by the creator\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("message: The syntax is correct"), std::string::npos) << said;
  EXPECT_NE(said.find("the creator ended with 0, \"object_modified\" no"), std::string::npos) << said;
  ASSERT_TRUE(fs::exists(root / "work" / "teller2.DM")) << said;
  const std::string text = (root / "teller2.txt").string();
  output(std::string(ASCTOOL) + " obj2asc " + text + " DM " + (root / "work").string() + " teller2 2>&1");
  EXPECT_EQ(readFile(text), readFile(std::string(VEQ_TEST_DATA) + "/teller2.DM.txt"));
  const std::string ran = output(env + " VEQ_MODE=background PATH=" + STAGE_BIN + ":$PATH veqrun -end zezapp --model work.teller2 2>&1");
  EXPECT_NE(ran.find("the model work.teller2 ended with rc 4, ext_rc 3"), std::string::npos) << ran;
  EXPECT_NE(ran.find("balance = +10087.6"), std::string::npos) << ran;
  if (!HasFailure()) fs::remove_all(root);
}
