// Client records of the server runtime: a client that has gone leaves
// nothing behind, however it left.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ups_raw.h"

using namespace upstest;

namespace {

// The resident set of a process in KiB, or -1.
long rssKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// How a client ends its use of the server before its pipe closes.
enum class Leave { Drop, Close, CloseDisconnect, Disconnect };

// One client of its own (its own node name: a client is its process and
// node), one request, then it leaves as `how` says and closes its pipe.
void oneClient(const std::string &port, int n, Leave how) {
  Client cl(port);
  ASSERT_EQ(cl.connect(), 0);
  const std::string node = "N" + std::to_string(n);
  ASSERT_EQ(cl.call("noop", {}, {{"nd", node}}).rc, 0);
  if (how == Leave::Close || how == Leave::CloseDisconnect) {
    ASSERT_EQ(cl.code(1, node).rc, 0);
  }
  if (how == Leave::CloseDisconnect || how == Leave::Disconnect) {
    ASSERT_EQ(cl.code(113, node).rc, 0);
  }
}

// The records the server holds, as a client of node "M" on its own pipe
// sees them (its own record counts), once the closes before have been seen:
// asked until the count is `want` or 10 s have passed.
int recordsSettled(Client &m, int want) {
  int got = -1;
  for (int i = 0; i < 1000; ++i) {
    got = std::stoi(m.call("counts", {}, {{"nd", "M"}}).retd["records"]);
    if (got == want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return got;
}

}  // namespace

TEST(UpsClients, EveryWayOfLeavingRemovesTheRecord) {
  const std::string port = uniquePort("recs");
  Server srv({{"UPS_PORT", port}});
  Client m(port);
  ASSERT_EQ(m.connect(), 0);
  const Leave ways[] = {Leave::Drop, Leave::Close, Leave::CloseDisconnect, Leave::Disconnect};
  // A first round warms the server's allocations up.
  for (int i = 0; i < 200; ++i) oneClient(port, i, ways[i % 4]);
  ASSERT_EQ(recordsSettled(m, 1), 1);
  const long before = rssKiB(srv.pid());
  ASSERT_GT(before, 0);
  for (int i = 0; i < 2000; ++i) {
    oneClient(port, 1000 + i, ways[i % 4]);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(recordsSettled(m, 1), 1);
  const long after = rssKiB(srv.pid());
  std::printf("server RSS %ld KiB before, %ld KiB after 2,000 clients\n", before, after);
#ifndef VEQ_SANITIZE
  // 1,500 records left behind would be about 600 KiB. (AddressSanitizer
  // keeps freed memory aside for a while: there the size grows anyway.)
  EXPECT_LE(after, before + 192) << "RSS " << before << " KiB before, " << after << " KiB after";
#endif
  // The closes were called for every client that had not closed.
  const Reply r = m.call("counts", {}, {{"nd", "M"}});
  EXPECT_EQ(r.retd.at("opens"), "2201");
  EXPECT_EQ(r.retd.at("closes"), "2200");
  EXPECT_EQ(srv.stop(), 0);
}
