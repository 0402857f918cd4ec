// ssmdemo --rows as a test: the sample rows of a plain-row section typed
// into and received; its output lines, and its headless picture against the
// reference image that was looked at (VEQ_REF_UPDATE=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../../platform/pm/tests/pm_refpng.h"

namespace {

TEST(PseDemo, RowsTypedIntoAreHandedBackAndLookLikeTheirReference) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path dir = std::filesystem::path(run != nullptr ? run : "/tmp") / "pse_demo";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo_rows.png";
  const std::string got = (dir / "ssmdemo_rows.png").string();
  const std::string out = (dir / "out.txt").string();
  const std::string cmd = std::string(SSMDEMO_PATH) +
                          " --rows --keys '<Down>Urgent: <NewLine>Call back at 3.<Enter>' --png " +
                          (pm_refUpdate() ? ref : got) + " > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("rc 0\nkey 8/5\ncursor row 3 column 16\n"
                            "row 0: \"Customer called about the transfer.\"\n"
                            "row 1: \"Urgent: Promised a reply by Friday.   JD\"\n"
                            "row 2: \"Call back at 3.\"\n"),
            std::string::npos)
      << text.str();
  if (!pm_refUpdate()) pm_expectLikeReference(got, ref, got + ".diff.png");
}

}  // namespace
