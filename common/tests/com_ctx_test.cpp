// Contexts: package states, arguments, environment lookup, option letters,
// fault reports and stamps.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ctx_fixture.h"
#include "../com_pkg.h"
#include "veq/com.h"

namespace {

int printSeven(FILE *, const char *, ...) { return 7; }

// A context with its packages, closed at the end of the test.
class Ctx : public veqtest::CtxTest {
 protected:
  void SetUp() override {
    unsetenv("VEQ_OPT");
    CtxTest::SetUp();
  }
  void args(std::vector<const char *> a) {
    argv.assign(a.begin(), a.end());
    comSetarg(ctx, static_cast<int>(argv.size()), const_cast<char **>(argv.data()));
  }
  void env(std::vector<const char *> e) {
    envv.assign(e.begin(), e.end());
    envv.push_back(nullptr);
    comSetenviron(ctx, const_cast<char **>(envv.data()));
  }
  std::vector<const char *> argv, envv;
};

TEST_F(Ctx, OpenAllFillsSixSlotsAndCloseAllEmptiesThem) {
  for (int s : {COM_SLOT_COM, COM_SLOT_FTS, COM_SLOT_TLV, COM_SLOT_OSD, COM_SLOT_WFH, COM_SLOT_FIH})
    EXPECT_NE(ctx->slot[s], nullptr) << "slot " << s;
  for (int s : {COM_SLOT_CFH, COM_SLOT_DDD, COM_SLOT_DIH, COM_SLOT_LST, COM_SLOT_QUE, COM_SLOT_STK})
    EXPECT_EQ(ctx->slot[s], nullptr) << "slot " << s;
  COM_GSTATE *st = comGstate(ctx);
  EXPECT_EQ(st->fault_mode, -1);
  EXPECT_EQ(st->env_not_copied, 1);
  EXPECT_EQ(comFts(ctx)->pos, nullptr);

  COM_DLL *other = comxOpenDll();
  void *fih = comOpenAll(other);
  EXPECT_EQ(fih, other->slot[COM_SLOT_FIH]);
  comSetarg(other, 1, const_cast<char **>(std::vector<const char *>{"p"}.data()));
  comCloseAll(other);
  for (void *s : other->slot) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(other->argv, nullptr);
  EXPECT_EQ(comxCloseDll(other), nullptr);
}

TEST_F(Ctx, CreationSetsHooksAndProcessId) {
  EXPECT_EQ(ctx->pid, getpid());
  EXPECT_EQ(ctx->fprintf_hook, &fprintf);
  EXPECT_EQ(ctx->vfprintf_hook, &vfprintf);
  EXPECT_NE(ctx->pipcmd_hook, nullptr);
  EXPECT_EQ(ctx->environ, nullptr);
  EXPECT_EQ(ctx->argc, 0);
  EXPECT_EQ(comSetfprintf(ctx, printSeven), ctx);
  EXPECT_EQ(ctx->fprintf_hook(stdout, "x"), 7);
  EXPECT_EQ(comSetpipcmd(ctx, nullptr), ctx);
  EXPECT_EQ(ctx->pipcmd_hook, nullptr);
}

TEST_F(Ctx, CloseOfUnknownContextChangesNothing) {
  EXPECT_EQ(comxCloseDll(nullptr), nullptr);
  COM_DLL stranger{};
  EXPECT_EQ(comxCloseDll(&stranger), &stranger);
}

TEST_F(Ctx, SetargCopiesThePointerVector) {
  std::vector<const char *> a{"prog", "x=1"};
  comSetarg(ctx, 2, const_cast<char **>(a.data()));
  ASSERT_EQ(ctx->argc, 2);
  EXPECT_NE(ctx->argv, const_cast<char **>(a.data()));
  EXPECT_EQ(ctx->argv[1], a[1]);
  a[1] = "y=2";  // the copy keeps the old pointer
  EXPECT_STREQ(ctx->argv[1], "x=1");
  for (int n : {0, -3}) {
    comSetarg(ctx, n, const_cast<char **>(a.data()));
    EXPECT_EQ(ctx->argc, 0);
    EXPECT_EQ(ctx->argv, nullptr);
  }
}

TEST_F(Ctx, SetenvironNullGivesAnEmptyEnvironment) {
  setenv("VEQ_CTX_TEST", "process", 1);
  EXPECT_STREQ(comgenv(ctx, "VEQ_CTX_TEST"), "process") << "no vector: the process environment";
  EXPECT_EQ(comSetenviron(ctx, nullptr), ctx);
  ASSERT_NE(ctx->environ, nullptr);
  EXPECT_EQ(ctx->environ[0], nullptr);
  EXPECT_EQ(comgenv(ctx, "VEQ_CTX_TEST"), nullptr);
  EXPECT_EQ(comgenv(ctx, "PATH"), nullptr);
  unsetenv("VEQ_CTX_TEST");
}

TEST_F(Ctx, GenvTakesLeadingArgumentsBeforeTheEnvironment) {
  env({"VEQ_MODE=z", "VEQ_DIR=w", "PATHEXT=.x", "path=lower"});
  args({"prog", "VEQ_MODE=x", "plain", "-end", "VEQ_DIR=y"});
  EXPECT_STREQ(comgenv(ctx, "VEQ_MODE"), "x");
  EXPECT_STREQ(comgenv(ctx, "VEQ_DIR"), "w") << "arguments after -end belong to the application";
  EXPECT_EQ(comgenv(ctx, "PATH"), nullptr);
  EXPECT_EQ(comgenv(ctx, "VEQ_MOD"), nullptr);
  EXPECT_EQ(comgenv(ctx, "plain"), nullptr);
  EXPECT_EQ(comgenv(ctx, nullptr), nullptr);
  EXPECT_STREQ(comgenv(ctx, "VEQ_MODE"), "x") << "rebuilt after being forgotten";
}

TEST_F(Ctx, GenvWithoutEndOptionTakesAllArgumentsButTheProgramName) {
  env({});
  args({"A=prog", "B=2", "-x", "C=3"});
  EXPECT_EQ(comgenv(ctx, "A"), nullptr);
  EXPECT_STREQ(comgenv(ctx, "B"), "2");
  EXPECT_STREQ(comgenv(ctx, "C"), "3");
  args({"prog", "C=4"});  // new arguments replace the cached ones
  EXPECT_STREQ(comgenv(ctx, "C"), "4");
  EXPECT_EQ(comgenv(ctx, "B"), nullptr);
}

TEST_F(Ctx, FaoptFindsOptionArguments) {
  struct Case {
    std::vector<const char *> argv;
    const char *text;
    int want;
  } cases[] = {
      {{"prog", "-x", "-end"}, "e", 2},
      {{"prog", "a=b", "-help"}, "e", 2},
      {{"-end", "x"}, "e", 0},   // argument 0 never counts
      {{"prog", "e", "x-e"}, "e", 0},
      {{"prog", "-", "-tools"}, "tools", 2},
      {{"prog", "-xtoolsy"}, "tools", 1},
      {{"prog", "-e"}, "-e", 0},  // the text after the dash
  };
  for (auto &c : cases) {
    args(c.argv);
    EXPECT_EQ(comfaopt(ctx, c.text), c.want) << c.argv[1] << " / " << c.text;
  }
  EXPECT_EQ(comfaopt(nullptr, "e"), 0);
}

TEST_F(Ctx, FwoptTestsSubstringsOfVeqOpt) {
  struct Case {
    const char *opt;
    const char *letters;
    int want;
  } cases[] = {
      {"VEQ_OPT=1", "1", 1}, {"VEQ_OPT=x1y", "1", 1}, {"VEQ_OPT=12", "1", 1},
      {"VEQ_OPT=12", "2", 1}, {"VEQ_OPT=2", "1", 0},  {"VEQ_OPT=Dsl", "sl", 1},
      {"VEQ_OPT=Dsl", "ls", 0}, {"OTHER=1", "1", 0},
  };
  for (auto &c : cases) {
    env({c.opt});
    EXPECT_EQ(comfwopt(ctx, c.letters), c.want) << c.opt << " / " << c.letters;
  }
}

TEST_F(Ctx, FwoptCachesUntilForgotten) {
  char opt[] = "VEQ_OPT=1";
  char *vec[] = {opt, nullptr};
  ctx->environ = vec;  // stands in for an environment that changes in place
  EXPECT_EQ(comfwopt(ctx, "1"), 1);
  opt[8] = '2';
  EXPECT_EQ(comfwopt(ctx, "1"), 1) << "read once";
  EXPECT_EQ(comfwopt(ctx, nullptr), 0);
  EXPECT_EQ(comfwopt(ctx, "1"), 0);
  EXPECT_EQ(comfwopt(ctx, "2"), 1);
  ctx->environ = nullptr;
}

TEST_F(Ctx, NewEnvironmentOrArgumentsForgetTheCachedOptions) {
  env({"VEQ_OPT=1"});
  EXPECT_EQ(comfwopt(ctx, "1"), 1);
  env({"VEQ_OPT=2"});
  EXPECT_EQ(comfwopt(ctx, "1"), 0);
  args({"prog", "VEQ_OPT=1"});
  EXPECT_EQ(comfwopt(ctx, "1"), 1) << "arguments come before the environment";
}

TEST_F(Ctx, FaultWithoutOptionWritesOnlyBell) {
  env({});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  comfault(ctx, "tlv", 12, "bad item");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(comGstate(ctx)->fault_mode, 0);
}

TEST_F(Ctx, FaultReportGoesWhereTheOptionSays) {
  struct Case {
    const char *opt;
    const char *out, *err;
  } cases[] = {
      {"VEQ_OPT=1", "\a\n\rtlv[12] bad item\n\r", ""},
      {"VEQ_OPT=x2", "\a", "\n\rtlv[12] bad item\n\r"},
      {"VEQ_OPT=21", "\a\n\rtlv[12] bad item\n\r", ""},
  };
  for (auto &c : cases) {
    comGstate(ctx)->fault_mode = -1;
    env({c.opt});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    comfault(ctx, "tlv", 12, "bad item");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.opt;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.opt;
  }
}

TEST_F(Ctx, FaultModeIsDecidedOnceAndReportIsCut) {
  env({"VEQ_OPT=1"});
  std::string longText(400, 'x');
  testing::internal::CaptureStdout();
  comfault(ctx, "n", 1, longText.c_str());
  env({});  // the mode stays decided
  comfault(ctx, "n", 2, "t");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(out.size(), 1 + 255 + 1 + 10);
  EXPECT_EQ(out.substr(0, 6), "\a\n\rn[1");
  EXPECT_EQ(out[256], '\a');
  EXPECT_EQ(out.substr(257), "\n\rn[2] t\n\r");
}

TEST_F(Ctx, TstampCountsFromOne) {
  for (int want = 1; want <= 4; ++want) EXPECT_EQ(comtstamp(ctx), want);
  COM_DLL *other = comxOpenDll();
  comOpenAll(other);
  EXPECT_EQ(comtstamp(other), 1) << "each context counts for itself";
  comCloseAll(other);
  comxCloseDll(other);
}

TEST_F(Ctx, ProcSetsHooksZeroToFive) {
  auto fn = reinterpret_cast<COM_HOOK>(+[] {});
  for (int n : {-1, 0, 5, 6}) EXPECT_EQ(comproc(ctx, n, fn), 0);
  COM_GSTATE *st = comGstate(ctx);
  EXPECT_EQ(st->hook[0], fn);
  EXPECT_EQ(st->hook[5], fn);
  EXPECT_EQ(st->hook[1], nullptr);
  comproc(ctx, 0, nullptr);
  EXPECT_EQ(st->hook[0], nullptr);
}

}  // namespace
