// Clients that stall: a server keeps answering everybody else while one
// client sends part of a message, or sends requests and never reads the
// replies, and drops such a client after its exchange time-out.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "../../../platform/kernel/tests/kn_raw_socket.h"
#include "ups_raw.h"
#include "veq/kernel/pipe.h"

using namespace upstest;
namespace kn = veq::kernel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kExch = 4;  // the server's exchange time-out, seconds

// A client that speaks the pipe's bytes by hand: a socket to the pipe of
// the port, past the server's greeting.
class RawEnd {
 public:
  explicit RawEnd(const std::string &port) {
    std::string path;
    if (kn::pipe_path("\\PIPE" + port, path) != kn::err::ok) return;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int i = 0; i < 200; ++i) {  // the server may still be starting
      if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    uint8_t greeting = 0;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1 || recv(fd_, &greeting, 1, 0) != 1 || greeting != 1) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void send(const std::vector<uint8_t> &bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Seconds until the server closes this end (replies are read and thrown
  // away), or -1 when it has not within `most` seconds.
  double closedWithin(double most, Clock::time_point from) {
    const auto until = from + std::chrono::duration<double>(most);
    uint8_t buf[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return -1;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) != 1) continue;
      const ssize_t r = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
        return std::chrono::duration<double>(Clock::now() - from).count();
    }
  }

 private:
  int fd_ = -1;
};

std::vector<uint8_t> frame(const std::vector<uint8_t> &payload) {
  const auto n = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> out{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The bytes of an echo request built by cl, as one piece on the pipe.
std::vector<uint8_t> echoRequest(Client &cl, const std::string &text) {
  cl.build({{"sn", "echosrv"}}, {"echosrv", "echo", text});
  TLV_ADM *f = cl.cb()->bid->father;
  tlv_lend(cl.cb()->bid);  // the client is not used again
  const uint32_t len = static_cast<uint32_t>(f->start[2] << 8 | f->start[3]);
  return frame(std::vector<uint8_t>(f->start, f->start + len));
}

// Client processes that each make `calls` echo calls; the child's exit
// status says whether every answer came right and within `most` seconds.
std::vector<pid_t> startCallers(const std::string &port, int count, int calls, double most) {
  std::vector<pid_t> pids;
  for (int k = 0; k < count; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      int rc = 0;
      {
        Client cl(port);
        cl.cb()->exch_timeout = 20;  // bounds a hung call; the check below is stricter
        for (int i = 0; i < calls && rc == 0; ++i) {
          const std::string text = "c" + std::to_string(k) + "_" + std::to_string(i);
          const auto t0 = Clock::now();
          Reply r = cl.call("echo", {text});
          const double took = std::chrono::duration<double>(Clock::now() - t0).count();
          if (r.rc != 0) rc = 1;
          else if (r.retd["a1"] != text) rc = 2;
          else if (took > most) rc = 3;
        }
      }
      _exit(rc);
    }
    pids.push_back(pid);
  }
  return pids;
}

// Exit status of each caller (waits up to 60 s in all; -1 for one still running).
std::vector<int> waitCallers(const std::vector<pid_t> &pids) {
  std::vector<int> out(pids.size(), -1);
  const auto until = Clock::now() + std::chrono::seconds(60);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    for (;;) {
      int st = 0;
      if (waitpid(pids[i], &st, WNOHANG) == pids[i]) {
        out[i] = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
        break;
      }
      if (Clock::now() > until) {
        kill(pids[i], SIGKILL);
        waitpid(pids[i], nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return out;
}

// echosrv on a port of its own with the test's exchange time-out, and a
// client of it whose calls are bounded too (a hung server fails the test
// instead of holding it).
struct Served {
  explicit Served(const char *tag)
      : port(uniquePort(tag)), srv({{"UPS_PORT", port}, {"VEQ_DCTIMEOUT", ",,," + std::to_string(kExch)}}),
        probe(port) {
    probe.cb()->exch_timeout = 20;
  }
  std::string port;
  Server srv;
  Client probe;
};

}  // namespace

// Three ways to begin a message and stop: half of a piece's length, a
// length and too few bytes, and a whole piece whose item header promises
// more. Meanwhile ten clients call the server and every answer comes well
// within the time-out; each stalled client is closed after it.
TEST(UpsStall, PartialMessagesHoldUpNoOtherClient) {
  Served served("stall");
  const std::string &port = served.port;
  Client &probe = served.probe;
  ASSERT_EQ(probe.call("echo", {"up"}).rc, 0);

  RawEnd halfLength(port), shortPiece(port), shortMessage(port);
  ASSERT_TRUE(halfLength.ok() && shortPiece.ok() && shortMessage.ok());
  const auto t0 = Clock::now();
  halfLength.send({0, 0});
  shortPiece.send({0, 0, 0, 10, 0xD4, 0x03, 0});
  shortMessage.send(frame({0xD4, 0x03, 0x01, 0x00, 0xD4, 0x00}));  // 256 bytes promised

  // Each call is answered within less than the time-out that waiting on a
  // stalled client would have cost (at once, but for a loaded machine).
  const auto callers = startCallers(port, 10, 20, kExch - 1.0);
  for (int st : waitCallers(callers)) EXPECT_EQ(st, 0) << "1: failed, 2: wrong answer, 3: late";

  for (RawEnd *stalled : {&halfLength, &shortPiece, &shortMessage}) {
    const double after = stalled->closedWithin(kExch + 10, t0);
    EXPECT_GE(after, kExch - 0.1);  // dropped for its time-out, not at once
    EXPECT_GT(after, 0);
  }
  EXPECT_EQ(probe.call("echo", {"still"}).retd["a1"], "still");
  EXPECT_EQ(served.srv.stop(), 0);
}

// A client that sends request after request and never reads: the server's
// writes to it wait at most the time-out, then it is dropped; the other
// clients are answered all the while.
TEST(UpsStall, AClientThatDoesNotReadIsDropped) {
  Served served("deaf");
  const std::string &port = served.port;
  Client &probe = served.probe;
  ASSERT_EQ(probe.call("echo", {"up"}).rc, 0);

  RawEnd deaf(port);
  ASSERT_TRUE(deaf.ok());
  Client builder(port);
  const std::vector<uint8_t> req = echoRequest(builder, std::string(1000, 'x'));
  // Requests until neither direction takes more: the server is stuck in a
  // write to this client.
  int sent = 0;
  for (; sent < 5000; ++sent) {
    pollfd p{deaf.fd(), POLLOUT, 0};
    if (poll(&p, 1, 500) != 1) break;
    if (::send(deaf.fd(), req.data(), req.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(req.size()))
      break;
  }
  ASSERT_GT(sent, 100);
  const auto t0 = Clock::now();

  // The others wait at most about the time-out once, while the server
  // gives up on the deaf client.
  const auto callers = startCallers(port, 10, 10, kExch + 3.0);
  for (int st : waitCallers(callers)) EXPECT_EQ(st, 0) << "1: failed, 2: wrong answer, 3: late";
  EXPECT_GT(deaf.closedWithin(kExch + 15, t0), 0);

  EXPECT_EQ(probe.call("echo", {"still"}).retd["a1"], "still");
  EXPECT_EQ(served.srv.stop(), 0);
}

// 300 connections that never send take every instance and more: a new
// client is still answered at once (the idlest connection makes room).
TEST(UpsStall, IdleConnectionsLockNoClientOut) {
  Served served("idle");
  ASSERT_EQ(served.probe.call("echo", {"up"}).rc, 0);
  kntest::idle_flood flood("\\PIPE" + served.port, 300);
  ASSERT_EQ(flood.fds.size(), 300u);
  for (int round = 0; round < 3; ++round) {
    const auto callers = startCallers(served.port, 1, 2, 2.0);
    for (int st : waitCallers(callers)) EXPECT_EQ(st, 0) << "1: failed, 2: wrong answer, 3: late";
  }
  EXPECT_EQ(served.probe.call("echo", {"still"}).retd["a1"], "still");
  EXPECT_EQ(served.srv.stop(), 0);
}

// A connection that sends no whole request within the exchange time-out is
// closed; one that has sent a request and then waits is kept.
TEST(UpsStall, AConnectionWithoutARequestIsClosedAfterTheTimeOut) {
  Served served("mute");
  ASSERT_EQ(served.probe.call("echo", {"up"}).rc, 0);
  RawEnd mute(served.port), talked(served.port);
  ASSERT_TRUE(mute.ok() && talked.ok());
  const auto t0 = Clock::now();
  Client builder(served.port);
  talked.send(echoRequest(builder, "once"));
  const double after = mute.closedWithin(kExch + 10, t0);
  EXPECT_GE(after, kExch - 0.5);
  EXPECT_GT(after, 0);
  EXPECT_LT(talked.closedWithin(2, Clock::now()), 0) << "a client that sent a request stays";
  EXPECT_EQ(served.srv.stop(), 0);
}

// Ten clients send requests and never read the answers while ten others
// call: every call is answered within a second, as the server never waits
// on a client that does not read (its answers wait for it instead).
TEST(UpsStall, ClientsThatDoNotReadHoldUpNoOther) {
  Served served("deaf10");
  const std::string &port = served.port;
  ASSERT_EQ(served.probe.call("echo", {"up"}).rc, 0);
  Client builder(port);
  const std::vector<uint8_t> req = echoRequest(builder, std::string(1000, 'x'));
  std::vector<std::unique_ptr<RawEnd>> deaf;
  for (int k = 0; k < 10; ++k) {
    deaf.push_back(std::make_unique<RawEnd>(port));
    ASSERT_TRUE(deaf.back()->ok());
  }
  // Each sends requests for as long as they are taken, while the others
  // call: up to 1,200 answers of about 1 KB, more than the sockets hold.
  std::atomic<bool> stop{false};
  std::atomic<int> sending{0};
  std::vector<std::thread> senders;
  for (auto &d : deaf) {
    senders.emplace_back([&, fd = d->fd()] {
      for (int sent = 0; sent < 1200 && !stop; ++sent) {
        if (sent == 300) ++sending;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 500) != 1) {
          --sent;
          continue;
        }
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) break;
      }
    });
  }
  // The calls begin once the answers to the first ones are more than their
  // sockets hold (or after 2 s).
  for (int i = 0; i < 200 && sending < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto callers = startCallers(port, 10, 10, 1.0);
  for (int st : waitCallers(callers)) EXPECT_EQ(st, 0) << "1: failed, 2: wrong answer, 3: late";
  stop = true;
  for (auto &t : senders) t.join();
  EXPECT_EQ(served.probe.call("echo", {"still"}).retd["a1"], "still");
  EXPECT_EQ(served.srv.stop(), 0);
}
