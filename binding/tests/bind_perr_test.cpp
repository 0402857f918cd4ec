// The text build of the error report and the string splitter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_perr.h"

namespace {

class BindPerr : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

std::vector<std::string> tokens(char *text, const char *seps) {
  std::vector<std::string> r;
  for (char *t = strtoken(text, seps); t; t = strtoken(nullptr, seps)) r.emplace_back(t);
  return r;
}

TEST_F(BindPerr, StrtokenSplitsAndEndsWithNone) {
  struct Case {
    const char *text;
    const char *seps;
    std::vector<std::string> want;
  } cases[] = {
      {"alone", ",", {"alone"}},
      // Adjacent separators give empty tokens, as the common library's
      // splitter does.
      {"a;b;;c", ";", {"a", "b", "", "c"}},
  };
  for (const Case &c : cases) {
    std::string buf = c.text;
    EXPECT_EQ(tokens(buf.data(), c.seps), c.want) << c.text;
  }
  // A text without separator comes back once, then none, and stays none.
  char word[] = "word";
  EXPECT_STREQ(strtoken(word, " "), "word");
  EXPECT_EQ(strtoken(nullptr, " "), nullptr);
  EXPECT_EQ(strtoken(nullptr, " "), nullptr);
}

TEST_F(BindPerr, TextBuildWritesTheLineAndEndsWithThree) {
  EXPECT_EXIT(com_perror("ups_init: fih_Open failed"), ::testing::ExitedWithCode(3), "^ups_init: fih_Open failed\n$");
}

}  // namespace
