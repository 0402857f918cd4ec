// The semaphore attached to pipes: a poll thread that posts an event
// semaphore when an attached end has data or was closed by its peer, and
// the state records of the attached ends.
//
// An end that was reported is not watched again until the next query, so
// the poll thread does not spin on data that waits to be read; the owner
// queries after each wake and so re-arms every end. A change of the
// attached ends bumps a generation and wakes the thread through an
// eventfd; a change that closes a descriptor waits until the thread has
// stopped watching it.
#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kn_internal.h"
#include "kn_pipe.h"

namespace veq::kernel {

void pipe_sem::impl::kick() {
  uint64_t one = 1;
  ssize_t r = ::write(wake.get(), &one, sizeof one);
  (void)r;
}

void pipe_sem::impl::ring_owner() {
  uint64_t one = 1;
  ssize_t r = ::write(ring.get(), &one, sizeof one);
  (void)r;
}

void pipe_sem::impl::sync(std::unique_lock<std::mutex> &lk) {
  uint64_t mine = ++gen;
  if (owner) ring_owner();  // the owner's wait watches the new set too
  kick();
  cv.wait(lk, [&] { return built >= mine || quit; });
}

void pipe_sem::impl::update(pipe_end::impl *end, int fd) {
  std::unique_lock<std::mutex> lk(mu);
  for (auto &e : entries)
    if (e.end == end) {
      e.fd = fd;
      e.armed = true;
      sync(lk);
      return;
    }
}

void pipe_sem::impl::remove(pipe_end::impl *end) {
  std::unique_lock<std::mutex> lk(mu);
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const entry &e) { return e.end == end; });
  if (it == entries.end()) return;
  entries.erase(it);
  sync(lk);
}

void pipe_sem::impl::watch_list(int first, std::vector<pollfd> &fds, std::vector<std::size_t> &which) const {
  fds.assign(1, pollfd{first, POLLIN, 0});
  which.clear();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].armed && entries[i].fd >= 0) {
      // An end with bytes waiting to go out is reported when it has room.
      const short out = entries[i].end->waiting.load() ? POLLOUT : 0;
      fds.push_back(pollfd{entries[i].fd, static_cast<short>(POLLIN | POLLRDHUP | out), 0});
      which.push_back(i);
    }
}

bool pipe_sem::impl::disarm_ready(const std::vector<pollfd> &fds, const std::vector<std::size_t> &which) {
  bool any = false;
  for (std::size_t k = 1; k < fds.size(); ++k)
    if (fds[k].revents) {
      entries[which[k - 1]].armed = false;
      any = true;
    }
  return any;
}

void pipe_sem::impl::run() {
  std::unique_lock<std::mutex> lk(mu);
  std::vector<pollfd> fds;
  std::vector<std::size_t> which;
  while (!quit) {
    if (owner) {
      fds.assign(1, pollfd{wake.get(), POLLIN, 0});
      which.clear();
    } else {
      watch_list(wake.get(), fds, which);
    }
    const uint64_t g = gen;
    built = g;
    cv.notify_all();
    lk.unlock();
    int n = poll(fds.data(), fds.size(), -1);
    lk.lock();
    if (n <= 0) continue;
    if (fds[0].revents) {
      uint64_t v;
      ssize_t r = ::read(wake.get(), &v, sizeof v);
      (void)r;
    }
    if (gen != g) continue;  // the results may name old descriptors
    if (disarm_ready(fds, which)) {
      lk.unlock();
      sem->post();
      lk.lock();
    }
  }
  built = ~uint64_t{0};
  cv.notify_all();
}

pipe_sem::pipe_sem(event_sem &sem) : p_(std::make_shared<impl>()) {
  p_->sem = &sem;
  p_->wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  p_->ring.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  impl *raw = p_.get();
  if (!p_->wake || !p_->ring || p_->poller.start([raw] { raw->run(); }) != err::ok) {
    // Without its thread the semaphore is never posted; queries still work.
    p_->quit = true;
  }
}

pipe_sem::~pipe_sem() {
  {
    std::lock_guard<std::mutex> lk(p_->mu);
    for (auto &e : p_->entries) e.end->sem.reset();
    p_->entries.clear();
    p_->quit = true;
  }
  p_->kick();
  p_->poller.join();
}

err pipe_sem::attach(pipe_end &end, uint16_t key) {
  if (!end.p_) return detail::fail(err::invalid);
  pipe_end::impl *e = end.p_.get();
  if (e->sem && e->sem != p_) return detail::fail(err::invalid);
  std::unique_lock<std::mutex> lk(p_->mu);
  for (auto &x : p_->entries)
    if (x.end == e) {
      x.key = key;
      return err::ok;
    }
  p_->entries.push_back(impl::entry{e, key, e->fd.get(), true});
  e->sem = p_;
  p_->sync(lk);
  return err::ok;
}

void pipe_sem::detach(pipe_end &end) {
  if (!end.p_ || end.p_->sem != p_) return;
  p_->remove(end.p_.get());
  end.p_->sem.reset();
}

err pipe_sem::wait(nanos timeout, clock &c) {
  impl &s = *p_;
  if (!s.ring) return detail::fail(err::invalid);
  deadline dl(timeout, c);
  std::unique_lock<std::mutex> lk(s.mu);
  if (!s.owner) {
    // The poll thread stops watching the ends at its next round (a report
    // it makes before then is dropped, the generation having changed); what
    // it reported already is watched again, so that nothing is missed.
    s.owner = true;
    for (auto &e : s.entries) e.armed = true;
    ++s.gen;
    s.kick();
  }
  std::vector<pollfd> fds;
  std::vector<std::size_t> which;
  for (;;) {
    if (s.interrupted) {
      s.interrupted = false;
      return err::ok;
    }
    s.watch_list(s.ring.get(), fds, which);
    const uint64_t g = s.gen;
    lk.unlock();
    int n = poll(fds.data(), fds.size(), dl.next_poll_ms());
    lk.lock();
    if (n < 0 && errno != EINTR) return detail::from_errno(errno);
    if (n > 0 && fds[0].revents) {
      uint64_t v;
      ssize_t r = ::read(s.ring.get(), &v, sizeof v);
      (void)r;
    }
    // After a change the results may name old descriptors: look again.
    if (n > 0 && s.gen == g && s.disarm_ready(fds, which)) {
      lk.unlock();
      s.sem->post();
      return err::ok;
    }
    if (n == 0 && dl.passed()) return detail::fail(err::timeout);
  }
}

void pipe_sem::interrupt() {
  std::lock_guard<std::mutex> lk(p_->mu);
  p_->interrupted = true;
  if (p_->ring) p_->ring_owner();
}

err pipe_sem::query(std::vector<pipe_state> &out, bool space) {
  out.clear();
  std::lock_guard<std::mutex> lk(p_->mu);
  for (auto &e : p_->entries) {
    e.armed = true;
    if (e.fd < 0) continue;
    pollfd p{e.fd, POLLIN | POLLOUT | POLLRDHUP, 0};
    poll(&p, 1, 0);
    int waiting = 0;
    ioctl(e.fd, FIONREAD, &waiting);
    bool closed = false;
    waiting += static_cast<int>(std::min<std::size_t>(e.end->buffered.load(), 0xffff));
    if (waiting > 0 || e.end->left.load() > 0) {
      out.push_back({pipe_state_data, 0, e.key,
                     static_cast<uint16_t>(std::clamp(waiting, 0, 0xffff))});
    } else if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
      out.push_back({pipe_state_closed, 0, e.key, 0});
      closed = true;
    }
    if (space && !closed && (p.revents & POLLOUT)) {
      int queued = 0, sndbuf = 0;
      socklen_t len = sizeof sndbuf;
      ioctl(e.fd, SIOCOUTQ, &queued);
      getsockopt(e.fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, &len);
      out.push_back({pipe_state_space, 0, e.key,
                     static_cast<uint16_t>(std::clamp(sndbuf - queued, 0, 0xffff))});
    }
  }
  ++p_->gen;
  // The owner's next wait re-arms by itself; the poll thread is told only
  // while it watches the ends.
  if (!p_->owner) p_->kick();
  return err::ok;
}

}  // namespace veq::kernel
