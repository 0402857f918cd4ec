// Window handles unique among the processes of one user.
//
// A handle is slot << 24 | serial:
// - slot (1..255) is the process's entry in the shared segment "veqpm"
//   (one per user and run directory, platform/kernel shm.h); a process takes
//   a free slot on its first window and keeps it until it ends; slots of
//   ended processes are freed by the next process that takes one. The slot
//   tells a poster which process owns a window.
// - serial (1..0xFFFFFF) comes from a counter in the same segment, handed
//   out in blocks of 64, so a handle of an ended process is not met again
//   until 16 million more windows have been made; after the counter wraps a
//   process skips serials it still uses. Handles 1..4 (desktop, object root,
//   "top", "bottom") have slot 0 and are never allocated.
//
// Segment layout (native-endian 32-bit words; the segment never leaves the
// machine):
//   offset 0   next serial block (serial of the next block's first handle)
//   offset 4   reserved, 0
//   offset 8   pid of slot 1, then slot 2 ... slot 255 (4 bytes each;
//              0 = free)
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "pm_internal.h"
#include "veq/kernel/shm.h"

namespace veq::pm {
namespace {

namespace kn = veq::kernel;

constexpr size_t seg_size = 8 + 255 * 4;
constexpr uint32_t block = 64;
constexpr uint32_t serial_max = 0xFFFFFF;

struct handle_space {
  kn::shared_segment seg;
  bool open = false;
  uint32_t slot = 0;
  uint32_t next = 0, end = 0;  // the current block: [next, end)
  std::mutex mu;
};

std::atomic<uint32_t> own_slot{0};

handle_space &space() {
  static handle_space s;
  return s;
}

uint32_t word(const kn::shared_segment &seg, size_t off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const char *>(seg.data()) + off, 4);
  return v;
}
void set_word(kn::shared_segment &seg, size_t off, uint32_t v) {
  std::memcpy(static_cast<char *>(seg.data()) + off, &v, 4);
}

// Opens the segment and takes a slot (space().mu held).
bool ensure_slot(handle_space &s) {
  if (s.slot) return true;
  if (!s.open) {
    if (kn::shared_segment::open("veqpm", seg_size, s.seg) != kn::err::ok)
      return false;
    s.open = true;
  }
  std::vector<pid_t> dead;
  s.seg.sweep(dead);
  if (s.seg.lock() != kn::err::ok) return false;
  uint32_t got = 0;
  for (uint32_t i = 1; i <= 255; ++i) {
    size_t off = 8 + (i - 1) * 4;
    pid_t pid = static_cast<pid_t>(word(s.seg, off));
    if (pid && kill(pid, 0) != 0 && errno == ESRCH) {
      set_word(s.seg, off, 0);  // its process has ended
      pid = 0;
    }
    if (!pid && !got) {
      set_word(s.seg, off, static_cast<uint32_t>(getpid()));
      got = i;
    }
  }
  s.seg.unlock();
  s.slot = got;
  own_slot.store(got, std::memory_order_release);
  return got != 0;
}

bool next_block(handle_space &s) {
  if (s.seg.lock() != kn::err::ok) return false;
  uint32_t first = word(s.seg, 0);
  if (first == 0 || first > serial_max - block + 1) first = 1;
  set_word(s.seg, 0, first + block);
  s.seg.unlock();
  s.next = first;
  s.end = first + block;
  return true;
}

}  // namespace

PM_HWND alloc_handle() {
  handle_space &s = space();
  std::lock_guard lk(s.mu);
  if (!ensure_slot(s)) return 0;
  for (int tries = 0; tries < 1 << 20; ++tries) {
    if (s.next >= s.end && !next_block(s)) return 0;
    PM_HWND h = s.slot << 24 | s.next++;
    if (!core().windows.count(h)) return h;
  }
  return 0;
}

bool handle_is_foreign(PM_HWND h) {
  uint32_t slot = h >> 24;
  return slot != 0 && slot != own_slot.load(std::memory_order_acquire);
}

// The process of a handle's slot (0 when the slot is free or unknown).
pid_t handle_owner(PM_HWND h) {
  uint32_t slot = h >> 24;
  if (slot == 0) return 0;
  handle_space &s = space();
  std::lock_guard lk(s.mu);
  if (!s.open) {
    if (kn::shared_segment::open("veqpm", seg_size, s.seg) != kn::err::ok)
      return 0;
    s.open = true;
  }
  if (s.seg.lock() != kn::err::ok) return 0;
  pid_t pid = static_cast<pid_t>(word(s.seg, 8 + (slot - 1) * 4));
  s.seg.unlock();
  return pid;
}

uint32_t process_slot() {
  handle_space &s = space();
  std::lock_guard lk(s.mu);
  return ensure_slot(s) ? s.slot : 0;
}

std::vector<pid_t> other_processes() {
  std::vector<pid_t> out;
  handle_space &s = space();
  std::lock_guard lk(s.mu);
  if (!ensure_slot(s) || s.seg.lock() != kn::err::ok) return out;
  for (uint32_t i = 1; i <= 255; ++i) {
    pid_t pid = static_cast<pid_t>(word(s.seg, 8 + (i - 1) * 4));
    if (pid && i != s.slot && pid != getpid()) out.push_back(pid);
  }
  s.seg.unlock();
  return out;
}

}  // namespace veq::pm
