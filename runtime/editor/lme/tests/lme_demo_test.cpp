// ssmdemo --list as a test: the sample list object shown in its list
// window, chosen by type-ahead and received; its output lines, and its
// headless picture against the reference image that was looked at
// (VEQ_REF_UPDATE=1 writes it anew). With VEQ_BETTERLIST the list has its
// input field and a text that names no entry comes back as free text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../../platform/pm/tests/pm_refpng.h"

namespace {

struct Case {
  const char *name;
  bool better;
  const char *keys;
  const char *expected;
};

class LmeDemo : public ::testing::TestWithParam<Case> {};

TEST_P(LmeDemo, TheChoiceIsHandedBackAndLooksLikeItsReference) {
  const Case &c = GetParam();
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path dir = std::filesystem::path(run != nullptr ? run : "/tmp") / "lme_demo" / c.name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo_list_" + c.name + ".png";
  const std::string got = (dir / "list.png").string();
  const std::string out = (dir / "out.txt").string();
  const std::string cmd = std::string(c.better ? "VEQ_BETTERLIST=1 " : "env -u VEQ_BETTERLIST ") + SSMDEMO_PATH +
                          " --list " + LISTS_DIR + " MENU --keys '" + c.keys + "' --png " +
                          (pm_refUpdate() ? ref : got) + " > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(c.expected), std::string::npos) << text.str();
  if (!pm_refUpdate()) pm_expectLikeReference(got, ref, got + ".diff.png");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LmeDemo,
    ::testing::Values(Case{"typeahead", false, "ttw<Enter>",
                           "rc 0\nkey 8/5\ncf_id \"Withdrawal\"\ncur_row 2\n"
                           "entry 0: al=2 mn=Withdrawal gu=Cash paid out of an account\n"},
                      Case{"better", true, "sta<Enter>",
                           "rc 0\nkey 8/5\ncf_id \"Standing order\"\ncur_row 4\n"},
                      Case{"freetext", true, "savings<Enter>",
                           "rc 1\nkey 8/5\ncf_id \"savings\"\ncur_row 0\nentry 0: mn=savings re=2\n"}),
    [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

}  // namespace
