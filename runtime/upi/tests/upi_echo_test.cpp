// Server client against a real server program: echosrv (servers/tests),
// started directly on its pipe, found through the stand-in ambassador.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "upi_procs.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

// Without the echosrv target the tests are skipped.
#ifndef ECHOSRV
#define ECHOSRV ""
#endif

namespace {

using upitest::pipeName;
using upitest::Proc;
using upitest::Tam;

// echosrv on pipe "\t\echo<pid>"; the client's connect waits until it listens.
struct Echo : Proc {
  Echo() : Proc("echo ready $$; exec env UPS_PORT='" + pipeName("echo") + "' " + ECHOSRV) {}
};

struct Client {
  UPI_PB *pb = nullptr;
  Client() {
    setenv("VEQ_DCTIMEOUT", "0,10", 1);
    comOpenDll();
    upi_pball(&pb);
    upi_init(pb);
  }
  ~Client() {
    upi_kill(pb);
    upi_pbfree(pb);
  }
  // Calls echosrv: p0 the server name, p1 the function, then the arguments.
  int call(const std::vector<std::string> &params) {
    upi_pbclr(pb);
    std::strcpy(pb->sn, "echosrv");
    upi_pastr(pb, "echosrv");
    for (const auto &p : params) upi_pastr(pb, p.c_str());
    return upi_exch(pb);
  }
  static std::string item(TLV_ADM *h, const char *name) {
    char v[128] = {};
    if (!h || tlv_ritem(h, TLV_BYTES, name, sizeof v, v) < 0) return "<none>";
    return v;
  }
};

class UpiEcho : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ECHOSRV) GTEST_SKIP() << "echosrv is not built";
    echo_ = std::make_unique<Echo>();
    tam_ = std::make_unique<Tam>("'echosrv=" + pipeName("echo") + "'");
    ASSERT_TRUE(echo_->ok() && tam_->ok());
  }
  std::unique_ptr<Echo> echo_;
  std::unique_ptr<Tam> tam_;
};

TEST_F(UpiEcho, FunctionZeroReturnsRetdAndStat) {
  Client c;
  ASSERT_EQ(c.call({"echo", "a", "b"}), 0);
  EXPECT_EQ(c.pb->sr, 2);
  TLV_ADM *retd = tlv_gbid("retd", 0, 0);
  EXPECT_EQ(Client::item(retd, "a1"), "a");
  EXPECT_EQ(Client::item(retd, "a2"), "b");
  EXPECT_EQ(Client::item(retd, "n"), "2");
  // The control block comes back with what the client sent.
  EXPECT_STREQ(c.pb->sn, "echosrv");
  EXPECT_EQ(c.pb->pi, getpid());
  // A buffer parameter travels whole.
  TLV_ADM *mine = tlv_openUsr("mine", 1, 256);
  tlv_witem(mine, TLV_TEXT, "k", 2, "v");
  upi_pbclr(c.pb);
  std::strcpy(c.pb->sn, "echosrv");
  upi_pastr(c.pb, "echosrv");
  upi_pastr(c.pb, "echo");
  upi_pabid(c.pb, "mine");
  ASSERT_EQ(upi_exch(c.pb), 0);
  EXPECT_EQ(c.pb->sr, 1);
  EXPECT_EQ(Client::item(tlv_gbid("retd", 0, 0), "k"), "v");
}

TEST_F(UpiEcho, NamedBuffersComeBackInTheReply) {
  Client c;
  ASSERT_EQ(c.call({"named", "mybuf", "k1", "v1", "k2", "v2"}), 0);
  EXPECT_EQ(c.pb->sr, 0);
  TLV_ITEM *bufs = upi_gubuf(c.pb);
  ASSERT_NE(bufs, nullptr);
  TLV_ADM *h = tlv_iopen(nullptr, bufs, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  TLV_ADM *mybuf = tlv_lor(h, TLV_NAMEDCONS, "mybuf", nullptr);
  ASSERT_NE(mybuf, nullptr);
  EXPECT_EQ(Client::item(mybuf, "k1"), "v1");
  EXPECT_EQ(Client::item(mybuf, "k2"), "v2");
  tlv_close(mybuf);
  tlv_close(h);
  // "retd" and "stat" by name go to the reply's own constructors.
  ASSERT_EQ(c.call({"named", "stat", "s", "1"}), 0);
  EXPECT_EQ(Client::item(tlv_gbid("stat", 0, 0), "s"), "1");
  EXPECT_EQ(upi_gubuf(c.pb), nullptr);
}

TEST_F(UpiEcho, NegativeResultArrivesAsItsAbsoluteValue) {
  Client c;
  ASSERT_EQ(c.call({"sr", "-5"}), 0);
  EXPECT_EQ(c.pb->sr, 5);
  EXPECT_EQ(c.pb->rc, 0);
  ASSERT_EQ(c.call({"sr", "0"}), 0);
  EXPECT_EQ(c.pb->sr, 0);
}

TEST_F(UpiEcho, EndedServerGivesMinus3AndIsStartedAgain) {
  Client c;
  ASSERT_EQ(c.call({"noop"}), 0);
  EXPECT_EQ(c.pb->sr, 0);
  echo_->stop();
  EXPECT_EQ(c.call({"noop"}), 0);
  EXPECT_EQ(c.pb->sr, -3);
  // The server started again on the same pipe: the next call loads it
  // through the ambassador and is answered.
  echo_ = std::make_unique<Echo>();
  ASSERT_TRUE(echo_->ok());
  ASSERT_EQ(c.call({"echo", "x"}), 0);
  EXPECT_EQ(c.pb->sr, 1);
  EXPECT_EQ(Client::item(tlv_gbid("retd", 0, 0), "a1"), "x");
}

}  // namespace
