// The bytes that the data interchange handler puts on a pipe for a large
// message, and a server's reads of what its clients send: in parts over
// time, several messages at once, or broken (the server drops that client
// and serves the next).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/kernel/tests/kn_raw_socket.h"
#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/tlv_levl.h"

namespace {

namespace kn = veq::kernel;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Upper bound of a wait for the other side; reached only when it is broken.
constexpr auto kPatience = 20s;

std::string portName(const char *what) { return std::string("\\t\\wire\\") + what + std::to_string(getpid()); }

std::string pipeName(const std::string &port, int server) {
  char name[DNP_NAMELEN];
  EXPECT_EQ(dnp_pipename(port.c_str(), name, server), 0);
  return name;
}

// A message: constructor 0xD403 holding one item 0xC401, n bytes in all,
// its bytes counting up from `seed`.
Bytes message(std::size_t n, uint8_t seed) {
  Bytes m(n);
  m[0] = 0xD4, m[1] = 0x03, m[2] = static_cast<uint8_t>(n >> 8), m[3] = static_cast<uint8_t>(n);
  m[4] = 0xC4, m[5] = 0x01, m[6] = static_cast<uint8_t>((n - 4) >> 8), m[7] = static_cast<uint8_t>(n - 4);
  for (std::size_t i = 8; i < n; ++i) m[i] = static_cast<uint8_t>(seed + i);
  return m;
}

// The socket bytes of pipe messages of the given sizes cut from m, one after
// another: each with its 4-byte big-endian length.
Bytes framed(const Bytes &m, const std::vector<std::size_t> &sizes) {
  Bytes out;
  std::size_t at = 0;
  for (std::size_t n : sizes) {
    out.push_back(static_cast<uint8_t>(n >> 24));
    out.push_back(static_cast<uint8_t>(n >> 16));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n));
    at += n;
  }
  return out;
}

// The pieces in which a message of n bytes travels from a block whose
// minimum buffer length is 512: 512 bytes first, then at most 2,048 each.
std::vector<std::size_t> pieces(std::size_t n) {
  std::vector<std::size_t> s{std::min<std::size_t>(512, n)};
  for (std::size_t at = s[0]; at < n; at += s.back()) s.push_back(std::min<std::size_t>(2048, n - at));
  return s;
}

bool sendAll(int fd, const uint8_t *p, std::size_t n) {
  while (n) {
    const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

using kntest::raw_bytes;

// A control block with its own message buffer of `size` bytes.
struct Block {
  DIH_CB *cb = nullptr;
  std::string port;
  Block(const std::string &portName, uint32_t size) : port(portName) {
    comOpenDll();
    dih_cbinit(&cb, nullptr, 512);
    cb->port_name = port.data();
    cb->conn_timeout = 5;
    dih_cbobid(cb, 0xD403, size);
  }
  ~Block() {
    if (cb->server)
      dih_func(DIH_DISABLE, cb, nullptr);
    else
      dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
    dih_cbcbid(cb);
    dih_cbfree(cb);
  }
  TLV_ADM *father() const { return cb->bid->father; }
  // Puts message m into the buffer as the message to send.
  void put(const Bytes &m) {
    TLV_ADM *f = father();
    tlv_lend(cb->bid);
    tlv_dall(f);
    tlvloa(f->ctx, f, 0xD403, nullptr, cb->bid);
    tlv_wnid(cb->bid, 0xC401, static_cast<int32_t>(m.size() - 8), m.data() + 8);
  }
  Bytes held() const {
    TLV_ADM *f = father();
    tlv_lend(cb->bid);
    Bytes b(f->start, f->start + tlv_length(f->start));
    tlvloa(f->ctx, f, 0xD403, nullptr, cb->bid);
    return b;
  }
};

// A large message leaves in the pieces of the transport, each its own pipe
// message with its own length: a first piece of the minimum buffer length
// (512), then 2,048 bytes each, the last the rest; nothing else follows.
TEST(DihWire, LargeMessageGoesOnThePipeInItsPieces) {
  const std::string port = portName("large");
  kn::pipe_listener lis;
  kn::pipe_instance inst;
  ASSERT_EQ(kn::pipe_listener::create(pipeName(port, 1), 1, lis), kn::err::ok);
  ASSERT_EQ(lis.new_instance(inst), kn::err::ok);
  auto server = std::async(std::launch::async, [&] { return inst.connect(kPatience); });
  Block c(port, 65000);
  ASSERT_EQ(dih_func(DIH_CONNECT, c.cb, &c.cb->dual_port), 0);
  ASSERT_EQ(server.get(), kn::err::ok);
  const Bytes m = message(65000, 3);
  c.put(m);
  ASSERT_EQ(c.held(), m);
  ASSERT_EQ(dih_func(DIH_WRITE, c.cb, &c.cb->dual_port), 0);

  const std::vector<std::size_t> sizes = pieces(65000);
  ASSERT_EQ(sizes.size(), 33u);
  EXPECT_EQ(sizes.front(), 512u);
  EXPECT_EQ(sizes[1], 2048u);
  EXPECT_EQ(sizes.back(), 1000u);
  const Bytes want = framed(m, sizes);
  EXPECT_EQ(raw_bytes(inst.fd(), want.size()), want);
  pollfd p{inst.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);  // nothing behind it
}

// A server in this process: receives with dih_receiv and sends every
// request back as its reply, until `count` requests are served; the codes
// of failed receives are collected.
struct Server {
  Block b;
  explicit Server(const std::string &port) : b(port, 512) {
    b.cb->exch_timeout = 1;  // a client whose message stalls is dropped after 1 s
    EXPECT_EQ(dih_func(DIH_ENABLE, b.cb, nullptr), 0);
  }
  std::future<std::vector<int>> serve(int count) {
    return std::async(std::launch::async, [this, count] {
      std::vector<int> codes;
      for (int served = 0; served < count && codes.size() < 10;) {
        const int rc = dih_receiv(b.cb);
        if (rc != 0) {
          codes.push_back(rc);
          continue;
        }
        if (dih_reply(b.cb) == 0) ++served;
      }
      return codes;
    });
  }
};

// A client on the raw socket of a pipe end, which sends what it likes.
struct RawClient {
  kn::pipe_end end;
  explicit RawClient(const std::string &port) {
    EXPECT_EQ(kn::pipe_open(pipeName(port, 0), end, kPatience), kn::err::ok);
  }
  bool send(const Bytes &b) { return sendAll(end.fd(), b.data(), b.size()); }
  // One whole reply of n bytes, read in pipe messages.
  Bytes reply(std::size_t n) {
    Bytes out;
    while (out.size() < n) {
      uint8_t buf[4096];
      std::size_t got = 0;
      if (end.read(buf, sizeof buf, got, nullptr, kPatience) != kn::err::ok || got == 0) break;
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
  // Whether the server has dropped this client: its end reads as closed.
  bool dropped() {
    uint8_t buf[16];
    std::size_t got = 0;
    const kn::err e = end.read(buf, sizeof buf, got, nullptr, kPatience);
    return (e == kn::err::ok && got == 0) || e == kn::err::closed;
  }
};

// A request that arrives in bits over time, cut across its pieces and their
// lengths, is read whole; two requests sent at once are both served, the
// second from what the server's end holds already.
TEST(DihWire, ServerReadsRequestsInBitsAndSeveralAtOnce) {
  const std::string port = portName("bits");
  Server srv(port);
  auto served = srv.serve(3);
  RawClient c(port);
  const Bytes m1 = message(5000, 1), m2 = message(100, 2), m3 = message(3000, 3);
  const Bytes bits = framed(m1, pieces(m1.size()));
  for (std::size_t at = 0; at < bits.size(); at += 700) {
    ASSERT_TRUE(c.send(Bytes(bits.begin() + static_cast<long>(at),
                             bits.begin() + static_cast<long>(std::min(at + 700, bits.size())))));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(c.reply(m1.size()), m1);
  Bytes both = framed(m2, pieces(m2.size()));
  const Bytes second = framed(m3, pieces(m3.size()));
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(c.send(both));
  EXPECT_EQ(c.reply(m2.size()), m2);
  EXPECT_EQ(c.reply(m3.size()), m3);
  ASSERT_EQ(served.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(served.get(), std::vector<int>{});
}

// A client that sends a broken or unfinished message is dropped (its end
// reads as closed) and the next client is served; the receive reports the
// drop as the transport's code where it ends a get.
TEST(DihWire, ServerDropsABrokenClientAndServesTheNext) {
  struct Case {
    const char *what;
    Bytes bytes;
    bool closes;             // the client closes at once
    std::vector<int> codes;  // failed receives before the good client is served
  };
  const Bytes m = message(5000, 9);
  const Bytes first = framed(m, {512});
  const Bytes half(first.begin(), first.begin() + 300);
  const std::vector<Case> cases = {
      {"two bytes of a piece's length, then gone", {0, 0}, true, {-70}},
      {"a piece shorter than an item header", framed(Bytes{0xD4, 0x03, 0x00}, {3}), false, {}},
      {"a first piece whose item promises more, then nothing", first, false, {-42}},
      {"half a piece, then nothing", half, false, {-42}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const std::string port = portName("broken");
    Server srv(port);
    auto served = srv.serve(1);
    {
      RawClient bad(port);
      ASSERT_TRUE(bad.send(k.bytes));
      if (k.closes)
        bad.end.close();
      else
        EXPECT_TRUE(bad.dropped());
    }
    // The server has met the closed client (its instance became the current
    // one) before the next client comes.
    uint32_t current = 0;
    for (int i = 0; k.closes && !current && i < 20000; ++i) {
      dnp_instances(nullptr, &current);
      std::this_thread::sleep_for(1ms);
    }
    RawClient good(port);
    const Bytes req = message(200, 4);
    ASSERT_TRUE(good.send(framed(req, pieces(req.size()))));
    EXPECT_EQ(good.reply(req.size()), req);
    ASSERT_EQ(served.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(served.get(), k.codes);
  }
}

}  // namespace
