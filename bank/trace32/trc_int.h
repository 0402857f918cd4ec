// TRACE32's inner state: the registry in the shared segment (explicit
// offsets, 32-bit cells read and written atomically), the process's own
// slot and trace file.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "veq/kernel/sem.h"
#include "veq/kernel/shm.h"
#include "veq/trace32.h"

namespace trace32 {

// Layout of the shared registry.
inline constexpr std::size_t off_last_slot = 0;
inline constexpr std::size_t off_active = 4;
inline constexpr std::size_t off_level = 16;   // 41 x int32
inline constexpr std::size_t off_signon = 184; // 41 x int64
inline constexpr std::size_t off_pid = 512;    // 41 x int32
inline constexpr std::size_t registry_size = 680;

struct process_state {
  veq::kernel::shared_segment seg;
  bool shared = false;        // the registry could be opened
  int slot = -1;              // own slot, -1 without one
  int32_t private_level = 1;  // the level cell of a process without a slot
  int64_t private_signon = 0;
  int32_t pid = 0;
  std::mutex critical;        // ChangeVerbose, SignOnTime
  std::mutex file_mutex;      // the trace file descriptor
  int fd = -1;                // trace file, -1 none
  std::atomic<long> stamp{0};
  std::mutex trc_once;
  veq::kernel::mutex_sem trc;  // "/SEM32/TRC"
  bool trc_ok = false;
  ~process_state();
};

process_state &ps();

int32_t *level_cell(int slot);   // nullptr outside 1..40
int32_t *pid_cell(int slot);
int64_t *signon_cell(int slot);
int32_t *own_level();

long now_seconds();

// Opens a named mutex, or makes it when none exists yet.
veq::kernel::err named_mutex(const char *name, veq::kernel::mutex_sem &out);

// Writes the whole text to the trace file: 0, -1 none open or a failed write.
int write_all(const std::string &text);

}  // namespace trace32
