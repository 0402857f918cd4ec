// Shared segments (data that a library shares among all processes using it)
// and lifetime locks.
//
// A shared segment is a shm_open object named after the module (and the run
// directory, so users and run directories never meet). Its data area is
// zero-filled when the segment is made, and again when every process that
// had registered in it has ended; it is mapped at a different address in
// each process, so the data must hold offsets (offset_of / at), never
// pointers. One robust process-shared mutex guards it: when a process dies
// while holding it the next lock gets it with owner_died set. Each process
// that opens the segment registers its pid (and start time); sweep() drops
// the registrations of processes that have ended, so the caller can clean
// the data they left.
//
// Lifetime locks are flock locks on $VEQ_RUNDIR/locks/<name>.lock: held until
// released, destroyed or the process ends (also by a crash). Two acquires of
// the same name conflict even within one process.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

inline constexpr std::size_t shared_segment_max_users = 256;

class VEQ_API shared_segment {
 public:
  shared_segment();
  ~shared_segment();  // unregisters; the last user removes the object
  shared_segment(shared_segment &&) noexcept;
  shared_segment &operator=(shared_segment &&) noexcept;
  shared_segment(const shared_segment &) = delete;
  shared_segment &operator=(const shared_segment &) = delete;

  // Opens (or makes) the segment of `module` with a data area of `size`
  // bytes. invalid: bad name, size 0 or a live segment of another size;
  // no_resources: shared_segment_max_users live users.
  static err open(std::string_view module, std::size_t size,
                  shared_segment &out);

  void *data() const { return data_; }
  std::size_t size() const { return size_; }
  // True when this open made the data area (it is zero-filled).
  bool created() const { return created_; }
  uint64_t offset_of(const void *p) const {
    return static_cast<uint64_t>(static_cast<const char *>(p) -
                                 static_cast<const char *>(data_));
  }
  template <class T>
  T *at(uint64_t offset) const {
    return reinterpret_cast<T *>(static_cast<char *>(data_) + offset);
  }

  err lock(nanos timeout = forever, clock &c = system_clock(),
           bool *owner_died = nullptr);
  void unlock();

  // Drops registrations of ended processes; their pids go to `dead`.
  err sweep(std::vector<pid_t> &dead);
  // Pids registered now.
  std::vector<pid_t> users() const;

  struct impl;

 private:
  std::unique_ptr<impl> p_;
  void *data_ = nullptr;
  std::size_t size_ = 0;
  bool created_ = false;
};

// Named shared memory ("\SHAREMEM\..." names, '/' accepted for '\',
// letters compared without case): a block of bytes that every process of
// the user with the same run directory reaches by its name. It is
// zero-filled when made and exists while a process has it open; one left
// behind by processes that ended is taken over by the next create and not
// found by open. The block has no lock of its own (callers guard it with a
// named mutex).
class VEQ_API named_shared_mem {
 public:
  named_shared_mem();
  ~named_shared_mem();  // unregisters; the last user removes the object
  named_shared_mem(named_shared_mem &&) noexcept;
  named_shared_mem &operator=(named_shared_mem &&) noexcept;
  named_shared_mem(const named_shared_mem &) = delete;
  named_shared_mem &operator=(const named_shared_mem &) = delete;

  // A new block of `size` bytes: exists when a live process has that name
  // open; invalid for a bad name or size 0.
  static err create(std::string_view name, std::size_t size, named_shared_mem &out);
  // An existing block at its own size: not_found when there is none.
  static err open(std::string_view name, named_shared_mem &out);

  void *data() const { return data_; }
  std::size_t size() const { return size_; }

  struct impl;

 private:
  std::unique_ptr<impl> p_;
  void *data_ = nullptr;
  std::size_t size_ = 0;
};

// The shm_open object name of named shared memory (for tests and
// diagnostics); invalid when the name is not a "\SHAREMEM\" name.
VEQ_API err shared_mem_object_name(std::string_view name, std::string &out);

class VEQ_API lifetime_lock {
 public:
  lifetime_lock() = default;
  ~lifetime_lock() { release(); }
  lifetime_lock(lifetime_lock &&) noexcept = default;
  lifetime_lock &operator=(lifetime_lock &&) noexcept;
  lifetime_lock(const lifetime_lock &) = delete;
  lifetime_lock &operator=(const lifetime_lock &) = delete;

  // `name`: letters, digits, '.', '_', '-' (invalid otherwise, and for "."
  // and ".."). busy: held by someone else for the whole wait (0: try once).
  static err acquire(std::string_view name, lifetime_lock &out,
                     nanos wait = nanos::zero(), clock &c = system_clock());
  bool held() const { return static_cast<bool>(fd_); }
  void release();
  const std::string &path() const { return path_; }

 private:
  unique_fd fd_;
  std::string path_;
};

}  // namespace veq::kernel
