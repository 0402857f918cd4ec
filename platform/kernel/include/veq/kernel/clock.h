// Clocks for durations and waits, and threads with a minimum stack.
//
// Every wait with a time-out in veqkernel takes a clock (system_clock() by
// default, CLOCK_MONOTONIC). A wait asks the clock how long to block in real
// time for each slice of the remaining time; a manual_clock answers so that
// tests of long waits and timers run at once:
//   - auto-advancing (the default): a wait that finds nothing ready moves the
//     clock to its deadline and times out without blocking; sleep_for returns
//     at once, the clock moved on by the duration.
//   - stepped (auto_advance = false): time moves only by advance(); waits
//     block in short real slices until the event comes or another thread has
//     advanced the clock past their deadline.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>

#include "veq/kernel/base.h"

namespace veq::kernel {

class VEQ_API clock {
 public:
  virtual ~clock();
  // Time since an arbitrary fixed start.
  virtual nanos now() const = 0;
  // Real time to block for one slice of a wait that still has `remaining`
  // of this clock's time (remaining > 0); 0 means look once without blocking.
  virtual nanos slice(nanos remaining) = 0;
};

// CLOCK_MONOTONIC; a slice is the whole remaining time.
VEQ_API clock &system_clock();

class VEQ_API manual_clock final : public clock {
 public:
  explicit manual_clock(bool auto_advance = true);
  nanos now() const override;
  nanos slice(nanos remaining) override;
  void advance(nanos d);  // stepped waits see it within a millisecond

 private:
  bool auto_;
  std::atomic<int64_t> now_ns_{0};
};

// A deadline `timeout` from now on clock `c` (forever: none).
class VEQ_API deadline {
 public:
  deadline(nanos timeout, clock &c);
  bool infinite() const { return infinite_; }
  bool passed() const;
  // Real time for the next blocking slice: forever when infinite, 0 when
  // passed or when the clock wants a look without blocking.
  nanos next_slice() const;
  // next_slice() as poll(2) milliseconds (-1 forever), rounded up.
  int next_poll_ms() const;

 private:
  clock *c_;
  nanos end_{};
  bool infinite_;
};

// Sleeps for `d` of clock `c`.
VEQ_API void sleep_for(nanos d, clock &c = system_clock());

// Thread id (gettid) of the calling thread.
VEQ_API pid_t thread_id();

// A joinable thread whose stack is at least min_stack bytes (the original
// platform's threads asked for 61,440 bytes; some callers recurse deeply).
// The destructor joins.
inline constexpr std::size_t min_stack = 256 * 1024;

class VEQ_API thread {
 public:
  thread() = default;
  ~thread();
  thread(thread &&) noexcept;
  thread &operator=(thread &&) noexcept;
  thread(const thread &) = delete;
  thread &operator=(const thread &) = delete;

  // Starts fn on a new thread with max(stack_bytes, min_stack) of stack.
  // invalid when this object already runs a thread.
  err start(std::function<void()> fn, std::size_t stack_bytes = 0);
  bool joinable() const { return started_; }
  void join();
  // Thread id of the running thread (0 before start; valid from the
  // return of start).
  pid_t tid() const { return tid_; }
  // The stack size the thread was given, in bytes.
  std::size_t stack_size() const { return stack_; }

 private:
  unsigned long handle_ = 0;  // pthread_t
  bool started_ = false;
  pid_t tid_ = 0;
  std::size_t stack_ = 0;
};

}  // namespace veq::kernel
