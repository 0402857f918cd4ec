// The check-digit calculator by group, called in the test process with the
// weight table filled from a weights text as the entry fills it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tb_int.h"

namespace tb_vcal_test {

using telbank::state;

struct result {
  int rc, status;
  std::string digit;
};

result calc(std::string weights, std::vector<const char *> args) {
  EXPECT_EQ(telbank::FormateaPesos(weights.data()), 0);
  state().check_digit = "-";
  int status = -1;
  const int rc = telbank::vercal(static_cast<int>(args.size()), args.data(), &status);
  return {rc, status, state().check_digit};
}

TEST(TelbankVercal, GroupsOneAndNine) {
  struct row {
    const char *name, *weights;
    std::vector<const char *> args;
    result want;
  } rows[] = {
      // 011234 001 000009: the digits add up to 21.
      {"weights 1, sum 21", "01111111111111111", {"", "", "1", "011234", "001", "000009", "0", ""}, {0, 0, "1"}},
      // The number part 1234 is padded to 001234: the one weight falls on
      // its first zero (unpadded it would fall on the 1).
      {"number part padded", "01000000000100000", {"", "", "1", "011234", "001", "1234", "0", ""}, {0, 0, "0"}},
      {"leading plus", "01111111111111111", {"", "", "1", "+011234", "+1", "+000009", "0", ""}, {0, 0, "1"}},
      // A weight 2 on the digit 9 gives 18, which counts 9: 200 - 9 ends in 1.
      {"2 on a 9 counts 9", "09200000000000000", {"", "", "9", "15", "900000000000000", "0", ""}, {0, 0, "1"}},
      {"published test card", "09212121212121212", {"", "", "9", "15", "411111111111111", "0", ""}, {0, 0, "1"}},
      {"card padded to its length", "09212121212121212", {"", "", "9", "15", "11111111111111", "0", ""}, {0, 0, "9"}},
      {"fifteen zeros", "09212121212121212", {"", "", "9", "15", "000000000000000", "0", ""}, {-7, 7, "-"}},
      {"no digits", "09212121212121212", {"", "", "9", "15", "", "0", ""}, {-7, 7, "-"}},
      {"letters in the number", "01111111111111111", {"", "", "1", "01A234", "001", "000009", "0", ""}, {-7, 4, "-"}},
      {"no weights", "", {"", "", "1", "011234", "001", "000009", "0", ""}, {-7, 4, "-"}},
      {"weights too short", "0111111111111111", {"", "", "1", "011234", "001", "000009", "0", ""}, {-7, 4, "-"}},
      {"other group", "05111111111111111", {"", "", "5", "011234", "001", "000009", "0", ""}, {-7, 4, "-"}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    const result got = calc(r.weights, r.args);
    EXPECT_EQ(got.rc, r.want.rc);
    EXPECT_EQ(got.status, r.want.status);
    EXPECT_EQ(got.digit, r.want.digit);
  }
}

TEST(TelbankVercal, AFailedCallLeavesTheDigitAndTheNextSucceedsWithStatusZero) {
  std::string w = "01111111111111111\n09212121212121212";
  ASSERT_EQ(telbank::FormateaPesos(w.data()), 0);
  int status = -1;
  const char *ok[] = {"", "", "9", "15", "411111111111111", "0", ""};
  const char *zero[] = {"", "", "9", "15", "0", "0", ""};
  ASSERT_EQ(telbank::vercal(7, ok, &status), 0);
  EXPECT_EQ(telbank::vercal(7, zero, &status), -7);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(state().check_digit, "1");  // kept from the last success
  EXPECT_EQ(telbank::vercal(7, ok, &status), 0);
  EXPECT_EQ(status, 0);
}

}  // namespace tb_vcal_test
