// veqpiped: the pipe gateway of this host. Clients of other hosts open a
// local pipe of this user through it by a node-form name (pipenet.h).
//
// Off unless configured: it refuses to start without VEQ_PIPED_LISTEN
// ("host:port"; port 0 takes a free port) and a shared secret
// (VEQ_PIPED_SECRET_FILE or VEQ_PIPED_SECRET). Once listening it prints
//   veqpiped: listening on <host>:<port>
// on standard output. Each connection proves the secret (challenge and
// response), names a pipe, and the gateway opens "\PIPE\<name>" here with
// the pipes of its own user, answers, and relays the bytes both ways: the
// framing of pipe messages is the same on both sides, so message bounds are
// kept. A message from the network longer than 16 MiB ends the connection.
// The gateway serves the pipes of the user it runs as (its run directory);
// each user who offers pipes to other hosts runs a gateway of their own.
// SIGTERM or SIGINT stop the gateway and every connection.
//
// Connections that have not proved the secret yet are kept apart from the
// sessions: at most "full" of them are in their handshake at a time, and
// from "start" on a new one is dropped at once with a chance that grows
// from "rate" percent to 100 at "full" (VEQ_PIPED_MAXSTARTUPS,
// "start:rate:full" or "full"; default 16:30:32). A handshake has
// VEQ_PIPED_HANDSHAKE seconds (default 2). So idle or slow connections
// that never authenticate cost at most "full" places for a short while,
// and a gateway with the secret gets through; 256 proven sessions at most.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <random>
#include <mutex>
#include <string>
#include <thread>

#include "veq/kernel/pipe.h"
#include "veq/kernel/pipenet.h"
#include "veq/usage.h"

namespace k = veq::kernel;

namespace {

constexpr std::size_t max_sessions = 256;
constexpr uint32_t max_message = 16u << 20;

// How many handshakes may run at once (see the top of the file).
struct startups {
  unsigned start = 16, rate = 30, full = 32;
  std::chrono::seconds limit{2};

  // Whether a new handshake is let in while `now` others run.
  bool admit(unsigned now, std::minstd_rand &rng) const {
    if (now >= full) return false;
    if (now < start) return true;
    const unsigned drop = rate + (100 - rate) * (now - start) / (full - start);
    return rng() % 100 >= drop;
  }
};

// Reads the settings; false with a message when one is malformed.
bool read_startups(startups &st) {
  if (const char *v = std::getenv("VEQ_PIPED_MAXSTARTUPS"); v && *v) {
    unsigned a = 0, b = 0, c = 0;
    char end = 0;
    if (std::sscanf(v, "%u:%u:%u%c", &a, &b, &c, &end) == 3 && a < c && b <= 100 && c > 0) {
      st = startups{a, b, c, st.limit};
    } else if (std::sscanf(v, "%u%c", &c, &end) == 1 && c > 0) {
      st = startups{c, 100, c, st.limit};
    } else {
      std::fprintf(stderr, "veqpiped: VEQ_PIPED_MAXSTARTUPS \"%s\" is not start:rate:full or full\n", v);
      return false;
    }
  }
  if (const char *v = std::getenv("VEQ_PIPED_HANDSHAKE"); v && *v) {
    unsigned secs = 0;
    char end = 0;
    if (std::sscanf(v, "%u%c", &secs, &end) != 1 || secs == 0 || secs > 3600) {
      std::fprintf(stderr, "veqpiped: VEQ_PIPED_HANDSHAKE \"%s\" is not a number of seconds\n", v);
      return false;
    }
    st.limit = std::chrono::seconds(secs);
  }
  return true;
}
constexpr auto busy_slice = std::chrono::milliseconds(500);

void say(FILE *f, const std::string &s) {
  std::fprintf(f, "veqpiped: %s\n", s.c_str());
  std::fflush(f);
}

std::string peer_text(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  char host[NI_MAXHOST] = "?", serv[NI_MAXSERV] = "?";
  if (getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    getnameinfo(reinterpret_cast<sockaddr *>(&a), len, host, sizeof host, serv, sizeof serv,
                NI_NUMERICHOST | NI_NUMERICSERV);
  return std::string(host) + ":" + serv;
}

bool send_all(int fd, const uint8_t *p, std::size_t n) {
  while (n > 0) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

void set_blocking(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

struct session {
  k::unique_fd tcp;
  k::pipe_end end;  // the local pipe, once open
  std::mutex mu;    // guards the descriptors against stop()
  std::atomic<bool> stopping{false};
  std::atomic<bool> proven{false};  // the handshake succeeded
  std::atomic<bool> done{false};
  std::thread th;

  void stop() {
    stopping = true;
    std::lock_guard<std::mutex> lk(mu);
    if (tcp) shutdown(tcp.get(), SHUT_RDWR);
    if (end.connected()) shutdown(end.fd(), SHUT_RDWR);
  }
  // Closes both sides as soon as the session ends.
  void finish() {
    std::lock_guard<std::mutex> lk(mu);
    tcp.reset();
    end.close();
    done = true;
  }
};

// Local pipe to network: the bytes as they come.
void pipe_to_tcp(int pfd, int tfd) {
  uint8_t buf[65536];
  for (;;) {
    ssize_t r = recv(pfd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (!send_all(tfd, buf, static_cast<std::size_t>(r))) {
      shutdown(pfd, SHUT_RDWR);
      break;
    }
  }
  // The server closed its end: the client reads that as a closed peer.
  shutdown(tfd, SHUT_WR);
}

// Network to local pipe, checking the framing on the way.
void tcp_to_pipe(int tfd, int pfd) {
  uint8_t buf[65536];
  uint8_t hdr[4];
  unsigned hdr_got = 0;
  uint32_t left = 0;
  for (;;) {
    ssize_t r = recv(tfd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    std::size_t n = static_cast<std::size_t>(r);
    bool bad = false;
    for (std::size_t i = 0; i < n;) {
      if (left > 0) {
        std::size_t take = std::min<std::size_t>(left, n - i);
        left -= static_cast<uint32_t>(take);
        i += take;
        continue;
      }
      hdr[hdr_got++] = buf[i++];
      if (hdr_got == 4) {
        left = static_cast<uint32_t>(hdr[0]) << 24 | static_cast<uint32_t>(hdr[1]) << 16 |
               static_cast<uint32_t>(hdr[2]) << 8 | hdr[3];
        hdr_got = 0;
        if (left > max_message) {
          bad = true;
          break;
        }
      }
    }
    if (bad || !send_all(pfd, buf, n)) {
      if (bad) say(stderr, peer_text(tfd) + ": message too long, dropped");
      shutdown(tfd, SHUT_RDWR);
      break;
    }
  }
  // The client is gone (or broke the framing): the server reads a close.
  shutdown(pfd, SHUT_RDWR);
}

void serve(session &s, const std::string &secret, std::chrono::seconds handshake_limit) {
  const int tfd = s.tcp.get();
  k::gateway_request req;
  const k::err e = k::gateway_accept(tfd, secret, req, handshake_limit);
  s.proven = e == k::err::ok;
  if (e != k::err::ok) {
    if (e == k::err::denied)
      say(stderr, peer_text(tfd) + ": refused: wrong proof of the shared secret");
    else if (!s.stopping)
      say(stderr, peer_text(tfd) + ": dropped: " + k::err_text(e));
    return;
  }
  // Open the pipe while the client waits for it, in slices, so that a
  // client that gave up or a stop ends the wait.
  k::pipe_end end;
  k::err res;
  auto until = req.busy_wait == k::forever
                   ? std::chrono::steady_clock::time_point::max()
                   : std::chrono::steady_clock::now() + req.busy_wait;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    k::nanos slice = busy_slice;
    if (until != std::chrono::steady_clock::time_point::max())
      slice = std::clamp<k::nanos>(until - now, k::nanos(0), busy_slice);
    res = k::pipe_open(req.pipe, end, slice);
    if (res != k::err::busy || s.stopping || std::chrono::steady_clock::now() >= until) break;
    pollfd q{tfd, POLLRDHUP, 0};
    if (poll(&q, 1, 0) > 0) return;  // the client left
  }
  if (s.stopping) return;
  if (k::gateway_answer(tfd, secret, req, res) != k::err::ok || res != k::err::ok) return;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.end = std::move(end);
    if (s.stopping) return;
  }
  const int pfd = s.end.fd();
  set_blocking(pfd);
  set_blocking(tfd);
  std::thread up(pipe_to_tcp, pfd, tfd);
  tcp_to_pipe(tfd, pfd);
  up.join();
}

bool parse_listen(const std::string &v, std::string &host, std::string &port) {
  auto colon = v.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == v.size()) return false;
  host = v.substr(0, colon);
  port = v.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  return port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::strtoul(port.c_str(), nullptr, 10) <= 65535;
}

k::unique_fd listen_on(const std::string &host, const std::string &port, std::string &shown) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *res = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0) return k::unique_fd();
  k::unique_fd out;
  for (addrinfo *a = res; a && !out; a = a->ai_next) {
    k::unique_fd s(socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s) continue;
    int one = 1;
    setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(s.get(), a->ai_addr, a->ai_addrlen) != 0 || listen(s.get(), SOMAXCONN) != 0)
      continue;
    sockaddr_storage b{};
    socklen_t len = sizeof b;
    char h[NI_MAXHOST] = "?", p[NI_MAXSERV] = "?";
    if (getsockname(s.get(), reinterpret_cast<sockaddr *>(&b), &len) == 0)
      getnameinfo(reinterpret_cast<sockaddr *>(&b), len, h, sizeof h, p, sizeof p,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    shown = (b.ss_family == AF_INET6 ? "[" + std::string(h) + "]" : std::string(h)) + ":" + p;
    out = std::move(s);
  }
  freeaddrinfo(res);
  return out;
}

}  // namespace

namespace {

const char *const kUsage[] = {
    "usage: veqpiped   (configured by its environment)",
    "    the pipe gateway: carries node-form pipe names of other hosts to the pipes",
    "    of this user. Off unless VEQ_PIPED_LISTEN (\"host:port\") and a shared secret",
    "    (VEQ_PIPED_SECRET_FILE or VEQ_PIPED_SECRET, at least 16 bytes) are set;",
    "    VEQ_PIPED_MAXSTARTUPS (\"start:rate:full\", default 16:30:32) and",
    "    VEQ_PIPED_HANDSHAKE (seconds, default 2) limit unproven connections.",
    "    SIGTERM or SIGINT stop it.",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "veqpiped")) return 0;
  if (argc > 1) {
    std::fprintf(stderr, "veqpiped: unknown argument \"%s\"\n", argv[1]);
    return veq_usageFail(kUsage, 2);
  }
  const char *lv = std::getenv("VEQ_PIPED_LISTEN");
  if (!lv || !*lv) {
    say(stderr, "VEQ_PIPED_LISTEN is not set: the gateway is off");
    return 2;
  }
  std::string host, port;
  if (!parse_listen(lv, host, port)) {
    say(stderr, std::string("VEQ_PIPED_LISTEN \"") + lv + "\" is not host:port");
    return 2;
  }
  startups limits;
  if (!read_startups(limits)) return 2;
  std::minstd_rand rng(std::random_device{}());
  std::string secret;
  if (k::err e = k::pipe_gateway_secret(secret); e != k::err::ok) {
    say(stderr, std::string("no usable shared secret (VEQ_PIPED_SECRET_FILE, VEQ_PIPED_SECRET;"
                            " at least 16 bytes, file not readable by others): ") +
                    k::err_text(e));
    return 2;
  }

  // Signals are taken through a descriptor; threads started later inherit
  // the mask.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  k::unique_fd sfd(signalfd(-1, &set, SFD_CLOEXEC));

  std::string shown;
  k::unique_fd lfd = listen_on(host, port, shown);
  if (!lfd) {
    say(stderr, std::string("cannot listen on ") + lv + ": " + std::strerror(errno));
    return 1;
  }
  say(stdout, "listening on " + shown);

  std::list<std::unique_ptr<session>> sessions;
  auto reap = [&] {
    for (auto it = sessions.begin(); it != sessions.end();) {
      if ((*it)->done) {
        (*it)->th.join();
        it = sessions.erase(it);
      } else {
        ++it;
      }
    }
  };
  for (;;) {
    pollfd p[2] = {{sfd.get(), POLLIN, 0}, {lfd.get(), POLLIN, 0}};
    int n = poll(p, 2, 1000);
    if (n < 0 && errno != EINTR) break;
    reap();
    if (n <= 0) continue;
    if (p[0].revents) break;
    if (!(p[1].revents & POLLIN)) continue;
    k::unique_fd c(accept4(lfd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!c) continue;
    unsigned handshakes = 0, proven = 0;
    for (auto &x : sessions) {
      if (x->done) continue;
      ++(x->proven ? proven : handshakes);
    }
    if (proven >= max_sessions) {
      say(stderr, peer_text(c.get()) + ": dropped: too many connections");
      continue;
    }
    if (!limits.admit(handshakes, rng)) continue;  // quietly: a flood would fill the log
    int one = 1;
    setsockopt(c.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(c.get(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    auto s = std::make_unique<session>();
    s->tcp = std::move(c);
    session *sp = s.get();
    sp->th = std::thread([sp, &secret, &limits] {
      serve(*sp, secret, limits.limit);
      sp->finish();
    });
    sessions.push_back(std::move(s));
  }
  lfd.reset();
  for (auto &s : sessions) s->stop();
  for (auto &s : sessions) s->th.join();
  return 0;
}
