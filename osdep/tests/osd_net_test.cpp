// Network names and printer queues: the names the system gives, their
// caching, and the printer texts and queue list with their cutting. No CUPS
// server runs where the tests run; the list is then empty.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../osd_net_int.h"
#include "veq/osd.h"

namespace {

TEST(OsdNetNames, NodeAndUserComeFromTheSystemAndStayPut) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string want(host);
  want = want.substr(0, want.find('.')).substr(0, 15);
  while (!want.empty() && static_cast<unsigned char>(want.back()) < '!') want.pop_back();
  const char *node = osd_net_getNodeName();
  EXPECT_EQ(std::string(node), want);
  EXPECT_EQ(osd_net_getNodeName(), node) << "the same buffer on every call";

  const passwd *pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(std::string(osd_net_getUserName()), std::string(pw->pw_name).substr(0, 20));
  // This machine has no LAN group: empty on every call, never null.
  EXPECT_STREQ(osd_net_getGroupName(), "");
  EXPECT_STREQ(osd_net_getGroupName(), "");
  EXPECT_LE(std::strlen(osd_net_getDomainName()), 15u);
}

TEST(OsdNetNames, BufferIsClearedAndTrailingBlanksAndControlsGo) {
  struct Case {
    std::string in;
    size_t size;
    std::string want;
  } cases[] = {
      {"WS000123        ", 16, "WS000123"},  // 8 characters padded with blanks
      {"node\t\r\n", 16, "node"},
      {"a b ", 16, "a b"},                          // inner blanks stay
      {"abcdefghijklmnopqrstu", 16, "abcdefghijklmno"},  // at most 15 characters
      {"", 21, ""},
  };
  for (const Case &c : cases) {
    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    osdi::netName(c.in, buf, c.size);
    EXPECT_EQ(std::string(buf), c.want) << c.in;
    for (size_t i = c.want.size(); i < c.size; ++i) EXPECT_EQ(buf[i], '\0') << c.in << " byte " << i;
  }
}

TEST(OsdPrinters, NoServerGivesAnEmptyListNotAnError) {
  // Point the client at a server that cannot run, so the test does not
  // depend on this machine.
  setenv("CUPS_SERVER", "/nonexistent/veq-cups.sock", 1);
  char buf[64];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(osd_prnt_getAll(buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 'x') << "nothing placed";
  EXPECT_EQ(osd_prnt_getDefault(buf, sizeof buf), -1);
  EXPECT_EQ(osd_prnt_getOne("Laser", buf, sizeof buf), -1);
  EXPECT_EQ(buf[0], 'x') << "buffer unchanged without a queue";
}

TEST(OsdPrinters, QueueListIsCutAtTheCallersSize) {
  const std::vector<osdi::PrintQueue> queues = {{"A", "drvA", false}, {"BB", "drvB", true}};
  char buf[100];
  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(osdi::prntList(queues, buf, 100), 5);
  EXPECT_EQ(std::string(buf, 5), std::string("A\0BB\0", 5));
  EXPECT_EQ(buf[5], 'x');

  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(osdi::prntList(queues, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("A\0B", 3));
  EXPECT_EQ(buf[3], 'x');
  EXPECT_EQ(osdi::prntList({}, buf, 100), 0);
}

TEST(OsdPrinters, PrinterTextEndsWithNulWithinSize) {
  const osdi::PrintQueue q{"Laser 3", "Generic PCL", true};
  char buf[64];
  osdi::prntText(q, buf, sizeof buf);
  EXPECT_STREQ(buf, "Laser 3;Generic PCL");
  std::memset(buf, 'x', sizeof buf);
  osdi::prntText(q, buf, 6);
  EXPECT_STREQ(buf, "Laser");
  EXPECT_EQ(buf[6], 'x');
}

}  // namespace
