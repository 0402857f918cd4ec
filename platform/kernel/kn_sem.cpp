// Event and mutex semaphores, private or named (shared objects holding
// process-shared robust mutexes and condition variables).
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "kn_internal.h"
#include "veq/kernel/sem.h"

namespace veq::kernel {

namespace {

// Object kinds of the shared objects (one namespace for both, as a name
// belongs to one semaphore whatever its kind).
constexpr uint32_t kind_event = 1;
constexpr uint32_t kind_mutex = 2;

// Payload of a named event semaphore; guarded by the header mutex.
struct event_block {
  pthread_cond_t cv;
  uint32_t posted;
  uint32_t posts;
};

// Payload of a named mutex semaphore.
struct mutex_block {
  pthread_mutex_t m;  // robust, recursive
};

timespec mono_after(nanos s) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  long long ns = ts.tv_nsec + s.count() % 1000000000;
  ts.tv_sec += static_cast<time_t>(s.count() / 1000000000 + ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Caps a real slice so that the timespec arithmetic stays in range.
nanos capped(nanos s) { return std::min<nanos>(s, std::chrono::hours(24 * 365)); }

}  // namespace

err sem_object_name(std::string_view name, std::string &out) {
  std::string leaf;
  if (err e = detail::join_name(name, "\\SEM32\\", leaf); e != err::ok) return e;
  std::string prefix;
  if (err e = detail::shm_prefix(prefix); e != err::ok) return e;
  std::string obj = prefix + "sem." + leaf;
  if (obj.size() > 250) {
    char h[24];
    std::snprintf(h, sizeof h, "%016llx",
                  static_cast<unsigned long long>(detail::fnv1a64(leaf)));
    obj = prefix + "sem.h-" + h;
  }
  out = std::move(obj);
  return err::ok;
}

// ---- event semaphores ----

struct event_sem::impl {
  // private
  std::mutex mu;
  std::condition_variable cv;
  bool posted = false;
  uint32_t posts = 0;
  // named
  detail::shm_object shm;
  event_block *blk = nullptr;

  bool is_named() const { return blk != nullptr; }
};

event_sem::event_sem() : p_(std::make_unique<impl>()) {}
event_sem::~event_sem() = default;
event_sem::event_sem(event_sem &&) noexcept = default;
event_sem &event_sem::operator=(event_sem &&) noexcept = default;

namespace {

err attach_event(std::string_view name, detail::shm_object::mode m, bool posted,
                 std::unique_ptr<event_sem::impl> &p) {
  std::string obj;
  if (err e = sem_object_name(name, obj); e != err::ok) return e;
  auto n = std::make_unique<event_sem::impl>();
  err e = n->shm.attach(obj, kind_event, sizeof(event_block), m, [&](void *payload) {
    auto *b = static_cast<event_block *>(payload);
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&b->cv, &a);
    pthread_condattr_destroy(&a);
    b->posted = posted ? 1 : 0;
    b->posts = 0;
  });
  if (e != err::ok) return e;
  n->blk = static_cast<event_block *>(n->shm.payload());
  p = std::move(n);
  return err::ok;
}

// Locks the header mutex of a named semaphore (a dead holder is harmless:
// the state it guards is a flag and a counter).
err lock_named(detail::shm_object &shm, const deadline &dl) {
  bool died = false;
  return detail::robust_lock(shm.mutex(), dl, &died);
}

}  // namespace

err event_sem::create(std::string_view name, bool posted, event_sem &out) {
  std::unique_ptr<impl> p;
  if (err e = attach_event(name, detail::shm_object::mode::create, posted, p); e != err::ok)
    return e;
  out.p_ = std::move(p);
  return err::ok;
}

err event_sem::open(std::string_view name, event_sem &out) {
  std::unique_ptr<impl> p;
  if (err e = attach_event(name, detail::shm_object::mode::open, false, p); e != err::ok)
    return e;
  out.p_ = std::move(p);
  return err::ok;
}

bool event_sem::named() const { return p_ && p_->is_named(); }

err event_sem::post() {
  if (!p_) return detail::fail(err::invalid);
  if (p_->is_named()) {
    if (err e = lock_named(p_->shm, deadline(forever, system_clock())); e != err::ok) return e;
    p_->blk->posted = 1;
    ++p_->blk->posts;
    pthread_cond_broadcast(&p_->blk->cv);
    pthread_mutex_unlock(p_->shm.mutex());
    return err::ok;
  }
  {
    std::lock_guard<std::mutex> lk(p_->mu);
    p_->posted = true;
    ++p_->posts;
  }
  p_->cv.notify_all();
  return err::ok;
}

err event_sem::reset(uint32_t *posts) {
  if (!p_) return detail::fail(err::invalid);
  uint32_t n;
  if (p_->is_named()) {
    if (err e = lock_named(p_->shm, deadline(forever, system_clock())); e != err::ok) return e;
    n = p_->blk->posts;
    p_->blk->posted = 0;
    p_->blk->posts = 0;
    pthread_mutex_unlock(p_->shm.mutex());
  } else {
    std::lock_guard<std::mutex> lk(p_->mu);
    n = p_->posts;
    p_->posted = false;
    p_->posts = 0;
  }
  if (posts) *posts = n;
  return err::ok;
}

bool event_sem::posted() const {
  if (!p_) return false;
  if (p_->is_named()) {
    if (lock_named(p_->shm, deadline(forever, system_clock())) != err::ok) return false;
    bool r = p_->blk->posted != 0;
    pthread_mutex_unlock(p_->shm.mutex());
    return r;
  }
  std::lock_guard<std::mutex> lk(p_->mu);
  return p_->posted;
}

err event_sem::wait(nanos timeout, clock &c) {
  if (!p_) return detail::fail(err::invalid);
  deadline dl(timeout, c);
  if (p_->is_named()) {
    if (err e = lock_named(p_->shm, dl); e != err::ok) return e;
    pthread_mutex_t *m = p_->shm.mutex();
    err result = err::ok;
    while (!p_->blk->posted) {
      if (dl.passed()) {
        result = detail::fail(err::timeout);
        break;
      }
      nanos s = dl.next_slice();
      int rc = 0;
      if (s == forever) {
        rc = pthread_cond_wait(&p_->blk->cv, m);
      } else if (s > nanos::zero()) {
        timespec ts = mono_after(capped(s));
        rc = pthread_cond_clockwait(&p_->blk->cv, m, CLOCK_MONOTONIC, &ts);
      }
      if (rc == EOWNERDEAD) pthread_mutex_consistent(m);
    }
    pthread_mutex_unlock(m);
    return result;
  }
  std::unique_lock<std::mutex> lk(p_->mu);
  while (!p_->posted) {
    if (dl.passed()) return detail::fail(err::timeout);
    nanos s = dl.next_slice();
    if (s == forever) p_->cv.wait(lk);
    else if (s > nanos::zero()) p_->cv.wait_for(lk, capped(s));
  }
  return err::ok;
}

// ---- mutex semaphores ----

struct mutex_sem::impl {
  // private: owner thread and depth
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id owner{};
  unsigned depth = 0;
  // named
  detail::shm_object shm;
  mutex_block *blk = nullptr;

  bool is_named() const { return blk != nullptr; }
};

mutex_sem::mutex_sem() : p_(std::make_unique<impl>()) {}
mutex_sem::~mutex_sem() = default;
mutex_sem::mutex_sem(mutex_sem &&) noexcept = default;
mutex_sem &mutex_sem::operator=(mutex_sem &&) noexcept = default;

namespace {

err attach_mutex(std::string_view name, detail::shm_object::mode m,
                 std::unique_ptr<mutex_sem::impl> &p) {
  std::string obj;
  if (err e = sem_object_name(name, obj); e != err::ok) return e;
  auto n = std::make_unique<mutex_sem::impl>();
  err e = n->shm.attach(obj, kind_mutex, sizeof(mutex_block), m, [](void *payload) {
    detail::robust_init(&static_cast<mutex_block *>(payload)->m, true);
  });
  if (e != err::ok) return e;
  n->blk = static_cast<mutex_block *>(n->shm.payload());
  p = std::move(n);
  return err::ok;
}

}  // namespace

err mutex_sem::create(std::string_view name, mutex_sem &out) {
  std::unique_ptr<impl> p;
  if (err e = attach_mutex(name, detail::shm_object::mode::create, p); e != err::ok) return e;
  out.p_ = std::move(p);
  return err::ok;
}

err mutex_sem::open(std::string_view name, mutex_sem &out) {
  std::unique_ptr<impl> p;
  if (err e = attach_mutex(name, detail::shm_object::mode::open, p); e != err::ok) return e;
  out.p_ = std::move(p);
  return err::ok;
}

bool mutex_sem::named() const { return p_ && p_->is_named(); }

err mutex_sem::request(nanos timeout, clock &c, bool *owner_died) {
  if (!p_) return detail::fail(err::invalid);
  if (owner_died) *owner_died = false;
  deadline dl(timeout, c);
  if (p_->is_named()) return detail::robust_lock(&p_->blk->m, dl, owner_died);
  std::unique_lock<std::mutex> lk(p_->mu);
  auto me = std::this_thread::get_id();
  while (p_->depth != 0 && p_->owner != me) {
    if (dl.passed()) return detail::fail(err::timeout);
    nanos s = dl.next_slice();
    if (s == forever) p_->cv.wait(lk);
    else if (s > nanos::zero()) p_->cv.wait_for(lk, capped(s));
  }
  p_->owner = me;
  ++p_->depth;
  return err::ok;
}

err mutex_sem::release() {
  if (!p_) return detail::fail(err::invalid);
  if (p_->is_named()) {
    int rc = pthread_mutex_unlock(&p_->blk->m);
    return rc == 0 ? err::ok : detail::fail(err::denied, rc);
  }
  {
    std::lock_guard<std::mutex> lk(p_->mu);
    if (p_->depth == 0 || p_->owner != std::this_thread::get_id())
      return detail::fail(err::denied, EPERM);
    if (--p_->depth != 0) return err::ok;
    p_->owner = {};
  }
  p_->cv.notify_one();
  return err::ok;
}

}  // namespace veq::kernel
