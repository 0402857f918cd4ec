// Data interchange handler: dispatch and transport callback, connect budget,
// VEQ_DCTIMEOUT, reports, and exchanges with a server in another process
// (tests/dih_peer.cpp): pieces, a reply of the wrong type, and peers that
// send broken messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/dis.h"
#include "veq/kernel/clock.h"
#include "veq/tlv_levl.h"

namespace {

namespace kn = veq::kernel;
using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// A port of this process's own: copies of these tests that run at the same
// time in one run directory would otherwise meet at one pipe, and one
// copy's clients talk to another copy's server.
std::string ownPort(const char *name) { return std::string("\\t\\") + name + std::to_string(getpid()); }

// ---------------------------------------------------------------------------
// A server in another process.
class Peer {
 public:
  // The port is quoted for the shell, which would eat its backslashes.
  Peer(const std::string &port, const std::string &args) {
    p_ = popen((std::string(DIH_PEER) + " serve '" + port + "' " + args).c_str(), "r");
    if (p_ && line() != "ready") {
      pclose(p_);
      p_ = nullptr;
    }
  }
  ~Peer() {
    if (p_) pclose(p_);
  }
  bool ok() const { return p_ != nullptr; }
  std::string line() {
    char buf[256] = {};
    if (!p_ || !std::fgets(buf, sizeof buf, p_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The summary line (past the "failed" lines of receives the test did not
  // wait for), then the exit status.
  std::string finish(int *status) {
    std::string s = line();
    while (s.rfind("failed ", 0) == 0) s = line();
    *status = pclose(p_);
    p_ = nullptr;
    return s;
  }

 private:
  FILE *p_ = nullptr;
};

// A client control block with its own buffer and a request of 28 bytes
// (constructor 0xD403 holding one item 0xC401 of 20 bytes).
struct Client {
  DIH_CB *cb = nullptr;
  explicit Client(const char *port) {
    comOpenDll();
    dih_cbinit(&cb, nullptr, 512);
    cb->port_name = const_cast<char *>(port);
    cb->conn_timeout = 5;
    dih_cbobid(cb, 0xD403, 512);
  }
  ~Client() {
    dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
    dih_cbcbid(cb);
    dih_cbfree(cb);
  }
  void request() {
    TLV_ADM *f = cb->bid->father;
    tlv_lend(cb->bid);
    tlv_dall(f);
    tlvloa(f->ctx, f, 0xD403, nullptr, cb->bid);
    uint8_t data[20] = {1, 2, 3};
    tlv_wnid(cb->bid, 0xC401, sizeof data, data);
  }
  TLV_ADM *father() const { return cb->bid->father; }
};

struct Piece {
  char op;
  int32_t count;
  int result;
  bool operator==(const Piece &o) const { return op == o.op && count == o.count && result == o.result; }
};
std::vector<Piece> g_pieces;
void seePiece(char op, int32_t count, int result) { g_pieces.push_back({op, count, result}); }

TEST(DihExchange, LongReplyTravelsInPiecesAndArrivesWhole) {
  const std::string port = ownPort("pieces");
  Peer peer(port, "1 5000");
  ASSERT_TRUE(peer.ok());
  Client c(port.c_str());
  c.request();
  g_pieces.clear();
  veq::dis::set_hooks({nullptr, nullptr, seePiece});
  ASSERT_EQ(dih_exch(c.cb), 0);
  veq::dis::set_hooks({});
  const std::vector<Piece> want = {
      {'w', 28, 0},                                                  // the request in one piece
      {'r', 512, 512},                                               // first piece: the buffer's 512 bytes
      {'r', 2048, 2048}, {'r', 2048, 2048}, {'r', 392, 392},          // the rest, at most 2,048 each
  };
  EXPECT_EQ(g_pieces, want);
  // The buffer grew to exactly the message, and keeps that size.
  EXPECT_EQ(tlv_admBufSize(c.father()), 5000u);
  EXPECT_EQ(c.cb->btype, 0xD403);
  EXPECT_EQ(tlv_length(c.father()->start), 5000);
  uint8_t *v = tlv_snval(c.cb->bid, 0xC401);
  ASSERT_NE(v, nullptr);
  bool whole = true;
  for (int i = 0; i < 5000 - 8; ++i) whole = whole && v[i] == static_cast<uint8_t>(i);
  EXPECT_TRUE(whole);
  int status = -1;
  EXPECT_EQ(peer.finish(&status), "served 1 failed 0 codes ");
  EXPECT_EQ(status, 0);
}

TEST(DihExchange, ReplyOfAnotherTypeIsAnErrorNotAWait) {
  const std::string port = ownPort("wrongtype");
  Peer peer(port, "1 64 grow d402");
  ASSERT_TRUE(peer.ok());
  Client c(port.c_str());
  c.request();
  EXPECT_EQ(dih_exch(c.cb), 51);
  // The exchange disconnected, and the message level is empty.
  EXPECT_EQ(c.cb->i_indic & DIH_I_CONNECTED, 0);
  EXPECT_EQ(c.cb->dual_port, nullptr);
  EXPECT_EQ(tlv_snval(c.cb->bid, 0xC401), nullptr);
  int status = -1;
  EXPECT_EQ(peer.finish(&status), "served 1 failed 0 codes ");
  EXPECT_EQ(status, 0);
}

// A broken client: it connects, sends its bytes as one pipe message, and
// then either closes or reads what the server does to it.
int brokenClient(const std::string &port, const std::vector<uint8_t> &bytes, bool closeAtOnce) {
  DNP_CONN *c = dnp_connect(port.c_str());
  if (!c) return 1;
  int rc = dnp_write(c, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (rc == 0 && !closeAtOnce) {
    uint8_t buf[64];
    DNP_CONN *partner = nullptr;
    rc = dnp_read(c, &partner, buf, sizeof buf, 0, 0);
  }
  dnp_disconnect(&c);
  return rc;
}

std::vector<uint8_t> header(uint16_t type, uint16_t len, std::size_t total) {
  std::vector<uint8_t> b(total, 0x5A);
  b[0] = static_cast<uint8_t>(type >> 8);
  b[1] = static_cast<uint8_t>(type);
  b[2] = static_cast<uint8_t>(len >> 8);
  b[3] = static_cast<uint8_t>(len);
  return b;
}

TEST(DihExchange, ServerDropsBrokenPeersAndServesTheOthers) {
  const std::string port = ownPort("broken");
  Peer peer(port, "1 64");
  ASSERT_TRUE(peer.ok());
  // Each is dropped: its next read finds the pipe closed.
  EXPECT_EQ(brokenClient(port, {1, 2, 3}, false), -42) << "shorter than a header";
  EXPECT_EQ(brokenClient(port, header(0x0101, 16, 16), false), -42) << "not a constructor";
  EXPECT_EQ(brokenClient(port, header(0xD403, 2, 16), false), -42) << "shorter than its header";
  EXPECT_EQ(brokenClient(port, header(0xD402, 16, 16), false), -42) << "another type";
  // Half a message: the header promises 5,000 bytes, the client leaves.
  // The server may look at the next client first, so the test waits until
  // it has dropped this one.
  EXPECT_EQ(brokenClient(port, header(0xD403, 5000, 512), true), 0);
  EXPECT_EQ(peer.line(), "failed -70");
  Client c(port.c_str());
  c.request();
  EXPECT_EQ(dih_exch(c.cb), 0);
  EXPECT_EQ(tlv_length(c.father()->start), 64);
  int status = -1;
  EXPECT_EQ(peer.finish(&status), "served 1 failed 1 codes -70");
  EXPECT_EQ(status, 0);
}

TEST(DihExchange, FixedServerDropsAMessageLongerThanItsBuffer) {
  const std::string port = ownPort("fixed");
  Peer peer(port, "1 64 fixed");
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(brokenClient(port, header(0xD403, 5000, 512), false), -42);
  EXPECT_EQ(peer.line(), "failed -64");
  Client c(port.c_str());
  c.request();
  EXPECT_EQ(dih_exch(c.cb), 0);
  int status = -1;
  EXPECT_EQ(peer.finish(&status), "served 1 failed 1 codes -64");
  EXPECT_EQ(status, 0);
}

TEST(DihExchange, ClosedPipeGivesAnEmptyMessageWhenAsked) {
  // The server is this process's own listener, driven by hand.
  ASSERT_EQ(dnp_enable("\\t\\closed", 1), 0);
  for (bool empty : {false, true}) {
    Client c("\\t\\closed");
    c.cb->u_indic = empty ? DIH_U_CLOSEDEMPTY : 0;
    c.request();
    ASSERT_EQ(dih_func(DIH_CONNECT, c.cb, &c.cb->dual_port), 0);
    ASSERT_EQ(dih_func(DIH_WRITE, c.cb, &c.cb->dual_port), 0);
    DNP_CONN *partner = nullptr;
    uint8_t buf[64];
    ASSERT_EQ(dnp_read(nullptr, &partner, buf, sizeof buf, 0, 0), 28);
    ASSERT_EQ(dnp_disconnect(&partner), 0);
    EXPECT_EQ(dih_func(DIH_GET, c.cb, &c.cb->dual_port), empty ? 0 : -42);
    EXPECT_EQ(tlv_snval(c.cb->bid, 0xC401), nullptr);
    EXPECT_EQ(dih_obsrea(c.cb), 0);  // the empty message is still a 0xD403
  }
  EXPECT_EQ(dnp_disable(), 0);
}

// ---------------------------------------------------------------------------
// Dispatch and the transport callback.
struct Worker {
  static inline std::vector<int> ops;
  static inline bool elsewhere = true;
  static int run(int index, DIH_CB *cb, DNP_CONN **port) {
    int rc = -99;
    const auto caller = std::this_thread::get_id();
    std::thread t([&] {
      elsewhere = elsewhere && std::this_thread::get_id() != caller;
      rc = dih_run(index, cb, port);
    });
    t.join();
    ops.push_back(index);
    return rc;
  }
};

TEST(DihFunc, IndexOutOfRangeCallsNothing) {
  EXPECT_EQ(dih_func(6, nullptr, nullptr), -1);
  EXPECT_EQ(dih_run(6, nullptr, nullptr), -1);
  Worker::ops.clear();
  ASSERT_EQ(dih_func(-1, reinterpret_cast<void *>(&Worker::run), nullptr), 0);
  EXPECT_EQ(dih_func(6, nullptr, nullptr), -1);
  EXPECT_EQ(dih_func(-1, nullptr, nullptr), 0);
  EXPECT_TRUE(Worker::ops.empty());
}

TEST(DihFunc, CallbackRunsEveryPortOperationOfTheExchanges) {
  const std::string port = ownPort("worker");
  Peer peer(port, "2 64");
  ASSERT_TRUE(peer.ok());
  Client c(port.c_str());
  Worker::ops.clear();
  Worker::elsewhere = true;
  ASSERT_EQ(dih_func(-1, reinterpret_cast<void *>(&Worker::run), nullptr), 0);
  c.request();
  EXPECT_EQ(dih_exch(c.cb), 0);
  EXPECT_EQ(Worker::ops, (std::vector<int>{DIH_CONNECT, DIH_WRITE, DIH_GET, DIH_DISCONNECT}));
  // An explicit connect in between does not change a per-exchange block.
  Worker::ops.clear();
  ASSERT_EQ(dih_func(DIH_CONNECT, c.cb, &c.cb->dual_port), 0);
  c.request();
  EXPECT_EQ(dih_exch(c.cb), 0);
  EXPECT_EQ(Worker::ops, (std::vector<int>{DIH_CONNECT, DIH_WRITE, DIH_GET, DIH_DISCONNECT}));
  EXPECT_EQ(c.cb->i_indic, DIH_I_PEREXCH);
  EXPECT_TRUE(Worker::elsewhere);
  ASSERT_EQ(dih_func(-1, nullptr, nullptr), 0);
  // The server also saw the first connection close (-42) between the two.
  int status = -1;
  EXPECT_EQ(peer.finish(&status).rfind("served 2 ", 0), 0u);
  EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------------------
// Connect budget and enable retries, on a manual clock.
struct Opens {
  static inline kn::manual_clock *clock = nullptr;
  static inline std::vector<long> at;  // ms of each attempt
  static inline int succeedAt = -1;    // attempt that succeeds (-1: none)
  static DNP_CONN *open(const char *) {
    at.push_back(static_cast<long>(duration_cast<milliseconds>(clock->now()).count()));
    static DNP_CONN fake{};
    return static_cast<int>(at.size()) == succeedAt ? &fake : nullptr;
  }
};

class DihBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    Opens::clock = &clock_;
    Opens::at.clear();
    Opens::succeedAt = -1;
    veq::dis::set_hooks({&clock_, Opens::open, nullptr});
    dih_cbinit(&cb_, nullptr, 512);
    cb_->port_name = const_cast<char *>("\\t\\budget");
    cb_->conn_timeout = 5;
  }
  void TearDown() override {
    veq::dis::set_hooks({});
    dih_cbfree(cb_);
  }
  long start() const { return Opens::at.empty() ? -1 : Opens::at.front(); }
  kn::manual_clock clock_;
  DIH_CB *cb_ = nullptr;
};

TEST_F(DihBudget, ConnectTriesDoubleTheirDelayUntilTheBudgetIsSpent) {
  EXPECT_EQ(dih_conn(cb_, nullptr), -44);
  std::vector<long> rel;
  for (long t : Opens::at) rel.push_back(t - start());
  EXPECT_EQ(rel, (std::vector<long>{0, 100, 300, 700, 1500, 3100, 6300}));
  EXPECT_EQ(cb_->i_indic & DIH_I_CONNECTED, 0);
}

TEST_F(DihBudget, SingleTryAndEndlessConnect) {
  cb_->u_indic = DIH_U_SINGLE;
  EXPECT_EQ(dih_conn(cb_, nullptr), -44);
  EXPECT_EQ(Opens::at.size(), 1u);
  Opens::at.clear();
  cb_->u_indic = DIH_U_ENDLESS;
  Opens::succeedAt = 120;  // well past the 5-second budget
  EXPECT_EQ(dih_conn(cb_, nullptr), 0);
  ASSERT_EQ(Opens::at.size(), 120u);
  EXPECT_EQ(Opens::at.back() - start(), 119 * 100);
  EXPECT_EQ(cb_->i_indic & DIH_I_CONNECTED, DIH_I_CONNECTED);
  cb_->dual_port = nullptr;
}

TEST_F(DihBudget, SecondEnableGives59AfterFourRetries) {
  ASSERT_EQ(dnp_enable("\\t\\budget", 1), 0);
  const auto before = clock_.now();
  EXPECT_EQ(dih_func(DIH_ENABLE, cb_, nullptr), -59);
  EXPECT_EQ(cb_->srv_port, -59);
  EXPECT_EQ(cb_->server, 1);
  EXPECT_EQ(clock_.now() - before, 4s);
  EXPECT_EQ(dnp_disable(), 0);
}

// ---------------------------------------------------------------------------
// VEQ_DCTIMEOUT.
TEST(DihTimeouts, FieldsAreTakenAndClamped) {
  struct Case {
    const char *text;
    int used;
    int32_t want[4];
  } cases[] = {
      {"2,9999", 0x3, {2, 3276, -7, -7}},
      {"-5", 0x1, {3276, -7, -7, -7}},
      {",abc", 0x0, {-7, -7, -7, -7}},
      {"", 0x0, {-7, -7, -7, -7}},
      {"+4,-1,0,3276", 0xF, {4, -1, 0, 3276}},
      {"1,,x3,12,99", 0x9, {1, -7, -7, 12}},
      {"-2,3277,99999999999999999999", 0x7, {3276, 3276, 3276, -7}},
      // Only 31 characters are read: the fourth field is cut to 24 zeros and "1".
      {"1,2,3,000000000000000000000000123", 0xF, {1, 2, 3, 1}},
  };
  for (const Case &c : cases) {
    int32_t v[4] = {-7, -7, -7, -7};
    EXPECT_EQ(dih_tmoparse(c.text, v), c.used) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.want[i]) << c.text << " field " << i;
  }
}

TEST(DihTimeouts, EnvironmentIsLaidOverTheDefaultsOfEachBlock) {
  setenv("VEQ_DCTIMEOUT", "2,9999", 1);
  DIH_CB a{}, b{};
  const int32_t server[4] = {0, 5, 10, 3276}, ambassador[4] = {0, 5, 10, 10};
  dih_cbtimeout(&a, server);
  setenv("VEQ_DCTIMEOUT", "7", 1);  // read once per process: no effect now
  dih_cbtimeout(&b, ambassador);
  unsetenv("VEQ_DCTIMEOUT");
  EXPECT_EQ(a.conn_retries, 2);
  EXPECT_EQ(a.conn_timeout, 3276);
  EXPECT_EQ(a.exch_retries, 10);
  EXPECT_EQ(a.exch_timeout, 3276);
  EXPECT_EQ(b.conn_retries, 2);
  EXPECT_EQ(b.conn_timeout, 3276);
  EXPECT_EQ(b.exch_timeout, 10);
}

// ---------------------------------------------------------------------------
// Reports.
std::string readAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DihDump, ReportBlockHasEveryField) {
  const std::string log = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") +
                          "/dihlog." + std::to_string(getpid());
  std::remove(log.c_str());
  unsetenv("VEQ_DIHLOG");
  dih_dump(nullptr, "nothing", 1);
  EXPECT_EQ(readAll(log), "");

  setenv("VEQ_DIHLOG", log.c_str(), 1);
  DIH_CB cb{};
  cb.bid = reinterpret_cast<TLV_ADM *>(0x1234);
  cb.btype = 0xD403;
  cb.port_name = const_cast<char *>("\\usr\\srv\\S1");
  cb.dual_port = reinterpret_cast<DNP_CONN *>(0xABC0);
  cb.srv_port = 0;
  cb.u_indic = 0x22;
  cb.i_indic = 3;
  cb.minbufl = 512;
  cb.u_port_id = 77;
  cb.server = 1;
  cb.mult_inst = 200;
  cb.conn_timeout = 5;
  cb.conn_retries = 2;
  cb.exch_timeout = 3276;
  cb.exch_retries = 10;
  dih_dump(&cb, "DIH_CONN : Cannot connect", -44);
  dih_dump(nullptr, nullptr, 51);
  unsetenv("VEQ_DIHLOG");
  const std::string text = readAll(log);
  std::remove(log.c_str());

  const std::string fields =
      "------------ DIH_CB structure ------------\n"
      "bid=0x1234\nbtype=54275\nport_name=\\usr\\srv\\S1\ndual_port=0xabc0\nsrv_port=0x0\n"
      "u_indic=34\ni_indic=3\nminbufl=512\nu_port_id=77\nserver=1\nmult_inst=200\n"
      "conn_timeout=5\nconn_retries=2\nexch_timeout=3276\nexch_retries=10\n"
      "===============================================\n\n";
  const std::string head = "================= pid=" + std::to_string(getpid()) + " ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  const std::size_t eol = text.find('\n');
  const std::string first = text.substr(0, eol);
  // "hh:mm:ss mm/dd/yy rc=-44"
  const std::string stamp = first.substr(head.size(), 17);
  EXPECT_EQ(stamp[2], ':');
  EXPECT_EQ(stamp[5], ':');
  EXPECT_EQ(stamp[11], '/');
  EXPECT_EQ(stamp[14], '/');
  EXPECT_EQ(first.substr(head.size() + 17), " rc=-44 =================");
  const std::string rest = text.substr(eol + 1);
  const std::string block1 = std::string("\n") + program_invocation_name + "\n\n" +
                             "DIH_CONN : Cannot connect\n\n" + fields;
  ASSERT_EQ(rest.substr(0, block1.size()), block1);
  const std::string second = rest.substr(block1.size());
  const std::string block2 = std::string("\n") + program_invocation_name + "\n\n" +
                             "------------ DIH_CB structure ------------\n"
                             "No current dih control block\n"
                             "===============================================\n\n";
  ASSERT_NE(second.find(" rc=51 =================\n"), std::string::npos);
  EXPECT_EQ(second.substr(second.find('\n') + 1), block2);
}

}  // namespace
