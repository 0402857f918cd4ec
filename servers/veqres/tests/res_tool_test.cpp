// The reset tool as a process: its requests to an ambassador (the test
// ambassador, which logs every request), its report and exit codes, and
// the start-up script it edits.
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

namespace {

std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : ".";
}

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The test ambassador on a port of this test; its log of requests.
class Tam {
 public:
  explicit Tam(const std::string &tag) {
    port_ = "\\res\\" + tag + std::to_string(getpid());
    log_ = runDir() + "/res_" + tag + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    p_ = popen((std::string("exec ") + TESTTAM + " '" + port_ + "' '" + log_ + "'").c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
    setenv("TAM_PORT", port_.c_str(), 1);
  }
  ~Tam() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (p_) pclose(p_);
  }
  bool ok() const { return pid_ > 0; }
  // The request codes and server names received, one "<fu> sn=<sn>" each,
  // and whether an environment came with them.
  std::vector<std::string> requests() const {
    std::vector<std::string> v;
    std::istringstream in(slurp(log_));
    for (std::string s; std::getline(in, s);) {
      const std::size_t op = s.find(" op=");
      const bool env = s.find(" env=0 ") == std::string::npos;
      v.push_back(s.substr(0, op) + (env ? " +env" : ""));
    }
    return v;
  }

 private:
  std::string port_, log_;
  FILE *p_ = nullptr;
  int pid_ = 0;
};

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs veqres with the arguments (quoted for the shell by the caller).
Outcome veqres(const std::string &args) {
  setenv("VEQ_DISPLAY", "headless", 1);
  Outcome r;
  FILE *p = popen((std::string("exec ") + VEQRES + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(ResTool, WithoutOptionsReloadsAndWritesTheStatus) {
  Tam tam("plain");
  ASSERT_TRUE(tam.ok());
  Outcome r = veqres("");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nCapability (radaze) files reloaded\nVEQTAM status written to " + runDir() +
                       "/tam.sts\n");
  EXPECT_EQ(tam.requests(), (std::vector<std::string>{"2054 sn=", "34818 sn="}));
  r = veqres("-status -reload");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nCapability (radaze) files reloaded\nVEQTAM status written to " + runDir() +
                       "/tam.sts\n");
}

TEST(ResTool, RequestsGoInTheOrderOfTheOptionTable) {
  Tam tam("order");
  ASSERT_TRUE(tam.ok());
  Outcome r = veqres("-kill -logoff -mem -adv -logon -msg -tam");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");  // -msg: no report box
  EXPECT_EQ(tam.requests(), (std::vector<std::string>{"2055 sn=", "34820 sn=", "34821 sn=", "34819 sn=", "34817 sn="}));
}

TEST(ResTool, PreloadSendsTheServerNameAndTheEnvironment) {
  Tam tam("load");
  ASSERT_TRUE(tam.ok());
  Outcome r = veqres("-load echosrv");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nUPS has been loaded\n");
  EXPECT_EQ(tam.requests(), (std::vector<std::string>{"2049 sn=echosrv +env"}));
  // No name: the error, code 0, nothing sent.
  r = veqres("-load");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string(VEQRES) + "\n" + VEQRES +
                       ": VEQ error code 0 (no server name: -load names the server to start)\n");
  // A name longer than a server name: refused, nothing sent.
  r = veqres("-load averyveryverylongservername");
  EXPECT_EQ(r.code, 90);
  EXPECT_EQ(tam.requests().size(), 1u);
}

TEST(ResTool, BadUseAndAnAbsentAmbassador) {
  setenv("TAM_PORT", ("\\res\\none" + std::to_string(getpid())).c_str(), 1);
  setenv("VEQ_DCTIMEOUT", "0,0", 1);  // one connect attempt
  Outcome r = veqres("-msg -kill");
  EXPECT_EQ(r.code, 44);
  EXPECT_EQ(r.out, "");
  r = veqres("-reload -status");
  EXPECT_EQ(r.code, 44);
  EXPECT_EQ(r.out, "Reset TAM\nTAM process is not running\n");
  r = veqres("-reload -x");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, std::string(VEQRES) + "\n" + VEQRES + ": illegal option -x\n");
  r = veqres("-reload stray");  // a plain argument without -load: the manual
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("veqres [-install]"), std::string::npos);
}

// The start-up script of one case.
class ResStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = runDir() + "/startup_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    path_ = dir_ + "/profile";
    std::remove(path_.c_str());
    setenv("VEQ_STARTUP", path_.c_str(), 1);
  }
  void write(const std::string &text) { std::ofstream(path_, std::ios::trunc) << text; }
  std::string dir_, path_;
};

const std::string kBlock =
    "\n# BEGIN ================= VEQ =================\n"
    "[ -x \"$VEQROOT/bin/tamstart\" ] && \"$VEQROOT/bin/tamstart\" &\n"
    "# END ================= VEQ =================\n\n";

TEST_F(ResStartup, InstallPlacesTheBlockBehindTheLastTextOrBeforeExit) {
  const struct {
    const char *what, *before;
    std::string after;
  } cases[] = {
      {"no script", nullptr, kBlock},
      {"empty script", "", kBlock},
      {"trailing blank lines dropped", "a=1\n\n\n", "a=1\n" + kBlock},
      {"exit last", "a=1\nexit 0\n", "a=1\n" + kBlock + "exit 0\n"},
      {"exit not last", "EXIT\nb=2\n", "EXIT\nb=2\n" + kBlock},
      {"direct start commented", "veqtam -x &\nb=2\n", "# veqtam -x &\nb=2\n" + kBlock},
  };
  for (const auto &c : cases) {
    std::remove(path_.c_str());
    if (c.before) write(c.before);
    Outcome r = veqres("-install -msg");
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(slurp(path_), c.after) << c.what;
  }
  // Installing twice leaves two blocks.
  write("a=1\n");
  veqres("-install -msg");
  veqres("-install -msg");
  EXPECT_EQ(slurp(path_), "a=1\n" + kBlock.substr(0, kBlock.size() - 1) + kBlock);
}

TEST_F(ResStartup, DeleteCommentsTheStartLinesAgainOnEveryRun) {
  write("a=1\n" + kBlock + "echo VEQTAM\n");
  Outcome r = veqres("-delete");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nVEQTAM service has been deleted\n");
  const std::string once = "a=1\n\n# BEGIN ================= VEQ =================\n"
                           "# [ -x \"$VEQROOT/bin/tamstart\" ] && \"$VEQROOT/bin/tamstart\" &\n"
                           "# END ================= VEQ =================\n\n# echo VEQTAM\n";
  EXPECT_EQ(slurp(path_), once);
  veqres("-delete -msg");
  EXPECT_NE(slurp(path_).find("# # [ -x"), std::string::npos);
  // No script: an error, not a success.
  std::remove(path_.c_str());
  r = veqres("-delete -msg");
  EXPECT_EQ(r.code, 95);
  EXPECT_NE(r.out.find(": VEQ error code 95 (no start-up script " + path_ + " to delete from)\n"), std::string::npos)
      << r.out;
}

TEST_F(ResStartup, ALinkedScriptIsReplacedWhereItLives) {
  const std::string real = dir_ + "/real_profile";
  std::ofstream(real) << "a=1\n";
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
  EXPECT_EQ(veqres("-install -msg").code, 0);
  struct stat st;
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(real), "a=1\n" + kBlock);
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace

namespace {

// Against the ambassador itself, when it has been built into the stage.
TEST(ResTool, StatusReloadAndKillOfTheRealAmbassador) {
  const std::string tamProg = std::string(VEQ_STAGE_DIR) + "/bin/veqtam";
  if (access(tamProg.c_str(), X_OK) != 0) GTEST_SKIP() << "veqtam not built";
  setenv("TAM_PORT", ("\\res\\real" + std::to_string(getpid())).c_str(), 1);
  setenv("VEQ_DISPLAY", "headless", 1);
  FILE *p = popen(("exec " + tamProg + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  ASSERT_EQ(std::strncmp(line, "ready", 5), 0) << line;
  const std::string sts = runDir() + "/tam.sts";
  Outcome r = veqres("-status -reload");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nCapability (radaze) files reloaded\nVEQTAM status written to " + sts + "\n");
  // The status request is answered before the file is written.
  struct stat st;
  bool written = false;
  for (int i = 0; i < 500 && !(written = stat(sts.c_str(), &st) == 0); ++i) usleep(10000);
  EXPECT_TRUE(written);
  // Logging on names the file the ambassador really writes, which its next
  // request's trace then fills.
  const std::string log = runDir() + "/tam.log";
  std::remove(log.c_str());
  r = veqres("-logon");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nVEQTAM logging turned on (" + log + ")\n");
  r = veqres("-msg -reload");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(slurp(log).empty()) << log;
  r = veqres("-msg -logoff");
  EXPECT_EQ(r.code, 0);
  r = veqres("-kill");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Reset VEQTAM\nVEQTAM process has been terminated\n");
  EXPECT_EQ(pclose(p) != -1, true);
}

}  // namespace
