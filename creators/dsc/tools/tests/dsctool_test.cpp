// The staged dsctool through the object-file layer: the sample sections the
// build made read back as their texts, make and grid round trip through a
// directory, and failures give their message and exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_command.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VEQ_STAGE_DIR) + "/bin/dsctool";

// The tool's output (standard output and error) and exit code.
stagetest::Outcome run(const std::string &args) { return stagetest::run(kTool + " " + args); }

std::string slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class DscTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *rd = std::getenv("VEQ_RUNDIR");
    // Object directory paths are short (the object-file layer limits them).
    dir = fs::path(rd ? rd : "/tmp") / ("d" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(DscTool, TheBuiltSamplesReadBackAsTheirTexts) {
  fs::path built = fs::path(VEQ_STAGE_DIR).parent_path() / "objects" / "sections";
  int n = 0;
  for (const auto &e : fs::directory_iterator(SAMPLES)) {
    std::string leaf = e.path().filename().string();
    if (!leaf.ends_with(".dsc.txt")) continue;
    std::string name = leaf.substr(0, leaf.size() - 8);
    SCOPED_TRACE(name);
    stagetest::Outcome r = run("grid " + built.string() + " " + name);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, slurp(e.path()));
    ++n;
  }
  EXPECT_GE(n, 4);
}

TEST_F(DscTool, MakeThenGridThroughADirectory) {
  fs::path text = fs::path(SAMPLES) / "payment.dsc.txt";
  stagetest::Outcome made = run("make " + text.string() + " " + dir.string() + " PAYMENT");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_TRUE(made.out.empty()) << made.out;
  stagetest::Outcome back = run("grid " + dir.string() + " PAYMENT");
  ASSERT_EQ(back.code, 0) << back.out;
  EXPECT_EQ(back.out, slurp(text));
  // The same text from standard input replaces the object.
  stagetest::Outcome piped = run("make - " + dir.string() + " PAYMENT < " + text.string());
  EXPECT_EQ(piped.code, 0) << piped.out;
}

// The object-file layer takes directories of at most 81 characters; the
// tool reaches a deeper one (a build folder in a deep checkout) by a short
// name of its own. The long path is made on purpose from the short run folder.
TEST_F(DscTool, MakeThenGridInADirectoryLongerThanTheLayerTakes) {
  const fs::path deep = dir / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 81u);
  fs::path text = fs::path(SAMPLES) / "payment.dsc.txt";
  stagetest::Outcome made = run("make " + text.string() + " " + deep.string() + " PAYMENT");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_TRUE(fs::exists(deep / "PAYMENT.DS"));
  stagetest::Outcome back = run("grid " + deep.string() + " PAYMENT");
  ASSERT_EQ(back.code, 0) << back.out;
  EXPECT_EQ(back.out, slurp(text));
}

TEST_F(DscTool, FailuresGiveTheirMessage) {
  fs::path bad = dir / "bad.txt";
  std::ofstream(bad) << "dsc-text 1\nml 2\nmc 5\nform\n|abc\nend\nfields\n|.[=\nend\n";
  struct Case {
    std::string args;
    int rc;
    std::string message;
  } cases[] = {
      {"", 2, "usage: dsctool grid DIR NAME"},
      {"grid " + dir.string(), 2, "usage:"},
      {"grid " + dir.string() + " NONE", 1, "dsctool: NONE not read from"},
      {"make " + bad.string() + " " + dir.string() + " X", 1, bad.string() + ":8: field cell without a field at 0,1"},
      {"make " + (dir / "missing.txt").string() + " " + dir.string() + " X", 1, "cannot be read"},
  };
  for (const Case &c : cases) {
    stagetest::Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.rc) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
