// Kernel services (veqkernel): result codes, file descriptors, the run
// directory and private temporary files shared by every service.
//
// The services stand in for the kernel of the system's original platform
// (pipes, semaphores, queues, processes, modules, shared memory, locks,
// serial ports) with what callers of those services rely on. Everything sits
// in namespace veq::kernel; failures come back as a small `err` code that
// callers map to the system's own codes, and the errno of the failing call,
// when there was one, is kept per thread in last_errno().
//
// Run directory: every per-user rendezvous (pipes, signal queues, lock files,
// temporary files) lives under $VEQ_RUNDIR, default $XDG_RUNTIME_DIR/veq,
// else /tmp/veq-<uid>. It is created with mode 0700. An existing directory is
// used only when it belongs to this user (or, when VEQ_PEERGROUP names a
// group, to that group) and cannot be written by others.
//
// Peers: a process at the other end of a pipe or queue is served only when it
// runs as the same user, or when its group (primary or as a member) is the
// group that the setting VEQ_PEERGROUP names.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "veq/api.h"

namespace veq::kernel {

enum class err : int {
  ok = 0,
  invalid,       // bad argument or name
  not_found,     // no such pipe, queue, semaphore, module, device or process
  exists,        // the name is in use by a live owner
  busy,          // every pipe instance busy, lock held, queue full
  timeout,       // the wait ended before the event
  closed,        // not connected, peer gone, object stopped
  denied,        // peer or file refused (credentials, permissions)
  no_resources,  // a table or a system limit is full, no memory
  refused,       // a module's veq_module_init refused the load
  unreachable,   // cannot connect: a remote (node-form) name, no gateway
  unsupported,   // the device or system cannot do it
  io,            // any other system error (see last_errno)
};

// A short English text for the code ("pipe busy", ...).
VEQ_API const char *err_text(err e);
// errno of the last failing call on this thread; 0 when the failure had none.
VEQ_API int last_errno();

// Durations of waits. `forever` waits without limit.
using nanos = std::chrono::nanoseconds;
inline constexpr nanos forever = nanos::max();

// Owner of one file descriptor; -1 is none.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd &&o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  unique_fd &operator=(unique_fd &&o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  unique_fd(const unique_fd &) = delete;
  unique_fd &operator=(const unique_fd &) = delete;
  ~unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  VEQ_API void reset(int fd = -1);  // closes the old descriptor

 private:
  int fd_ = -1;
};

// Connects a blocking socket. A signal that interrupts the wait does not
// end the attempt: the connection goes on in the system, and the call
// waits for its outcome. 0, or -1 with errno set.
VEQ_API int connect_socket(int fd, const sockaddr *addr, socklen_t len);

// The run directory, created when missing (mode 0700).
VEQ_API err rundir(std::string &path);
// A subdirectory of the run directory ("pipe", "queues", "locks", "tmp"),
// created when missing. `sub` is one plain name.
VEQ_API err rundir_sub(std::string_view sub, std::string &path);

// A new temporary file made with mkstemp in the run directory's "tmp"
// folder, named `prefix` + six random characters. `prefix` may hold letters,
// digits, '.', '_' and '-' only (anything else becomes '_'); the file is
// opened read/write with mode 0600 and close-on-exec.
VEQ_API err temp_file(std::string_view prefix, unique_fd &fd, std::string &path);

// True when a peer with these credentials may be served (same user, or the
// group of VEQ_PEERGROUP).
VEQ_API bool peer_allowed(uid_t uid, gid_t gid);

}  // namespace veq::kernel
