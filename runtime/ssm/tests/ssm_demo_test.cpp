// The demonstration's headless picture against its reference image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace {

TEST(SsmDemo, PictureLooksLikeItsReference) {
  const char *dir = std::getenv("VEQ_RUNDIR");
  const std::string got = std::string(dir != nullptr ? dir : "/tmp") + "/ssmdemo.png";
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo.png";
  const std::string cmd = std::string(SSMDEMO_PATH) + " --png " + (pm_refUpdate() ? ref : got);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  if (pm_refUpdate()) return;
  pm_expectLikeReference(got, ref, got + ".diff.png");
}

}  // namespace
