// Lifetime locks: flock on lock files under the run directory. The files
// stay when released (removing a lock file races with a process that has
// just opened it and would then lock a file nobody else sees).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kn_internal.h"
#include "veq/kernel/shm.h"

namespace veq::kernel {

namespace {

bool valid_lock_name(std::string_view n) {
  if (n.empty() || n.size() > 200 || n == "." || n == "..") return false;
  for (char ch : n)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '.' || ch == '_' || ch == '-'))
      return false;
  return true;
}

// How often a waiting acquire tries again.
constexpr auto retry_every = std::chrono::milliseconds(10);

}  // namespace

lifetime_lock &lifetime_lock::operator=(lifetime_lock &&o) noexcept {
  if (this != &o) {
    release();
    fd_ = std::move(o.fd_);
    path_ = std::move(o.path_);
  }
  return *this;
}

void lifetime_lock::release() {
  fd_.reset();  // closing the descriptor drops the flock
  path_.clear();
}

err lifetime_lock::acquire(std::string_view name, lifetime_lock &out, nanos wait, clock &c) {
  if (!valid_lock_name(name)) return detail::fail(err::invalid);
  std::string dir;
  if (err e = rundir_sub("locks", dir); e != err::ok) return e;
  std::string path = dir + "/" + std::string(name) + ".lock";
  unique_fd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return detail::from_errno(errno);
  deadline dl(wait, c);
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::busy, EWOULDBLOCK);
    nanos s = dl.next_slice();
    sleep_for(std::min<nanos>(s == forever ? nanos(retry_every) : s, retry_every));
  }
  out.release();
  out.fd_ = std::move(fd);
  out.path_ = std::move(path);
  return err::ok;
}

}  // namespace veq::kernel
