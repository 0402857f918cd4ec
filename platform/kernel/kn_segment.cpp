// Shared segments of modules: shared objects with a robust mutex and a
// registry of the processes that use them (see shm.h).
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kn_internal.h"
#include "veq/kernel/shm.h"

namespace veq::kernel {

namespace {

constexpr uint32_t kind_segment = 3;

// Module names may hold letters, digits, '.', '_', '-' and '$'.
bool valid_module(std::string_view m) {
  if (m.empty() || m.size() > 200 || m == "." || m == "..") return false;
  for (char ch : m)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '.' || ch == '_' || ch == '-' || ch == '$'))
      return false;
  return true;
}

}  // namespace

struct shared_segment::impl {
  detail::shm_object shm;
};

shared_segment::shared_segment() = default;
shared_segment::~shared_segment() = default;
shared_segment::shared_segment(shared_segment &&o) noexcept
    : p_(std::move(o.p_)), data_(std::exchange(o.data_, nullptr)),
      size_(std::exchange(o.size_, 0)), created_(std::exchange(o.created_, false)) {}
shared_segment &shared_segment::operator=(shared_segment &&o) noexcept {
  if (this != &o) {
    p_ = std::move(o.p_);
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
    created_ = std::exchange(o.created_, false);
  }
  return *this;
}

err shared_segment::open(std::string_view module, std::size_t size, shared_segment &out) {
  if (!valid_module(module) || size == 0 || size > (std::size_t{1} << 40))
    return detail::fail(err::invalid);
  std::string prefix;
  if (err e = detail::shm_prefix(prefix); e != err::ok) return e;
  std::string obj = prefix + "seg.";
  for (char ch : module) obj += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  auto p = std::make_unique<impl>();
  // A new object is zero-filled by ftruncate; nothing else to make.
  err e = p->shm.attach(obj, kind_segment, size, detail::shm_object::mode::open_or_create,
                        [](void *) {});
  if (e != err::ok) return e;
  shared_segment s;
  s.data_ = p->shm.payload();
  s.size_ = size;
  s.created_ = p->shm.created();
  s.p_ = std::move(p);
  out = std::move(s);
  return err::ok;
}

err shared_segment::lock(nanos timeout, clock &c, bool *owner_died) {
  if (!p_) return detail::fail(err::invalid);
  if (owner_died) *owner_died = false;
  return detail::robust_lock(p_->shm.mutex(), deadline(timeout, c), owner_died);
}

void shared_segment::unlock() {
  if (p_) pthread_mutex_unlock(p_->shm.mutex());
}

err shared_segment::sweep(std::vector<pid_t> &dead) {
  dead.clear();
  if (!p_) return detail::fail(err::invalid);
  bool died = false;
  if (err e = detail::robust_lock(p_->shm.mutex(), deadline(forever, system_clock()), &died);
      e != err::ok)
    return e;
  detail::sweep_users(detail::shm_users(p_->shm), detail::shm_max_users, &dead);
  pthread_mutex_unlock(p_->shm.mutex());
  return err::ok;
}

std::vector<pid_t> shared_segment::users() const {
  std::vector<pid_t> v;
  if (!p_) return v;
  bool died = false;
  if (detail::robust_lock(p_->shm.mutex(), deadline(forever, system_clock()), &died) != err::ok)
    return v;
  const detail::user_slot *t = detail::shm_users(p_->shm);
  for (std::size_t i = 0; i < detail::shm_max_users; ++i)
    if (t[i].pid != 0) v.push_back(t[i].pid);
  pthread_mutex_unlock(p_->shm.mutex());
  return v;
}

}  // namespace veq::kernel
