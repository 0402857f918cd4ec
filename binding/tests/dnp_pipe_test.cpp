// Pipe layer: pipe names, the listener and its instance table, and reads of
// message pieces, on the kernel's pipes in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "veq/dnp.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/pipe.h"

namespace {

namespace kn = veq::kernel;
using namespace std::chrono_literals;

constexpr auto kBound = 30s;  // upper bound of waits for other threads, never reached when sound

std::string pipeName(const char *port, int server) {
  char out[DNP_NAMELEN];
  return dnp_pipename(port, out, server) == 0 ? std::string(out) : std::string("<refused>");
}

TEST(DnpNames, LocalAndNodeForms) {
  struct Case {
    const char *port;
    int server;
    const char *want;
  } cases[] = {
      {"\\usr\\tmp\\kozport\\KOZ_TAM", 0, "\\PIPE\\usr\\tmp\\kozport\\KOZ_TAM"},
      {"\\usr\\tmp\\kozport\\KOZ_TAM", 1, "\\PIPE\\usr\\tmp\\kozport\\KOZ_TAM"},
      {"\\node\\bank7\\usr\\srv\\S1", 0, "\\\\bank7\\PIPE\\usr\\srv\\S1"},
      // The character after "\node" is skipped, whatever it is.
      {"\\node/bank7\\x", 0, "\\\\bank7\\PIPE\\x"},
      // A server cannot serve a pipe of another workstation.
      {"\\node\\bank7\\usr\\srv\\S1", 1, "<refused>"},
      // Node forms without the '\' that ends the node, or with no node.
      {"\\node\\bank7", 0, "<refused>"},
      {"\\node", 0, "<refused>"},
      {"\\node\\\\x", 0, "<refused>"},
  };
  for (const Case &c : cases) EXPECT_EQ(pipeName(c.port, c.server), c.want) << c.port;
  EXPECT_EQ(pipeName(("\\" + std::string(140, 'a')).c_str(), 0), "<refused>");
  EXPECT_EQ(pipeName(nullptr, 0), "<refused>");
}

TEST(DnpNames, NodeFormsGiveNoConnectionWithoutTheGateway) {
  // A malformed name is refused before the kernel is asked; a well-formed
  // one goes to the kernel's node-form open, which has no route here.
  EXPECT_EQ(dnp_connect("\\node\\bank7"), nullptr);
  EXPECT_EQ(dnp_connect("\\node\\bank7\\usr\\srv\\S1"), nullptr);
  EXPECT_EQ(dnp_enable("\\node\\bank7\\usr\\srv\\S1", 1), -41);
  EXPECT_EQ(dnp_instances(nullptr, nullptr), -1);
}

class DnpListener : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(dnp_disable(), 0); }
};

TEST_F(DnpListener, SecondEnableGives59AndLeavesTheFirstRunning) {
  ASSERT_EQ(dnp_enable("\\t\\twice", 3), 0);
  EXPECT_EQ(dnp_enable("\\t\\twice", 3), -59);
  EXPECT_EQ(dnp_enable("\\t\\other", 3), -59);
  DNP_CONN *c = dnp_connect("\\t\\twice");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, DNP_CLIENT);
  EXPECT_EQ(c->state, DNP_OPEN);
  ASSERT_EQ(dnp_write(c, "ping", 4), 0);
  char buf[16];
  DNP_CONN *partner = nullptr;
  ASSERT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), 4);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->kind, DNP_SERVER);
  EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);
  ASSERT_EQ(dnp_write(partner, "pong!", 5), 0);
  EXPECT_EQ(dnp_read(c, &partner, buf, sizeof buf, 0, 0), 5);
  EXPECT_EQ(partner, c);
  EXPECT_EQ(dnp_disconnect(&c), 0);
  EXPECT_EQ(c, nullptr);
}

TEST_F(DnpListener, ShortReadLeavesTheRestForTheNextRead) {
  ASSERT_EQ(dnp_enable("\\t\\short", 2), 0);
  DNP_CONN *c = dnp_connect("\\t\\short");
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> msg(100);
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(dnp_write(c, msg.data(), 100), 0);
  ASSERT_EQ(dnp_write(c, "next", 4), 0);
  uint8_t buf[200] = {};
  DNP_CONN *partner = nullptr;
  ASSERT_EQ(dnp_read(nullptr, &partner, buf, 30, 0, 0), 30);
  ASSERT_NE(partner, nullptr);
  ASSERT_EQ(dnp_read(partner, &partner, buf + 30, sizeof buf - 30, 0, 0), 70);
  EXPECT_EQ(std::memcmp(buf, msg.data(), 100), 0);
  // The next read gives the next message, not more of this one.
  ASSERT_EQ(dnp_read(partner, &partner, buf, sizeof buf, 0, 0), 4);
  EXPECT_EQ(std::memcmp(buf, "next", 4), 0);
  dnp_disconnect(&c);
}

TEST_F(DnpListener, ClientThatClosesMakesTheReadGive42AndFreesItsInstance) {
  ASSERT_EQ(dnp_enable("\\t\\close", 1), 0);
  DNP_CONN *c = dnp_connect("\\t\\close");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(dnp_disconnect(&c), 0);
  DNP_CONN *partner = nullptr;
  char buf[8];
  ASSERT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), -42);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->kind, DNP_SERVER);
  uint32_t current = 0;
  EXPECT_EQ(dnp_instances(nullptr, &current), 1);
  EXPECT_EQ(current, partner->handle);
  // The only instance serves the next client.
  c = dnp_connect("\\t\\close");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(dnp_write(c, "again", 5), 0);
  DNP_CONN *second = nullptr;
  EXPECT_EQ(dnp_read(nullptr, &second, buf, sizeof buf, 0, 0), 5);
  EXPECT_EQ(second, partner);
  EXPECT_EQ(second->state, DNP_CONNECTED);
  EXPECT_EQ(dnp_instances(nullptr, nullptr), 1);
  dnp_disconnect(&c);
}

TEST_F(DnpListener, FiveHundredInstancesAreCappedAt200AndTheIdlestMakesRoom) {
  ASSERT_EQ(dnp_enable("\\t\\many", 500), 0);
  int32_t maximum = 0;
  dnp_instances(&maximum, nullptr);
  EXPECT_EQ(maximum, 200);
  std::vector<DNP_CONN *> clients;
  for (int i = 0; i < 200; ++i) {
    DNP_CONN *c = dnp_connect("\\t\\many");
    ASSERT_NE(c, nullptr) << i;
    clients.push_back(c);
  }
  EXPECT_EQ(dnp_instances(nullptr, nullptr), 200);
  // The first ten have sent a message: the idlest client is the first one
  // that has sent none since it connected.
  char buf[8];
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(dnp_write(clients[i], "m", 1), 0);
    DNP_CONN *from = nullptr;
    ASSERT_EQ(dnp_read(nullptr, &from, buf, sizeof buf, 0, 0), 1);
  }
  auto late = std::async(std::launch::async, [] { return dnp_connect("\\t\\many"); });
  DNP_CONN *partner = nullptr;
  ASSERT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), -42);
  ASSERT_EQ(late.wait_for(kBound), std::future_status::ready);
  DNP_CONN *c = late.get();
  ASSERT_NE(c, nullptr);
  DNP_CONN *dropped = nullptr;
  EXPECT_EQ(dnp_read(clients[10], &dropped, buf, sizeof buf, 0, 0), -42) << "the idlest was dropped";
  ASSERT_EQ(dnp_write(c, "late", 4), 0);
  DNP_CONN *from = nullptr;
  EXPECT_EQ(dnp_read(nullptr, &from, buf, sizeof buf, 0, 0), 4);
  EXPECT_EQ(from, partner);  // the freed instance took it
  EXPECT_EQ(dnp_instances(nullptr, nullptr), 200);
  // The others are still served.
  ASSERT_EQ(dnp_write(clients[11], "x", 1), 0);
  EXPECT_EQ(dnp_read(nullptr, &from, buf, sizeof buf, 0, 0), 1);
  dnp_disconnect(&c);
  for (DNP_CONN *&x : clients)
    if (x) dnp_disconnect(&x);
}

TEST_F(DnpListener, ClientReadsAfterTheServerLeft) {
  ASSERT_EQ(dnp_enable("\\t\\gone", 1), 0);
  DNP_CONN *c = dnp_connect("\\t\\gone");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(dnp_write(c, "x", 1), 0);
  DNP_CONN *partner = nullptr;
  char buf[8];
  ASSERT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), 1);
  ASSERT_EQ(dnp_disconnect(&partner), 0);
  EXPECT_EQ(partner->state, DNP_FREE);
  EXPECT_EQ(dnp_read(c, &partner, buf, sizeof buf, 0, 0), -42);
  EXPECT_EQ(c->handle, 0u);
  EXPECT_EQ(dnp_write(c, "y", 1), -41);
  EXPECT_EQ(dnp_disconnect(&c), -41);
  EXPECT_EQ(c, nullptr);
}

// A server's reader that waits for any client without a time limit watches
// the pipes itself; disabling the listener ends its wait, whether it waits
// already or is about to.
TEST(DnpPipe, DisableEndsAReaderWaitingForAnyClient) {
  ASSERT_EQ(dnp_enable("\\t\\stopread", 2), 0);
  auto reader = std::async(std::launch::async, [] {
    char buf[8];
    DNP_CONN *partner = nullptr;
    return dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0);
  });
  std::this_thread::sleep_for(50ms);  // most likely waiting by now
  EXPECT_EQ(dnp_disable(), 0);
  ASSERT_EQ(reader.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(reader.get(), -41);
}

TEST(DnpPipe, ReadsWithoutListenerOrRecord) {
  char buf[4];
  DNP_CONN *partner = reinterpret_cast<DNP_CONN *>(1);
  EXPECT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), -41);
  EXPECT_EQ(partner, nullptr);
  EXPECT_EQ(dnp_write(nullptr, buf, 1), -41);
  EXPECT_EQ(dnp_disconnect(nullptr), -41);
  EXPECT_EQ(dnp_connect("\\t\\nobody"), nullptr);
  EXPECT_EQ(dnp_disable(), 0);
}

}  // namespace
