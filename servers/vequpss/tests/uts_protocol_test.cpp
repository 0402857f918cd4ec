// The protocol test server through the ambassador: the identity and caller
// items, the tests and their errors, early replies, programs started
// without a shell, signals, and a server that ends abruptly.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "../../usk/tests/usk_client.h"
#include "veq/osd.h"

using namespace usktest;
using Clock = std::chrono::steady_clock;

namespace {

class Protocol : public ServerTest {
 protected:
  // An empty list of items still sends a buffer (one unused item).
  Reply uts(const std::string &test, const Fields &f = {}, const char *server = "vequpss") {
    return call(server, {test, f.empty() ? Fields{{"unused", ""}} : f});
  }
  // What the servers wrote to standard output, until `want` shows up or 5 s
  // passed.
  std::string output(const std::string &want) {
    std::string got;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (got.find(want) == std::string::npos && Clock::now() < end) {
      pollfd p{tam_.outputFd(), POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

TEST_F(Protocol, ReturnAnswersOnlyTheIdentityAndCallerItems) {
  const Reply r = uts("return");
  EXPECT_EQ(r.sr, 0);
  EXPECT_TRUE(r.items("retd").empty());
  std::vector<std::string> names;
  for (const auto &kv : r.items("stat")) names.push_back(kv.first);
  const std::vector<std::string> want = {"platform", "release", "turnover", "gendate", "unam", "gnam",   "node",
                                         "domain",   "date",    "time",     "cwd",     "usage", "argv[0]"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(r.stat("usage"), "multi");
  EXPECT_EQ(r.stat("release"), veq_ident(4));
  EXPECT_EQ(r.stat("date").size(), 8u);
  EXPECT_EQ(r.stat("time").size(), 8u);
  EXPECT_EQ(uts("return", {}, "vequpsone").stat("usage"), "single");
}

TEST_F(Protocol, TestsAndTheirErrors) {
  struct Case {
    const char *test;
    Fields f;
    int sr;
    const char *data, *msg, *rc;
  } cases[] = {
      {"upstest", {{"data", "echo me"}}, 0, "echo me", "<none>", "<none>"},
      {"upstest", {{"delay", "0"}}, 95, "<none>", "veq_unpack", "95"},
      {"returndata", {{"size", "10"}}, 0, "AAAAAAAAAA", "<none>", "<none>"},
      {"chkdata", {{"size", "5"}, {"data", "abcd"}}, 90, "<none>", "Size mismatch", "4"},
      {"chkdata", {{"size", "4"}, {"data", "abcd"}}, 0, "<none>", "<none>", "<none>"},
      {"chkdata", {{"size", "x"}, {"data", "abcd"}}, 90, "<none>", "Illegal size field", "120"},
      {"chkdata", {{"data", "abcd"}}, 95, "<none>", "No size field", "95"},
      {"chkdata", {{"size", "4"}}, 95, "<none>", "No data field", "95"},
      {"sleep", {{"delay", "x"}}, 90, "<none>", "delay", "90"},
      {"sleep", {{"delay", "0"}}, 0, "<none>", "<none>", "<none>"},
      {"signal", {{"signo", "x"}}, 0, "<none>", "signo field missing", "0"},
      {"signal", {{"pid", "1"}}, 95, "<none>", "signo field missing", "95"},
      {"veqsignal", {{"signo", "1"}, {"pid", "x"}}, 0, "<none>", "pid field missing", "0"},
      {"veqsignal", {{"signo", "1"}, {"pid", "1"}}, 1, "<none>", "osd_veqsignal", "-1"},  // -1 arrives as 1
      {"nosuch", {}, 90, "<none>", "parameter 1", "90"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.test) + (c.f.empty() ? "" : " " + c.f[0].first + "=" + c.f[0].second));
    const Reply r = uts(c.test, c.f);
    EXPECT_EQ(r.sr, c.sr);
    EXPECT_EQ(r.retd("data"), c.data);
    EXPECT_EQ(r.stat("msg"), c.msg);
    EXPECT_EQ(r.stat("rc"), c.rc);
  }
  EXPECT_EQ(uts("returndata").retd("data"), std::string(512, 'A'));
  const Reply noBuffer = call("vequpss", {"upstest", "text"});
  EXPECT_EQ(noBuffer.sr, 90);
  EXPECT_EQ(noBuffer.stat("msg"), "parameter buffer");
}

TEST_F(Protocol, TheCounterCountsPerServerProcess) {
  for (const char *want : {"0", "1", "2"}) EXPECT_EQ(uts("increment", {}, "vequpsone").retd("data"), want);
}

TEST_F(Protocol, AnEarlyReplyAnswersASleepAtOnce) {
  const auto start = Clock::now();
  // The sleep is long enough that the answer comes well before its end even
  // on a loaded machine.
  const Reply r = call("vequpsone", {"sleep", Fields{{"veq_return", "yes"}, {"delay", "8"}}});
  EXPECT_EQ(r.sr, 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  // The same server answers the next request once its sleep is over.
  const Reply next = uts("increment", {}, "vequpsone");
  EXPECT_EQ(next.retd("data"), "0");
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(Protocol, PrintfWritesTheTextUnchanged) {
  EXPECT_EQ(uts("printf", {{"data", "100% of %s and %d%%\n"}}).sr, 0);
  EXPECT_NE(output("100% of %s and %d%%\n").find("100% of %s and %d%%\n"), std::string::npos);
}

// The text is an argument vector: no shell, no quoting, no expansion.
TEST_F(Protocol, CommandsStartWithoutAShell) {
  const Reply r = uts("command", {{"data", "/bin/echo  $HOME\t'a b' ;id"}});
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.retd("data"), "$HOME 'a b' ;id\n");
  const Reply e = uts("command", {{"data", "/no/such/program"}});
  EXPECT_NE(e.sr, 0);
  EXPECT_EQ(e.stat("msg"), "com_pipcmd");
  EXPECT_EQ(e.stat("rc"), "-1");
  EXPECT_EQ(uts("command", {{"data", " \t "}}).stat("msg"), "com_pipcmd");
  std::string big(6000, 'x');
  EXPECT_EQ(uts("command", {{"data", "/bin/echo " + big}}).retd("data").size(), 4095u);
}

std::mutex g_m;
std::vector<int32_t> g_seen;
void onSignal(int32_t n) {
  std::lock_guard<std::mutex> g(g_m);
  g_seen.push_back(n);
}

TEST_F(Protocol, ASignalReachesTheTestsOwnQueue) {
  OSD_SIGNAL *reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(uts("signal", {{"signo", "42"}, {"pid", std::to_string(getpid())}}).sr, 0);
  EXPECT_EQ(uts("veqsignal", {{"signo", "+43"}, {"pid", std::to_string(getpid())}}).sr, 0);
  const auto end = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> g(g_m);
      if (g_seen.size() >= 2 || Clock::now() > end) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  osd_signal_unregister(reg);
  std::lock_guard<std::mutex> g(g_m);
  EXPECT_EQ(g_seen, (std::vector<int32_t>{42, 43}));
}

TEST_F(Protocol, AfterATrapTheNextLoadStartsANewServer) {
  EXPECT_EQ(uts("increment", {}, "vequpsone").retd("data"), "0");
  EXPECT_EQ(uts("increment", {}, "vequpsone").retd("data"), "1");
  const Reply t = uts("trap", {}, "vequpsone");
  EXPECT_NE(t.sr, 0);
  upx_close("vequpsone");
  EXPECT_EQ(uts("increment", {}, "vequpsone").retd("data"), "0") << "a new server process";
}

}  // namespace
