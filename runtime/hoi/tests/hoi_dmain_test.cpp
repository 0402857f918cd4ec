// The DLL main: veqrun loads a creator DLL named after "-end" (its "$$"
// replaced by the platform code), hands it the context and the callback,
// and ends with 0 also when the DLL is missing or incomplete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "veq/hoi_main.h"
#include "veqrun_run.h"

namespace {

namespace fs = std::filesystem;
using veqtest::runVeqrun;

class HoiDmain : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run ? run : "/tmp") /
           ("hoidmain-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "veq");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> env(const std::string &opt) {
    return {"VEQ_OPT=" + opt, std::string("VEQ_LIBPATH=") + KOZDLL_DIR, "TMP=" + dir_.string(),
            "VEQ_PATH=" + dir_.string(), "VEQ_SYSPATH=" + dir_.string(),
            "KOZDLL_REPORT=" + (dir_ / "report").string()};
  }
  std::string report() {
    std::ifstream in(dir_ / "report");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(HoiDmain, CreatorRunsWithTheCallback) {
  auto r = runVeqrun({"-end", "kozdll$$", "one", "two"}, env("D"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(report(),
            "context=1\n"
            "argc=3\nargv0=kozdll$$\nargv1=one\nargv2=two\n"
            "alloc=0\ninit=0\nunknown=99\nput=0\nget=0 hello\nkill=0\nfree=0\n"
            "mem=memory\nmemfree=0\n"
            "VEQ_OPT=D\nset=0\nKOZDLL_SET=yes\n"
            "code10=99\n");
}

TEST_F(HoiDmain, WithoutEndTheFirstArgumentNamesTheDll) {
  auto r = runVeqrun({"kozdllp2"}, env("Ds"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Incorrect argument\n");
  EXPECT_NE(report().find("argv0=kozdllp2\n"), std::string::npos);
}

TEST_F(HoiDmain, MissingOrIncompleteDllEndsWithZero) {
  struct Case {
    const char *name;
    const char *message;
  } cases[] = {
      {"kozbad$$", "VEQ: Incorrect library [kozbadp2.dll]\n"},
      {"nosuch$$x", "VEQ: Can't load nosuchp2x.dll\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = runVeqrun({"-end", c.name}, env("D"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(fs::exists(dir_ / "report"));
  }
}

TEST(HoiProcInst, UnknownCodesAnswer99) {
  for (int code : {0, 10, 11, -1})
    EXPECT_EQ(hoi_ProcInst(code, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 99) << code;
}

}  // namespace
