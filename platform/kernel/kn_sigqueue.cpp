// Signal queues over Unix datagram sockets, read by one thread; SIGTERM and
// SIGINT through a self-pipe (see sigqueue.h for names and the layout).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "kn_internal.h"
#include "veq/kernel/sigqueue.h"

namespace veq::kernel {

namespace {

// Largest datagram read; messages are limited to 65,000 bytes.
constexpr std::size_t max_datagram = 65536;

// The self-pipe's write end for the signal handler (-1: none).
std::atomic<int> g_selfpipe_w{-1};

void on_os_signal(int sig) {
  int saved = errno;
  int fd = g_selfpipe_w.load();
  if (fd >= 0) {
    uint8_t b = static_cast<uint8_t>(sig);
    ssize_t r = write(fd, &b, 1);
    (void)r;
  }
  errno = saved;
}

std::mutex g_mu;                     // guards g_owner
signal_queue::impl *g_owner = nullptr;  // the process's one queue

err send_datagram(pid_t pid, const void *buf, std::size_t n, nanos timeout, clock &c) {
  std::string path;
  if (err e = signal_queue_path(pid, path); e != err::ok) return e;
  sockaddr_un a;
  if (err e = detail::unix_addr(path, a); e != err::ok) return e;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return detail::fail(err::not_found, errno);
  if (!peer_allowed(st.st_uid, st.st_gid)) return detail::fail(err::denied, EPERM);
  unique_fd s(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return detail::from_errno(errno);
  if (connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
    return detail::fail(err::not_found, errno);  // no queue, or its owner ended
  deadline dl(timeout, c);
  for (;;) {
    if (send(s.get(), buf, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n)) return err::ok;
    if (errno == ECONNREFUSED || errno == ENOENT) return detail::fail(err::not_found, errno);
    if (errno != EAGAIN && errno != EINTR) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::busy, EAGAIN);  // the queue stays full
    pollfd p{s.get(), POLLOUT, 0};
    poll(&p, 1, dl.next_poll_ms());
  }
}

}  // namespace

struct signal_queue::impl {
  signal_fn on_signal;
  message_fn on_message;
  unique_fd sock;
  unique_fd stop;  // eventfd
  unique_fd self_r, self_w;
  std::string path;
  ino_t ino = 0;
  thread reader;
  bool catching = false;
  struct sigaction old_term{}, old_int{};

  void run();
  void deliver_socket();
  void shutdown();
};

void signal_queue::impl::run() {
  for (;;) {
    pollfd p[3] = {{stop.get(), POLLIN, 0}, {sock.get(), POLLIN, 0}, {self_r.get(), POLLIN, 0}};
    if (poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[0].revents) return;
    if (p[2].revents & POLLIN) {
      uint8_t sigs[64];
      ssize_t n = read(self_r.get(), sigs, sizeof sigs);
      for (ssize_t i = 0; i < n; ++i)
        if (on_signal) on_signal(sigs[i]);
    }
    if (p[1].revents & POLLIN) deliver_socket();
  }
}

void signal_queue::impl::deliver_socket() {
  std::vector<uint8_t> buf(max_datagram);
  for (;;) {
    iovec iov{buf.data(), buf.size()};
    alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(ucred))];
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = ctl;
    m.msg_controllen = sizeof ctl;
    ssize_t n = recvmsg(sock.get(), &m, MSG_DONTWAIT);
    if (n < 0) return;
    ucred cred{-1, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
    if (!peer_allowed(cred.uid, cred.gid)) continue;
    if (n == 4) {
      if (on_signal) on_signal(static_cast<int32_t>(detail::get_be32(buf.data())));
    } else if (on_message) {
      on_message(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(n)), cred.pid);
    }
  }
}

void signal_queue::impl::shutdown() {
  uint64_t one = 1;
  if (stop) {
    ssize_t r = write(stop.get(), &one, sizeof one);
    (void)r;
  }
  reader.join();
  if (catching) {
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    g_selfpipe_w.store(-1);
    catching = false;
  }
  struct stat st{};
  if (!path.empty() && stat(path.c_str(), &st) == 0 && st.st_ino == ino) unlink(path.c_str());
  std::lock_guard<std::mutex> lk(g_mu);
  if (g_owner == this) g_owner = nullptr;
}

signal_queue::signal_queue() = default;
signal_queue::~signal_queue() {
  if (p_) p_->shutdown();
}
signal_queue::signal_queue(signal_queue &&) noexcept = default;
signal_queue &signal_queue::operator=(signal_queue &&o) noexcept {
  if (this != &o) {
    if (p_) p_->shutdown();
    p_ = std::move(o.p_);
  }
  return *this;
}

err signal_queue_path(pid_t pid, std::string &path) {
  if (pid <= 0) return detail::fail(err::invalid);
  std::string dir;
  if (err e = rundir_sub("queues", dir); e != err::ok) return e;
  path = dir + "/SIGNAL_" + std::to_string(pid);
  return err::ok;
}

err signal_queue::create(signal_fn on_signal, signal_queue &out, message_fn on_message) {
  std::lock_guard<std::mutex> lk(g_mu);
  if (g_owner) return detail::fail(err::exists, EEXIST);
  auto q = std::make_unique<impl>();
  q->on_signal = std::move(on_signal);
  q->on_message = std::move(on_message);
  if (err e = signal_queue_path(getpid(), q->path); e != err::ok) return e;
  sockaddr_un a;
  if (err e = detail::unix_addr(q->path, a); e != err::ok) return e;
  q->sock.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!q->sock) return detail::from_errno(errno);
  if (bind(q->sock.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (errno != EADDRINUSE) return detail::from_errno(errno);
    // A socket of that name: left by an ended process with our pid unless
    // something still reads it.
    unique_fd probe(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (probe && connect(probe.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
      return detail::fail(err::exists, EEXIST);
    unlink(q->path.c_str());
    if (bind(q->sock.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
      return detail::from_errno(errno);
  }
  chmod(q->path.c_str(), 0600);
  struct stat st{};
  if (stat(q->path.c_str(), &st) == 0) q->ino = st.st_ino;
  int on = 1;
  setsockopt(q->sock.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  int pfd[2];
  q->stop.reset(eventfd(0, EFD_CLOEXEC));
  if (!q->stop || pipe2(pfd, O_CLOEXEC | O_NONBLOCK) != 0) {
    int e = errno;
    unlink(q->path.c_str());
    return detail::from_errno(e);
  }
  q->self_r.reset(pfd[0]);
  q->self_w.reset(pfd[1]);
  impl *raw = q.get();
  if (err e = q->reader.start([raw] { raw->run(); }); e != err::ok) {
    unlink(q->path.c_str());
    return e;
  }
  g_owner = raw;
  out.p_ = std::move(q);
  return err::ok;
}

err signal_queue::catch_termination() {
  if (!p_) return detail::fail(err::invalid);
  if (p_->catching) return err::ok;
  g_selfpipe_w.store(p_->self_w.get());
  struct sigaction sa{};
  sa.sa_handler = on_os_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (sigaction(SIGTERM, &sa, &p_->old_term) != 0) return detail::from_errno(errno);
  if (sigaction(SIGINT, &sa, &p_->old_int) != 0) {
    int e = errno;
    sigaction(SIGTERM, &p_->old_term, nullptr);
    return detail::from_errno(e);
  }
  p_->catching = true;
  return err::ok;
}

pid_t signal_queue::reader_tid() const { return p_ ? p_->reader.tid() : 0; }
bool signal_queue::active() const { return p_ != nullptr; }

err signal_send(pid_t pid, int32_t number, nanos timeout, clock &c) {
  uint8_t b[4];
  detail::put_be32(b, static_cast<uint32_t>(number));
  return send_datagram(pid, b, sizeof b, timeout, c);
}

err queue_send(pid_t pid, std::span<const uint8_t> bytes, nanos timeout, clock &c) {
  if (bytes.empty() || bytes.size() == 4 || bytes.size() > 65000)
    return detail::fail(err::invalid);
  return send_datagram(pid, bytes.data(), bytes.size(), timeout, c);
}

}  // namespace veq::kernel
