// Named pipes: names, message mode, closed peers, instance limits, clients
// waiting while every instance is busy, the pipe semaphore's state records,
// and peers in another process.
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <future>
#include <random>
#include <thread>

#include "kn_raw_socket.h"
#include "kn_test_util.h"
#include "veq/kernel/pipe.h"

namespace k = veq::kernel;
using kn_test::helper;
using kn_test::patience;

namespace {

std::string pipe_name(const char *what) {
  return std::string("\\PIPE\\KNTEST\\") + what + "\\" + std::to_string(getpid());
}

std::string text(const char *b, std::size_t n) { return std::string(b, n); }

// A connected pair: a server instance and a client end.
struct pair {
  k::pipe_listener lis;
  k::pipe_instance inst;
  k::pipe_end client;

  explicit pair(const std::string &name, unsigned max = 1) {
    EXPECT_EQ(k::pipe_listener::create(name, max, lis), k::err::ok);
    EXPECT_EQ(lis.new_instance(inst), k::err::ok);
    connect(name);
  }
  void connect(const std::string &name) {
    auto server = std::async(std::launch::async, [&] { return inst.connect(patience); });
    EXPECT_EQ(k::pipe_open(name, client, patience), k::err::ok);
    EXPECT_EQ(server.get(), k::err::ok);
  }
};

std::string read_all(k::pipe_end &e, std::size_t piece, bool *more = nullptr) {
  char buf[256];
  std::size_t got = 0;
  EXPECT_EQ(e.read(buf, std::min(piece, sizeof buf), got, more, patience), k::err::ok);
  return text(buf, got);
}

// Two ends over a fresh socket pair; sv gets their descriptors.
void adopted(int sv[2], k::pipe_end &a, k::pipe_end &b) {
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(k::pipe_adopt(sv[0], a), k::err::ok);
  ASSERT_EQ(k::pipe_adopt(sv[1], b), k::err::ok);
}

}  // namespace

TEST(KnPipeName, NamesMapToSocketsInTheRunDirectory) {
  std::string dir, path;
  ASSERT_EQ(k::rundir_sub("pipe", dir), k::err::ok);
  struct { const char *name; const char *leaf; } ok[] = {
      {"\\PIPE\\a\\b\\c", "a!b!c"},
      {"\\pipe\\Usr\\TMP\\KozPort\\KOZ_TAM", "usr!tmp!kozport!koz_tam"},
      {"/PIPE/x/y", "x!y"},
  };
  for (const auto &c : ok) {
    ASSERT_EQ(k::pipe_path(c.name, path), k::err::ok) << c.name;
    EXPECT_EQ(path, dir + "/" + c.leaf);
  }
  for (const char *bad : {"\\PIPE\\", "\\PIPE\\a\\\\b", "\\PIPE\\a\\", "\\PIPE\\..", "\\PIPE\\.",
                          "\\SEM32\\a", "PIPE\\a"})
    EXPECT_EQ(k::pipe_path(bad, path), k::err::invalid) << bad;
  // Remote names have no socket here and cannot be served here; without an
  // entry in the node table they cannot be opened either: "cannot connect".
  for (const char *remote : {"\\\\NODE1\\PIPE\\x", "\\node\\NODE1\\x"}) {
    EXPECT_EQ(k::pipe_path(remote, path), k::err::unreachable);
    k::pipe_end e;
    EXPECT_EQ(k::pipe_open(remote, e, patience), k::err::unreachable);
    k::pipe_listener l;
    EXPECT_EQ(k::pipe_listener::create(remote, 1, l), k::err::unreachable);
  }
  // A name too long for a socket address is hashed, and still served.
  std::string longname = "\\PIPE\\" + std::string(150, 'q') + "\\" + std::to_string(getpid());
  ASSERT_EQ(k::pipe_path(longname, path), k::err::ok);
  EXPECT_LT(path.size(), sizeof(sockaddr_un::sun_path));
  pair p(longname);
  EXPECT_TRUE(p.client.connected());
}

TEST(KnPipe, ShortReadsLeaveTheRestOfTheMessage) {
  pair p(pipe_name("short"));
  ASSERT_EQ(p.client.write("hello world", 11), k::err::ok);
  ASSERT_EQ(p.client.write("", 0), k::err::ok);  // sends nothing
  ASSERT_EQ(p.client.write("second", 6), k::err::ok);
  bool more = false;
  EXPECT_EQ(read_all(p.inst, 5, &more), "hello");
  EXPECT_TRUE(more);
  EXPECT_EQ(read_all(p.inst, 100, &more), " world");  // the rest, not "second"
  EXPECT_FALSE(more);
  EXPECT_EQ(read_all(p.inst, 100, &more), "second");
  // And the other way.
  ASSERT_EQ(p.inst.write("reply", 5), k::err::ok);
  EXPECT_EQ(read_all(p.client, 3), "rep");
  EXPECT_EQ(read_all(p.client, 3), "ly");
}

TEST(KnPipe, LargeMessagesKeepTheirBounds) {
  pair p(pipe_name("large"));
  std::vector<uint8_t> big(1 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  auto writer = std::async(std::launch::async, [&] {
    EXPECT_EQ(p.client.write(big.data(), big.size()), k::err::ok);
    EXPECT_EQ(p.client.write("tail", 4), k::err::ok);
  });
  // Should a check below fail, the writer must not block for ever.
  struct unblock {
    k::pipe_instance &i;
    ~unblock() { i.close(); }
  } guard{p.inst};
  std::vector<uint8_t> in;
  bool more = true;
  while (more) {
    uint8_t buf[65536];
    std::size_t got = 0;
    ASSERT_EQ(p.inst.read(buf, sizeof buf, got, &more, patience), k::err::ok);
    ASSERT_GT(got, 0u);
    in.insert(in.end(), buf, buf + got);
  }
  writer.get();
  EXPECT_EQ(in, big);
  EXPECT_EQ(read_all(p.inst, 100), "tail");
}

// What an end says it holds before a read (its backlog) is what reads then
// give without waiting: whole messages, one begun, the first bytes, the
// peer's close; many small messages that pass through the end's buffer
// come out whole and in order.
TEST(KnPipe, TheBacklogTellsWhatReadsGiveWithoutWaiting) {
  int sv[2];
  k::pipe_end peer, end;
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  EXPECT_EQ(k::pipe_adopt(-1, end), k::err::invalid);
  auto backlog = [&] {
    k::pipe_backlog b;
    EXPECT_EQ(end.backlog(b), k::err::ok);
    return b;
  };
  auto raw = [&](const char *bytes, std::size_t n) {
    ASSERT_EQ(send(sv[0], bytes, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
  };
  k::pipe_backlog b = backlog();
  EXPECT_EQ(b.whole, 0u);
  EXPECT_FALSE(b.partial || b.closed || b.full);

  ASSERT_EQ(peer.write("abcdef", 6), k::err::ok);
  raw("\0\0\0\x0a" "012", 7);  // a message of 10 bytes, 3 of them sent
  b = backlog();
  EXPECT_EQ(b.whole, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b.head), b.head_len), "abcd");
  EXPECT_TRUE(b.partial);
  bool more = true;
  EXPECT_EQ(read_all(end, 100, &more), "abcdef");
  EXPECT_FALSE(more);
  raw("345", 3);  // the rest comes later
  b = backlog();
  EXPECT_EQ(b.whole, 0u);
  EXPECT_TRUE(b.partial);
  raw("6789" "\0\0", 6);
  b = backlog();
  EXPECT_EQ(b.whole, 10u);
  EXPECT_TRUE(b.partial);  // two bytes of the next length
  EXPECT_EQ(read_all(end, 4, &more), "0123");
  EXPECT_TRUE(more);
  b = backlog();
  EXPECT_EQ(b.whole, 6u);  // the rest of the message being read
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b.head), b.head_len), "4567");
  EXPECT_EQ(read_all(end, 100), "456789");
  raw("\0\x02" "xy", 4);
  shutdown(sv[0], SHUT_WR);
  EXPECT_EQ(backlog().whole, 2u);
  EXPECT_EQ(read_all(end, 100), "xy");
  b = backlog();
  EXPECT_EQ(b.whole, 0u);
  EXPECT_TRUE(b.closed);
  EXPECT_EQ(read_all(end, 100), "");  // the close
  peer.close();

  // Messages of 1 to 37 bytes, far more than the buffer holds at first,
  // read a message or part of one at a time with a look at the backlog
  // before each read.
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  constexpr int kMessages = 5000;
  auto message = [](int i) {
    std::string m(static_cast<std::size_t>(1 + i % 37), '\0');
    for (std::size_t j = 0; j < m.size(); ++j) m[j] = static_cast<char>('a' + (i + j) % 26);
    return m;
  };
  auto writer = std::async(std::launch::async, [&] {
    for (int i = 0; i < kMessages; ++i) {
      const std::string m = message(i);
      ASSERT_EQ(peer.write(m.data(), m.size()), k::err::ok);
    }
  });
  struct unblock {
    k::pipe_end &e;
    ~unblock() { e.close(); }
  } guard{end};
  for (int i = 0; i < kMessages; ++i) {
    const std::string want = message(i);
    std::string in;
    do {
      k::pipe_backlog lb;
      ASSERT_EQ(end.backlog(lb), k::err::ok);
      std::size_t got = 0;
      char buf[16];
      ASSERT_EQ(end.read(buf, 1 + i % sizeof buf, got, &more, patience), k::err::ok);
      ASSERT_GT(got, 0u);
      in.append(buf, got);
    } while (more);
    ASSERT_EQ(in, want) << "message " << i;
  }
  writer.get();
}

// A write to a peer that takes nothing ends after its time-out.
TEST(KnPipe, AWriteToAPeerThatDoesNotReadEndsAtItsTimeOut) {
  int sv[2];
  k::pipe_end peer, end;
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  const std::vector<uint8_t> big(8 << 20, 0x5a);  // far more than the socket holds
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(end.write(big.data(), big.size(), std::chrono::milliseconds(200)), k::err::timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

// Queued writes never wait: what the peer does not take waits in the end,
// within its limit, and goes out in order as the peer reads; the queue of
// a connection goes with it.
TEST(KnPipe, QueuedWritesWaitForAPeerThatReadsLater) {
  int sv[2];
  k::pipe_end peer, end;
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  std::vector<uint8_t> msg(60000);
  constexpr int kCount = 40;  // 2.4 MB: more than the socket holds
  for (int i = 0; i < kCount; ++i) {
    std::fill(msg.begin(), msg.end(), static_cast<uint8_t>(i));
    const k::pipe_piece one{msg.data(), msg.size()};
    ASSERT_EQ(end.write_queued(&one, 1, 4 << 20), k::err::ok) << i;
  }
  EXPECT_GT(end.queued(), 0u);
  // Beyond the limit: busy.
  const k::pipe_piece one{msg.data(), msg.size()};
  EXPECT_EQ(end.write_queued(&one, 1, end.queued()), k::err::busy);
  // The peer reads, the end is flushed as it does: every message whole and
  // in order.
  std::vector<uint8_t> got(msg.size());
  for (int i = 0; i < kCount; ++i) {
    std::size_t n = 0, at = 0;
    bool more = true;
    while (more) {
      ASSERT_EQ(end.flush(), k::err::ok);
      ASSERT_EQ(peer.read(got.data() + at, got.size() - at, n, &more, patience), k::err::ok);
      at += n;
    }
    ASSERT_EQ(at, msg.size()) << i;
    EXPECT_EQ(got.front(), i);
    EXPECT_EQ(got.back(), i);
  }
  EXPECT_EQ(end.queued(), 0u);
  // Bytes still waiting when the end is closed go with the connection.
  for (int i = 0; i < kCount && end.queued() == 0; ++i) ASSERT_EQ(end.write_queued(&one, 1, 4 << 20), k::err::ok);
  ASSERT_GT(end.queued(), 0u);
  end.close();
  EXPECT_EQ(end.queued(), 0u);
  EXPECT_EQ(end.write_queued(&one, 1, 4 << 20), k::err::closed);
}

TEST(KnPipe, DrainWaitsUntilThePeerHasTakenEveryByte) {
  int sv[2];
  k::pipe_end peer, end;
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  std::vector<uint8_t> msg(2048, 7);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(end.write(msg.data(), msg.size(), patience), k::err::ok);
  // Nobody reads: the wait ends at its time-out.
  EXPECT_EQ(end.drain(std::chrono::milliseconds(30)), k::err::timeout);
  // The reader takes the bytes in as it reads: the wait cannot end before
  // its first read.
  std::atomic<bool> reading{false};
  auto drained = std::async(std::launch::async, [&] {
    const k::err e = end.drain(patience);
    return std::make_pair(e, reading.load());
  });
  std::vector<uint8_t> got(msg.size());
  reading = true;
  for (int i = 0; i < 3; ++i) {
    std::size_t n = 0;
    ASSERT_EQ(peer.read(got.data(), got.size(), n, nullptr, patience), k::err::ok);
    ASSERT_EQ(n, msg.size());
  }
  const auto [e, after_read] = drained.get();
  EXPECT_EQ(e, k::err::ok);
  EXPECT_TRUE(after_read);
  // Nothing written: at once.
  EXPECT_EQ(end.drain(std::chrono::milliseconds(0)), k::err::ok);
  end.close();
  EXPECT_EQ(end.drain(patience), k::err::closed);
}

using kntest::raw_bytes;

// A gathered write puts on the socket exactly what writes of its messages
// one after another put there: each message that is not empty with its own
// length. Many more messages than one system call takes, and more bytes
// than the socket holds, arrive whole and in order at a reader that reads
// them as they come.
TEST(KnPipe, GatheredWriteSendsTheBytesOfEachMessageInTurn) {
  std::vector<uint8_t> block(8192);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  const std::vector<std::size_t> sizes = {512, 2048, 0, 2048, 1000, 1};
  std::vector<k::pipe_piece> pieces;
  std::size_t at = 0, total = 0;
  for (std::size_t n : sizes) {
    pieces.push_back({block.data() + at, n});
    at += n;
    total += n ? 4 + n : 0;
  }
  int one_sv[2], all_sv[2];
  k::pipe_end one, one_peer, all, all_peer;
  ASSERT_NO_FATAL_FAILURE(adopted(one_sv, one, one_peer));
  ASSERT_NO_FATAL_FAILURE(adopted(all_sv, all, all_peer));
  for (const k::pipe_piece &p : pieces) ASSERT_EQ(one.write(p.data, p.size), k::err::ok);
  ASSERT_EQ(all.write(pieces.data(), pieces.size()), k::err::ok);
  const std::vector<uint8_t> want = raw_bytes(one_sv[1], total);
  ASSERT_EQ(want.size(), total);
  EXPECT_EQ(raw_bytes(all_sv[1], total), want);
  EXPECT_EQ(want[0] << 24 | want[1] << 16 | want[2] << 8 | want[3], 512);
  EXPECT_EQ(want[516] << 24 | want[517] << 16 | want[518] << 8 | want[519], 2048);

  // 700 messages of 2,048 bytes: more vectors than one sendmsg takes, and
  // far more than the socket buffers.
  std::vector<uint8_t> big(700 * 2048);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  std::vector<k::pipe_piece> many;
  for (std::size_t i = 0; i < 700; ++i) many.push_back({big.data() + i * 2048, 2048});
  auto writer = std::async(std::launch::async, [&] { return all.write(many.data(), many.size(), patience); });
  struct unblock {
    k::pipe_end &e;
    ~unblock() { e.close(); }
  } guard{all_peer};
  std::vector<uint8_t> in;
  for (std::size_t i = 0; i < 700; ++i) {
    uint8_t buf[4096];
    std::size_t got = 0;
    bool more = true;
    ASSERT_EQ(all_peer.read(buf, sizeof buf, got, &more, patience), k::err::ok);
    ASSERT_EQ(got, 2048u) << "message " << i;
    EXPECT_FALSE(more);
    in.insert(in.end(), buf, buf + got);
  }
  EXPECT_EQ(writer.get(), k::err::ok);
  EXPECT_EQ(in, big);
}

// Gathered or not, a write to a peer that takes nothing ends at its
// time-out, which bounds all of the messages together.
TEST(KnPipe, AGatheredWriteToAPeerThatDoesNotReadEndsAtItsTimeOut) {
  int sv[2];
  k::pipe_end peer, end;
  ASSERT_NO_FATAL_FAILURE(adopted(sv, peer, end));
  const std::vector<uint8_t> big(8 << 20, 0x5a);
  std::vector<k::pipe_piece> pieces;
  for (std::size_t at = 0; at < big.size(); at += 65536) pieces.push_back({big.data() + at, 65536});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(end.write(pieces.data(), pieces.size(), std::chrono::milliseconds(200)), k::err::timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(KnPipe, AClosedPeerReadsAsZeroBytes) {
  pair p(pipe_name("closed"));
  char buf[16];
  std::size_t got = 99;
  k::manual_clock fast;
  EXPECT_EQ(p.inst.read(buf, sizeof buf, got, nullptr, std::chrono::minutes(1), fast),
            k::err::timeout);
  ASSERT_EQ(p.client.write("last", 4), k::err::ok);
  p.client.close();
  EXPECT_EQ(read_all(p.inst, 16), "last");  // what came before the close
  EXPECT_EQ(p.inst.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(p.inst.write("x", 1), k::err::closed);
  EXPECT_EQ(p.client.read(buf, sizeof buf, got), k::err::closed);  // not connected

  // The server drops its client: the client reads 0 bytes.
  ASSERT_EQ(p.inst.disconnect(), k::err::ok);
  p.connect(pipe_name("closed"));
  ASSERT_EQ(p.inst.disconnect(), k::err::ok);
  EXPECT_EQ(p.client.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(got, 0u);
}

TEST(KnPipe, AListenerKeepsAtMost200Instances) {
  k::pipe_listener l;
  ASSERT_EQ(k::pipe_listener::create(pipe_name("max"), 500, l), k::err::ok);
  EXPECT_EQ(l.max_instances(), 200u);
  std::vector<k::pipe_instance> inst(200);
  for (auto &i : inst) ASSERT_EQ(l.new_instance(i), k::err::ok);
  k::pipe_instance extra;
  EXPECT_EQ(l.new_instance(extra), k::err::busy);
  inst.pop_back();
  EXPECT_EQ(l.new_instance(extra), k::err::ok);
  EXPECT_EQ(l.instances(), 200u);

  k::pipe_listener l0;
  ASSERT_EQ(k::pipe_listener::create(pipe_name("max0"), 0, l0), k::err::ok);
  EXPECT_EQ(l0.max_instances(), 200u);
}

TEST(KnPipe, ClientWaitsWhileEveryInstanceIsBusy) {
  const std::string name = pipe_name("busy");
  k::pipe_listener l;
  ASSERT_EQ(k::pipe_listener::create(name, 200, l), k::err::ok);
  std::vector<k::pipe_instance> inst(200);
  for (auto &i : inst) ASSERT_EQ(l.new_instance(i), k::err::ok);
  auto server = std::async(std::launch::async, [&] {
    for (auto &i : inst)
      if (i.connect(patience) != k::err::ok) return false;
    return true;
  });
  std::vector<k::pipe_end> clients(200);
  for (auto &c : clients) ASSERT_EQ(k::pipe_open(name, c, patience), k::err::ok);
  ASSERT_TRUE(server.get());

  // The 201st: no instance takes it; its time-out passes at once.
  k::manual_clock fast;
  k::pipe_end late;
  EXPECT_EQ(k::pipe_open(name, late, std::chrono::minutes(5), fast), k::err::busy);

  // Another waits without limit until an instance is free again.
  auto waiting = std::async(std::launch::async, [&] { return k::pipe_open(name, late, patience); });
  clients[0].close();
  ASSERT_EQ(inst[0].disconnect(), k::err::ok);
  ASSERT_EQ(inst[0].connect(patience), k::err::ok);  // skips the client that gave up
  ASSERT_EQ(waiting.get(), k::err::ok);
  ASSERT_EQ(late.write("201", 3), k::err::ok);
  EXPECT_EQ(read_all(inst[0], 10), "201");
}

TEST(KnPipe, NamesInUseLeftoversAndStop) {
  const std::string name = pipe_name("names");
  k::pipe_listener a, b;
  ASSERT_EQ(k::pipe_listener::create(name, 1, a), k::err::ok);
  EXPECT_EQ(k::pipe_listener::create(name, 1, b), k::err::exists);

  // Stop ends a wait for a client, removes the name and refuses instances.
  k::pipe_instance i;
  ASSERT_EQ(a.new_instance(i), k::err::ok);
  auto waiting = std::async(std::launch::async, [&] { return i.connect(patience); });
  a.stop();
  EXPECT_EQ(waiting.get(), k::err::closed);
  EXPECT_EQ(i.connect(patience), k::err::closed);
  k::pipe_end c;
  EXPECT_EQ(k::pipe_open(name, c, patience), k::err::not_found);

  // A socket left by a server that died is replaced.
  std::string path;
  ASSERT_EQ(k::pipe_path(name, path), k::err::ok);
  {
    k::unique_fd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(s.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  }
  EXPECT_EQ(k::pipe_open(name, c, patience), k::err::not_found);
  pair p(name);
  EXPECT_TRUE(p.inst.connected());
}

// A listener with two instances attached to a pipe semaphore with the keys
// 1 and 2, before they connect (they stay attached).
struct sem_rig {
  std::string name;
  k::pipe_listener l;
  k::pipe_instance one, two;
  k::event_sem ev;
  k::pipe_sem ps{ev};
  explicit sem_rig(const char *what) : name(pipe_name(what)) {
    EXPECT_EQ(k::pipe_listener::create(name, 2, l), k::err::ok);
    EXPECT_EQ(l.new_instance(one), k::err::ok);
    EXPECT_EQ(l.new_instance(two), k::err::ok);
    EXPECT_EQ(ps.attach(one, 1), k::err::ok);
    EXPECT_EQ(ps.attach(two, 2), k::err::ok);
  }
  // Connects client c to instance inst.
  void connect(k::pipe_instance &inst, k::pipe_end &c) {
    auto server = std::async(std::launch::async, [&] { return inst.connect(patience); });
    EXPECT_EQ(k::pipe_open(name, c, patience), k::err::ok);
    EXPECT_EQ(server.get(), k::err::ok);
  }
};

TEST(KnPipeSem, ReportsDataWriteSpaceAndCloseByKey) {
  sem_rig rig("sem");
  auto &[name, l, one, two, ev, ps] = rig;
  std::vector<k::pipe_state> st;
  ASSERT_EQ(ps.query(st), k::err::ok);
  EXPECT_TRUE(st.empty());  // nothing connected

  k::pipe_end c1, c2;
  rig.connect(one, c1);
  rig.connect(two, c2);
  ASSERT_EQ(ps.query(st), k::err::ok);
  ASSERT_EQ(st.size(), 2u);
  for (const auto &r : st) EXPECT_EQ(r.status, k::pipe_state_space);
  EXPECT_FALSE(ev.posted());

  ASSERT_EQ(c2.write("abc", 3), k::err::ok);
  ASSERT_EQ(ev.wait(patience), k::err::ok);
  ev.reset();
  ASSERT_EQ(ps.query(st), k::err::ok);
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].status, k::pipe_state_space);
  EXPECT_EQ(st[0].key, 1);
  EXPECT_EQ(st[1].status, k::pipe_state_data);
  EXPECT_EQ(st[1].key, 2);
  EXPECT_EQ(st[1].avail, 7);  // length header and bytes
  EXPECT_EQ(st[2].status, k::pipe_state_space);
  EXPECT_EQ(read_all(two, 10), "abc");

  // A message sent just before the close is reported as data first.
  ASSERT_EQ(c1.write("bye", 3), k::err::ok);
  c1.close();
  ASSERT_EQ(ev.wait(patience), k::err::ok);
  ev.reset();
  ASSERT_EQ(ps.query(st), k::err::ok);
  ASSERT_GE(st.size(), 1u);
  EXPECT_EQ(st[0].status, k::pipe_state_data);
  EXPECT_EQ(st[0].key, 1);
  EXPECT_EQ(read_all(one, 10), "bye");
  ASSERT_EQ(ev.wait(patience), k::err::ok);  // watched again after the query
  ev.reset();
  ASSERT_EQ(ps.query(st), k::err::ok);
  ASSERT_GE(st.size(), 1u);
  EXPECT_EQ(st[0].status, k::pipe_state_closed);
  EXPECT_EQ(st[0].key, 1);

  // A disconnected instance gives no record; a destroyed one is detached.
  ASSERT_EQ(one.disconnect(), k::err::ok);
  two = k::pipe_instance();
  ASSERT_EQ(ps.query(st), k::err::ok);
  EXPECT_TRUE(st.empty());
}

// An owner that waits watches the ends itself: data and a close are
// reported as the poll thread reports them (the semaphore posted, the end
// not watched again until the next query); an instance that connects while
// the owner waits is watched from then on; interrupt ends a wait.
TEST(KnPipeSem, AnOwnerThatWaitsWatchesTheEndsItself) {
  using std::chrono::milliseconds;
  sem_rig rig("semwait");
  auto &[name, l, one, two, ev, ps] = rig;
  auto &sem = ps;  // clang 14 cannot capture a structured binding in a lambda
  k::pipe_end c1, c2;
  rig.connect(one, c1);
  EXPECT_EQ(ps.wait(milliseconds(50)), k::err::timeout);
  EXPECT_FALSE(ev.posted());

  ASSERT_EQ(c1.write("abc", 3), k::err::ok);
  ASSERT_EQ(ps.wait(patience), k::err::ok);
  EXPECT_TRUE(ev.posted());
  ev.reset();
  // Reported once: not again before the next query, even though unread.
  EXPECT_EQ(ps.wait(milliseconds(50)), k::err::timeout);
  std::vector<k::pipe_state> st;
  ASSERT_EQ(ps.query(st, false), k::err::ok);
  ASSERT_EQ(st.size(), 1u);  // no write space records when not asked for
  EXPECT_EQ(st[0].status, k::pipe_state_data);
  EXPECT_EQ(st[0].key, 1);
  EXPECT_EQ(read_all(one, 10), "abc");
  ASSERT_EQ(ps.query(st, false), k::err::ok);
  EXPECT_TRUE(st.empty());
  EXPECT_EQ(ps.wait(milliseconds(50)), k::err::timeout);

  // The second instance connects and its client writes while the owner
  // waits.
  auto waiter = std::async(std::launch::async, [&] { return sem.wait(patience); });
  rig.connect(two, c2);
  ASSERT_EQ(c2.write("xyz", 3), k::err::ok);
  EXPECT_EQ(waiter.get(), k::err::ok);
  ASSERT_EQ(ps.query(st, false), k::err::ok);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].key, 2);
  EXPECT_EQ(read_all(two, 10), "xyz");

  // A close.
  c1.close();
  ASSERT_EQ(ps.query(st, false), k::err::ok);
  ASSERT_EQ(ps.wait(patience), k::err::ok);
  ASSERT_EQ(ps.query(st, false), k::err::ok);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].status, k::pipe_state_closed);
  EXPECT_EQ(st[0].key, 1);
  ASSERT_EQ(one.disconnect(), k::err::ok);

  // interrupt, during a wait and before one.
  waiter = std::async(std::launch::async, [&] { return sem.wait(patience); });
  std::this_thread::sleep_for(milliseconds(20));
  ps.interrupt();
  EXPECT_EQ(waiter.get(), k::err::ok);
  ps.interrupt();
  EXPECT_EQ(ps.wait(patience), k::err::ok);
  EXPECT_EQ(ps.wait(milliseconds(50)), k::err::timeout);
}

TEST(KnPipe, PeersAreCheckedAndServedAcrossProcesses) {
  const std::string name = pipe_name("peer");
  k::pipe_listener l;
  ASSERT_EQ(k::pipe_listener::create(name, 1, l), k::err::ok);
  k::pipe_instance i;
  ASSERT_EQ(l.new_instance(i), k::err::ok);
  helper h = helper::start({"pipe-echo", name});
  ASSERT_EQ(i.connect(patience), k::err::ok);
  EXPECT_EQ(i.peer_pid(), h.proc.pid());
  EXPECT_EQ(i.peer_uid(), geteuid());
  EXPECT_EQ(read_all(i, 100), "from helper");
  ASSERT_EQ(i.write("echoed", 6), k::err::ok);
  EXPECT_EQ(h.line(), "echoed");
  EXPECT_TRUE(h.finish().exited);

  // Another user is served only when the peer group names its group.
  uid_t other = geteuid() + 4242;
  unsetenv("VEQ_PEERGROUP");
  EXPECT_TRUE(k::peer_allowed(geteuid(), getegid()));
  EXPECT_FALSE(k::peer_allowed(other, getegid()));
  group *g = getgrgid(getegid());
  ASSERT_NE(g, nullptr);
  setenv("VEQ_PEERGROUP", g->gr_name, 1);
  EXPECT_TRUE(k::peer_allowed(other, getegid()));
  EXPECT_FALSE(k::peer_allowed(other, getegid() + 4242));
  unsetenv("VEQ_PEERGROUP");
}

namespace {

// What the kernel says of an end's socket now, read afresh.
struct peer_view {
  k::err e;
  pid_t pid;
  uid_t uid;
  gid_t gid;
};

peer_view kernel_view(const k::pipe_end &end) {
  if (end.fd() < 0) return {k::err::closed, 0, 0, 0};
  ucred c{};
  socklen_t len = sizeof c;
  if (getsockopt(end.fd(), SOL_SOCKET, SO_PEERCRED, &c, &len) != 0) return {k::err::io, 0, 0, 0};
  return {k::err::ok, c.pid, c.uid, c.gid};
}

// socket_peer, asked twice (the second answer comes from what was kept),
// against the kernel's view of the socket at that moment.
void expect_kernel_view(const k::pipe_end &end, const std::string &what) {
  const peer_view want = kernel_view(end);
  for (int ask = 0; ask < 2; ++ask) {
    pid_t pid = 1;
    uid_t uid = 1;
    gid_t gid = 1;
    EXPECT_EQ(end.socket_peer(pid, uid, gid), want.e) << what << " ask " << ask;
    EXPECT_EQ(pid, want.pid) << what << " ask " << ask;
    EXPECT_EQ(uid, want.uid) << what << " ask " << ask;
    EXPECT_EQ(gid, want.gid) << what << " ask " << ask;
  }
}

}  // namespace

TEST(KnPipe, SocketPeerKeepsTheKernelsViewOfEachConnection) {
  const std::string name = pipe_name("cred");
  pair p(name);
  int sv[2];
  k::pipe_end a, b, none;
  adopted(sv, a, b);
  const struct {
    const char *what;
    const k::pipe_end &end;
    pid_t pid;
  } ends[] = {
      {"instance", p.inst, getpid()},
      {"client", p.client, getpid()},
      {"adopted", a, getpid()},
      {"never connected", none, 0},
  };
  for (const auto &c : ends) {
    expect_kernel_view(c.end, c.what);
    pid_t pid = 1;
    uid_t uid = 0;
    gid_t gid = 0;
    (void)c.end.socket_peer(pid, uid, gid);
    EXPECT_EQ(pid, c.pid) << c.what;
  }
  b.close();
  expect_kernel_view(b, "closed");

  // The instance serves one client after another, some of them other
  // processes: what it gives is always the present client's, whatever was
  // kept of the one before.
  const unsigned seed = std::random_device{}();
  std::printf("SocketPeer seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  pid_t last = getpid();
  for (int step = 0; step < 10; ++step) {
    const bool other = step == 0 || (rng() & 1);
    p.client.close();
    ASSERT_EQ(p.inst.disconnect(), k::err::ok);
    expect_kernel_view(p.inst, "disconnected");
    if (other) {
      helper h = helper::start({"pipe-echo", name});
      ASSERT_EQ(p.inst.connect(patience), k::err::ok);
      EXPECT_EQ(read_all(p.inst, 100), "from helper");
      expect_kernel_view(p.inst, "step " + std::to_string(step) + " helper");
      pid_t pid = 0;
      uid_t uid = 0;
      gid_t gid = 0;
      ASSERT_EQ(p.inst.socket_peer(pid, uid, gid), k::err::ok);
      EXPECT_EQ(pid, h.proc.pid());
      EXPECT_NE(pid, last);
      last = pid;
      ASSERT_EQ(p.inst.write("echoed", 6), k::err::ok);
      EXPECT_EQ(h.line(), "echoed");
      EXPECT_TRUE(h.finish().exited);
      // A client that has gone leaves its credentials on the socket.
      expect_kernel_view(p.inst, "step " + std::to_string(step) + " helper gone");
    } else {
      p.connect(name);
      expect_kernel_view(p.inst, "step " + std::to_string(step) + " self");
      pid_t pid = 0;
      uid_t uid = 0;
      gid_t gid = 0;
      ASSERT_EQ(p.inst.socket_peer(pid, uid, gid), k::err::ok);
      EXPECT_EQ(pid, getpid());
      last = pid;
    }
  }
}
