// The launchers against a stand-in runtime under a test installation root
// (VEQROOT): the words each passes, a value holding blanks as one word,
// values cut to 255 characters, and the message when no runtime is there;
// and the staged veq starting the staged runtime on the sample model.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "veq/kernel/process.h"

namespace k = veq::kernel;
namespace fs = std::filesystem;

namespace {

// What the other end writes until it closes; fd is closed.
std::string drain(int fd) {
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(fd, b, sizeof b)) > 0) s.append(b, size_t(n));
  close(fd);
  return s;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lchXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ + "/bin");
    fs::copy_file(std::string(LCH_STANDIN), root_ + "/bin/veqrun");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The words the runtime got, and what the launcher wrote on its error
  // stream; the launcher's exit code in *code.
  std::vector<std::string> run(const char *launcher, std::vector<std::string> args, std::string *err = nullptr,
                               int *code = nullptr) {
    int out[2], er[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(er, O_CLOEXEC), 0);
    k::spawn_options so;
    so.program = std::string(LAUNCHERS) + "/" + launcher;
    so.argv = {launcher};
    so.argv.insert(so.argv.end(), args.begin(), args.end());
    so.env = {"VEQROOT=" + root_, "VEQ_DISPLAY=headless", "PATH=/usr/bin:/bin"};
    so.stdout_fd = out[1];
    so.stderr_fd = er[1];
    k::child c;
    EXPECT_EQ(k::spawn(so, c), k::err::ok);
    close(out[1]);
    close(er[1]);
    const std::string text = drain(out[0]), errors = drain(er[0]);
    k::exit_status st;
    EXPECT_EQ(c.wait(st), k::err::ok);
    if (code != nullptr) *code = st.exited ? st.code : -1;
    if (err != nullptr) *err = errors;
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find("]\n", at);
      if (end == std::string::npos) break;
      words.push_back(text.substr(at + 1, end - at - 1));
      at = end + 2;
    }
    return words;
  }
  std::string root_;
};

using W = std::vector<std::string>;

TEST_F(Launcher, VeqStartsAnApplicationStandAlone) {
  struct Case {
    W args, words;
  };
  const Case cases[] = {
      {{"-L", "APPDIR", "MAIN"}, {"veqrun", "VEQ_OPT=Lds", "VEQ_SDIR=APPDIR", "VEQ_SMOD=MAIN", "", "-end"}},
      {{"APPDIR", "MAIN", "MENU"},
       {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=APPDIR", "VEQ_SMOD=MAIN", "", "VEQ_PMSK=APPDIR.MENU", "-end"}},
      {{"APPDIR", "MAIN", "X.MENU"},
       {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=APPDIR", "VEQ_SMOD=MAIN", "", "VEQ_PMSK=X.MENU", "-end"}},
      {{"APPDIR", "MENU"}, {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=APPDIR", "VEQ_SMOD=MENU", "", "-end"}},
      {{"-Ea=1", "-Eb=2", "DIR", "MOD"}, {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=DIR", "VEQ_SMOD=MOD", "a=1", "b=2", "-end"}},
      {{"-L", "-x", "DIR"}, {"veqrun", "VEQ_OPT=Lds", "VEQ_SDIR=-x", "VEQ_SMOD=DIR", "", "-end"}},
      // A value holding a blank stays one word.
      {{"My Apps", "MAIN", "-EP=a b"}, {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=My Apps", "VEQ_SMOD=MAIN", "P=a b", "-end"}},
      {{}, {"veqrun", "VEQ_OPT=ds", "VEQ_SDIR=", "VEQ_SMOD=", "", "-end"}},
  };
  for (const Case &c : cases) EXPECT_EQ(run("veq", c.args), c.words) << c.args.size();
}

TEST_F(Launcher, ToolsAndCreatorsGetTheirStartData) {
  struct Case {
    const char *launcher;
    W args, words;
  };
  const Case cases[] = {
      {"veqmsc", {},
       {"veqrun", "VEQ_OPT=sc", "VEQ_CTAB=CTKBPM", "VEQ_PMSK=VEQMSC.VEQ_PM", "VEQ_SDIR=VEQMSC", "VEQ_SMOD=START",
        "VEQCRE_SDIR=", "VEQCRE_SMOD="}},
      {"veqobj", {"-G", "D", "M"},
       {"veqrun", "VEQ_OPT=Gsc", "VEQ_CTAB=CTKBPM", "VEQ_PMSK=VEQUTIL.VEQ_OBJ", "VEQ_SDIR=VEQUTIL",
        "VEQ_SMOD=STARTOBJ", "VEQCRE_SDIR=D", "VEQCRE_SMOD=M"}},
      {"veqfbc", {"D"},
       {"veqrun", "VEQ_OPT=sc", "VEQ_CTAB=CTKBPM", "VEQ_PMSK=FBC.VEQ_PM", "VEQ_SDIR=FBC", "VEQ_SMOD=START",
        "VEQCRE_SDIR=D", "VEQCRE_SMOD="}},
      {"veqdsc", {"work", "SECTION"},
       {"veqrun", "VEQ_OPT=WDc", "VEQ_CTAB=CTKBPM", "VEQ_PMSK=REZ.VEQ_PM", "VEQCRE_SDIR=work", "VEQCRE_SMOD=SECTION",
        "-end", "veqdsc$$", ""}},
      {"veqdmc", {"work", "teller"},
       {"veqrun", "VEQ_OPT=WDc", "VEQ_CTAB=CTKBPM", "VEQ_PMSK=ZEV.VEQ_PM", "VEQCRE_SDIR=work", "VEQCRE_SMOD=teller",
        "-end", "veqdmc$$", "-p"}},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.launcher, c.args), c.words) << c.launcher;
}

TEST_F(Launcher, LongValuesAreCutAndManyEntriesEndAtThirtyNineWords) {
  const std::string longDir(300, 'd');
  W words = run("veq", {longDir, "M"});
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words[2], "VEQ_SDIR=" + std::string(255, 'd'));
  W many;
  for (int i = 0; i < 60; ++i) many.push_back("-EV" + std::to_string(i) + "=x");
  words = run("veq", many);
  EXPECT_EQ(words.size(), 39u);
  EXPECT_EQ(words[4], "V0=x");
}

TEST_F(Launcher, WithoutARuntimeItSaysSoAndEndsWithZero) {
  fs::remove(root_ + "/bin/veqrun");
  std::string err;
  int code = -1;
  EXPECT_TRUE(run("veqdmc", {"work"}, &err, &code).empty());
  EXPECT_EQ(code, 0);
  EXPECT_NE(err.find("VEQ: Can't load: " + root_ + "/bin/veqrun"), std::string::npos) << err;
}

// `veq samples teller` runs the sample model stand-alone as the direct run
// with VEQ_OPT=s does: the same exit, output and runtime calls in the call
// log ("L"), the model "teller" ending with rc 4, ext_rc 3.
TEST(LauncherStaged, VeqRunsTheSampleModelAsTheDirectRunDoes) {
  const char *rundir = std::getenv("VEQ_RUNDIR");
  const fs::path root = fs::path(rundir != nullptr ? rundir : "/tmp") / "launcher_teller";
  fs::remove_all(root);
  fs::create_directories(root / "veq");  // the object base's system directory
  struct Run {
    int code = -1;
    std::string out, log;
  };
  auto start = [&](std::vector<std::string> argv, std::vector<std::string> env, const char *log) {
    env.insert(env.end(), {"VEQ_PATH=" + root.string(), std::string("VEQ_SYSPATH=") + STAGE_OBJECTS,
                           "VEQ_MODE=background", "VEQ_DISPLAY=headless", std::string("VEQ_LFILE=") + log,
                           "PATH=/usr/bin:/bin"});
    // The sanitizer build's settings (its leak suppressions) reach both runs.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char *v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    k::spawn_options so;
    so.program = argv[0];
    so.argv = argv;
    so.env = env;
    so.cwd = root.string();
    so.stdout_fd = out[1];
    so.stderr_fd = out[1];
    k::child c;
    Run r;
    EXPECT_EQ(k::spawn(so, c), k::err::ok);
    close(out[1]);
    r.out = drain(out[0]);
    k::exit_status st;
    EXPECT_EQ(c.wait(st), k::err::ok);
    r.code = st.exited ? st.code : -1;
    std::ifstream in(root / (std::string(log) + ".log"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The calls and their results, without the block's varying addresses
    // and handles.
    static const std::regex kept("^\\s*(rc=\\s*-?[0-9]+|sec=.*|RETURN code=.*)");
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (std::regex_search(line, m, kept)) r.log += m[1].str() + "\n";
    }
    return r;
  };
  const Run direct = start({std::string(LAUNCHERS) + "/veqrun"},
                           {"VEQ_OPT=sL", "VEQ_SDIR=samples", "VEQ_SMOD=teller"}, "direct");
  const Run launched = start({std::string(LAUNCHERS) + "/veq", "-L", "samples", "teller"}, {}, "launched");
  EXPECT_EQ(direct.code, 0) << direct.out;
  EXPECT_EQ(launched.code, direct.code) << launched.out;
  EXPECT_EQ(launched.out, direct.out);
  EXPECT_NE(direct.log.find("rc=\t\t     4\nsec=\t\tteller"), std::string::npos) << direct.log;
  EXPECT_EQ(launched.log, direct.log);
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
