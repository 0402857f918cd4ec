// ssmdemo --data as a test: the transfer form made by dsctool, typed into,
// received; its output lines, and its headless picture against the
// reference image that was looked at (VEQ_REF_UPDATE=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../../platform/pm/tests/pm_refpng.h"

namespace {

TEST(DseDemo, TheTransferFormFilledHandsItsValuesOutAndLooksLikeItsReference) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path dir = std::filesystem::path(run != nullptr ? run : "/tmp") / "dse_demo";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir / "obj");
  const std::string make = std::string(DSCTOOL_PATH) + " make " + VEQ_TEST_DATA + "/transfer.dsc.txt " +
                           (dir / "obj").string() + " TRANSF > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo_data.png";
  const std::string got = (dir / "ssmdemo_data.png").string();
  const std::string out = (dir / "out.txt").string();
  const std::string cmd = std::string(SSMDEMO_PATH) + " --data " + (dir / "obj").string() +
                          " TRANSF --keys '4711<Tab>50010000<Tab>Jane Doe<Tab>1234,50<Tab>EUR<Enter>' --png " +
                          (pm_refUpdate() ? ref : got) + " > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("rc 0\nkey 8/5\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("handed out: ACCOUNT=4711 BANKCODE=+50010000 NAME=Jane Doe AMOUNT=+1234.50 CURRENCY=EUR"),
            std::string::npos)
      << text.str();
  // CURRENCY gets its default ("EUR") at attach and so comes first.
  EXPECT_NE(text.str().find("dial: CURRENCY=EUR DATE= PIN= ACCOUNT=4711 BANKCODE=+50010000 NAME=Jane Doe AMOUNT=+1234.50"),
            std::string::npos)
      << text.str();
  if (!pm_refUpdate()) pm_expectLikeReference(got, ref, got + ".diff.png");
  std::filesystem::remove_all(dir / "obj", ec);
}

}  // namespace
