// Inside the template: the registry layout and the per-process state.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "veq/dllkit.h"
#include "veq/kernel/shm.h"

namespace dllkit {

// The registry, in the library's shared segment (or in the process when the
// registry is private). Slot 0 stays unused: user indexes run from 1 to
// dllkit_max_users. Fields are read and written as lock-free atomics; the
// segment's mutex keeps attachments and detachments apart.
struct registry {
  int32_t attach_count;  // attachments since the segment was made
  int32_t active;        // processes attached now
  int32_t verbose[dllkit_max_users + 1];
  int32_t pid[dllkit_max_users + 1];  // 0 after the user detached
  int64_t signon[dllkit_max_users + 1];  // calendar time, seconds
};
static_assert(sizeof(registry) == 8 + 2 * 4 * 101 + 8 * 101, "registry layout");
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);
static_assert(std::atomic_ref<int64_t>::is_always_lock_free);

inline int32_t load(const int32_t &v) {
  return std::atomic_ref<int32_t>(const_cast<int32_t &>(v)).load(std::memory_order_relaxed);
}
inline void store(int32_t &v, int32_t x) { std::atomic_ref<int32_t>(v).store(x, std::memory_order_relaxed); }
inline int64_t load64(const int64_t &v) {
  return std::atomic_ref<int64_t>(const_cast<int64_t &>(v)).load(std::memory_order_relaxed);
}

inline bool valid_index(int i) { return i >= 1 && i <= dllkit_max_users; }

// Everything the template keeps per process (one per library, since every
// library links its own copy).
struct process_state {
  ~process_state();  // detaches a process still attached
  registry *reg = nullptr;  // null while not attached
  veq::kernel::shared_segment seg;  // the shared registry's segment
  registry own{};                   // the private registry
  void (*detach)() = nullptr;       // set while attached
  int pid = 0;                      // the process that attached
  int index = 0;
  int depth = 0;            // call depth of traced functions
  std::string diag;         // at most 255 characters
  std::string tmp;          // TMP directory, path of the system
  std::string tag = "DLL";
  bool per_user_log = false;
  // The log: opened at the first line; a failed open is not retried.
  std::mutex log_lock;
  std::FILE *log = nullptr;
  bool log_tried = false;
  char time_text[16] = {};
  char signon_text[32] = {};
};

process_state &proc();

// The registry's fields of the calling process; 0 while not attached.
int own_verbose();
// True when no user but the caller is attached.
bool alone();
// The log's path of the system for the current tag and index.
std::string log_path();
// Closes the log (at detachment).
void log_close();
// DeleteWildCard without any log output and leaving the diagnostic text as
// it was (for the logs deleted before the log itself is opened).
int delete_quietly(const char *pattern);

}  // namespace dllkit
