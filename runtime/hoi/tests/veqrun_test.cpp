// The veqrun program itself: the informational options, the end without a
// main, the interactive main without a model, bad command lines and the
// call log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "veqrun_run.h"

namespace {

namespace fs = std::filesystem;
using veqtest::runVeqrun;

const char kIdentLine[] = "VEQ Development&Test VEQ Linux 4.1 43 98-01-19 18:00:00 VEQ-ZORVA Test version.";

class Veqrun : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A private directory holding an object base with the system directory
  // "veq".
  fs::path dir() {
    if (dir_.empty()) {
      const char *run = std::getenv("VEQ_RUNDIR");
      dir_ = fs::path(run ? run : "/tmp") /
             ("veqrun-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
      fs::create_directories(dir_ / "veq");
    }
    return dir_;
  }
  std::vector<std::string> env(std::vector<std::string> more) {
    more.push_back("TMP=" + dir().string());
    more.push_back("VEQ_PATH=" + dir().string());
    more.push_back("VEQ_SYSPATH=" + dir().string());
    more.push_back("VEQ_RUNDIR=" + dir().string());
    // Under the sanitizers veqrun runs with the test's own settings (its
    // leak suppressions among them).
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char *v = std::getenv(name)) more.push_back(std::string(name) + "=" + v);
    return more;
  }
  fs::path dir_;
};

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(Veqrun, HelpAndInfoPrintTheManualPageAndTheIdentLine) {
  for (const char *opt : {"-help", "-info"}) {
    SCOPED_TRACE(opt);
    auto r = runVeqrun({opt}, env({}));
    EXPECT_EQ(r.status, 0);
    auto l = lines(r.out);
    ASSERT_EQ(l.size(), 126u);  // 124 lines of text, the ident line, an empty line
    for (size_t i = 0; i < 124; ++i) EXPECT_LE(l[i].size(), 80u) << l[i];
    EXPECT_EQ(l[124], kIdentLine);
    EXPECT_EQ(l[125], "");
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXAMPLE"})
      EXPECT_NE(std::find(l.begin(), l.end(), section), l.end()) << section;
    for (const char *text : {"veqrun.exe [environment variables] -end", "-kbtest", "-test", "-date",
                             "[spdbmLitgqxX]", "VEQ_KOZ_CUSTOM", "VEQ_DBDIR", "TAM_PORT"})
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST_F(Veqrun, DatePrintsTheIdentLine) {
  auto r = runVeqrun({"-date"}, env({}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kIdentLine) + "\n\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Veqrun, NoMainEndsWithZero) {
  auto r = runVeqrun({}, env({"VEQ_OPT=Z"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // Z wins over the other mains, also with an application named.
  r = runVeqrun({"-end", "/nonexistent/app"}, env({"VEQ_OPT=ZDs"}));
  EXPECT_EQ(r.status, 0);
}

TEST_F(Veqrun, InteractiveMainWithoutAModelEndsWithZero) {
  // Without a start model and without an interpreter the start dialogue's
  // model is not found and the dialogue ends at once.
  for (auto e : {std::vector<std::string>{"VEQ_OPT="}, {"VEQ_MODE=background"}}) {
    SCOPED_TRACE(testing::PrintToString(e));
    auto r = runVeqrun({}, env(e));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// A runtime that cannot start what it was asked to ends with the code of
// the failure and says why on standard error.
TEST_F(Veqrun, StartFailuresEndNonZeroAndNameTheCause) {
  const std::string base = dir().string();
  struct Case {
    const char *what;
    std::vector<std::string> args, env;
    int status;
    std::vector<std::string> texts;  // each on standard error
  } cases[] = {
      {"no object base at all", {}, {"VEQ_OPT=i"}, 46, {"hoi_popen: File veq not found", "VEQ_PATH is not set"}},
      {"no system directory", {}, {"VEQ_OPT=i", "VEQ_DIR=missing", "VEQ_PATH=" + base, "VEQ_SYSPATH=" + base}, 46,
       {"hoi_popen: File missing not found", "VEQ_PATH=" + base}},
      {"object base path that does not exist", {}, {"VEQ_OPT=i", "VEQ_PATH=/nonexistent", "VEQ_SYSPATH=/nonexistent"},
       46, {"File veq not found", "VEQ_PATH=/nonexistent"}},
      {"start model without its directory", {}, {"VEQ_OPT=i", "VEQ_PATH=" + base, "VEQ_SYSPATH=" + base, "VEQ_SMOD=M,REF"},
       47, {"veqrun: Cannot attach DIR:  OBJ: M (code 47; VEQ_SDIR is not set)"}},
      {"no such start model", {},
       {"VEQ_OPT=i", "VEQ_PATH=" + base, "VEQ_SYSPATH=" + base, "VEQ_SDIR=veq", "VEQ_SMOD=nosuch"}, 20,
       {"the start model \"nosuch\" is not found in the object directory \"veq\""}},
      {"no such start directory", {},
       {"VEQ_OPT=i", "VEQ_PATH=" + base, "VEQ_SYSPATH=" + base, "VEQ_SDIR=nodir", "VEQ_SMOD=teller"}, 20,
       {"the start model \"teller\" is not found in the object directory \"nodir\""}},
      {"keyboard test without an object base", {"-kbtest"}, {"VEQ_DIR=missing", "VEQ_PATH=" + base}, 3,
       {"hoi_popen: File missing not found", "Error in pool handler connect\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> e = c.env;
    e.push_back("TMP=" + base);
    e.push_back("VEQ_RUNDIR=" + base);
    e.push_back("VEQ_DISPLAY=headless");
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char *v = std::getenv(name)) e.push_back(std::string(name) + "=" + v);
    auto r = runVeqrun(c.args, e);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string &t : c.texts) EXPECT_NE(r.err.find(t), std::string::npos) << t << "\n" << r.err;
  }
}

TEST_F(Veqrun, KeyboardTest) {
  auto r = runVeqrun({"-kbtest"}, env({"VEQ_OPT=i"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "hoi_kbtest: keyboard test not possible in background mode\n");
}

TEST_F(Veqrun, BadCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"-x"}, "unknown option \"-x\""},
      {{"VEQ_OPT", "-end", "app"}, "\"VEQ_OPT\" is not a setting of the form name=value"},
      {{"=Z", "-end"}, "\"=Z\" is not a setting"},
      {{"A=1", "app", "-end", "app"}, "\"app\" is not a setting"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = runVeqrun(c.args, env({}));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Settings in front of -end work and take priority over the environment.
  auto r = runVeqrun({"VEQ_OPT=Z", "-end"}, env({"VEQ_OPT=s"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // An empty word in front of -end (a launcher's empty environment list)
  // is passed over.
  r = runVeqrun({"VEQ_OPT=Z", "", "-end"}, env({"VEQ_OPT=s"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

TEST_F(Veqrun, CallLogRecordsTheCallsOfTheInteractiveMain) {
  auto r = runVeqrun({}, env({"VEQ_OPT=iL", "VEQ_LFILE=calls"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::ifstream log(dir() / "calls.log");
  ASSERT_TRUE(log.good());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("EXTERNAL "), std::string::npos);
  EXPECT_NE(text.str().find("RETURN code= 0"), std::string::npos);
}

}  // namespace
