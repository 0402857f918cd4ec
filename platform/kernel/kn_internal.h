// Helpers shared by the modules of veqkernel (not exported).
#pragma once

#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel::detail {

// Records errno `e` for last_errno() and returns `code`.
err fail(err code, int e = 0);
// The code for errno `e`, recorded as by fail().
err from_errno(int e);

// Splits a system name that begins with `prefix` (like "\PIPE\"; '/' counts
// as '\', letters without case) into its parts, lower-cased and joined with
// '!'. invalid for another prefix, empty parts, NUL or '/' inside a part,
// and for the results "." and "..".
err join_name(std::string_view name, std::string_view prefix, std::string &out);
bool starts_with_nocase(std::string_view s, std::string_view prefix);

uint64_t fnv1a64(std::string_view s);

// A 32-bit number in network byte order, as lengths and numbers travel on
// the kernel's sockets.
inline uint32_t get_be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline void put_be32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The address of the local socket at `path`; invalid when the path does not
// fit in it.
err unix_addr(const std::string &path, sockaddr_un &a);

// "dir/leaf", or "dir/h-<hash of leaf>" when that would not fit `limit`
// bytes (with the terminating NUL); invalid when even the hashed one does
// not fit.
err fit_path(const std::string &dir, const std::string &leaf, std::size_t limit,
             std::string &out);

// Prefix of shm_open names for this user and run directory:
// "/veq.<uid>.<hash of the run directory>.".
err shm_prefix(std::string &out);

// Credentials of the peer of a connected Unix socket; denied when
// peer_allowed() refuses them.
err check_peer(int fd, ucred &cred);

// Locks a robust process-shared mutex within deadline `dl`; a dead owner's
// mutex is made consistent and *owner_died set.
err robust_lock(pthread_mutex_t *m, const deadline &dl, bool *owner_died);
// Initialises a robust process-shared mutex (recursive when asked).
err robust_init(pthread_mutex_t *m, bool recursive);

// Start time (clock ticks after boot) of a process; 0 when it is gone.
uint64_t start_time_of(pid_t pid);

// Registry of the processes that have a shared object open: a table of
// (pid, start time) kept inside the object.
struct user_slot {
  int32_t pid;     // 0: free
  uint32_t opens;  // opens of the object by this process
  uint64_t start;
};
// Counts the live users in table[0..n); the dead ones are cleared (their pids
// go to dead_out when given).
std::size_t sweep_users(user_slot *table, std::size_t n,
                        std::vector<pid_t> *dead_out = nullptr);
// Adds an open of the own process; false when the table is full.
bool add_user(user_slot *table, std::size_t n);
// Removes an open of the own process; returns the number of users left.
std::size_t remove_user(user_slot *table, std::size_t n);

// Shared object (shm_open) with a header that registers its users: the
// base of named semaphores and shared segments. Layout of the mapping:
//   header (magic, kind, payload size, state, robust mutex, user table),
//   then the payload at offset payload_offset (64-byte aligned).
// The pthread objects are overlaid; every process of one user runs the
// same build of this library, which the magic and layout version check.
struct shm_header;

class shm_object {
 public:
  shm_object() = default;
  ~shm_object();
  shm_object(const shm_object &) = delete;
  shm_object &operator=(const shm_object &) = delete;

  enum class mode { create, open, open_or_create };
  // kind: a small number per object family (sem event/mutex, segment).
  // Opening (mode::open) with payload 0 takes the object at its own size.
  // init(payload) runs, under the header lock, when the payload is (re)made.
  template <class F>
  err attach(const std::string &object, uint32_t kind, std::size_t payload,
             mode m, F &&init) {
    return attach_impl(object, kind, payload, m, init_fn{&init, [](void *f, void *p) {
                         (*static_cast<F *>(f))(p);
                       }});
  }
  // Unregisters; the last user removes the object.
  void detach();

  void *payload() const { return payload_; }
  bool created() const { return created_; }
  pthread_mutex_t *mutex() const;
  std::size_t payload_size() const;
  shm_header *header() const { return hdr_; }
  const std::string &object() const { return object_; }

 private:
  struct init_fn {
    void *f;
    void (*call)(void *, void *);
  };
  err attach_impl(const std::string &object, uint32_t kind, std::size_t payload,
                  mode m, init_fn init);
  shm_header *hdr_ = nullptr;
  std::size_t map_size_ = 0;
  void *payload_ = nullptr;
  bool created_ = false;
  std::string object_;
};

inline constexpr std::size_t shm_max_users = 256;
// The user table of an attached object (shm_max_users slots).
user_slot *shm_users(const shm_object &o);

}  // namespace veq::kernel::detail
