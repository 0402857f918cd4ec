// Event and mutex semaphores, private to the process or named.
//
// A default-constructed semaphore is private (a mutex and a condition
// variable of this process). Named semaphores ("\SEM32\..." names, '/'
// accepted for '\', letters compared without case) are shared by every
// process of the user that uses the same run directory: each lives in a
// shm_open object named from the run directory and the semaphore name, and
// holds process-shared robust mutexes and condition variables. A named
// semaphore exists while any process has it open; the processes that have
// it open are registered in it, so one left behind by processes that were
// killed is taken over (reset) by the next create and not found by open.
//
// Event semaphore: post wakes every waiter and stays posted until reset;
// reset returns the number of posts since the last reset.
// Mutex semaphore: owned by one thread at a time and re-entrant for that
// thread (each request needs a release). When the owner of a named mutex
// dies while holding it, the next request gets it, with owner_died set.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

class VEQ_API event_sem {
 public:
  event_sem();  // private, reset
  ~event_sem();
  event_sem(event_sem &&) noexcept;
  event_sem &operator=(event_sem &&) noexcept;

  // A new named semaphore: exists when a live process has that name open.
  static err create(std::string_view name, bool posted, event_sem &out);
  // An existing named semaphore: not_found when there is none.
  static err open(std::string_view name, event_sem &out);

  err post();  // posting a posted semaphore is ok (the count still grows)
  err reset(uint32_t *posts = nullptr);
  err wait(nanos timeout = forever, clock &c = system_clock());
  bool posted() const;
  bool named() const;

  struct impl;

 private:
  std::unique_ptr<impl> p_;
};

class VEQ_API mutex_sem {
 public:
  mutex_sem();  // private, free
  ~mutex_sem();
  mutex_sem(mutex_sem &&) noexcept;
  mutex_sem &operator=(mutex_sem &&) noexcept;

  static err create(std::string_view name, mutex_sem &out);
  static err open(std::string_view name, mutex_sem &out);

  // ok (owned; owner_died tells that a named mutex was taken over from a
  // dead owner), timeout.
  err request(nanos timeout = forever, clock &c = system_clock(),
              bool *owner_died = nullptr);
  // denied when the calling thread does not own it.
  err release();
  bool named() const;

  struct impl;

 private:
  std::unique_ptr<impl> p_;
};

// The shm_open object name of a named semaphore (for tests and diagnostics);
// invalid when the name is not a "\SEM32\" name.
VEQ_API err sem_object_name(std::string_view name, std::string &out);

}  // namespace veq::kernel
