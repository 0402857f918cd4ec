// The weighted digit sum, plain and folded, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veq/chkdig.h"

namespace {

using veq::chkdig::chk_complement;
using veq::chkdig::chk_sum;

TEST(ChkSum, SumsAndFoldsByPosition) {
  struct row {
    const char *digits, *weights;
    bool fold;
    int sum;
  } rows[] = {
      {"123456789012345", "111111111111111", false, 60},
      {"9", "2", false, 18},
      {"9", "2", true, 9},  // 18 counts as 1 + 8
      {"55", "23", true, 1 + 0 + 1 + 5},
      {"12", "3456", false, 3 + 8},  // weights past the digits are not read
      {"", "", false, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.digits) + " / " + r.weights);
    EXPECT_EQ(chk_sum(r.digits, r.weights, r.fold), r.sum);
  }
}

TEST(ChkSum, RefusesShortWeightsAndOtherCharacters) {
  for (const auto &[d, w] : std::vector<std::pair<std::string, std::string>>{
           {"123", "12"}, {"123", "12a"}, {"1 3", "111"}, {"123", "111\n"}})
    EXPECT_FALSE(chk_sum(d, w, false).has_value()) << d << " / " << w;
}

TEST(ChkSum, TellsEachStep) {
  std::string seen;
  chk_sum("47", "21", true, [](void *ctx, char d, int w, int s) {
    *static_cast<std::string *>(ctx) += std::string(1, d) + "*" + std::to_string(w) + "=" + std::to_string(s) + ";";
  }, &seen);
  EXPECT_EQ(seen, "4*2=8;7*1=15;");
}

TEST(ChkSum, ComplementIsTheLuhnDigit) {
  // 4111 1111 1111 111 with weights 2, 1, ...: 8 + 7 x 1 + 7 x 2 = 29.
  const auto s = chk_sum("411111111111111", "212121212121212", true);
  ASSERT_TRUE(s);
  EXPECT_EQ(chk_complement(*s), 1);
  EXPECT_EQ(chk_complement(0), 0);
}

}  // namespace
