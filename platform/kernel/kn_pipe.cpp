// Named pipes in message mode: names, ends, listeners, instances, client
// opens (see pipe.h for the names and the bytes on the socket).
#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kn_internal.h"
#include "kn_pipe.h"

namespace veq::kernel {

namespace {

constexpr uint8_t greeting = 0x01;

bool node_form(std::string_view name) {
  return detail::starts_with_nocase(name, "\\\\") ||
         detail::starts_with_nocase(name, "\\node\\");
}

// Waits until fd is ready for `events` or the deadline passes; false on
// time-out.
bool wait_fd(int fd, short events, const deadline &dl) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, dl.next_poll_ms());
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the call report it
    if (dl.passed()) return false;
  }
}

}  // namespace

err pipe_path(std::string_view name, std::string &path) {
  if (node_form(name)) return detail::fail(err::unreachable);
  std::string leaf;
  if (err e = detail::join_name(name, "\\PIPE\\", leaf); e != err::ok) return e;
  std::string dir;
  if (err e = rundir_sub("pipe", dir); e != err::ok) return e;
  return detail::fit_path(dir, leaf, sizeof(sockaddr_un::sun_path), path);
}

// ---- ends ----

pipe_end::impl::~impl() {
  if (sem) sem->remove(this);
}

void pipe_end::impl::set_fd(int newfd) {
  if (sem) sem->update(this, newfd);
  fd.reset(newfd);
  // Bytes queued for the last connection are dropped by the next writer
  // (a writer may hold wmu now).
  ++conn;
  waiting = 0;
  left = 0;
  rpos = rlen = 0;
  buffered = 0;
  eof = false;
}

err pipe_end::impl::pull() {
  if (!fd) return detail::fail(err::closed, ENOTCONN);
  while (!eof) {
    if (rlen == rb.size() && rpos > 0) {
      // Room at the front: the unread bytes move there only now, not on
      // every look at a buffer that holds several messages.
      std::memmove(rb.data(), rb.data() + rpos, rlen - rpos);
      rlen -= rpos;
      rpos = 0;
    }
    if (rlen == rb.size()) {
      if (rb.size() >= rb_most) break;  // full: a read must take some first
      rb.resize(rb.empty() ? rb_first : rb.size() * 2);
    }
    ssize_t r = recv(fd.get(), rb.data() + rlen, rb.size() - rlen, MSG_DONTWAIT);
    if (r > 0) {
      rlen += static_cast<std::size_t>(r);
      if (rlen < rb.size()) break;  // the socket had no more
      continue;
    }
    if (r == 0) {
      eof = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) break;
    if (errno == ECONNRESET || errno == EPIPE) {
      eof = true;
      break;
    }
    buffered = avail();
    return detail::from_errno(errno);
  }
  buffered = avail();
  return err::ok;
}

pipe_end::pipe_end() : p_(std::make_unique<impl>()) {}
pipe_end::~pipe_end() = default;
pipe_end::pipe_end(pipe_end &&) noexcept = default;
pipe_end &pipe_end::operator=(pipe_end &&) noexcept = default;

bool pipe_end::connected() const { return p_ && p_->fd; }
int pipe_end::fd() const { return p_ ? p_->fd.get() : -1; }
pid_t pipe_end::peer_pid() const { return p_ && p_->fd ? p_->peer.pid : 0; }
uid_t pipe_end::peer_uid() const {
  return p_ && p_->fd ? p_->peer.uid : static_cast<uid_t>(-1);
}

err pipe_end::socket_peer(pid_t &pid, uid_t &uid, gid_t &gid) const {
  pid = 0;
  uid = 0;
  gid = 0;
  if (!p_ || !p_->fd) return detail::fail(err::closed, ENOTCONN);
  std::lock_guard<std::mutex> lk(p_->cred_mu);
  const uint64_t now = p_->conn;
  if (p_->cred_conn != now) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(p_->fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
      return detail::from_errno(errno);
    if (len != sizeof cred) return detail::fail(err::io, EPROTO);
    p_->cred_kept = cred;
    p_->cred_conn = now;
  }
  pid = p_->cred_kept.pid;
  uid = p_->cred_kept.uid;
  gid = p_->cred_kept.gid;
  return err::ok;
}

void pipe_end::close() {
  if (p_ && p_->fd) p_->set_fd(-1);
}

err pipe_end::read(void *buf, std::size_t n, std::size_t &got, bool *more, nanos timeout,
                   clock &c) {
  got = 0;
  if (more) *more = false;
  if (!p_ || !p_->fd) return detail::fail(err::closed, ENOTCONN);
  if (n == 0 || !buf) return detail::fail(err::invalid);
  impl &e = *p_;
  const int fd = e.fd.get();
  deadline dl(timeout, c);

  // The length of the next message, unless one is being read.
  while (e.left == 0) {
    if (e.avail() >= 4) {
      const uint32_t len = detail::get_be32(e.rb.data() + e.rpos);
      e.consume(4);
      e.left = len;
      continue;
    }
    if (e.eof) return err::ok;  // the peer closed its end
    const std::size_t had = e.avail();
    if (err x = e.pull(); x != err::ok) return x;
    if (e.avail() > had || e.eof) continue;
    if (!wait_fd(fd, POLLIN, dl)) return detail::fail(err::timeout);
  }

  // Bytes of that message: as many as asked and left; they are all on
  // their way, so wait for them (a peer that closes midway ends it).
  const std::size_t want = std::min<std::size_t>(n, e.left);
  auto *out = static_cast<uint8_t *>(buf);
  while (got < want) {
    if (const std::size_t take = std::min(want - got, e.avail())) {
      std::memcpy(out + got, e.rb.data() + e.rpos, take);
      e.consume(take);
      got += take;
      e.left -= static_cast<uint32_t>(take);
      continue;
    }
    if (e.eof) break;
    if (err x = e.pull(); x != err::ok) {
      if (got == 0) return x;
      break;
    }
    if (e.avail() || e.eof) continue;
    if (!wait_fd(fd, POLLIN, dl)) break;
  }
  if (got == 0 && dl.passed() && e.left != 0) return detail::fail(err::timeout);
  if (more) *more = e.left != 0;
  return err::ok;
}

err pipe_end::backlog(pipe_backlog &b) {
  b = pipe_backlog{};
  if (!p_ || !p_->fd) return detail::fail(err::closed, ENOTCONN);
  impl &e = *p_;
  if (err x = e.pull(); x != err::ok) return x;
  b.closed = e.eof;
  b.full = e.avail() >= impl::rb_most;
  const uint8_t *p = e.rb.data() + e.rpos;
  std::size_t have = e.avail();
  auto whole = [&](std::size_t len) {
    for (std::size_t i = 0; i < len && b.head_len < sizeof b.head; ++i) b.head[b.head_len++] = p[i];
    b.whole += len;
    p += len;
    have -= len;
  };
  if (const std::size_t rest = e.left) {
    if (have < rest) {
      b.partial = true;
      return err::ok;
    }
    whole(rest);
  }
  while (have >= 4) {
    const uint32_t len = detail::get_be32(p);
    if (have - 4 < len) {
      b.partial = true;
      return err::ok;
    }
    p += 4;
    have -= 4;
    whole(len);
  }
  b.partial = have > 0;
  return err::ok;
}

err pipe_end::write(const void *buf, std::size_t n, nanos timeout, clock &c) {
  const pipe_piece one{buf, n};
  return write(&one, 1, timeout, c);
}

namespace {

// The iovecs of count messages, each that is not empty as its 4-byte length
// and its bytes. A few messages (a single write above all) are laid out on
// the stack.
class framing {
 public:
  static constexpr std::size_t kInline = 8;
  // invalid for a missing or too long message.
  err build(const pipe_piece *pieces, std::size_t count) {
    if (count && !pieces) return detail::fail(err::invalid);
    for (std::size_t i = 0; i < count; ++i)
      if (pieces[i].size && (!pieces[i].data || pieces[i].size > 0xffffffffu))
        return detail::fail(err::invalid);
    if (count > kInline) {
      hdrMore_.resize(4 * count);
      iovMore_.resize(2 * count);
      hdrs_ = hdrMore_.data();
      iov_ = iovMore_.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (pieces[i].size == 0) continue;
      detail::put_be32(hdrs_ + 4 * i, static_cast<uint32_t>(pieces[i].size));
      iov_[nv_++] = {hdrs_ + 4 * i, 4};
      iov_[nv_++] = {const_cast<void *>(pieces[i].data), pieces[i].size};
    }
    return err::ok;
  }
  bool done() const { return at_ >= nv_; }
  // Sends what the socket takes now: ok when all went or it takes no more
  // (EAGAIN then in errno), closed when the peer is gone, or its error.
  err send_some(int fd) {
    const std::size_t most = UIO_MAXIOV;  // vectors one sendmsg takes
    while (at_ < nv_) {
      msghdr m{};
      m.msg_iov = iov_ + at_;
      m.msg_iovlen = std::min(most, nv_ - at_);
      ssize_t r = sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r > 0) {
        // Past what the socket took: whole vectors, then into the next one.
        auto left = static_cast<std::size_t>(r);
        while (left && left >= iov_[at_].iov_len) left -= iov_[at_++].iov_len;
        if (left) {
          iov_[at_].iov_base = static_cast<uint8_t *>(iov_[at_].iov_base) + left;
          iov_[at_].iov_len -= left;
        }
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno == EAGAIN) return err::ok;
      if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
        return detail::fail(err::closed, errno);
      return detail::from_errno(errno);
    }
    return err::ok;
  }
  std::size_t rest() const {
    std::size_t n = 0;
    for (std::size_t i = at_; i < nv_; ++i) n += iov_[i].iov_len;
    return n;
  }
  void append_rest(std::vector<uint8_t> &to) const {
    for (std::size_t i = at_; i < nv_; ++i) {
      const auto *b = static_cast<const uint8_t *>(iov_[i].iov_base);
      to.insert(to.end(), b, b + iov_[i].iov_len);
    }
  }

 private:
  uint8_t hdrInline_[4 * kInline];
  iovec iovInline_[2 * kInline];
  std::vector<uint8_t> hdrMore_;
  std::vector<iovec> iovMore_;
  uint8_t *hdrs_ = hdrInline_;
  iovec *iov_ = iovInline_;
  std::size_t nv_ = 0, at_ = 0;
};

// The checks of a write on an end and its framing: ok (f may hold nothing
// to send), closed or invalid.
err begin_write(const pipe_end::impl *e, const pipe_piece *pieces, std::size_t count, framing &f) {
  if (!e || !e->fd) return detail::fail(err::closed, ENOTCONN);
  return f.build(pieces, count);
}

// Hands every byte queued on the end to the socket, waiting for room until
// the deadline. Called with the end's write lock held.
err push_all(pipe_end::impl &e, int fd, const deadline &dl) {
  for (;;) {
    if (err x = e.push_out(); x != err::ok) return x;
    if (e.waiting == 0) return err::ok;
    if (!wait_fd(fd, POLLOUT, dl)) return detail::fail(err::timeout, ETIMEDOUT);
  }
}

}  // namespace

err pipe_end::write(const pipe_piece *pieces, std::size_t count, nanos timeout, clock &c) {
  framing f;
  if (err x = begin_write(p_.get(), pieces, count, f); x != err::ok || f.done()) return x;
  impl &e = *p_;
  std::lock_guard<std::mutex> lk(e.wmu);
  const int fd = e.fd.get();
  // Bytes queued before go first.
  deadline dl(timeout, c);
  if (err x = push_all(e, fd, dl); x != err::ok) return x;
  for (;;) {
    if (err x = f.send_some(fd); x != err::ok) return x;
    if (f.done()) return err::ok;
    // The peer does not take what was sent: wait as long as allowed.
    if (!wait_fd(fd, POLLOUT, dl)) return detail::fail(err::timeout, ETIMEDOUT);
  }
}

err pipe_end::impl::push_out() {
  if (out_conn != conn) {
    out.clear();
    out.shrink_to_fit();
    opos = 0;
    out_conn = conn;
  }
  while (opos < out.size()) {
    const ssize_t r = send(fd.get(), out.data() + opos, out.size() - opos, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      opos += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) break;
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
      return detail::fail(err::closed, errno);
    return detail::from_errno(errno);
  }
  if (opos == out.size()) {
    out.clear();
    opos = 0;
  } else if (opos >= out.size() / 2) {
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(opos));
    opos = 0;
  }
  waiting = out.size() - opos;
  return err::ok;
}

err pipe_end::write_queued(const pipe_piece *pieces, std::size_t count, std::size_t most) {
  framing f;
  if (err x = begin_write(p_.get(), pieces, count, f); x != err::ok || f.done()) return x;
  impl &e = *p_;
  std::lock_guard<std::mutex> lk(e.wmu);
  if (err x = e.push_out(); x != err::ok) return x;
  if (e.waiting == 0) {
    if (err x = f.send_some(e.fd.get()); x != err::ok) return x;
    if (f.done()) return err::ok;
  }
  if (e.waiting + f.rest() > most) return detail::fail(err::busy, ENOBUFS);
  f.append_rest(e.out);
  e.waiting = e.out.size() - e.opos;
  return err::ok;
}

err pipe_end::flush() {
  if (!p_ || !p_->fd) return detail::fail(err::closed, ENOTCONN);
  std::lock_guard<std::mutex> lk(p_->wmu);
  return p_->push_out();
}

err pipe_end::drain(nanos timeout, clock &c) {
  if (!p_ || !p_->fd) return detail::fail(err::closed, ENOTCONN);
  impl &e = *p_;
  std::lock_guard<std::mutex> lk(e.wmu);
  const int fd = e.fd.get();
  deadline dl(timeout, c);
  if (err x = push_all(e, fd, dl); x != err::ok) return x;
  // The socket counts the bytes sent and not yet read by the peer; the
  // socket gives no event when it falls to 0, so it is looked at in pauses
  // that grow from 50 us to 5 ms.
  for (nanos pause = std::chrono::microseconds(50);; pause = std::min<nanos>(pause * 2, std::chrono::milliseconds(5))) {
    int left = 0;
    if (ioctl(fd, SIOCOUTQ, &left) != 0) return detail::fail(err::io, errno);
    if (left == 0) return err::ok;
    pollfd p{fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
      return detail::fail(err::closed, EPIPE);
    if (dl.passed()) return detail::fail(err::timeout, ETIMEDOUT);
    sleep_for(dl.infinite() ? pause : std::min(pause, std::max<nanos>(dl.next_slice(), nanos(0))), c);
  }
}

std::size_t pipe_end::queued() const { return p_ ? p_->waiting.load() : 0; }

// ---- listener ----

struct pipe_listener::state {
  std::string path;
  ino_t ino = 0;
  unique_fd lfd;
  unique_fd stopfd;  // eventfd, readable once stopped
  mutable std::mutex mu;
  std::condition_variable cv;
  unsigned max = 0;
  unsigned count = 0;    // instances that exist
  unsigned waiters = 0;  // instances inside connect
  bool running = false;

  void stop() {
    std::unique_lock<std::mutex> lk(mu);
    if (!running) return;
    running = false;
    uint64_t one = 1;
    ssize_t r = ::write(stopfd.get(), &one, sizeof one);
    (void)r;
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && st.st_ino == ino) unlink(path.c_str());
    cv.wait(lk, [&] { return waiters == 0; });
    // Clients still queued for an instance see their connection closed.
    lfd.reset();
  }
};

pipe_listener::pipe_listener() = default;
pipe_listener::~pipe_listener() {
  if (s_) s_->stop();
}
pipe_listener::pipe_listener(pipe_listener &&) noexcept = default;
pipe_listener &pipe_listener::operator=(pipe_listener &&o) noexcept {
  if (this != &o) {
    if (s_) s_->stop();
    s_ = std::move(o.s_);
  }
  return *this;
}

err pipe_listener::create(std::string_view name, unsigned max_instances, pipe_listener &out) {
  auto st = std::make_shared<state>();
  if (err e = pipe_path(name, st->path); e != err::ok) return e;
  sockaddr_un a;
  if (err e = detail::unix_addr(st->path, a); e != err::ok) return e;
  st->lfd.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!st->lfd) return detail::from_errno(errno);
  if (bind(st->lfd.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (errno != EADDRINUSE) return detail::from_errno(errno);
    // A live server answers; a socket left by a dead one refuses.
    unique_fd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe) return detail::from_errno(errno);
    if (connect(probe.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ||
        errno == EAGAIN)
      return detail::fail(err::exists, EADDRINUSE);
    unlink(st->path.c_str());
    if (bind(st->lfd.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
      return detail::from_errno(errno);
  }
  chmod(st->path.c_str(), std::getenv("VEQ_PEERGROUP") ? 0660 : 0600);
  struct stat sb{};
  if (stat(st->path.c_str(), &sb) == 0) st->ino = sb.st_ino;
  if (listen(st->lfd.get(), SOMAXCONN) != 0) {
    int e = errno;
    unlink(st->path.c_str());
    return detail::from_errno(e);
  }
  st->stopfd.reset(eventfd(0, EFD_CLOEXEC));
  if (!st->stopfd) {
    int e = errno;
    unlink(st->path.c_str());
    return detail::from_errno(e);
  }
  st->max = max_instances == 0 ? pipe_max_instances
                               : std::min(max_instances, pipe_max_instances);
  st->running = true;
  out = pipe_listener();
  out.s_ = std::move(st);
  return err::ok;
}

err pipe_listener::new_instance(pipe_instance &out) {
  if (!s_) return detail::fail(err::invalid);
  {
    std::lock_guard<std::mutex> lk(s_->mu);
    if (!s_->running) return detail::fail(err::closed);
    if (s_->count >= s_->max) return detail::fail(err::busy);
    ++s_->count;
  }
  pipe_instance inst;
  inst.s_ = s_;
  out = std::move(inst);
  return err::ok;
}

unsigned pipe_listener::max_instances() const { return s_ ? s_->max : 0; }
unsigned pipe_listener::instances() const {
  if (!s_) return 0;
  std::lock_guard<std::mutex> lk(s_->mu);
  return s_->count;
}
err pipe_listener::wait_client(nanos timeout, clock &c) {
  if (!s_) return detail::fail(err::invalid);
  state &st = *s_;
  int lfd, stopfd;
  {
    std::lock_guard<std::mutex> lk(st.mu);
    if (!st.running) return detail::fail(err::closed);
    ++st.waiters;  // stop() keeps the sockets until this wait has left
    lfd = st.lfd.get();
    stopfd = st.stopfd.get();
  }
  err result = err::ok;
  deadline dl(timeout, c);
  for (;;) {
    pollfd p[2] = {{stopfd, POLLIN, 0}, {lfd, POLLIN, 0}};
    const int n = poll(p, 2, dl.next_poll_ms());
    if (n < 0 && errno != EINTR) {
      result = detail::from_errno(errno);
      break;
    }
    if (n > 0 && p[0].revents) {
      result = detail::fail(err::closed);
      break;
    }
    if (n > 0 && p[1].revents) break;
    if (dl.passed()) {
      result = detail::fail(err::timeout);
      break;
    }
  }
  std::lock_guard<std::mutex> lk(st.mu);
  --st.waiters;
  st.cv.notify_all();
  return result;
}

void pipe_listener::stop() {
  if (s_) s_->stop();
}
bool pipe_listener::running() const {
  if (!s_) return false;
  std::lock_guard<std::mutex> lk(s_->mu);
  return s_->running;
}
const std::string &pipe_listener::path() const {
  static const std::string none;
  return s_ ? s_->path : none;
}

// ---- instances ----

pipe_instance::pipe_instance() = default;

pipe_instance::~pipe_instance() {
  if (!s_) return;
  close();
  std::lock_guard<std::mutex> lk(s_->mu);
  --s_->count;
}

pipe_instance::pipe_instance(pipe_instance &&o) noexcept
    : pipe_end(std::move(o)), s_(std::move(o.s_)) {}

pipe_instance &pipe_instance::operator=(pipe_instance &&o) noexcept {
  if (this != &o) {
    if (s_) {
      close();
      std::lock_guard<std::mutex> lk(s_->mu);
      --s_->count;
    }
    pipe_end::operator=(std::move(o));
    s_ = std::move(o.s_);
  }
  return *this;
}

err pipe_instance::connect(nanos timeout, clock &c) {
  if (!s_ || !p_ || p_->fd) return detail::fail(err::invalid);
  pipe_listener::state &st = *s_;
  int lfd, stopfd;
  {
    std::lock_guard<std::mutex> lk(st.mu);
    if (!st.running) return detail::fail(err::closed);
    ++st.waiters;
    lfd = st.lfd.get();
    stopfd = st.stopfd.get();
  }
  struct leave {
    pipe_listener::state &st;
    ~leave() {
      std::lock_guard<std::mutex> lk(st.mu);
      --st.waiters;
      st.cv.notify_all();
    }
  } guard{st};

  deadline dl(timeout, c);
  for (;;) {
    pollfd p[2] = {{stopfd, POLLIN, 0}, {lfd, POLLIN, 0}};
    int n = poll(p, 2, dl.next_poll_ms());
    if (n < 0 && errno != EINTR) return detail::from_errno(errno);
    if (n > 0 && p[0].revents) return detail::fail(err::closed);
    if (n > 0 && (p[1].revents & POLLIN)) {
      unique_fd cf(accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!cf) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
        return detail::from_errno(errno);
      }
      ucred cred{};
      if (detail::check_peer(cf.get(), cred) != err::ok) continue;
      // A client that gave up waiting has closed its end already.
      pollfd q{cf.get(), POLLRDHUP, 0};
      if (poll(&q, 1, 0) > 0 && (q.revents & (POLLRDHUP | POLLHUP | POLLERR))) continue;
      if (send(cf.get(), &greeting, 1, MSG_NOSIGNAL) != 1) continue;
      p_->peer = cred;
      p_->set_fd(cf.release());
      return err::ok;
    }
    if (dl.passed()) return detail::fail(err::timeout);
  }
}

err pipe_instance::disconnect() {
  close();
  return err::ok;
}

// ---- clients ----

err pipe_adopt(int fd, pipe_end &out) {
  if (fd < 0) return detail::fail(err::invalid);
  pipe_end end;
  end.p_->set_fd(fd);
  out = std::move(end);
  return err::ok;
}

err pipe_owner(std::string_view name, pid_t &pid) {
  pid = 0;
  std::string path;
  if (err e = pipe_path(name, path); e != err::ok) return e;
  sockaddr_un a;
  if (err e = detail::unix_addr(path, a); e != err::ok) return e;
  unique_fd s(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return detail::from_errno(errno);
  if (connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (errno == EAGAIN) return detail::fail(err::busy, EAGAIN);
    if (errno == ENOENT || errno == ECONNREFUSED) return detail::fail(err::not_found, errno);
    return detail::from_errno(errno);
  }
  // The credentials of a listening socket's peer are those of the process
  // that listens.
  ucred cred{};
  if (err e = detail::check_peer(s.get(), cred); e != err::ok) return e;
  pid = cred.pid;
  return err::ok;
}

err pipe_open(std::string_view name, pipe_end &out, nanos busy_timeout, clock &c) {
  if (node_form(name)) {
    // Another host's pipe, through its gateway; the peer was authenticated
    // by the shared secret, it has no local credentials.
    unique_fd s;
    if (err e = detail::gateway_connect(name, s, busy_timeout); e != err::ok) return e;
    pipe_end end;
    end.p_->peer = ucred{0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    end.p_->set_fd(s.release());
    out = std::move(end);
    return err::ok;
  }
  std::string path;
  if (err e = pipe_path(name, path); e != err::ok) return e;
  sockaddr_un a;
  if (err e = detail::unix_addr(path, a); e != err::ok) return e;
  deadline dl(busy_timeout, c);
  for (;;) {
    unique_fd s(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s) return detail::from_errno(errno);
    if (connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      if (errno == EAGAIN) {
        // The server's queue of waiting clients is full.
        if (dl.passed()) return detail::fail(err::busy, EAGAIN);
        sleep_for(std::chrono::milliseconds(10), c);
        continue;
      }
      if (errno == ENOENT || errno == ECONNREFUSED) return detail::fail(err::not_found, errno);
      return detail::from_errno(errno);
    }
    ucred cred{};
    if (err e = detail::check_peer(s.get(), cred); e != err::ok) return e;
    // An instance greets when it takes this client.
    for (;;) {
      pollfd p{s.get(), POLLIN, 0};
      int n = poll(&p, 1, dl.next_poll_ms());
      if (n > 0) {
        uint8_t b = 0;
        ssize_t r = recv(s.get(), &b, 1, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r <= 0) return detail::fail(err::closed, r < 0 ? errno : 0);
        if (b != greeting) return detail::fail(err::io, EPROTO);
        pipe_end end;
        end.p_->peer = cred;
        end.p_->set_fd(s.release());
        out = std::move(end);
        return err::ok;
      }
      if (n < 0 && errno != EINTR) return detail::from_errno(errno);
      if (dl.passed()) return detail::fail(err::busy, ETIMEDOUT);
    }
  }
}

}  // namespace veq::kernel
