// The registry of the processes that have TRACE32 loaded: attach and detach,
// slots, levels, process ids and sign-on times.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "trc_int.h"

namespace trace32 {

namespace kn = veq::kernel;

namespace {

template <class T>
T load(T *p) {
  return std::atomic_ref<T>(*p).load();
}
template <class T>
void store(T *p, T v) {
  std::atomic_ref<T>(*p).store(v);
}

int32_t *cell32(std::size_t off) { return ps().seg.at<int32_t>(off); }

// Frees the slots of processes that have ended; called under TRCENTRY.
void free_dead() {
  for (int i = 1; i < trc_slots; ++i) {
    const int32_t pid = load(pid_cell(i));
    if (pid == 0) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    store(pid_cell(i), 0);
    std::atomic_ref<int32_t>(*cell32(off_active)).fetch_sub(1);
  }
}

// Attach: the lowest free slot from 1; without the registry or a free slot
// the process keeps its own cell.
struct attachment {
  attachment() {
    process_state &p = ps();
    p.pid = static_cast<int32_t>(getpid());
    p.private_signon = static_cast<int64_t>(std::time(nullptr));
    if (kn::shared_segment::open("trace32", registry_size, p.seg) != kn::err::ok) return;
    p.shared = true;
    have_entry = named_mutex("\\SEM32\\TRCENTRY", entry) == kn::err::ok;
    const bool locked = have_entry && entry.request() == kn::err::ok;
    free_dead();
    for (int i = 1; i < trc_slots; ++i) {
      if (load(pid_cell(i)) != 0) continue;
      p.slot = i;
      store(cell32(off_last_slot), i);
      std::atomic_ref<int32_t>(*cell32(off_active)).fetch_add(1);
      store(level_cell(i), 1);
      store(signon_cell(i), p.private_signon);
      store(pid_cell(i), p.pid);
      break;
    }
    if (locked) entry.release();
  }
  ~attachment() {
    process_state &p = ps();
    if (!p.shared || p.slot < 1) return;
    const bool locked = have_entry && entry.request() == kn::err::ok;
    if (load(pid_cell(p.slot)) == p.pid) {
      store(pid_cell(p.slot), 0);
      std::atomic_ref<int32_t>(*cell32(off_active)).fetch_sub(1);
    }
    p.slot = -1;
    if (locked) entry.release();
  }
  // The entry mutex is opened once, at attach, and kept for the detach:
  // its object name follows the run folder, which may have changed by the
  // time the process ends (and opening it then would make that folder
  // again).
  kn::mutex_sem entry;
  bool have_entry = false;
};

// After the process state (constructed on first use by ps()), so that it
// is destroyed before it.
attachment &attached() {
  static attachment a;
  return a;
}

[[maybe_unused]] const bool kAttached = (ps(), attached(), true);

}  // namespace

process_state::~process_state() {
  if (fd >= 0) ::close(fd);
}

process_state &ps() {
  static process_state p;
  return p;
}

int32_t *level_cell(int slot) {
  if (!ps().shared || slot < 1 || slot >= trc_slots) return nullptr;
  return ps().seg.at<int32_t>(off_level + 4 * static_cast<std::size_t>(slot));
}
int32_t *pid_cell(int slot) {
  if (!ps().shared || slot < 1 || slot >= trc_slots) return nullptr;
  return ps().seg.at<int32_t>(off_pid + 4 * static_cast<std::size_t>(slot));
}
int64_t *signon_cell(int slot) {
  if (!ps().shared || slot < 1 || slot >= trc_slots) return nullptr;
  return ps().seg.at<int64_t>(off_signon + 8 * static_cast<std::size_t>(slot));
}
int32_t *own_level() {
  int32_t *c = level_cell(ps().slot);
  return c ? c : &ps().private_level;
}

kn::err named_mutex(const char *name, kn::mutex_sem &out) {
  kn::err e = kn::mutex_sem::open(name, out);
  if (e == kn::err::ok) return e;
  e = kn::mutex_sem::create(name, out);
  if (e == kn::err::ok) return e;
  return kn::mutex_sem::open(name, out);
}

}  // namespace trace32

using namespace trace32;

namespace {
// The cell of a slot as callers name it: 0 the caller's own.
int32_t *slot_level(int slot) { return slot == 0 ? own_level() : level_cell(slot); }
}  // namespace

int Diagnostics(char *buffer) {
  if (buffer) buffer[0] = '\0';
  return 0;
}

int UserVerbose(int slot) {
  int32_t *c = slot_level(slot);
  return c ? std::atomic_ref<int32_t>(*c).load() : 0;
}

int ActiveUsers(void) {
  if (!ps().shared) return 1;
  return std::atomic_ref<int32_t>(*ps().seg.at<int32_t>(off_active)).load();
}

int ChangeVerbose(int slot, int value) {
  std::lock_guard<std::mutex> g(ps().critical);
  int32_t *c = slot_level(slot);
  if (!c) return -1;
  std::atomic_ref<int32_t>(*c).store(value);
  return 0;
}

int TRC_levelAddr(int **cell) {
  if (cell) *cell = own_level();
  return 0;
}

int UserPid(int slot) {
  std::lock_guard<std::mutex> g(ps().critical);
  if (slot == 0) return ps().pid;
  int32_t *c = pid_cell(slot);
  return c ? std::atomic_ref<int32_t>(*c).load() : 0;
}

int UserIndex(void) { return ps().slot; }

const char *SignOnTime(int slot) {
  static thread_local char text[32];
  std::lock_guard<std::mutex> g(ps().critical);
  time_t t = 0;
  if (slot == 0) {
    t = static_cast<time_t>(ps().slot > 0 ? std::atomic_ref<int64_t>(*signon_cell(ps().slot)).load()
                                          : ps().private_signon);
  } else if (int64_t *c = signon_cell(slot)) {
    t = static_cast<time_t>(std::atomic_ref<int64_t>(*c).load());
  }
  struct tm tmv{};
  localtime_r(&t, &tmv);
  char buf[64] = {};
  asctime_r(&tmv, buf);
  std::strncpy(text, buf, 24);
  text[24] = '\0';
  return text;
}
