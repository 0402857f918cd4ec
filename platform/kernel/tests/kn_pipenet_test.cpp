// Pipes of other hosts: the hash behind the gateway's proofs, node-form
// names, the node table and the secret, two run directories with a gateway
// each on loopback, and a process of another user knocking at a pipe.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "kn_test_util.h"
#include "veq/kernel/pipe.h"
#include "veq/kernel/pipenet.h"

extern char **environ;

namespace k = veq::kernel;
using kn_test::patience;

namespace {

std::string hex(const uint8_t *p, std::size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Sets an environment variable for the scope of one test.
class scoped_env {
 public:
  scoped_env(const char *name, const std::optional<std::string> &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char *name_;
  std::optional<std::string> old_;
};

// Tests of this program run in parallel in one run directory: the callers
// put their process id into the names.
std::string write_file(const std::string &path, const std::string &text, mode_t mode) {
  {
    std::ofstream f(path, std::ios::trunc);
    f << text;
  }
  chmod(path.c_str(), mode);
  return path;
}

// A program of this test with its own environment and its standard output
// on a pipe; killed when the test (or this process) ends.
struct proc {
  pid_t pid = -1;
  kn_test::helper io;  // only its line reader and descriptors are used

  static proc start(const std::string &program, const std::vector<std::string> &args,
                    const std::map<std::string, std::string> &env) {
    std::map<std::string, std::string> all;
    for (char **e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto &[n, v] : env) all[n] = v;
    std::vector<std::string> envs, argv{program};
    for (const auto &[n, v] : all) envs.push_back(n + "=" + v);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> ea, aa;
    for (auto &s : envs) ea.push_back(s.data());
    ea.push_back(nullptr);
    for (auto &s : argv) aa.push_back(s.data());
    aa.push_back(nullptr);
    int i[2], o[2];
    EXPECT_EQ(pipe2(i, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
    const pid_t parent = getpid();
    proc p;
    p.pid = fork();
    if (p.pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(i[0], 0);
      dup2(o[1], 1);
      execve(program.c_str(), aa.data(), ea.data());
      _exit(127);
    }
    close(i[0]);
    close(o[1]);
    p.io.in.reset(i[1]);
    p.io.out.reset(o[0]);
    return p;
  }
  std::string line() { return io.line(); }
  // Waits for the end (bounded); the exit code, or -signal.
  int wait() {
    for (int n = 0; n < 2000; ++n) {
      int st = 0;
      pid_t r = waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
      }
      usleep(10000);
    }
    return stop();
  }
  int stop() {
    if (pid <= 0) return 0;
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
  }
  proc() = default;
  proc(proc &&o) noexcept : pid(std::exchange(o.pid, -1)), io(std::move(o.io)) {}
  proc &operator=(proc &&o) noexcept {
    if (this != &o) {
      stop();
      pid = std::exchange(o.pid, -1);
      io = std::move(o.io);
    }
    return *this;
  }
  ~proc() { stop(); }
};

std::string port_of(const std::string &listening) {
  auto colon = listening.rfind(':');
  return colon == std::string::npos ? "" : listening.substr(colon + 1);
}

const char secret_text[] = "a shared secret of this test, 40 bytes!!";

}  // namespace

TEST(KnPipeHash, Sha256AndHmacMatchTheirPublishedVectors) {
  struct { std::string data; const char *sum; } sums[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  uint8_t out[32];
  for (const auto &c : sums) {
    k::sha256(c.data.data(), c.data.size(), out);
    EXPECT_EQ(hex(out, 32), c.sum) << c.data.size();
  }
  // RFC 4231 cases 1, 2 and 6 (a key longer than the block is hashed first).
  struct { std::string key, data; const char *mac; } macs[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto &c : macs) {
    k::hmac_sha256(c.key, c.data.data(), c.data.size(), out);
    EXPECT_EQ(hex(out, 32), c.mac) << c.data;
  }
}

TEST(KnPipeNode, NodeFormNamesSplitOrAreRefused) {
  struct { const char *name; const char *node, *rest; } good[] = {
      {"\\node\\HOSTB\\usr\\tmp\\port", "HOSTB", "usr\\tmp\\port"},
      {"\\NODE\\b-2.lan\\x", "b-2.lan", "x"},
      {"/node/hostb/a/b", "hostb", "a\\b"},
      {"\\\\HOSTB\\PIPE\\usr\\tmp\\port", "HOSTB", "usr\\tmp\\port"},
      {"\\\\hostb\\pipe\\x", "hostb", "x"},
  };
  for (const auto &c : good) {
    std::string node, rest;
    ASSERT_EQ(k::pipe_node_split(c.name, node, rest), k::err::ok) << c.name;
    EXPECT_EQ(node, c.node);
    EXPECT_EQ(rest, c.rest);
  }
  const std::string long_node = "\\node\\" + std::string(64, 'n') + "\\x";
  const std::string long_rest = "\\node\\n\\" + std::string(256, 'r');
  for (const std::string bad :
       {"\\node\\HOSTB", "\\node\\\\x", "\\node\\HOSTB\\", "\\node\\HO ST\\x",
        "\\node\\HO:ST\\x", "\\\\HOSTB", "\\\\HOSTB\\x", "\\\\HOSTB\\PIPE\\", "\\\\\\PIPE\\x",
        long_node.c_str(), long_rest.c_str()}) {
    std::string node, rest;
    EXPECT_EQ(k::pipe_node_split(bad, node, rest), k::err::invalid) << bad;
  }
  std::string node, rest;
  EXPECT_EQ(k::pipe_node_split("\\PIPE\\x", node, rest), k::err::not_found);
}

TEST(KnPipeNode, TheNodeTableAndTheSecretComeFromTheSettings) {
  scoped_env nodes("VEQ_PIPED_NODES",
                   "alpha=127.0.0.1:7001, BETA=[::1]:7002;gamma=host.lan:9 bad=1.2.3.4 "
                   "zero=1.2.3.4:0");
  struct { const char *node; k::err e; const char *host; uint16_t port; } cases[] = {
      {"ALPHA", k::err::ok, "127.0.0.1", 7001},  {"beta", k::err::ok, "::1", 7002},
      {"gamma", k::err::ok, "host.lan", 9},      {"bad", k::err::invalid, "", 0},
      {"zero", k::err::invalid, "", 0},          {"delta", k::err::unreachable, "", 0},
  };
  for (const auto &c : cases) {
    std::string host;
    uint16_t port = 0;
    ASSERT_EQ(k::pipe_node_address(c.node, host, port), c.e) << c.node;
    if (c.e == k::err::ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }

  std::string dir;
  ASSERT_EQ(k::rundir_sub("tmp", dir), k::err::ok);
  const std::string file = write_file(dir + "/secret-" + std::to_string(getpid()), std::string(secret_text) + "\n", 0600);
  std::string s;
  {
    scoped_env f("VEQ_PIPED_SECRET_FILE", file), v("VEQ_PIPED_SECRET", "another secret, long");
    ASSERT_EQ(k::pipe_gateway_secret(s), k::err::ok);
    EXPECT_EQ(s, secret_text);  // the file wins, without its line end
    chmod(file.c_str(), 0640);
    EXPECT_EQ(k::pipe_gateway_secret(s), k::err::denied);  // others may read it
  }
  {
    scoped_env f("VEQ_PIPED_SECRET_FILE", std::nullopt), v("VEQ_PIPED_SECRET", "short");
    EXPECT_EQ(k::pipe_gateway_secret(s), k::err::invalid);
  }
  scoped_env f("VEQ_PIPED_SECRET_FILE", std::nullopt), v("VEQ_PIPED_SECRET", std::nullopt);
  EXPECT_EQ(k::pipe_gateway_secret(s), k::err::unreachable);
}

// Host A is this test's run directory, host B a second one; each has a
// gateway on loopback. The node table names both.
class KnPipeGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(k::rundir(run_a_), k::err::ok);
    run_b_ = run_a_ + ".b";
    std::string tmp;
    ASSERT_EQ(k::rundir_sub("tmp", tmp), k::err::ok);
    secret_file_ = write_file(tmp + "/secret-" + std::to_string(getpid()), secret_text, 0600);
    secret_.emplace("VEQ_PIPED_SECRET_FILE", secret_file_);
    gw_a_ = start_gateway(run_a_, secret_file_, port_a_);
    gw_b_ = start_gateway(run_b_, secret_file_, port_b_);
    ASSERT_FALSE(port_a_.empty());
    ASSERT_FALSE(port_b_.empty());
    nodes_.emplace("VEQ_PIPED_NODES",
                   "HOSTA=127.0.0.1:" + port_a_ + ",HOSTB=127.0.0.1:" + port_b_);
  }

  proc start_gateway(const std::string &run, const std::string &secret_file, std::string &port) {
    proc g = proc::start(KN_PIPED, {},
                         {{"VEQ_RUNDIR", run},
                          {"VEQ_PIPED_LISTEN", "127.0.0.1:0"},
                          {"VEQ_PIPED_SECRET_FILE", secret_file}});
    std::string l = g.line();
    EXPECT_EQ(l.rfind("veqpiped: listening on 127.0.0.1:", 0), 0u) << l;
    port = port_of(l);
    return g;
  }

  // A server under host B answering "echo:" + each message.
  proc serve_on_b(const std::string &name) {
    proc s = proc::start(KN_HELPER, {"pipe-serve", name}, {{"VEQ_RUNDIR", run_b_}});
    EXPECT_EQ(s.line(), "ready");
    return s;
  }

  std::string run_a_, run_b_, secret_file_, port_a_, port_b_;
  std::optional<scoped_env> secret_, nodes_;
  proc gw_a_, gw_b_;
};

TEST_F(KnPipeGateway, AClientReachesAServerOfTheOtherHostByNodeName) {
  const std::string local = "\\PIPE\\KNNET\\svc" + std::to_string(getpid());
  for (const std::string &remote :
       {"\\node\\HOSTB\\KNNET\\svc" + std::to_string(getpid()),
        "\\\\hostb\\PIPE\\knnet\\SVC" + std::to_string(getpid())}) {
    proc server = serve_on_b(local);
    // The pipe exists only under host B.
    k::pipe_end none;
    EXPECT_EQ(k::pipe_open(local, none, patience), k::err::not_found);

    k::pipe_end c;
    ASSERT_EQ(k::pipe_open(remote, c, patience), k::err::ok) << remote;
    EXPECT_EQ(c.peer_pid(), 0);
    // Two messages written back to back and one of 100,000 bytes keep
    // their bounds both ways.
    const std::string big(100000, 'z');
    ASSERT_EQ(c.write("one", 3), k::err::ok);
    ASSERT_EQ(c.write("two!", 4), k::err::ok);
    ASSERT_EQ(c.write(big.data(), big.size()), k::err::ok);
    char buf[8];
    std::size_t got = 0;
    bool more = false;
    ASSERT_EQ(c.read(buf, 5, got, &more, patience), k::err::ok);
    EXPECT_EQ(std::string(buf, got), "echo:");
    EXPECT_TRUE(more);
    ASSERT_EQ(c.read(buf, sizeof buf, got, &more, patience), k::err::ok);
    EXPECT_EQ(std::string(buf, got), "one");
    EXPECT_FALSE(more);
    ASSERT_EQ(c.read(buf, sizeof buf, got, &more, patience), k::err::ok);
    EXPECT_EQ(std::string(buf, got), "echo:two");
    EXPECT_TRUE(more);
    ASSERT_EQ(c.read(buf, sizeof buf, got, &more, patience), k::err::ok);
    EXPECT_EQ(std::string(buf, got), "!");
    EXPECT_FALSE(more);
    std::string back;
    more = true;
    while (more) {
      std::vector<char> b(30000);
      ASSERT_EQ(c.read(b.data(), b.size(), got, &more, patience), k::err::ok);
      ASSERT_GT(got, 0u);
      back.append(b.data(), got);
    }
    EXPECT_EQ(back, "echo:" + big);
    // Closing this end reaches the server as a closed peer.
    c.close();
    EXPECT_EQ(server.line(), "closed");
    EXPECT_EQ(server.wait(), 0);
  }
}

TEST_F(KnPipeGateway, AClientOfTheOtherHostReachesAServerHere) {
  const std::string name = "\\PIPE\\KNNET\\back" + std::to_string(getpid());
  k::pipe_listener lis;
  k::pipe_instance inst;
  ASSERT_EQ(k::pipe_listener::create(name, 1, lis), k::err::ok);
  ASSERT_EQ(lis.new_instance(inst), k::err::ok);
  auto served = std::async(std::launch::async, [&] { return inst.connect(patience); });
  proc client = proc::start(KN_HELPER, {"pipe-echo", "\\node\\HOSTA\\KNNET\\back" +
                                                         std::to_string(getpid())},
                            {{"VEQ_RUNDIR", run_b_}});
  ASSERT_EQ(served.get(), k::err::ok);
  char buf[64];
  std::size_t got = 0;
  ASSERT_EQ(inst.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(std::string(buf, got), "from helper");
  ASSERT_EQ(inst.write("hello over there", 16), k::err::ok);
  EXPECT_EQ(client.line(), "hello over there");
  EXPECT_EQ(client.wait(), 0);
}

TEST_F(KnPipeGateway, BusyInstancesAndAServerThatLeavesAreSeenAcrossTheGateway) {
  // This host by its own node name, through its own gateway.
  const std::string name = "\\PIPE\\KNNET\\own" + std::to_string(getpid());
  const std::string remote = "\\node\\HOSTA\\KNNET\\own" + std::to_string(getpid());
  k::pipe_listener lis;
  k::pipe_instance inst;
  ASSERT_EQ(k::pipe_listener::create(name, 1, lis), k::err::ok);
  ASSERT_EQ(lis.new_instance(inst), k::err::ok);
  auto served = std::async(std::launch::async, [&] { return inst.connect(patience); });
  k::pipe_end c;
  ASSERT_EQ(k::pipe_open(remote, c, patience), k::err::ok);
  ASSERT_EQ(served.get(), k::err::ok);
  // The only instance is taken: a second client waits its time and gives up.
  k::pipe_end second;
  EXPECT_EQ(k::pipe_open(remote, second, std::chrono::milliseconds(200)), k::err::busy);
  EXPECT_FALSE(second.connected());
  // The server drops its client: the client reads a closed peer.
  ASSERT_EQ(c.write("bye", 3), k::err::ok);
  char buf[8];
  std::size_t got = 0;
  ASSERT_EQ(inst.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(std::string(buf, got), "bye");
  ASSERT_EQ(inst.disconnect(), k::err::ok);
  got = 1;
  ASSERT_EQ(c.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(got, 0u);
}

TEST_F(KnPipeGateway, WrongSecretsAndGarbageAreRefusedAndTheGatewayGoesOn) {
  const std::string local = "\\PIPE\\KNNET\\sec" + std::to_string(getpid());
  const std::string remote = "\\node\\HOSTB\\KNNET\\sec" + std::to_string(getpid());
  proc server = serve_on_b(local);
  k::pipe_end c;
  {
    // A client with another secret is refused.
    scoped_env wrong("VEQ_PIPED_SECRET_FILE", std::nullopt),
        v("VEQ_PIPED_SECRET", "not the secret of these gateways");
    EXPECT_EQ(k::pipe_open(remote, c, patience), k::err::denied);
    EXPECT_FALSE(c.connected());
  }
  {
    // A peer that sends garbage instead of a request is dropped.
    k::unique_fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(port_b_)));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    timeval tv{20, 0};
    setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char hello[40];
    ASSERT_EQ(recv(s.get(), hello, sizeof hello, MSG_WAITALL), 40);
    EXPECT_EQ(std::string(hello, 4), "VEQG");
    std::string junk(200, '\x5a');
    ASSERT_EQ(send(s.get(), junk.data(), junk.size(), MSG_NOSIGNAL), 200);
    char b[64];
    EXPECT_LE(recv(s.get(), b, sizeof b, 0), 0);  // closed, no answer
  }
  {
    // A gateway that does not know our secret cannot pass as host B: the
    // client refuses its answer.
    std::string tmp;
    ASSERT_EQ(k::rundir_sub("tmp", tmp), k::err::ok);
    const std::string other = write_file(tmp + "/other-" + std::to_string(getpid()), "the secret of a false gateway", 0600);
    std::string port;
    proc fake = start_gateway(run_b_, other, port);
    scoped_env t("VEQ_PIPED_NODES", "HOSTB=127.0.0.1:" + port);
    EXPECT_EQ(k::pipe_open(remote, c, patience), k::err::denied);
  }
  // The server and the right gateway serve the right client still.
  ASSERT_EQ(k::pipe_open(remote, c, patience), k::err::ok);
  ASSERT_EQ(c.write("ping", 4), k::err::ok);
  char buf[16];
  std::size_t got = 0;
  ASSERT_EQ(c.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(std::string(buf, got), "echo:ping");
}

// 300 connections that never begin their handshake: at most a few of them
// hold a place, each for the handshake time only, and a client with the
// secret gets through while they are still open.
TEST_F(KnPipeGateway, IdleConnectionsDoNotKeepAClientWithTheSecretOut) {
  const std::string local = "\\PIPE\\KNNET\\idle" + std::to_string(getpid());
  const std::string remote = "\\node\\HOSTB\\KNNET\\idle" + std::to_string(getpid());
  proc server = serve_on_b(local);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(port_b_)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<k::unique_fd> idle;
  for (int i = 0; i < 300; ++i) {
    k::unique_fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    idle.push_back(std::move(s));
  }
  // The gateway drops a new handshake at random once many run, so a
  // client may need to try again, as a connect does; the places of the
  // idle ones are free again after two seconds.
  const auto t0 = std::chrono::steady_clock::now();
  k::pipe_end c;
  k::err e = k::err::unreachable;
  while (std::chrono::steady_clock::now() - t0 < patience) {
    e = k::pipe_open(remote, c, patience);
    if (e == k::err::ok) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(e, k::err::ok) << k::err_text(e);
  ASSERT_EQ(c.write("load", 4), k::err::ok);
  char buf[16];
  std::size_t got = 0;
  ASSERT_EQ(c.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(std::string(buf, got), "echo:load");

  // Every idle connection is closed by the gateway: most at once, the
  // others when their handshake time is up.
  int closed = 0;
  for (auto &s : idle) {
    timeval tv{20, 0};
    setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b[64];
    ssize_t r;
    while ((r = recv(s.get(), b, sizeof b, 0)) > 0) {
    }
    if (r == 0 || (r < 0 && errno != EAGAIN)) ++closed;
  }
  EXPECT_EQ(closed, 300);
}

TEST_F(KnPipeGateway, AMessageLongerThanTheGatewayTakesDropsTheConnection) {
  const std::string local = "\\PIPE\\KNNET\\long" + std::to_string(getpid());
  proc server = serve_on_b(local);
  k::pipe_end c;
  ASSERT_EQ(k::pipe_open("\\node\\HOSTB\\KNNET\\long" + std::to_string(getpid()), c, patience),
            k::err::ok);
  // A header announcing 2 GiB, written past the framing of write().
  const uint8_t hdr[] = {0x80, 0, 0, 0, 'x'};
  ASSERT_EQ(send(c.fd(), hdr, sizeof hdr, MSG_NOSIGNAL), 5);
  char buf[8];
  std::size_t got = 1;
  ASSERT_EQ(c.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
  EXPECT_EQ(got, 0u);  // the gateway closed the connection
  // The server never saw a part of it: only the close.
  EXPECT_EQ(server.line(), "closed");
  EXPECT_EQ(server.wait(), 0);
}

TEST_F(KnPipeGateway, BadNamesUnknownNodesAndMissingPipesGiveNoConnection) {
  struct { std::string name; k::err e; } cases[] = {
      {"\\node\\HOSTB", k::err::invalid},
      {"\\node\\\\KNNET\\x", k::err::invalid},
      {"\\\\HOSTB\\KNNET\\x", k::err::invalid},
      {"\\node\\HOSTC\\KNNET\\x", k::err::unreachable},
      {"\\node\\HOSTB\\KNNET\\none" + std::to_string(getpid()), k::err::not_found},
      {"\\node\\HOSTB\\KNNET\\\\x", k::err::invalid},  // refused by the gateway
  };
  for (const auto &c : cases) {
    k::pipe_end e;
    EXPECT_EQ(k::pipe_open(c.name, e, patience), c.e) << c.name;
    EXPECT_FALSE(e.connected());
  }
  // A node whose gateway does not run.
  gw_b_.stop();
  k::pipe_end e;
  EXPECT_EQ(k::pipe_open("\\node\\HOSTB\\KNNET\\x", e, patience), k::err::unreachable);
}

// A process of another user cannot get at a pipe of this user: the run
// directory's mode stops it, and where the modes are opened up on purpose
// the server's SO_PEERCRED check drops it before serving it. The server
// goes on serving its own user.
TEST(KnPipePeer, AProcessOfAnotherUserCannotConnect) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  passwd *pw = getpwnam("nobody");
  if (!pw) GTEST_SKIP() << "no user nobody";
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;

  enum { refused_at_connect = 10, dropped_by_server = 11, served = 1, no_answer = 2 };
  for (bool opened_up : {false, true}) {
    SCOPED_TRACE(opened_up ? "modes opened up" : "modes as made");
    // A run directory that the other user can reach through its parents.
    char tmpl[] = "/tmp/kn-peer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    chmod(tmpl, 0755);
    const std::string run = std::string(tmpl) + "/run";
    scoped_env r("VEQ_RUNDIR", run);
    const std::string name = "\\PIPE\\KNPEER\\x";
    k::pipe_listener lis;
    k::pipe_instance inst;
    ASSERT_EQ(k::pipe_listener::create(name, 1, lis), k::err::ok);
    ASSERT_EQ(lis.new_instance(inst), k::err::ok);
    const std::string path = lis.path();
    if (opened_up) {
      chmod(run.c_str(), 0711);
      chmod((run + "/pipe").c_str(), 0711);
      chmod(path.c_str(), 0666);
    }
    auto server = std::async(std::launch::async, [&] { return inst.connect(patience); });

    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    pid_t pid = fork();
    if (pid == 0) {
      // Only system calls from here on.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) _exit(refused_at_connect);
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) _exit(no_answer);
      char b;
      _exit(recv(s, &b, 1, 0) == 1 ? served : dropped_by_server);
    }
    ASSERT_GT(pid, 0);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), opened_up ? dropped_by_server : refused_at_connect);

    // The server still takes a client of its own user.
    k::pipe_end c;
    ASSERT_EQ(k::pipe_open(name, c, patience), k::err::ok);
    ASSERT_EQ(server.get(), k::err::ok);
    EXPECT_EQ(inst.peer_uid(), geteuid());
    ASSERT_EQ(c.write("mine", 4), k::err::ok);
    char buf[8];
    std::size_t got = 0;
    ASSERT_EQ(inst.read(buf, sizeof buf, got, nullptr, patience), k::err::ok);
    EXPECT_EQ(std::string(buf, got), "mine");
    c.close();
    inst.disconnect();
    lis.stop();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    EXPECT_FALSE(ec);
  }
}
