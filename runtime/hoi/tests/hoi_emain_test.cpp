// External main: starting a program (path search, arguments, environment),
// the application start with its port name and environment, and serving an
// external application (runtime/tests/zezapp) over the ZEZ port: in this
// process, and through the real veqrun program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/dis.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/kernel/clock.h"
#include "veq/tlv_levl.h"

extern char **environ;

namespace {

const std::string kBin = std::string(VEQ_STAGE_DIR) + "/bin";
const std::string kZezapp = kBin + "/zezapp";
const std::string kVeqrun = kBin + "/veqrun";

std::string caseName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A private directory of the running case under VEQ_RUNDIR.
std::string caseDir() {
  const char *run = std::getenv("VEQ_RUNDIR");
  std::string dir = std::string(run && *run ? run : "/tmp") + "/emain-" + caseName() + "-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

void writeFile(const std::string &path, const std::string &text, mode_t mode) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The exit code of a child, or -1 when it did not exit normally.
int waitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The port name that a runtime of process pid uses under VEQ_PPORT dir.
std::string portOf(const std::string &dir, pid_t pid) {
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "VEQ%05d", static_cast<int>(pid));
  return dir + "\\" + leaf;
}

// Starts a program with the process's environment plus extra entries,
// optionally in another directory. A runtime that hangs is ended by an
// alarm instead of hanging the test.
pid_t start(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, const std::string &cwd = "") {
  std::vector<std::string> env(extraEnv);
  for (char **e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char *> argv, envp;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    alarm(60);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// ---------------------------------------------------------------------------
// hoi_exec: which file it starts, with which arguments and environment.

class HoiExec : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    dir_ = caseDir();
  }
  void TearDown() override { comCloseDll(); }
  // A script that exits with its first argument plus ADD from its
  // environment plus its own offset.
  std::string script(const std::string &path, int offset) {
    writeFile(path, "#!/bin/sh\nexit $(( $1 + ${ADD:-0} + " + std::to_string(offset) + " ))\n", 0755);
    return path;
  }
  // Runs path with argument "1" and ADD=2; the exit code, or -1 when
  // hoi_exec refused.
  int run(const std::string &path) {
    char arg0[] = "prog", arg1[] = "1", add[] = "ADD=2";
    char *argv[] = {arg0, arg1, nullptr};
    char *envp[] = {add, nullptr};
    const int pid = hoi_exec(path.c_str(), argv, envp);
    return pid < 0 ? -1 : waitFor(pid);
  }
  std::string dir_;
};

TEST_F(HoiExec, AbsolutePathsRunWithTheirArgumentsAndEnvironment) {
  script(dir_ + "/prog", 10);
  EXPECT_EQ(run(dir_ + "/prog"), 13);
  // Written with the system's separators and folded components.
  std::string sys = dir_ + "/sub/../prog";
  for (char &c : sys) c = c == '/' ? '\\' : c;
  EXPECT_EQ(run(sys), 13);
  // An absolute path is never searched for.
  setenv("PATH", dir_.c_str(), 1);
  EXPECT_EQ(run("/no/such/dir/prog"), -1);
}

TEST_F(HoiExec, ProgramsAreSearchedAlongPath) {
  for (const char *d : {"/a", "/b", "/c"}) mkdir((dir_ + d).c_str(), 0700);
  script(dir_ + "/b/tool", 20);
  script(dir_ + "/c/tool", 30);
  writeFile(dir_ + "/a/plain", "#!/bin/sh\nexit 1\n", 0644);  // not executable
  script(dir_ + "/c/plain", 40);
  mkdir((dir_ + "/a/dirname").c_str(), 0700);  // a directory of that name
  script(dir_ + "/b/dirname", 50);
  struct Case {
    std::string path, name;
    int want;
  } cases[] = {
      {dir_ + "/a;" + dir_ + "/b;" + dir_ + "/c", "tool", 23},        // first match wins
      {"/no/such;" + dir_ + "/c", "tool", 33},                        // missing directories are passed over
      {dir_ + "/a:" + dir_ + "/c", "tool", 33},                       // this machine's separator
      {";;" + dir_ + "/b;", "tool", 23},                              // empty entries
      {dir_ + "/a;" + dir_ + "/c", "plain", 43},                      // not executable: passed over
      {dir_ + "/a;" + dir_ + "/b", "dirname", 53},                    // directory: passed over
      {dir_ + "/a", "plain", -1},                                     // nothing executable
      {dir_ + "/a", "dirname", -1},
      {dir_ + "/a;" + dir_ + "/b", "missing", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(run(c.name), c.want);
  }
  unsetenv("PATH");
  EXPECT_EQ(run("tool"), -1);
  EXPECT_EQ(hoi_exec(nullptr, nullptr, nullptr), -1);
}

TEST_F(HoiExec, LongPathsNeverOverrunAndDirectoriesAreRefused) {
  // A program more than 200 characters deep runs.
  std::string deep = dir_;
  while (deep.size() < 260) {
    deep += "/" + std::string(40, 'd');
    mkdir(deep.c_str(), 0700);
  }
  script(deep + "/prog", 60);
  EXPECT_EQ(run(deep + "/prog"), 63);
  setenv("PATH", ("/x;" + deep).c_str(), 1);
  EXPECT_EQ(run("prog"), 63);
  // Paths longer than this machine allows are refused, not cut.
  EXPECT_EQ(run("/" + std::string(5000, 'x')), -1);
  setenv("PATH", ("/" + std::string(5000, 'y')).c_str(), 1);
  EXPECT_EQ(run(std::string(300, 'z')), -1);
  EXPECT_EQ(run(dir_), -1);
}

// ---------------------------------------------------------------------------
// The runtime as the start-up leaves it for a main: main block, root record,
// first descriptor, the block item protected in the data area.

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = caseDir();
    port_ = "\\h2\\" + caseName();
    setenv("VEQ_PPORT", port_.c_str(), 1);
    unsetenv("VEQ_OPT");
    unsetenv("VEQ_PORT");
    // An object base for the connection of the main: the directory "veq"
    // along VEQ_PATH.
    mkdir((dir_ + "/veq").c_str(), 0700);
    unsetenv("VEQ_OBJBASE");
    unsetenv("VEQ_DIR");
    setenv("VEQ_PATH", dir_.c_str(), 1);
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    HOI_PBD *d = hoi_fpbd(main_);
    ASSERT_NE(tlv_wnid(d->level, 0xC400, HOI_PB_SIZE - HOI_PB_DATA, main_->bytes + HOI_PB_DATA), nullptr);
    ASSERT_EQ(tlv_prot(d->level, 0xC400, nullptr), 0);
    dd_ = hoi_ddge_current();
    ASSERT_NE(dd_, nullptr);
  }
  void TearDown() override {
    hoi_proc(6, nullptr);
    hoi_sethod(0);
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }
  // The runtime's arguments (kept alive by the fixture).
  void args(std::vector<std::string> a) {
    args_ = std::move(a);
    argv_.clear();
    for (std::string &s : args_) argv_.push_back(s.data());
    argv_.push_back(nullptr);
    comSetarg(comGetDllHandle(), static_cast<int>(args_.size()), argv_.data());
  }
  std::string myPort() const { return portOf(port_, getpid()); }

  std::string dir_, port_;
  KOZ_PB *main_ = nullptr;
  HOI_DD *dd_ = nullptr;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
};

// ---------------------------------------------------------------------------
// hoi_load

using HoiLoad = Runtime;

TEST_F(HoiLoad, StartsTheProgramByItsBaseNameWithThePortFirstInItsEnvironment) {
  setenv("VEQ_PORT", "stale", 1);  // an earlier entry the program must not see
  const std::string out = dir_ + "/zez.out";
  args({"veqrun", "X=1", "-end", kZezapp, "--wait", "0", "--out", out});
  hoi_cddr()->handlersInit = 1;
  ASSERT_EQ(hoi_load(dd_), 0);
  HOI_ROOT *root = hoi_cddr();
  ASSERT_GT(root->appPid, 0);
  ASSERT_NE(root->extLink, nullptr);
  EXPECT_EQ(std::string(static_cast<char *>(root->extLink)), myPort());
  EXPECT_EQ(root->handlersInit, 0);
  // "-end" became the program path and the program its base name.
  COM_DLL *ctx = comGetDllHandle();
  EXPECT_EQ(std::string(ctx->argv[2]), kZezapp);
  EXPECT_EQ(std::string(ctx->argv[3]), "zezapp");
  // No port is enabled: the program cannot connect and says so.
  EXPECT_EQ(waitFor(root->appPid), 10);
  const std::string seen = readFile(out);
  EXPECT_NE(seen.find("argv0=zezapp\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("port=" + myPort() + "\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("ports=1\nportfirst=1\n"), std::string::npos) << seen;
  com_free(root->extLink);
  root->extLink = nullptr;
}

TEST_F(HoiLoad, AProgramThatCannotStartEndsTheRuntimeWith5) {
  args({"veqrun", "-end", dir_ + "/no-such-program"});
  EXPECT_EXIT(hoi_load(dd_), ::testing::ExitedWithCode(5),
              "It is not possible to start the application: .*/no-such-program\n");
  args({"veqrun", "-end"});
  EXPECT_EXIT(hoi_load(dd_), ::testing::ExitedWithCode(5), "It is not possible to start the application: ");
}

// ---------------------------------------------------------------------------
// hoi_emain in this process, serving zezapp.

// What the notification hook saw: 1 and 0 around each request, and the
// runtime's block as the request left it, in the machine's byte order.
struct Seen {
  uint16_t mainFun, secLen, exitNo, curRow, curCol;
  std::string cfId;
  bool operator==(const Seen &) const = default;
};
std::vector<int> g_notes;
std::vector<Seen> g_seen;
KOZ_PB *g_block = nullptr;
void notice(int on, const KOZ_PB *) {
  g_notes.push_back(on);
  if (on != 1) return;
  const KOZ_PB *b = g_block;
  g_seen.push_back({hoi_pbu16(b, HOI_MAIN_FUN), hoi_pbu16(b, HOI_SEC_LEN), hoi_pbu16(b, HOI_EXIT_NO),
                    hoi_pbu16(b, HOI_CUR_ROW), hoi_pbu16(b, HOI_CUR_COL),
                    reinterpret_cast<const char *>(b->bytes + HOI_CF_ID)});
}
// The send request of zezapp, between init, open and close, kill.
const Seen kSend{0x5005, 0x0708, 0x0506, 0x0102, 0x0304, "FIELD1"};


using HoiEmain = Runtime;

TEST_F(HoiEmain, ServesTheApplicationUntilItsKillAndEndsWithItsStatus) {
  const std::string out = dir_ + "/zez.out";
  args({"veqrun", "-end", kZezapp, "--status", "3", "--bad", "--out", out});
  g_notes.clear();
  g_seen.clear();
  g_block = main_;
  hoi_proc(6, notice);
  ASSERT_EQ(hoi_emain(dd_), 0);
  HOI_ROOT *root = hoi_cddr();
  ASSERT_GT(root->appPid, 0);
  // The application's status is what the runtime ends with (3).
  EXPECT_EQ(waitFor(root->appPid), 3);
  EXPECT_EQ(readFile(out),
            "argv0=zezapp\nport=" + myPort() + "\nports=1\nportfirst=1\n"
            "truncated rc=90\nothertype rc=90\ntruncatedold rc=90\n"
            "init rc=0\nopen rc=0\nsend rc=99\nclose rc=0\nkill rc=0\ndone\n");
  // The hook saw each performed request (not the two broken ones).
  EXPECT_EQ(g_notes, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[2], kSend);
  EXPECT_EQ(g_seen[4].mainFun, 0x8001);
  EXPECT_EQ(hoi_pbu16(main_, HOI_MAIN_FUN), 0x8001);
  // The port is gone and its name freed.
  EXPECT_EQ(root->extLink, nullptr);
  EXPECT_EQ(dnp_connect(myPort().c_str()), nullptr);
}

TEST_F(HoiEmain, AnOlderLayoutPeerIsServedInItsOwnLayout) {
  const std::string out = dir_ + "/zez.out";
  args({"veqrun", "-end", kZezapp, "--old", "--out", out});
  g_seen.clear();
  g_block = main_;
  hoi_proc(6, notice);
  ASSERT_EQ(hoi_emain(dd_), 0);
  EXPECT_EQ(waitFor(hoi_cddr()->appPid), 0);
  // zezapp checked that the fields at the older offsets (sec_len, cur_row,
  // cur_col, exit_no, cf_id) and its data item came back unchanged.
  EXPECT_NE(readFile(out).find("send rc=99\nclose rc=0\nkill rc=0\ndone\n"), std::string::npos)
      << readFile(out);
  // The runtime read the older block's fields at their own offsets.
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[2], kSend);
  EXPECT_EQ(hoi_pbu16(main_, HOI_MAIN_FUN), 0x8001);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(main_, HOI_FORM_NO)), -1);
}

TEST_F(HoiEmain, OptionRStartsNothingAndServesWhoeverConnects) {
  setenv("VEQ_OPT", "r", 1);
  args({"veqrun", "-end", kZezapp});
  const std::string out = dir_ + "/zez.out";
  const pid_t app = start({kZezapp, "--status", "4", "--out", out}, {"VEQ_PORT=" + myPort()});
  ASSERT_GT(app, 0);
  ASSERT_EQ(hoi_emain(dd_), 0);
  EXPECT_EQ(hoi_cddr()->appPid, -1);
  EXPECT_EQ(std::string(comGetDllHandle()->argv[1]), "-end");  // nothing started, nothing rewritten
  EXPECT_EQ(waitFor(app), 4);
  EXPECT_NE(readFile(out).find("kill rc=0\ndone\n"), std::string::npos) << readFile(out);
}

TEST_F(HoiEmain, APortThatCannotBeEnabledEndsTheRuntimeWith1) {
  setenv("VEQ_OPT", "r", 1);
  setenv("VEQ_PPORT", ("\\" + std::string(200, 'p')).c_str(), 1);  // no pipe name that long
  args({"veqrun", "-end"});
  veq::kernel::manual_clock clock;  // the enable retries take no time
  veq::dis::set_hooks({&clock, nullptr, nullptr});
  EXPECT_EXIT(hoi_emain(dd_), ::testing::ExitedWithCode(1), "^\nEnabling of ZEZ port failed$");
  veq::dis::set_hooks({});
}

// ---------------------------------------------------------------------------
// The real program.

class Veqrun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kVeqrun.c_str(), X_OK), 0) << kVeqrun;
    dir_ = caseDir();
    mkdir((dir_ + "/veq").c_str(), 0700);
    env_ = {"VEQ_PPORT=\\h2run\\" + caseName(), "VEQ_PATH=" + dir_, "VEQ_DIR=veq", "TMP=" + dir_, "VEQ_OPT="};
  }
  std::string dir_;
  std::vector<std::string> env_;
};

TEST_F(Veqrun, EndsWithTheStatusOfItsApplication) {
  const std::string out = dir_ + "/zez.out";
  // Started from the program directory by a bare name.
  const pid_t rt = start({kVeqrun, "-end", "zezapp", "--status", "3", "--bad", "--out", out}, env_, kBin);
  ASSERT_GT(rt, 0);
  EXPECT_EQ(waitFor(rt), 3);
  const std::string seen = readFile(out);
  EXPECT_NE(seen.find("argv0=zezapp\nport=\\h2run\\" + caseName() + "\\VEQ"), std::string::npos) << seen;
  EXPECT_NE(seen.find("truncated rc=90\nothertype rc=90\ntruncatedold rc=90\ninit rc=0"), std::string::npos) << seen;
  EXPECT_NE(seen.find("kill rc=0\ndone\n"), std::string::npos) << seen;
}

TEST_F(Veqrun, DataSentIntoTheDialogueBufferComesBack) {
  // One named text item "user" = "Sample" (type 0xCF00, 16 bytes).
  const std::string data = dir_ + "/items.tlv";
  {
    static const unsigned char item[] = {0xCF, 0x00, 0x00, 0x10, 'u', 's', 'e', 'r', 0,
                                         'S',  'a',  'm',  'p',  'l', 'e', 0};
    FILE *f = std::fopen(data.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(item, 1, sizeof item, f);
    std::fclose(f);
  }
  const std::string out = dir_ + "/zez.out";
  const pid_t rt = start({kVeqrun, "-end", "zezapp", "--data", data, "--out", out}, env_, kBin);
  ASSERT_GT(rt, 0);
  EXPECT_EQ(waitFor(rt), 0);
  // Receiving from an empty "dial" would answer 11.
  EXPECT_NE(readFile(out).find("datasend rc=0\ndatareceive rc=0\nclose rc=0"), std::string::npos)
      << readFile(out);
}

TEST_F(Veqrun, AProgramWithADirectoryRunsUnderItsBaseName) {
  const std::string out = dir_ + "/zez.out";
  const pid_t rt = start({kVeqrun, "A=B", "-end", kZezapp, "--old", "--out", out}, env_, dir_);
  ASSERT_GT(rt, 0);
  EXPECT_EQ(waitFor(rt), 0);
  const std::string seen = readFile(out);
  EXPECT_EQ(seen.rfind("argv0=zezapp\n", 0), 0u) << seen;
  EXPECT_NE(seen.find("done\n"), std::string::npos) << seen;
}

TEST_F(Veqrun, OptionRServesAnApplicationStartedElsewhere) {
  env_.back() = "VEQ_OPT=r";
  const pid_t rt = start({kVeqrun, "-end", "zezapp"}, env_, dir_);
  ASSERT_GT(rt, 0);
  const std::string out = dir_ + "/zez.out";
  const pid_t app = start({kZezapp, "--status", "5", "--out", out},
                          {"VEQ_PORT=" + portOf("\\h2run\\" + caseName(), rt)});
  ASSERT_GT(app, 0);
  EXPECT_EQ(waitFor(app), 5);
  EXPECT_EQ(waitFor(rt), 0);  // no application of its own: status 0
  EXPECT_NE(readFile(out).find("kill rc=0\ndone\n"), std::string::npos) << readFile(out);
}

TEST_F(Veqrun, AProgramThatCannotStartEndsWith5) {
  const pid_t rt = start({kVeqrun, "-end", dir_ + "/missing"}, env_, dir_);
  ASSERT_GT(rt, 0);
  EXPECT_EQ(waitFor(rt), 5);
}

}  // namespace
