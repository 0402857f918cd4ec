// Server client against the real ambassador (servers/veqtam) and the real
// sample server: the first call of "echosrv" asks veqtam, which starts
// echosrv from the sample capability directory; later calls go straight to
// the server; the client's close lets the ambassador stop it. Broken
// answers are covered against the stand-in ambassador (upi_client_test).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

// Without the ambassador target the tests are skipped.
#ifndef VEQTAM
#define VEQTAM ""
#define ECHOSRV ""
#define TAM_SAMPLE ""
#endif

#include "tam_sample.h"

namespace {

struct Client {
  UPI_PB *pb = nullptr;
  Client() {
    comOpenDll();
    upi_pball(&pb);
    upi_init(pb);
  }
  ~Client() {
    upi_kill(pb);
    upi_pbfree(pb);
  }
  // Calls server sn: p0 the server name, p1 the function, then the arguments.
  int call(const char *sn, const std::vector<std::string> &params) {
    upi_pbclr(pb);
    std::strcpy(pb->sn, sn);
    upi_pastr(pb, sn);
    for (const auto &p : params) upi_pastr(pb, p.c_str());
    return upi_exch(pb);
  }
  static std::string item(const char *buf, const char *name) {
    char v[128] = {};
    TLV_ADM *h = tlv_gbid(buf, 0, 0);
    if (!h || tlv_ritem(h, TLV_BYTES, name, sizeof v, v) < 0) return "<none>";
    return v;
  }
};

// Does the ambassador know a running instance of sn for this process?
int runs(const char *sn) { return tai_func(TAI_RUNS, tamtest::block(sn)); }

// The process ids of the servers named comm that the process parent started.
std::vector<int> children(int parent, const std::string &comm) {
  std::vector<int> out;
  DIR *d = opendir("/proc");
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(st, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid == parent && state != 'Z' && line.substr(open + 1, close - open - 1) == comm) out.push_back(pid);
  }
  closedir(d);
  return out;
}

class UpiVeqtam : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*VEQTAM) GTEST_SKIP() << "veqtam is not built";
    const std::string tag = std::to_string(getpid());
    tam_ = std::make_unique<tamtest::SampleTam>("\\t\\utam" + tag, "\\t\\usrv" + tag);
    ASSERT_TRUE(tam_->ok());
  }
  std::unique_ptr<tamtest::SampleTam> tam_;
};

TEST_F(UpiVeqtam, CallThroughTheAmbassadorStartsTheServerAndCloseStopsIt) {
  Client c;
  ASSERT_EQ(c.call("echosrv", {"echo", "a", "b"}), 0);
  EXPECT_EQ(c.pb->sr, 2);
  EXPECT_EQ(Client::item("retd", "a1"), "a");
  EXPECT_EQ(Client::item("retd", "a2"), "b");
  EXPECT_EQ(runs("echosrv"), 0);
  // The second call uses the open connection: still the same server.
  ASSERT_EQ(c.call("echosrv", {"sr", "-5"}), 0);
  EXPECT_EQ(c.pb->sr, 5);
  // A single-usage entry is a server of its own for this client.
  ASSERT_EQ(c.call("echoone", {"echo", "x"}), 0);
  EXPECT_EQ(Client::item("retd", "a1"), "x");

  // The close tells the server and the ambassador; the shared server had
  // this client only, so the ambassador stops it (the ident request waits
  // for the close's work, which is answered before it is done).
  std::strcpy(c.pb->sn, "echosrv");
  EXPECT_EQ(upi_close(c.pb), 0);
  TAI_PB *pb = nullptr;
  tai_pball(&pb);
  tai_pbclr(pb);
  EXPECT_EQ(tai_func(TAI_IDENT, pb), 0);
  EXPECT_EQ(runs("echosrv"), 49);
  EXPECT_EQ(runs("echoone"), 0);
  // Calling again starts a new instance through the ambassador.
  ASSERT_EQ(c.call("echosrv", {"echo", "again"}), 0);
  EXPECT_EQ(Client::item("retd", "a1"), "again");
  EXPECT_EQ(runs("echosrv"), 0);
}

TEST_F(UpiVeqtam, KilledServerIsStartedAgainByTheNextCall) {
  Client c;
  ASSERT_EQ(c.call("echosrv", {"echo", "first"}), 0);
  EXPECT_EQ(c.pb->sr, 1);
  const std::vector<int> before = children(tam_->pid(), "echosrv");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(kill(before[0], SIGKILL), 0);
  // The ambassador reaps it; a generous bound for a loaded machine.
  for (int i = 0; i < 600 && !children(tam_->pid(), "echosrv").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(children(tam_->pid(), "echosrv").empty());
  // The call that meets the killed server fails: the server does not run.
  EXPECT_EQ(c.call("echosrv", {"echo", "lost"}), 0);
  EXPECT_EQ(c.pb->sr, -3);
  // The next call starts a new instance through the ambassador.
  ASSERT_EQ(c.call("echosrv", {"echo", "again"}), 0);
  EXPECT_EQ(c.pb->sr, 1);
  EXPECT_EQ(Client::item("retd", "a1"), "again");
  const std::vector<int> after = children(tam_->pid(), "echosrv");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0], before[0]);
}

TEST_F(UpiVeqtam, UndefinedServerIsRefusedByTheAmbassador) {
  Client c;
  // The ambassador answers 49: the client's status -1.
  EXPECT_EQ(c.call("nosuch", {"echo"}), 0);
  EXPECT_EQ(c.pb->sr, -1);
  EXPECT_EQ(runs("nosuch"), 49);
  // The client goes on working with a defined server.
  ASSERT_EQ(c.call("echosrv", {"echo", "ok"}), 0);
  EXPECT_EQ(Client::item("retd", "a1"), "ok");
}

}  // namespace
