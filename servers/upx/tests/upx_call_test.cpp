// The client call library in real processes: the test ambassador (testtam)
// tells the server client where echosrv's pipe is, and echosrv, started here
// with UPS_PORT set, answers. Pipes are named after this process, so the
// cases can run side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "veq/dnp.h"
#include "veq/upx.h"
#include "upx_list.h"

namespace {

std::string uniq(const std::string &what) { return what + std::to_string(getpid()); }
std::string pipeName(const std::string &what) { return "\\t\\upx" + uniq(what); }
std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : ".";
}

// The test ambassador with "name=pipe" entries, on a pipe of this process
// named in TAM_PORT. It prints "ready <pid>" once it listens.
class Tam {
 public:
  explicit Tam(const std::string &servers) {
    const std::string cmd = std::string("exec ") + TESTTAM + " '" + pipeName("tam") + "' '" + logFile() + "' " + servers;
    p_ = popen(cmd.c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
    setenv("TAM_PORT", pipeName("tam").c_str(), 1);
  }
  ~Tam() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    if (p_) pclose(p_);
  }
  bool ok() const { return pid_ > 0; }
  static std::string logFile() { return runDir() + "/" + uniq("tam") + ".log"; }
  // The request codes the ambassador saw, with their server names.
  std::vector<std::string> requests() const {
    std::vector<std::string> v;
    std::ifstream in(logFile());
    for (std::string s; std::getline(in, s);) {
      const size_t sp = s.find(' ');
      const size_t sn = s.find("sn=");
      const std::string name = sn == std::string::npos ? "" : s.substr(sn + 3, s.find(' ', sn) - sn - 3);
      v.push_back(s.substr(0, sp) + (name.empty() ? "" : " " + name));
    }
    return v;
  }

 private:
  FILE *p_ = nullptr;
  int pid_ = 0;
};

// echosrv on the pipe given, started directly with UPS_PORT.
class Echo {
 public:
  explicit Echo(const std::string &port) {
    const std::string var = "UPS_PORT=" + port;
    const char *program = ECHOSRV;  // looked up before the fork
    pid_ = fork();
    if (pid_ == 0) {
      putenv(const_cast<char *>(var.c_str()));
      char *argv[] = {const_cast<char *>("echosrv"), nullptr};
      execv(program, argv);
      _exit(127);
    }
    // Ready once its pipe takes a connection: the calls' own connect gives
    // up after one second, less than a start takes on a loaded machine.
    for (int i = 0; pid_ > 0 && i < 1500; ++i) {
      if (DNP_CONN *c = dnp_connect(port.c_str())) {
        dnp_disconnect(&c);
        break;
      }
      usleep(20000);
    }
  }
  ~Echo() { kill(); }
  void kill(int sig = SIGKILL) {
    if (pid_ > 0) {
      ::kill(pid_, sig);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

using upxtest::fieldList;

class UpxCall : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed connect gives up after one second instead of five.
    setenv("VEQ_DCTIMEOUT", ",1", 1);
    ASSERT_TRUE(tam_.ok());
  }
  void TearDown() override { upx_end(); }

  const std::string echoPipe_ = pipeName("echo");
  Tam tam_{"'echosrv=" + echoPipe_ + "' 'gone=" + pipeName("gone") + "'"};
  Echo echo_{echoPipe_};
};

TEST_F(UpxCall, ParametersComeBackThroughFieldLookups) {
  EXPECT_EQ(upx_call("echosrv", "echo", "x", "y z", "", nullptr), 3);
  EXPECT_EQ(upx_get_errno(), 0);
  EXPECT_STREQ(upx_gfld("retd", "a1"), "x");
  EXPECT_STREQ(upx_gfld("retd", "a2"), "y z");
  EXPECT_STREQ(upx_gfld("retd", "a3"), "");
  EXPECT_EQ(upx_gfld("retd", "a4"), nullptr);
  EXPECT_EQ(fieldList("retd"), (std::vector<std::string>{"a1=x", "a2=y z", "a3=", "n=3"}));

  // Puts and an exchange: a field-form parameter arrives as a buffer whose
  // items come back; the request is empty again after the reply.
  ASSERT_EQ(upx_pstr(1, "echo"), 0);
  ASSERT_EQ(upx_pfld(2, "k", "v"), 0);
  ASSERT_EQ(upx_pfld(2, "m", "w"), 0);
  ASSERT_EQ(upx_pstr(3, "t"), 0);
  EXPECT_EQ(upx_exch("echosrv"), 2);
  EXPECT_EQ(fieldList("retd"), (std::vector<std::string>{"k=v", "m=w", "a2=t", "n=2"}));
  EXPECT_EQ(upx_call("echosrv", "echo", nullptr), 0);
  EXPECT_EQ(fieldList("retd"), std::vector<std::string>{"n=0"});

  // Results in "stat" and in a named result buffer.
  EXPECT_EQ(upx_call("echosrv", "named", "curr", "!retc", "ok", "x", "1", nullptr), 0);
  EXPECT_STREQ(upx_gfld("curr", "!retc"), "ok");
  EXPECT_EQ(fieldList("curr"), (std::vector<std::string>{"!retc=ok", "x=1"}));
  EXPECT_EQ(upx_call("echosrv", "named", "stat", "e", "f", nullptr), 0);
  EXPECT_STREQ(upx_gfld("stat", "e"), "f");

  // The server's own result; a negative one arrives as its absolute value.
  EXPECT_EQ(upx_call("echosrv", "sr", "42", nullptr), 42);
  EXPECT_EQ(upx_call("echosrv", "sr", "-5", nullptr), 5);
  EXPECT_EQ(upx_gfld("retd", "a1"), nullptr);  // this reply had no "retd"
  EXPECT_EQ(upx_get_errno(), 95);

  EXPECT_EQ(upx_close("echosrv"), 0);
  EXPECT_EQ(upx_end(), 0);
  // One load for all the calls, then the close and the client's end.
  EXPECT_EQ(tam_.requests(), (std::vector<std::string>{"2 echosrv", "2053 echosrv", "2052"}));
}

TEST_F(UpxCall, ServerFailuresGiveTheirResults) {
  // A server the ambassador does not know cannot be loaded.
  EXPECT_EQ(upx_call("nosuchsrv", "echo", "a", nullptr), -1);
  EXPECT_EQ(upx_get_errno(), 0);
  EXPECT_EQ(upx_gfld("retd", "a1"), nullptr);  // the copy of the request has no results
  EXPECT_EQ(upx_get_errno(), 95);
  // A known server whose pipe nobody serves: no connection (the running
  // check is only made when an exchange breaks).
  EXPECT_EQ(upx_call("gone", "echo", nullptr), -2);
  EXPECT_EQ(upx_get_errno(), 0);
  // Bad arguments send nothing.
  EXPECT_EQ(upx_call("", "echo", nullptr), -4);
  EXPECT_EQ(upx_get_errno(), 90);
  EXPECT_EQ(tam_.requests(), (std::vector<std::string>{"2 nosuchsrv", "2 gone"}));
}

TEST_F(UpxCall, AServerThatEndedIsReported) {
  ASSERT_EQ(upx_call("echosrv", "echo", "a", nullptr), 1);
  echo_.kill(SIGTERM);
  // The exchange breaks and the ambassador says the server does not run.
  EXPECT_EQ(upx_call("echosrv", "echo", "b", nullptr), -3);
  EXPECT_EQ(upx_get_errno(), 0);
  EXPECT_EQ(upx_gfld("retd", "a1"), nullptr) << "the result buffer holds the request sent";
  EXPECT_EQ(upx_get_errno(), 95);
  // The connection went with it: the next call asks the ambassador to load
  // the server again, and cannot connect while none listens.
  const size_t seen = tam_.requests().size();
  EXPECT_EQ(upx_call("echosrv", "echo", "c", nullptr), -2);
  ASSERT_EQ(tam_.requests().size(), seen + 1);
  EXPECT_EQ(tam_.requests().back(), "2 echosrv");
  // With the server back, the next call reaches it, no close needed.
  Echo again(echoPipe_);
  EXPECT_EQ(upx_call("echosrv", "echo", "d", "e", nullptr), 2);
  EXPECT_STREQ(upx_gfld("retd", "a2"), "e");
}

TEST_F(UpxCall, PreloadAsksTheAmbassadorOnce) {
  EXPECT_EQ(upx_preload("echosrv"), 0);
  EXPECT_EQ(upx_call("echosrv", "noop", nullptr), 0);
  EXPECT_EQ(upx_preload("echosrv"), 0);  // connected: nothing asked
  EXPECT_EQ(upx_preload(""), -4);
  EXPECT_EQ(upx_get_errno(), 90);
  const std::vector<std::string> r = tam_.requests();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], "2049 echosrv");
  EXPECT_EQ(r[1], "2 echosrv");
  EXPECT_EQ(r.size(), 2u);
}

}  // namespace

namespace {

TEST_F(UpxCall, DisconnectKeepsTheConnectionRecord) {
  upx_end();
  EXPECT_EQ(upx_disc("echosrv"), -4) << "nothing set up";
  EXPECT_EQ(upx_get_errno(), 97);
  ASSERT_EQ(upx_call("echosrv", "echo", "a", nullptr), 1);
  const size_t seen = tam_.requests().size();
  EXPECT_EQ(upx_disc("echosrv"), 0);
  EXPECT_EQ(upx_disc(""), 0) << "no connection open: nothing to send";
  // The next call connects again without asking the ambassador; no close
  // request went to it.
  EXPECT_EQ(upx_call("echosrv", "echo", "b", "c", nullptr), 2);
  EXPECT_STREQ(upx_gfld("retd", "a2"), "c");
  EXPECT_EQ(tam_.requests().size(), seen);
}

}  // namespace
