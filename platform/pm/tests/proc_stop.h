// Waiting for and ending a child process of a test within a bound: an X
// server stuck in its start-up never acts on SIGTERM, and a test must not
// wait for it for ever. stop_process sends SIGTERM, and SIGKILL when the
// process has not gone after a few seconds.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace x11test {

// Waits up to `bound` for the process to end: true with its status in
// *status (when given), false while it still runs.
inline bool wait_within(pid_t pid, std::chrono::milliseconds bound, int *status = nullptr) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      if (status) *status = st;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    ::usleep(2000);
  }
}

inline void stop_process(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (wait_within(pid, std::chrono::seconds(5))) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace x11test
