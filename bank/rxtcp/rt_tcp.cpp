// RXTCP (librxtcp.so): TCP functions for the REXX procedures of the
// telephony listener, registered with Regina by name:
//
//   TcpOpen(host, port)      a handle number, or "-1"
//   TcpSend(handle, text)    the bytes sent, or "-1"
//   TcpRecv(handle, ms)      "D" followed by the text received; "T" when
//                            nothing came within ms milliseconds; "C" when
//                            the connection ended or failed
//   TcpClose(handle)         "0", or "-1" for an unknown handle
//
// A handle is the number pid * 256 + slot of the process that opened the
// connection, and every process of the user may use it: the owner serves
// duplicates of its descriptors on the Unix socket
// $VEQ_RUNDIR/rxtcp/<pid>, to peers of the same user only (SO_PEERCRED).
// Protocol there: the peer writes the handle (4 bytes, little-endian); the
// owner answers one byte, 0 with the descriptor attached (SCM_RIGHTS) or 1
// when it holds no such handle. TcpClose shuts the connection down, so the
// duplicates that others hold end with it.
#define INCL_RXFUNC
#include <netdb.h>
#include <poll.h>
#include <rexxsaa.h>
#include "veq/rexx_fn.h"
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "veq/api.h"
#include "veq/kernel/base.h"

namespace {

namespace kn = veq::kernel;

constexpr std::size_t recv_max = 65536;

struct owner_state {
  std::mutex mu;
  std::map<uint32_t, int> fds;  // slot -> connection
  uint32_t next_slot = 1;
  int listen_fd = -1;
  int stop_fd = -1;
  std::string path;
  std::thread server;
};

owner_state &os() {
  static owner_state *s = new owner_state;
  return *s;
}

bool parse_handle(const std::string &t, uint32_t &h) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  uint64_t v = 0;
  const std::size_t first = i;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && v <= 0xffffffffULL; ++i) v = v * 10 + uint64_t(t[i] - '0');
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == first || i != t.size() || v == 0 || v > 0x7fffffffULL) return false;
  h = static_cast<uint32_t>(v);
  return true;
}

std::string socket_dir() {
  std::string d;
  if (kn::rundir_sub("rxtcp", d) != kn::err::ok) return {};
  return d;
}

bool peer_ok(int fd) {
  ucred c{};
  socklen_t len = sizeof c;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &len) == 0 && kn::peer_allowed(c.uid, c.gid);
}

void serve_one(int c) {
  if (!peer_ok(c)) return;
  pollfd p{c, POLLIN, 0};
  if (poll(&p, 1, 2000) <= 0) return;
  unsigned char b[4];
  if (recv(c, b, 4, MSG_WAITALL) != 4) return;
  const uint32_t h = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  int fd = -1;
  {
    std::lock_guard<std::mutex> g(os().mu);
    if (h >> 8 == static_cast<uint32_t>(getpid())) {
      auto it = os().fds.find(h & 0xff);
      if (it != os().fds.end()) fd = it->second;
    }
  }
  unsigned char status = fd >= 0 ? 0 : 1;
  iovec io{&status, 1};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    m.msg_control = ctl;
    m.msg_controllen = sizeof ctl;
    cmsghdr *cm = CMSG_FIRSTHDR(&m);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cm), &fd, sizeof fd);
  }
  sendmsg(c, &m, MSG_NOSIGNAL);
}

void serve_loop(int lfd, int stop) {
  for (;;) {
    pollfd p[2] = {{lfd, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    serve_one(c);
    close(c);
  }
}

// Starts serving this process's handles (once).
bool start_server() {
  owner_state &s = os();
  if (s.listen_fd >= 0) return true;
  const std::string dir = socket_dir();
  if (dir.empty()) return false;
  s.path = dir + "/" + std::to_string(getpid());
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (s.path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, s.path.c_str(), s.path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(s.path.c_str());  // left by an earlier process of this number
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  s.stop_fd = eventfd(0, EFD_CLOEXEC);
  s.listen_fd = fd;
  s.server = std::thread(serve_loop, fd, s.stop_fd);
  return true;
}

__attribute__((destructor)) void stop_server() {
  owner_state &s = os();
  if (s.listen_fd < 0) return;
  const uint64_t one = 1;
  if (write(s.stop_fd, &one, sizeof one) < 0) {
  }
  if (s.server.joinable()) s.server.join();
  close(s.listen_fd);
  close(s.stop_fd);
  unlink(s.path.c_str());
  s.listen_fd = -1;
}

// A descriptor for the handle: this process's own, or a duplicate fetched
// from its owner (closed by the caller: `own` false).
int descriptor(uint32_t h, bool &own) {
  const pid_t owner = static_cast<pid_t>(h >> 8);
  own = owner == getpid();
  if (own) {
    std::lock_guard<std::mutex> g(os().mu);
    auto it = os().fds.find(h & 0xff);
    return it == os().fds.end() ? -1 : it->second;
  }
  const std::string dir = socket_dir();
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = dir + "/" + std::to_string(owner);
  if (dir.empty() || path.size() >= sizeof a.sun_path) return -1;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c < 0) return -1;
  int got = -1;
  const unsigned char b[4] = {static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                              static_cast<unsigned char>(h >> 16), static_cast<unsigned char>(h >> 24)};
  if (connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && peer_ok(c) &&
      send(c, b, 4, MSG_NOSIGNAL) == 4) {
    unsigned char status = 1;
    iovec io{&status, 1};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(int))];
    m.msg_control = ctl;
    m.msg_controllen = sizeof ctl;
    pollfd p{c, POLLIN, 0};
    if (poll(&p, 1, 5000) > 0 && recvmsg(c, &m, MSG_CMSG_CLOEXEC) == 1 && status == 0) {
      for (cmsghdr *cm = CMSG_FIRSTHDR(&m); cm; cm = CMSG_NXTHDR(&m, cm))
        if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_RIGHTS) std::memcpy(&got, CMSG_DATA(cm), sizeof got);
    }
  }
  close(c);
  return got;
}

}  // namespace

extern "C" {

VEQ_API APIRET APIENTRY TcpOpen(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  const std::string host = rexx_arg(argc, argv, 0), port = rexx_arg(argc, argv, 1);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (host.empty() || port.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0) {
    rexx_answer(ret, "-1");
    return 0;
  }
  int fd = -1;
  for (addrinfo *ai = res; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd >= 0 && veq::kernel::connect_socket(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  if (fd < 0 || !start_server()) {
    if (fd >= 0) close(fd);
    rexx_answer(ret, "-1");
    return 0;
  }
  uint32_t slot = 0;
  {
    std::lock_guard<std::mutex> g(os().mu);
    for (int tries = 0; tries < 255 && slot == 0; ++tries) {
      const uint32_t s = os().next_slot;
      os().next_slot = s >= 255 ? 1 : s + 1;
      if (!os().fds.count(s)) slot = s;
    }
    if (slot) os().fds[slot] = fd;
  }
  if (!slot) {
    close(fd);
    rexx_answer(ret, "-1");
    return 0;
  }
  rexx_answer(ret, std::to_string(static_cast<uint32_t>(getpid()) << 8 | slot));
  return 0;
}

VEQ_API APIRET APIENTRY TcpSend(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  uint32_t h = 0;
  if (!parse_handle(rexx_arg(argc, argv, 0), h)) {
    rexx_answer(ret, "-1");
    return 0;
  }
  const std::string text = rexx_arg(argc, argv, 1);
  bool own = false;
  const int fd = descriptor(h, own);
  if (fd < 0) {
    rexx_answer(ret, "-1");
    return 0;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (!own) close(fd);
  rexx_answer(ret, done == text.size() ? std::to_string(done) : "-1");
  return 0;
}

VEQ_API APIRET APIENTRY TcpRecv(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  uint32_t h = 0;
  if (!parse_handle(rexx_arg(argc, argv, 0), h)) {
    rexx_answer(ret, "C");
    return 0;
  }
  const std::string ms_text = rexx_arg(argc, argv, 1);
  long ms = ms_text.empty() ? -1 : std::strtol(ms_text.c_str(), nullptr, 10);
  if (ms < 0 || ms > 86400000) ms = -1;
  bool own = false;
  const int fd = descriptor(h, own);
  if (fd < 0) {
    rexx_answer(ret, "C");
    return 0;
  }
  std::string out = "C";
  pollfd p{fd, POLLIN, 0};
  int r;
  while ((r = poll(&p, 1, static_cast<int>(ms))) < 0 && errno == EINTR) {
  }
  if (r == 0) {
    out = "T";
  } else if (r > 0) {
    std::string buf(recv_max, '\0');
    ssize_t n;
    while ((n = recv(fd, buf.data(), buf.size(), 0)) < 0 && errno == EINTR) {
    }
    if (n > 0) out = "D" + buf.substr(0, static_cast<std::size_t>(n));
  }
  if (!own) close(fd);
  rexx_answer(ret, out);
  return 0;
}

VEQ_API APIRET APIENTRY TcpClose(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  uint32_t h = 0;
  int fd = -1;
  if (parse_handle(rexx_arg(argc, argv, 0), h) && h >> 8 == static_cast<uint32_t>(getpid())) {
    std::lock_guard<std::mutex> g(os().mu);
    auto it = os().fds.find(h & 0xff);
    if (it != os().fds.end()) {
      fd = it->second;
      os().fds.erase(it);
    }
  }
  if (fd < 0) {
    bool own = false;
    // Another process's connection: ended for everyone.
    const int dup = parse_handle(rexx_arg(argc, argv, 0), h) ? descriptor(h, own) : -1;
    if (dup >= 0) {
      shutdown(dup, SHUT_RDWR);
      if (!own) close(dup);
      rexx_answer(ret, "0");
    } else {
      rexx_answer(ret, "-1");
    }
    return 0;
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
  rexx_answer(ret, "0");
  return 0;
}

}  // extern "C"
