// SCAPPC32's text helpers: parameter strings with the '@' file form,
// padding and the masked password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sa_int.h"
#include "veq/trace32.h"

namespace {

class Scappc32Text : public ::testing::Test {
 protected:
  // The folder is made when a case first asks for it: the death tests'
  // children run the fixture again and end without its tear-down.
  const std::string &dir() {
    if (dir_.empty()) {
      char t[] = "/tmp/scappc32_XXXXXX";
      dir_ = ::mkdtemp(t);
    }
    return dir_;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string file(const std::string &name, const std::string &text) {
    const std::string p = dir() + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_;
};

std::string param(const std::string &s, const char *key, std::size_t width = 9) {
  char t[64];
  std::memset(t, 'X', sizeof t);
  scappc::str_get_parameter(s.c_str(), key, t, width);
  EXPECT_LT(std::strlen(t), width);
  return t;
}

}  // namespace

TEST_F(Scappc32Text, ParameterValues) {
  const struct {
    std::string s;
    const char *key;
    std::string want;
  } rows[] = {
      {"PLU=HOSTA,PTP=BANKTP,MODE=#INTER", "PTP=", "BANKTP"},
      {"PLU=HOSTA,PTP=BANKTP", "PLU=", "HOSTA"},
      {"PLU=HOSTA,PTP=BANKTP", "MODE=", ""},
      {"PLU=HOSTA", "PLU=", "HOSTA"},
      {"PLU=", "PLU=", ""},
      {"PLU=LONGERTHANEIGHT,X=1", "PLU=", "LONGERTH"},  // cut to the field
      {"no commas at all", "PLU=", ""},
  };
  for (const auto &r : rows) EXPECT_EQ(param(r.s, r.key), r.want) << r.s;
}

TEST_F(Scappc32Text, AtFormReadsTheFirstLineOfAFile) {
  const std::string pw = file("pw", "s3cret\nsecond line\n");
  EXPECT_EQ(param("USERID=ana,PASSWD=@" + pw + ",X=1", "PASSWD="), "s3cret");
  EXPECT_EQ(param("PASSWD=pre@" + pw, "PASSWD="), "pres3cre");  // kept before '@', cut
  EXPECT_EQ(param("PASSWD=@" + dir() + "/missing", "PASSWD="), "");
  EXPECT_EQ(param("PASSWD=@" + file("empty", ""), "PASSWD="), "");
  const std::string big = file("big", std::string(1 << 20, 'm'));
  EXPECT_EQ(param("PASSWD=@" + big, "PASSWD="), "mmmmmmmm");
}

TEST_F(Scappc32Text, PasswordNeverInTheTrace) {
  const std::string trace = dir() + "/trace.txt";
  ASSERT_EQ(TRC_init(trace.c_str(), 5), 0) << "trace";
  const std::string pw = file("pw", "TOPSECRET\n");
  char t[32];
  scappc::str_get_parameter(("PLU=H,PASSWD=@" + pw).c_str(), "PASSWD=", t, sizeof t);
  EXPECT_STREQ(t, "TOPSECRET");
  scappc::str_get_parameter("PLU=H,PASSWD=PLAINPW", "PASSWD=", t, sizeof t);
  scappc::str_get_parameter("PLU=H,PASSWD=PLAINPW", "PLU=", t, sizeof t);
  TRC_init("", 0);
  std::ifstream f(trace);
  const std::string text{std::istreambuf_iterator<char>(f), {}};
  EXPECT_NE(text.find("STR_getParameter -> '********'"), std::string::npos) << text;
  EXPECT_NE(text.find("STR_getParameter -> 'H'"), std::string::npos) << text;
  EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
  EXPECT_EQ(text.find("PLAINPW"), std::string::npos);
  EXPECT_EQ(scappc::masked("PLU=H,PASSWD=abc,MODE=M"), "PLU=H,PASSWD=********,MODE=M");
  EXPECT_EQ(scappc::masked("PASSWD=abc"), "PASSWD=********");
}

TEST_F(Scappc32Text, PadAndUnpad) {
  uint8_t e[8];
  scappc::str_pad("AB", e, 8, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(e), 8), "\xC1\xC2\x40\x40\x40\x40\x40\x40");
  char back[9];
  scappc::str_unpad(e, back, 8, 4);
  EXPECT_STREQ(back, "AB");
  uint8_t a[4];
  scappc::str_pad("LONGER", a, 4, 0);  // cut to the width
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a), 4), "LONG");
  scappc::str_unpad(a, back, 4, 0);
  EXPECT_STREQ(back, "LONG");
}

TEST_F(Scappc32Text, PaddingTheWrongWayEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uint8_t e[4];
  char c[5];
  EXPECT_EXIT(scappc::str_pad("A", e, 4, 3), ::testing::ExitedWithCode(1), "Cannot pad from EBCDIC to ASCII");
  EXPECT_EXIT(scappc::str_unpad(e, c, 4, 1), ::testing::ExitedWithCode(1), "Cannot unpad from ASCII to EBCDIC");
}

TEST_F(Scappc32Text, AtFormReadsOnlyRegularFiles) {
  EXPECT_EQ(param("PASSWD=@/dev/zero", "PASSWD="), "");  // never read without end
  EXPECT_EQ(param("PASSWD=@" + dir(), "PASSWD="), "");     // a folder
  EXPECT_EQ(param("PASSWD=@" + file("nl", "\nsecond"), "PASSWD="), "");  // an empty first line
}
