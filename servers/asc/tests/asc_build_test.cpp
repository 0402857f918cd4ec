// The objects the build makes from the sample texts (veq_objects) are the
// checked-in sample objects.
#include "asc_test_util.h"

namespace {

using namespace asct;

TEST(AscBuild, ObjectsBuiltFromTheSampleTexts) {
  const fs::path built = fs::path(VEQ_STAGE_DIR).parent_path() / "objects" / "asc_samples";
  const fs::path data = fs::path(VEQ_TEST_DATA);
  int count = 0;
  for (const auto &e : fs::directory_iterator(data / "texts")) {
    std::string leaf = e.path().filename().string();
    leaf.resize(leaf.size() - 4);  // without ".txt"
    EXPECT_EQ(readFile(built / leaf), readFile(data / "objects" / leaf)) << leaf;
    ++count;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
