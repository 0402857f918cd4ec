// Shared objects with a user registry (the base of named semaphores and
// shared segments), robust mutexes.
//
// Life of an object: the first process makes it with O_EXCL, sizes it,
// initialises header and payload while holding the header mutex and stores
// the magic last. A joiner waits for the magic, locks, and registers; when
// every registered user has ended the object is stale: it is marked removed
// and unlinked, and the joiner starts over (making a fresh one when allowed).
// The last user to detach also marks it removed and unlinks it. A process
// that opened the name just before the unlink sees "removed" under the lock
// and starts over, so no one keeps using an object that is gone.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "kn_internal.h"
#include "veq/kernel/process.h"

namespace veq::kernel::detail {

inline constexpr std::size_t max_users = shm_max_users;

struct shm_header {
  std::atomic<uint32_t> magic;
  uint32_t layout;
  uint32_t kind;
  uint32_t removed;
  uint64_t payload_size;
  uint64_t payload_offset;
  pthread_mutex_t mtx;
  user_slot users[max_users];
};

namespace {

constexpr uint32_t shm_magic = 0x5645514bu;  // "VEQK"
// Changes whenever the overlaid layout does.
constexpr uint32_t shm_layout = 1u | (sizeof(pthread_mutex_t) << 8) |
                                (sizeof(pthread_cond_t) << 16);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

constexpr std::size_t payload_offset = (sizeof(shm_header) + 63) / 64 * 64;

// How long a joiner waits for a maker to finish (a maker that died while
// making the object leaves it unfinished; it is then treated as stale).
constexpr auto init_wait = std::chrono::seconds(2);

void nap_ms(int ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

err robust_init(pthread_mutex_t *m, bool recursive) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  if (recursive) pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
  return rc == 0 ? err::ok : from_errno(rc);
}

err robust_lock(pthread_mutex_t *m, const deadline &dl, bool *owner_died) {
  for (;;) {
    int rc;
    if (dl.infinite()) {
      rc = pthread_mutex_lock(m);
    } else {
      nanos s = dl.next_slice();
      if (s <= nanos::zero()) {
        rc = pthread_mutex_trylock(m);
        if (rc == EBUSY) {
          if (dl.passed()) return fail(err::timeout);
          continue;
        }
      } else {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        long long ns = ts.tv_nsec + s.count() % 1000000000;
        ts.tv_sec += static_cast<time_t>(s.count() / 1000000000 + ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &ts);
        if (rc == ETIMEDOUT) {
          if (dl.passed()) return fail(err::timeout);
          continue;
        }
      }
    }
    if (rc == 0) return err::ok;
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(m);
      if (owner_died) *owner_died = true;
      return err::ok;
    }
    return from_errno(rc);
  }
}

std::size_t sweep_users(user_slot *table, std::size_t n, std::vector<pid_t> *dead_out) {
  std::size_t live = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (table[i].pid == 0) continue;
    if (process_alive(table[i].pid, table[i].start)) {
      ++live;
      continue;
    }
    if (dead_out) dead_out->push_back(table[i].pid);
    table[i] = user_slot{};
  }
  return live;
}

bool add_user(user_slot *table, std::size_t n) {
  pid_t me = getpid();
  user_slot *free_slot = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (table[i].pid == me) {
      ++table[i].opens;
      return true;
    }
    if (table[i].pid == 0 && !free_slot) free_slot = &table[i];
  }
  if (!free_slot) return false;
  free_slot->pid = me;
  free_slot->opens = 1;
  free_slot->start = start_time_of(me);
  return true;
}

std::size_t remove_user(user_slot *table, std::size_t n) {
  pid_t me = getpid();
  std::size_t left = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (table[i].pid == me && --table[i].opens == 0) table[i] = user_slot{};
    if (table[i].pid != 0) ++left;
  }
  return left;
}

shm_object::~shm_object() { detach(); }

user_slot *shm_users(const shm_object &o) { return o.header() ? o.header()->users : nullptr; }

pthread_mutex_t *shm_object::mutex() const { return hdr_ ? &hdr_->mtx : nullptr; }

std::size_t shm_object::payload_size() const {
  return hdr_ ? static_cast<std::size_t>(hdr_->payload_size) : 0;
}

err shm_object::attach_impl(const std::string &object, uint32_t kind, std::size_t payload,
                            mode m, init_fn init) {
  if (hdr_) return fail(err::invalid);
  const std::size_t total = payload_offset + payload;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (m != mode::open) {
      int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        unique_fd f(fd);
        if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
          int e = errno;
          shm_unlink(object.c_str());
          return from_errno(e);
        }
        void *p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
          int e = errno;
          shm_unlink(object.c_str());
          return from_errno(e);
        }
        auto *h = static_cast<shm_header *>(p);
        robust_init(&h->mtx, false);
        pthread_mutex_lock(&h->mtx);
        h->layout = shm_layout;
        h->kind = kind;
        h->removed = 0;
        h->payload_size = payload;
        h->payload_offset = payload_offset;
        add_user(h->users, max_users);
        init.call(init.f, static_cast<char *>(p) + payload_offset);
        h->magic.store(shm_magic, std::memory_order_release);
        pthread_mutex_unlock(&h->mtx);
        hdr_ = h;
        map_size_ = total;
        payload_ = static_cast<char *>(p) + payload_offset;
        created_ = true;
        object_ = object;
        return err::ok;
      }
      if (errno != EEXIST) return from_errno(errno);
    }

    int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == ENOENT && m != mode::open) continue;  // removed meanwhile
      return from_errno(errno);
    }
    unique_fd f(fd);
    struct stat st{};
    if (fstat(fd, &st) != 0) return from_errno(errno);
    if (st.st_uid != geteuid()) return fail(err::denied, EPERM);

    // Wait for the maker to size and initialise it.
    auto waited = std::chrono::steady_clock::now() + init_wait;
    shm_header *h = nullptr;
    std::size_t have = 0;
    bool stale = false;
    for (;;) {
      if (fstat(fd, &st) != 0) return from_errno(errno);
      if (static_cast<std::size_t>(st.st_size) >= sizeof(shm_header)) {
        if (!h) {
          have = static_cast<std::size_t>(st.st_size);
          void *p = mmap(nullptr, have, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
          if (p == MAP_FAILED) return from_errno(errno);
          h = static_cast<shm_header *>(p);
        }
        if (h->magic.load(std::memory_order_acquire) == shm_magic) break;
      }
      if (std::chrono::steady_clock::now() > waited) {
        stale = true;
        break;
      }
      nap_ms(1);
    }
    if (stale) {
      if (h) munmap(h, have);
      if (m == mode::open) return fail(err::not_found);
      shm_unlink(object.c_str());
      continue;
    }
    if (h->layout != shm_layout || h->payload_offset != payload_offset ||
        have < h->payload_offset + h->payload_size) {
      munmap(h, have);
      return fail(err::invalid);
    }

    bool died = false;
    deadline dl(forever, system_clock());
    if (err e = robust_lock(&h->mtx, dl, &died); e != err::ok) {
      munmap(h, have);
      return e;
    }
    if (h->removed) {
      pthread_mutex_unlock(&h->mtx);
      munmap(h, have);
      continue;
    }
    if (sweep_users(h->users, max_users) == 0) {
      // Every user has ended: the object is stale.
      h->removed = 1;
      shm_unlink(object.c_str());
      pthread_mutex_unlock(&h->mtx);
      munmap(h, have);
      if (m == mode::open) return fail(err::not_found);
      continue;
    }
    err result = err::ok;
    if (m == mode::create) result = fail(err::exists, EEXIST);
    else if (h->kind != kind || (payload != 0 && h->payload_size != payload))
      result = fail(err::invalid);
    else if (!add_user(h->users, max_users)) result = fail(err::no_resources);
    pthread_mutex_unlock(&h->mtx);
    if (result != err::ok) {
      munmap(h, have);
      return result;
    }
    hdr_ = h;
    map_size_ = have;
    payload_ = reinterpret_cast<char *>(h) + payload_offset;
    created_ = false;
    object_ = object;
    return err::ok;
  }
  return fail(err::busy);
}

void shm_object::detach() {
  if (!hdr_) return;
  bool died = false;
  deadline dl(forever, system_clock());
  if (robust_lock(&hdr_->mtx, dl, &died) == err::ok) {
    if (remove_user(hdr_->users, max_users) == 0 ||
        sweep_users(hdr_->users, max_users) == 0) {
      if (!hdr_->removed) {
        hdr_->removed = 1;
        shm_unlink(object_.c_str());
      }
    }
    pthread_mutex_unlock(&hdr_->mtx);
  }
  munmap(hdr_, map_size_);
  hdr_ = nullptr;
  payload_ = nullptr;
  map_size_ = 0;
}

}  // namespace veq::kernel::detail
