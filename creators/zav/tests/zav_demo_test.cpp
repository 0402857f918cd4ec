// The README's run of the creator: zavdemo copies a subroutine of the built
// sample set "subs" under a new name and stores a new set; its text form
// against the checked-in reference, and basrun calling the new subroutine
// by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "../../tests/cre_run.h"

namespace fs = std::filesystem;

namespace {

using cre::output;

std::string readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // The day of storing differs from run to run.
  return std::regex_replace(s.str(), std::regex("<da n>[0-9]+"), "<da n>");
}

}  // namespace

TEST(ZavDemo, ACopiedSubroutineIsStoredAndCalledByName) {
  // A folder with a dot in its path: the reference names it whole.
  const fs::path root = cre::runFolder("zav.demo");
  fs::remove_all(root);
  fs::create_directories(root / "work");
  fs::copy_file(SUBS_SET, root / "work" / "subs.BS");
  const std::string said = output("cd " + root.string() + " && VEQ_SYSPATH=" + ZAV_OBJECTS + " VEQ_PATH=" +
                                  root.string() + " " + ZAVDEMO + " work subs calc_fee fee2 'Fee again' mysubs 2>&1");
  EXPECT_NE(said.find("+-V    fee2                  Fee again"), std::string::npos) << said;
  EXPECT_NE(said.find("|-V    calc_fee"), std::string::npos) << said;
  EXPECT_NE(said.find("message: The syntax is correct"), std::string::npos) << said;
  EXPECT_NE(said.find("the creator ended with 0, \"object_modified\" no"), std::string::npos) << said;
  ASSERT_TRUE(fs::exists(root / "work" / "mysubs.BS")) << said;
  const std::string text = (root / "mysubs.txt").string();
  output(std::string(ASCTOOL) + " obj2asc " + text + " BS " + (root / "work").string() + " mysubs 2>&1");
  EXPECT_EQ(readFile(text), readFile(std::string(VEQ_TEST_DATA) + "/mysubs.BS.txt"));
  {
    std::ofstream prog(root / "call.bas");
    prog << "[main]\n  ref = \"" << (root / "work").string() << ".mysubs.fee2\"\n  gosub %ref\n";
  }
  const std::string ran = output(std::string(BASRUN) + " -run " + (root / "call.bas").string() + " 2>&1");
  EXPECT_NE(ran.find("state 0 (end)"), std::string::npos) << ran;
  EXPECT_NE(ran.find("fee = +2"), std::string::npos) << ran;
}
