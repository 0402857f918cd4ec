// Environment changes, option letters in arguments, paths and program search.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ctx_fixture.h"
#include "../com_pkg.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/com.h"
#include "veq/env.h"

namespace fs = std::filesystem;

namespace {

class Env : public veqtest::CtxTest {
 protected:
  void SetUp() override {
    unsetenv("VEQ_OPT");
    CtxTest::SetUp();
  }
  void args(std::vector<const char *> a) {
    argv.assign(a.begin(), a.end());
    comSetarg(ctx, static_cast<int>(argv.size()), const_cast<char **>(argv.data()));
  }
  // A caller-owned vector of caller-owned strings.
  void env(std::vector<std::string> e) {
    strs = std::move(e);
    envv.clear();
    for (std::string &s : strs) envv.push_back(s.data());
    envv.push_back(nullptr);
    comSetenviron(ctx, envv.data());
  }
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (char **e = comenv(ctx); e && *e; ++e) out.emplace_back(*e);
    return out;
  }
  size_t blocks() {
    COM_GSTATE *st = comGstate(ctx);
    return static_cast<size_t>(st->chunks_used) + st->direct.size();
  }
  std::vector<const char *> argv;
  std::vector<std::string> strs;
  std::vector<char *> envv;
};

TEST_F(Env, ArgumentsBeforeEndComeFirstThoseBehindItDoNot) {
  env({"VEQ_MODE=env", "VEQ_DIR=fromenv"});
  args({"prog", "VEQ_MODE=x", "-end", "VEQ_DIR=y"});
  EXPECT_STREQ(comgenv(ctx, "VEQ_MODE"), "x");
  EXPECT_STREQ(comgenv(ctx, "VEQ_DIR"), "fromenv");
  // A change of the environment does not hide the arguments.
  ASSERT_EQ(compenv(ctx, "VEQ_MODE", "changed"), 0);
  EXPECT_STREQ(comgenv(ctx, "VEQ_MODE"), "x");
  EXPECT_STREQ(comgenv(ctx, "VEQ_DIR"), "fromenv");
}

TEST_F(Env, FirstChangeCopiesAndLeavesTheCallersVectorAlone) {
  env({"A=1", "B=2", "C=3"});
  char **given = envv.data();
  ASSERT_EQ(compenv(ctx, "B", "two"), 0);
  EXPECT_NE(comenv(ctx), given);
  EXPECT_EQ(entries(), (std::vector<std::string>{"A=1", "B=two", "C=3"})) << "replaced in place";
  EXPECT_STREQ(given[1], "B=2");
  ASSERT_EQ(compenv(ctx, "D", ""), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"A=1", "B=two", "C=3", "D="}));
  EXPECT_STREQ(comgenv(ctx, "D"), "");
  for (const char *bad : {"", "X=Y"}) EXPECT_EQ(compenv(ctx, bad, "v"), -1) << bad;
}

TEST_F(Env, DeletionMovesLaterEntriesDown) {
  env({"A=1", "B=2", "B=3", "C=4"});
  comdenv(ctx, "B");  // a handed-over vector is changed in place
  EXPECT_EQ(entries(), (std::vector<std::string>{"A=1", "B=3", "C=4"}));
  EXPECT_EQ(comenv(ctx), envv.data());
  ASSERT_EQ(compenv(ctx, "E", "5"), 0);
  comdenv(ctx, "A");
  comdenv(ctx, "nothing");
  EXPECT_EQ(entries(), (std::vector<std::string>{"B=3", "C=4", "E=5"}));
}

TEST_F(Env, ProcessEnvironmentIsCopiedNeverChanged) {
  setenv("VEQ_ENV_TEST", "process", 1);
  ASSERT_EQ(comenv(ctx), nullptr);
  comdenv(ctx, "VEQ_ENV_TEST");
  EXPECT_EQ(comgenv(ctx, "VEQ_ENV_TEST"), nullptr);
  EXPECT_STREQ(getenv("VEQ_ENV_TEST"), "process");
  ASSERT_EQ(compenv(ctx, "VEQ_ENV_TEST", "ctx"), 0);
  EXPECT_STREQ(comgenv(ctx, "VEQ_ENV_TEST"), "ctx");
  EXPECT_STREQ(getenv("VEQ_ENV_TEST"), "process");
  EXPECT_NE(comgenv(ctx, "PATH"), nullptr) << "the rest of the process environment is kept";
  unsetenv("VEQ_ENV_TEST");
}

TEST_F(Env, ChangeForgetsTheCachedOptionLetters) {
  env({"VEQ_OPT=ab"});
  EXPECT_EQ(comfwopt(ctx, "x"), 0);
  ASSERT_EQ(compenv(ctx, "VEQ_OPT", "xy"), 0);
  EXPECT_EQ(comfwopt(ctx, "x"), 1);
  comdenv(ctx, "VEQ_OPT");
  EXPECT_EQ(comfwopt(ctx, "x"), 0);
}

TEST_F(Env, ReleasingTheCopyLeavesAnEmptyEnvironment) {
  env({"A=1"});
  ASSERT_EQ(compenv(ctx, "B", "2"), 0);
  ASSERT_EQ(compenv(ctx, nullptr, nullptr), 0);
  ASSERT_NE(comenv(ctx), nullptr);
  EXPECT_EQ(comenv(ctx)[0], nullptr);
  EXPECT_EQ(comgenv(ctx, "A"), nullptr);
  ASSERT_EQ(compenv(ctx, "C", "3"), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"C=3"}));
}

TEST_F(Env, NewEnvironmentReleasesTheContextsCopy) {
  env({"A=1", "B=2"});
  // Each round makes a copy of some size and hands over a new vector; the
  // copies must not pile up in the context's memory.
  std::string big(2000, 'v');
  auto round = [&] {
    env({"A=1", "B=2"});
    for (int i = 0; i < 20; ++i) ASSERT_EQ(compenv(ctx, ("K" + std::to_string(i)).c_str(), big.c_str()), 0);
    EXPECT_STREQ(comgenv(ctx, "A"), "1");
  };
  round();
  size_t after1 = blocks();
  for (int i = 0; i < 100; ++i) round();
  EXPECT_LE(blocks(), after1 + 1);
  env({"Z=9"});
  EXPECT_EQ(entries(), (std::vector<std::string>{"Z=9"}));
}

TEST(EnvLib, NullContextUsesTheLibrarysOwnContext) {
  COM_DLL *mine = comOpenDll();
  ASSERT_NE(mine, nullptr);
  char **before = comenv(mine);
  EXPECT_EQ(veqputenv(nullptr, "VEQ_LIBCTX_TEST=lib"), 0);
  EXPECT_EQ(veqputenv(nullptr, "no equals sign"), 0);
  EXPECT_EQ(veqputenv(nullptr, nullptr), 0);
  EXPECT_STREQ(veqgetenv(nullptr, "VEQ_LIBCTX_TEST"), "lib");
  EXPECT_EQ(comenv(mine), before);
  EXPECT_EQ(com_genv("VEQ_LIBCTX_TEST"), nullptr) << "the module's context is not changed";
  EXPECT_EQ(getenv("VEQ_LIBCTX_TEST"), nullptr);
  // The forwarders reach the module's own context.
  EXPECT_EQ(veq_putenv("VEQ_MOD_TEST=mod"), 0);
  EXPECT_STREQ(veq_getenv("VEQ_MOD_TEST"), "mod");
  EXPECT_EQ(com_penv("VEQ_MOD_TEST", "m2"), 0);
  EXPECT_STREQ(com_genv("VEQ_MOD_TEST"), "m2");
  com_denv("VEQ_MOD_TEST");
  EXPECT_EQ(com_genv("VEQ_MOD_TEST"), nullptr);
  EXPECT_NE(com_env(), nullptr);
}

// --- arg_opts ----------------------------------------------------------

TEST(ArgOpts, RemovesLettersAndEmptiedArguments) {
  char p[] = "prog", a1[] = "-abc", a2[] = "-b", a3[] = "x";
  char *argv[] = {p, a1, a2, a3, nullptr};
  int argc = 4;
  EXPECT_EQ(arg_opts("b", &argc, argv), 1);
  EXPECT_STREQ(argv[1], "-ac");
  EXPECT_EQ(argc, 4);
  EXPECT_EQ(arg_opts("b", &argc, argv), 1);
  EXPECT_EQ(argc, 3);
  EXPECT_STREQ(argv[2], "x");
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_EQ(arg_opts("b", &argc, argv), 0);
  EXPECT_EQ(arg_opts("ac", &argc, argv), 1);
  EXPECT_EQ(argc, 2);
  EXPECT_EQ(arg_opts("x", &argc, argv), 0) << "only arguments that begin with '-'";
  EXPECT_EQ(arg_opts("", &argc, argv), 0);
}

// --- paths -------------------------------------------------------------

TEST(ClPath, Cases) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"a/b/./c/../d", "a\\b\\d"},
      {"..\\x", "..\\x"},
      {"\\..\\x", "\\x"},
      {"\\a\\.\\.\\b", "\\a\\b"},
      {"a\\b\\..\\..\\c", "c"},
      {"a\\..\\x", "x"},
      {"..\\..\\x", "..\\..\\x"},
      {"a\\..\\..\\x", "..\\x"},
      {"c:\\..\\x", "c:\\x"},
      {"c:/veq/bin/../lib", "c:\\veq\\lib"},
      {"", ""},
  };
  for (const Case &c : cases) {
    std::string s = c.in;
    com_clpath(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
  }
}

class PathFs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("env_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin1");
    fs::create_directories(root / "bin2");
    std::ofstream(root / "bin2" / "tool") << "#!/bin/sh\n";
    fs::permissions(root / "bin2" / "tool", fs::perms::owner_all);
    std::ofstream(root / "bin1" / "tool") << "not executable";
    ctx = comxOpenDll();
    comOpenAll(ctx);
  }
  void TearDown() override {
    comCloseAll(ctx);
    comxCloseDll(ctx);
    fs::remove_all(root);
  }
  fs::path root;
  COM_DLL *ctx = nullptr;
};

TEST_F(PathFs, GxpathSearchesPathEntriesSplitAtColons) {
  std::string path = "PATH=" + (root / "nothere").string() + ":" + (root / "bin1").string() + ":" +
                     (root / "bin2").string();
  std::vector<char *> e = {path.data(), nullptr};
  comSetenviron(ctx, e.data());
  char out[512];
  ASSERT_NE(comgxpath(ctx, "tool", out, sizeof out), nullptr);
  std::string want = (root / "bin2" / "tool").string();
  for (char &c : want)
    if (c == '/') c = '\\';
  EXPECT_STREQ(out, want.c_str());
  EXPECT_EQ(comgxpath(ctx, "missing", out, sizeof out), nullptr);
  EXPECT_EQ(comgxpath(ctx, "tool", out, 0), nullptr);
  // Entries too long for the output area are skipped.
  int small = static_cast<int>((root / "bin1").string().size() + 4);
  EXPECT_EQ(comgxpath(ctx, "tool", out, small), nullptr);
  std::string abs = (root / "bin2" / "tool").string();
  EXPECT_EQ(comgxpath(ctx, abs.c_str(), out, sizeof out), out);
  abs = (root / "bin1" / "tool").string();
  EXPECT_EQ(comgxpath(ctx, abs.c_str(), out, sizeof out), nullptr) << "not executable";
}

TEST_F(PathFs, ChdirCleansThePathAndKnowsDrives) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string target = (root / "bin1").string() + "/../bin2/.";
  EXPECT_EQ(com_chdir(target.c_str()), 0);
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(fs::path(now), fs::canonical(root / "bin2"));
  setenv("VEQ_DRIVE_C", root.c_str(), 1);
  EXPECT_EQ(com_chdir("c:\\bin1"), 0);
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(fs::path(now), fs::canonical(root / "bin1"));
  unsetenv("VEQ_DRIVE_C");
  EXPECT_NE(com_chdir((root / "nothere").c_str()), 0);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
